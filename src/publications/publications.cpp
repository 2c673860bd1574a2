/*
 * Lists the folder chosen by two radio groups and opens the selected file through the shell. A
 * change in either group stores its index in PubType or PubAuthor, and UpdatePublicationList then
 * rebuilds the list from both. The handlers do their work inside Dispatch.
 */
#include "publications/publications.h"

#include "disc/disc_paths.h"
#include "launch/launch_services.h"
#include "widgets/application.h"
#include "widgets/controls.h"
#include "widgets/file_list_box.h"
#include "widgets/radio_group.h"
#include "ui_publications.h"

TPublicationForm::TPublicationForm(QWidget* owner) : TForm(owner), ui(new Ui::PublicationForm) {
  LoadLayout(*ui);
}

TPublicationForm::~TPublicationForm() { delete ui; }

void TPublicationForm::UpdatePublicationList() {
  ui->PubListBox->Clear();
  if (const char* folder = PublicationFolder(PubAuthor, PubType))
    ui->PubListBox->SetDirectory(ProgramFolder() + folder);
}

void TPublicationForm::FormCreate(QObject*) {
  Dispatch([&] {
    // The layout has selected both already, so neither group reports a change.
    ui->PDFGroup->SetItemIndex(0);
    ui->AuthorGroup->SetItemIndex(0);
    // Called directly because no change handler runs here to fill the list.
    UpdatePublicationList();
  });
}

void TPublicationForm::PDFGroupClick(QObject*) {
  Dispatch([&] {
    // No selection, -1, is stored as 255, which PublicationFolder answers with the Vorn folder for
    // author 1 and with no folder for author 0.
    PubType = static_cast<std::uint8_t>(ui->PDFGroup->ItemIndex());
    UpdatePublicationList();
  });
}

void TPublicationForm::AuthorGroupClick(QObject*) {
  Dispatch([&] {
    PubAuthor = static_cast<std::uint8_t>(ui->AuthorGroup->ItemIndex());
    UpdatePublicationList();
  });
}

void TPublicationForm::OpenSelectedPublication() {
  // The close waits for the handler, so a failure below is reported while
  // the dialog is still on screen.
  Close();
  // The list is read after Close(), so closing must leave its folder and selection in place.
  const TFileListBox& list = *ui->PubListBox;
  OpenWithShell(list.Directory() + "\\" + list.Item(list.ItemIndex()));
}

void TPublicationForm::OKButtonClick(QObject*) {
  Dispatch([&] { OpenSelectedPublication(); });
}

void TPublicationForm::PubListBoxDblClick(QObject*) {
  Dispatch([&] { OpenSelectedPublication(); });
}

void TPublicationForm::CloseButtonClick(QObject*) {
  Dispatch([&] { Close(); });
}

void TPublicationForm::InstallButtonClick(QObject*) {
  Dispatch([&] { LaunchInstaller(kAcrobatReaderSetup); });
}
