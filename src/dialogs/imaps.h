#pragma once
// The GIS viewer setup dialog: tells that the disc carries shapefiles and
// offers to install the free viewer from the disc.

#include "widgets/forms.h"

namespace Ui {
class InteractiveMaps;
}

class TInteractiveMaps : public TForm {
  Q_OBJECT

 public:
  explicit TInteractiveMaps(QWidget* owner);
  ~TInteractiveMaps() override;

 public slots:
  void ArcExplorerButtonClick(QObject* Sender);
  void FormClose(QObject* Sender, TCloseAction* Action);

 private:
  Ui::InteractiveMaps* ui;
};
