#pragma once
// The field database dialog: pick one of the four appendix tables of the
// surficial bulletin and open it through the shell.

#include "platform/forms.h"

namespace Ui {
class DatabaseForm;
}

// The folder of the tables, relative to ProgramFolder, without trailing
// separator.
constexpr const char* kAppendicesFolder = "Surficial\\Publications\\Bulletin 11\\Appendices";

// The file name of a table, with its leading backslash, to be appended to the
// folder; nullptr outside 0..3.
const char* AppendixFileName(int index);

class TDatabaseForm : public TForm {
  Q_OBJECT

 public:
  explicit TDatabaseForm(QWidget* owner);
  ~TDatabaseForm() override;

 public slots:
  void DatabaseGroupClick(QObject* Sender);
  void OKButtonClick(QObject* Sender);
  void CloseButtonClick(QObject* Sender);

 private:
  Ui::DatabaseForm* ui;
};
