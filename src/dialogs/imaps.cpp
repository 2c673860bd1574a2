#include "dialogs/imaps.h"

#include "launch/launch_services.h"
#include "widgets/application.h"
#include "widgets/controls.h"
#include "ui_imaps.h"

TInteractiveMaps::TInteractiveMaps(QWidget* owner) : TForm(owner), ui(new Ui::InteractiveMaps) {
  LoadLayout(*ui);
}

TInteractiveMaps::~TInteractiveMaps() { delete ui; }

void TInteractiveMaps::ArcExplorerButtonClick(QObject*) {
  Dispatch([&] { LaunchInstaller(kArcExplorerSetup); });
}

void TInteractiveMaps::FormClose(QObject*, TCloseAction* Action) {
  // Shown modally, the form is freed by whoever showed it; this request is
  // then dropped.
  Dispatch([&] { *Action = caFree; });
}
