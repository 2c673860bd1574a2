// Entry point: the application object, the main window, the message loop.

#include <QApplication>
#include <QIcon>

#include "app/plugin_search.h"
#include "app/startup_preload.h"
#include "host/host.h"
#include "main_window/main_form.h"
#include "widgets/accessibility.h"
#include "widgets/application.h"

int main(int, char* argv[]) {
  // Before any thread: it may set a variable of the environment.
  host::AvoidSessionBusAutolaunch();
  LimitPluginSearch();
  StartupPreload preload(TForm1::kBackgroundPicture);
  // The program reads no command line: Qt sees only the program's name, so
  // none of its own options (-stylesheet, -platform, -style ...) applies.
  char fallbackName[] = "TesselCD";
  int qtArgc = 1;
  char* qtArgv[] = {argv[0] ? argv[0] : fallbackName, nullptr};
  QApplication qt(qtArgc, qtArgv);
  QApplication::setWindowIcon(QIcon(":/tesselcd.png"));
  try {
    preload.Wait();
    Application()->Initialize();
    InstallAccessibility();
    Application()->SetTitle("Tessel Interactive CD");
    Application()->CreateForm<TForm1>();
    Application()->Run();
  } catch (const Exception& e) {
    Application()->ShowException(e);
  } catch (...) {
    // Not the platform's own kind of error; reported all the same rather
    // than letting the program die without a word.
    Application()->HandleException();
  }
  Application()->DestroyForms();
  return 0;
}
