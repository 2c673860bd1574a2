#pragma once
// Test doubles and fixtures shared by the window tests: a presenter that
// records message boxes instead of showing them, a shell that records its
// calls, a throw-away disc tree, a way to drive modal dialogs, and the
// user's clicks on a form's named controls, radio items and list entries.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QPointer>
#include <QRect>
#include <deque>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "host/shell.h"
#include "widgets/forms.h"

class TRadioGroup;

struct RecordingPresenter : Presenter {
  std::vector<MessageBoxRequest> boxes;
  int beeps = 0;
  // Runs while a box is "up", e.g. to look at the windows behind it.
  std::function<void(const MessageBoxRequest&)> onPresent;
  int Present(const MessageBoxRequest& request) override {
    boxes.push_back(request);
    if (onPresent) onPresent(request);
    return IDOK;
  }
  void Beep(unsigned) override { ++beeps; }
};

struct RecordingShell : shell::Backend {
  std::vector<shell::Call> calls;
  void Execute(const shell::Call& call) override { calls.push_back(call); }
};

// A disc tree in a fresh temporary folder.
class TempDisc {
 public:
  TempDisc();
  ~TempDisc();
  TempDisc(const TempDisc&) = delete;
  TempDisc& operator=(const TempDisc&) = delete;
  // Relative paths with "/" separators.
  void AddFile(const std::string& relative, const std::string& content = "x");
  void AddFolder(const std::string& relative);
  void CopyFile(const std::string& relative, const std::filesystem::path& from);
  // The disc root with its trailing "/", as the program folder reads.
  std::string Folder() const { return root_.string() + "/"; }
  const std::filesystem::path& Root() const { return root_; }

 private:
  std::filesystem::path root_;
};

// Puts the recorders in place, points the program folder at a disc and
// resets the application object; undoes all of it at the end of a test.
class AppHarness {
 public:
  explicit AppHarness(const std::string& programFolder);
  ~AppHarness();
  RecordingPresenter presenter;
  RecordingShell shell;

 private:
  std::filesystem::path savedCwd_;
};

// Drives modal forms: each form that shows modally gets the next step, run
// from the event loop once the form is up, which must end its modal run (or
// the test would hang; a form shown when the steps have run out is closed and
// fails the test). It watches the application's show events, so it needs
// nothing from the form layer but a form that is modal when it shows.
class ModalScript : public QObject {
 public:
  ModalScript();
  ~ModalScript() override;
  void Then(std::function<void(TForm&)> step) { steps_.push_back(std::move(step)); }
  int Remaining() const { return static_cast<int>(steps_.size()); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Run(QPointer<QWidget> shown);
  std::deque<std::function<void(TForm&)>> steps_;
};

// What a menu button does with a dialog of class T: constructs it with no
// owner, shows it modally and frees it, all inside a handler's dispatch.
// Returns the modal result.
template <class T>
int OpenLikeTheMenu() {
  int result = -1;
  Dispatch([&] {
    auto form = NewForm<T>(nullptr);
    result = form->ShowModal();
  });
  return result;
}

// Does what a menu button does with a dialog of class T: constructs it with
// no owner, shows it modally and frees it, all inside a handler's dispatch,
// with `step` run on the dialog while it is modal. The step must close the
// dialog; one left open fails the test instead of hanging it. Returns the
// modal result (-1 when the dialog never came up).
template <class T>
int ShowLikeTheMenu(const std::function<void(T&)>& step) {
  ModalScript script;
  script.Then([&](TForm& f) {
    auto* form = qobject_cast<T*>(&f);
    ASSERT_NE(form, nullptr);
    step(*form);
    if (f.ModalResult() == mrNone) {
      ADD_FAILURE() << "the dialog is still open";
      f.SetModalResult(mrCancel);
    }
  });
  return OpenLikeTheMenu<T>();
}

// The control of that name on a form; a missing one fails the test.
template <class T = QWidget>
T* Control(QWidget& form, const char* name) {
  T* w = form.findChild<T*>(name);
  EXPECT_NE(w, nullptr) << name;
  return w;
}

// A left click on the button of that name.
void ClickControl(QWidget& form, const char* name);

// Picks a radio item with a click on its round mark: the part of an item
// that takes clicks is only as wide as its text.
void PickRadio(TRadioGroup* group, int item);
void PickRadio(QWidget& form, const char* group, int item);

// A click (or double click) on the middle of a list's entry `row`.
void ClickEntry(QAbstractItemView* list, int row);
void DoubleClickEntry(QAbstractItemView* list, int row);

// Enter and Escape, typed on the form and on whatever control holds the
// focus, for a form with no default and no cancel button: the form stays up,
// its modal result unset.
void ExpectEnterAndEscapeDoNothing(TForm& form);

// Sends the events of a pointer moving onto / off a widget.
void HoverEnter(QWidget* w);
void HoverLeave(QWidget* w);

// The names of a form's top-level controls in the order the Tab key visits
// them, starting from `first`.
std::vector<std::string> TabOrder(TForm& form, QWidget* first);

// Where a dialog's control stands, and its caption (a button's) or title (a
// radio group's); the dialogs' buttons never take the focus and share one
// hot-track colour.
struct Placed {
  const char* name;
  QRect rect;
  const char* text;
};
void ExpectPlaced(QWidget& form, std::initializer_list<Placed> placed);
template <std::size_t N>
void ExpectPlaced(QWidget& form, const Placed (&placed)[N]) {
  for (const Placed& p : placed) ExpectPlaced(form, {p});
}

// Path of a file in tests/data.
std::filesystem::path TestData(const std::string& name);
