// Entry point: the application object, the main window, the message loop.

#include <QApplication>
#include <QIcon>

#include "main/main_form.h"
#include "main/startup_preload.h"
#include "platform/application.h"

int main(int argc, char* argv[]) {
  StartupPreload preload(TForm1::kBackgroundPicture);
  QApplication qt(argc, argv);
  QApplication::setWindowIcon(QIcon(":/tesselcd.png"));
  preload.Wait();
  try {
    Application()->Initialize();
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
