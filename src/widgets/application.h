#pragma once
// The application object: title, the one place every message box goes
// through, the guarded dispatch of event handlers, and the message loop
// (QApplication's own). It knows its forms only as Qt widgets.

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/exceptions.h"

class QWidget;

// Message box flags and results, as the program passes them.
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_OKCANCEL = 0x1;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONSTOP = MB_ICONERROR;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONWARNING = 0x30;
constexpr unsigned MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// One message box as the program asks for it. Texts are the program's bytes.
struct MessageBoxRequest {
  enum class Kind { MessageBox, StandardError, ShowMessage };
  Kind kind = Kind::MessageBox;
  std::string text;
  std::string caption;
  unsigned flags = MB_OK;
};

// Shows message boxes and beeps. The default one shows real, application
// modal boxes; tests put a recorder in its place so nothing ever blocks.
class Presenter {
 public:
  virtual ~Presenter() = default;
  // Returns when the user has dismissed the box; the button pressed.
  virtual int Present(const MessageBoxRequest& request) = 0;
  virtual void Beep(unsigned type) = 0;
};

class TApplication {
 public:
  TApplication();
  ~TApplication();

  void Initialize();
  const std::string& Title() const { return title_; }
  void SetTitle(std::string title) { title_ = std::move(title); }

  // Creates a form owned by the application; the first becomes the main
  // window. Its creation handler runs after its constructor. Defined with
  // the form (widgets/forms.h), which the application object does not know.
  template <class T>
  T* CreateForm();
  QWidget* MainForm() const { return mainForm_; }

  // Shows the main window (centred first if its layout says so) and runs
  // QApplication's loop until Terminate.
  void Run();
  // Ends the program's loop, and with it every modal run inside it.
  void Terminate();
  bool Terminated() const { return terminated_; }
  // Destroys the forms the application owns (the main window and with it
  // everything it owns).
  void DestroyForms();

  // The standard error box.
  void ShowException(const Exception& e);
  // Reports the exception being handled (call from a catch block).
  void HandleException() noexcept;
  int MessageBox(const std::string& text, const std::string& caption, unsigned flags);
  // The plain message box: the title as caption, the text, one OK button.
  void ShowMessage(const std::string& text);
  void Beep(unsigned type);

  std::string ExeName() const;
  // Tests run the program logic against a disc of their own.
  void OverrideExeName(std::string exeName) { exeNameOverride_ = std::move(exeName); }
  // Replaces the presenter; nullptr puts the real one back. Returns the old.
  Presenter* SetPresenter(Presenter* presenter);

  // Text of the standard error box for an error that is not the platform's.
  static const char* GenericErrorText();
  // The error message as the box shows it: a full stop is appended when the
  // last character sorts after ".".
  static std::string ErrorBoxText(const std::string& message);

  // Takes a new form into the application's keeping (CreateForm).
  void AdoptForm(QWidget* form);

 private:
  std::string title_;
  std::string exeNameOverride_;
  QWidget* mainForm_ = nullptr;
  std::vector<QWidget*> ownedForms_;
  Presenter* presenter_ = nullptr;
  std::unique_ptr<Presenter> defaultPresenter_;
  bool running_ = false;
  bool terminated_ = false;
};

// The one application object of the process.
TApplication* Application();

void ShowMessage(const std::string& text);
void MessageBeep(unsigned type);

// Runs an event handler's body. Whatever it raises is reported through the
// application object and the program goes on; nothing crosses into Qt. (A
// form's handlers run through TForm::Dispatch, which also holds back a close
// asked for inside them until they have returned.)
template <class F>
void Dispatch(F&& body) noexcept {
  try {
    body();
  } catch (...) {
    Application()->HandleException();
  }
}
