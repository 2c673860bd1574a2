#pragma once
// The field database dialog: pick one of the four appendix tables of the
// surficial bulletin and open it through the shell.

#include "disc/disc_paths.h"
#include "widgets/forms.h"

namespace Ui {
class DatabaseForm;
}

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
