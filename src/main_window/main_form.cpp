#include "main_window/main_form.h"

#include "database/database.h"
#include "dialogs/about.h"
#include "dialogs/imaps.h"
#include "gallery/photo_gallery.h"
#include "host/shell.h"
#include "launch/launch_services.h"
#include "publications/publications.h"
#include "widgets/application.h"
#include "widgets/controls.h"
#include "ui_main.h"

TForm1::TForm1(QWidget* owner) : TForm(owner), ui(new Ui::Form1) {
  LoadLayout(*ui);
  designLeft_ = Left();
  designTop_ = Top();
  designWidth_ = Width();
  designHeight_ = Height();
}

TForm1::~TForm1() { delete ui; }

void TForm1::FormCreate(QObject*) {
  // The background is looked up in the current folder, not under the
  // program folder: a start from another working folder shows no picture.
  Dispatch([&] { ui->Image2->Picture().LoadFromFile(kBackgroundPicture); });
}

void TForm1::FormResize(QObject*) {
  Dispatch([&] {
    // The designed bounds, or the nearest place where the screen shows them
    // whole: on a small or scaled screen the designed place may run past it.
    const QRect locked =
        OnScreen(QRect(DesignLeft, DesignTop, DesignWidth, DesignHeight), false);
    SetTop(locked.top());
    SetLeft(locked.left());
    SetHeight(locked.height());
    SetWidth(locked.width());
  });
}

namespace {

// A dialog is built afresh for every opening, with no owner, and freed as
// soon as its modal run ends, also when an error passes through.
template <class T>
void ShowNewDialog() {
  NewForm<T>(nullptr)->ShowModal();
}

}  // namespace

void TForm1::ReportButtonClick(QObject*) {
  Dispatch([] { ShowNewDialog<TPublicationForm>(); });
}

void TForm1::PhotoButtonClick(QObject*) {
  Dispatch([] { ShowNewDialog<TPhotoForm>(); });
}

void TForm1::FieldDataBaseButtonClick(QObject*) {
  Dispatch([] { ShowNewDialog<TDatabaseForm>(); });
}

void TForm1::iMapsButtonClick(QObject*) {
  Dispatch([] { ShowNewDialog<TInteractiveMaps>(); });
}

void TForm1::ReadmeButtonClick(QObject*) {
  Dispatch([&] { OpenWithShell(ProgramFolder() + kReadmeFile); });
}

void TForm1::AboutbuttonClick(QObject*) {
  Dispatch([&] {
    // Owned by the main window: closing only hides it, and every box made
    // so far goes when the main window goes.
    TAboutBox* box = NewForm<TAboutBox>(this).release();
    box->SetHeldByCaller(false);
    box->ShowModal();
  });
}

void TForm1::ExploreButtonClick(QObject*) {
  Dispatch([&] {
    shell::Execute({.api = shell::Call::Api::ShellExecuteA,
                    .owner = shell::Owner::kApplication,
                    .verb = "Open",
                    .file = ProgramFolder(),
                    .parameters = "explorer.exe",
                    .directory = "",
                    .show = shell::kShowNormal});
  });
}

void TForm1::OrlaButtonClick(QObject*) {
  Dispatch([&] { OpenWithShell(ui->OrlaButton->Hint()); });
}

void TForm1::ExitButtonClick(QObject*) {
  Dispatch([&] { Close(); });
}
