/*
 * Builds the about box from its layout and closes it on a click of its button.
 */
#include "dialogs/about.h"

#include "widgets/application.h"
#include "widgets/controls.h"
#include "ui_about.h"

TAboutBox::TAboutBox(QWidget* owner) : TForm(owner), ui(new Ui::AboutBox) { LoadLayout(*ui); }

TAboutBox::~TAboutBox() { delete ui; }

void TAboutBox::OkButtonClick(QObject*) {
  Dispatch([&] { Close(); });
}
