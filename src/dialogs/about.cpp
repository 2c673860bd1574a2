#include "dialogs/about.h"

#include "platform/application.h"
#include "platform/controls.h"
#include "ui_about.h"

TAboutBox::TAboutBox(QWidget* owner) : TForm(owner), ui(new Ui::AboutBox) { LoadLayout(*ui); }

TAboutBox::~TAboutBox() { delete ui; }

void TAboutBox::OkButtonClick(QObject*) {
  Dispatch([&] { Close(); });
}
