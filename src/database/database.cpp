#include "database/database.h"

#include <string>

#include "platform/application.h"
#include "platform/controls.h"
#include "platform/host.h"
#include "platform/radio_group.h"
#include "platform/status_bar.h"
#include "ui_database.h"
#include "utils/utils.h"

const char* AppendixFileName(int index) {
  // The blank before ".xls" in the first name is the name on the disc.
  static const char* const kNames[] = {
      "\\Appendix 1 - 1998 Tarsk case study geochemistry .xls",
      "\\Appendix 2 - 1998 and 1999 Regional Geochemistry.xls",
      "\\Appendix 2 - 1998 Regional Till Sample forms and geochemistry.mdb",
      "\\Appendix 2 - 1999 Regional Till Sample forms and geochemistry.mdb",
  };
  return index >= 0 && index < 4 ? kNames[index] : nullptr;
}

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
