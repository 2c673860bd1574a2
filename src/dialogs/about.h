#pragma once
// The about box: the program's logo and five contact links.

#include "widgets/forms.h"

namespace Ui {
class AboutBox;
}

class TAboutBox : public TForm {
  Q_OBJECT

 public:
  explicit TAboutBox(QWidget* owner);
  ~TAboutBox() override;

 public slots:
  void OkButtonClick(QObject* Sender);

 private:
  Ui::AboutBox* ui;
};
