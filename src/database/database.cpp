#include "database/database.h"

#include <string>

#include "host/host.h"
#include "launch/launch_services.h"
#include "widgets/application.h"
#include "widgets/controls.h"
#include "widgets/radio_group.h"
#include "widgets/status_bar.h"
#include "ui_database.h"

TDatabaseForm::TDatabaseForm(QWidget* owner) : TForm(owner), ui(new Ui::DatabaseForm) {
  LoadLayout(*ui);
  // The layout selects nothing, so this is a change: the status line is set
  // before the dialog is first shown.
  ui->DatabaseGroup->SetItemIndex(0);
}

TDatabaseForm::~TDatabaseForm() { delete ui; }

void TDatabaseForm::DatabaseGroupClick(QObject*) {
  Dispatch([&] {
    ui->StatusBar1->SetSimpleText(ui->DatabaseGroup->ItemIndex() == 0
                                      ? " View bedrock geology database"
                                      : " View surficial geology database");
  });
}

void TDatabaseForm::OKButtonClick(QObject*) {
  Dispatch([&] {
    Close();
    const std::string folder = ProgramFolder() + kAppendicesFolder;
    // Not checked: the shell gets the full path either way.
    host::SetCurrentDir(folder);
    const int index = ui->DatabaseGroup->ItemIndex();
    const char* name = AppendixFileName(index);
    if (!name) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    OpenWithShell(folder + name);
  });
}

void TDatabaseForm::CloseButtonClick(QObject*) {
  Dispatch([&] { Close(); });
}
