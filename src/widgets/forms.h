#pragma once
// The form base: a window built from a stored layout (a uic class), with the
// creation, close and resize events of the layout, modal showing, close
// actions, owner-based destruction and designed placement. A form is a
// QDialog: a modal run is QDialog::exec(), freeing on close is deleteLater().

#include <QDialog>
#include <QPointer>
#include <memory>
#include <optional>
#include <utility>

#include "widgets/application.h"

// Creates a form with its creation handler run after the constructor, held
// by the caller: destroyed when the holder goes, normally or by an exception.
template <class T>
struct FormDeleter {
  void operator()(T* form) const { delete form; }
};
template <class T>
using FormHolder = std::unique_ptr<T, FormDeleter<T>>;
template <class T, class... Args>
FormHolder<T> NewForm(Args&&... args) {
  FormHolder<T> form(new T(std::forward<Args>(args)...));
  form->SetHeldByCaller(true);
  form->AfterConstruction();
  return form;
}

enum TCloseAction { caNone, caHide, caFree, caMinimize };

// Where a window with the outer bounds `outer` goes so that `available` (the
// usable part of its screen) shows it whole: a resizable window larger than
// the area is first shrunk to it; then the window moves the least distance
// that brings it inside, and one still larger than the area (a fixed size)
// stands at the area's top-left corner. Bounds that fit come back unchanged.
QRect FitIntoArea(const QRect& outer, const QRect& available, bool resizable);

// At a fractional scale a screen's logical area is rounded from its device
// pixels, so its last row or column may lie partly beyond the screen: the
// part of `area` made of logical pixels that the screen shows whole.
QRect WholeLogicalPixels(const QRect& area, qreal devicePixelRatio);

enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };

class TForm : public QDialog {
  Q_OBJECT

 public:
  // owner: the form that destroys this one with itself, or nullptr.
  explicit TForm(QWidget* owner);
  ~TForm() override;

  // Shows the form and runs its modal loop until it is closed; every other
  // window of the program takes no input meanwhile. The window that was
  // active is the form's owner window meanwhile (it stays above it and has
  // no taskbar entry of its own). Returns the modal result.
  int ShowModal();
  void Show();
  // Closes the form: ends a modal run with mrCancel, runs the close event
  // and carries out its close action; the main window's close ends the
  // program. A modal run ends once control is back in its loop; asked for
  // inside a handler of the form (Dispatch), once that handler has returned
  // (and reported its error, if any).
  void Close();
  // Frees the form once control is back in the message loop (deleteLater);
  // nothing when the form is held by its creator.
  void Release();

  int ModalResult() const { return modalResult_; }
  // A result other than mrNone closes a modal form, at once or, inside an
  // event handler, when the handler has returned.
  void SetModalResult(int result);
  bool IsModal() const { return modal_; }
  // A form held by its creator is freed by it alone: a free-on-close
  // request is then dropped.
  void SetHeldByCaller(bool held) { heldByCaller_ = held; }

  // Bounds of the window with its frame and title bar, as far as the window
  // system has told the frame (before that, the client area's).
  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetLeft(int value);
  void SetTop(int value);
  void SetWidth(int value);
  void SetHeight(int value);
  int ClientWidth() const { return width(); }
  int ClientHeight() const { return height(); }

  // Where a form of the given outer size lands when centred on a screen.
  static QPoint CenteredOrigin(const QSize& screen, const QSize& outer);

  // The outer bounds `outer` brought wholly onto the usable area of the
  // form's screen (FitIntoArea). Unchanged on a stand-in screen
  // (windowing::SetStandInScreen), which says nothing about a real one.
  QRect OnScreen(const QRect& outer, bool resizable) const;

  // Runs the creation handler; called once, after the constructor's body.
  void AfterConstruction();

  void setVisible(bool visible) override;

 signals:
  // The form's own events; the layout binds them to handlers by name.
  void OnCreate(QObject* Sender);
  void OnClose(QObject* Sender, TCloseAction* Action);
  void OnResize(QObject* Sender);

 protected:
  // Builds the window from its stored layout. Call first in the constructor.
  template <class Ui>
  void LoadLayout(Ui& ui) {
    ui.setupUi(this);
    ApplyLayoutSettings();
  }

  // Runs a handler of this form: whatever it raises is reported (::Dispatch),
  // and a close asked for meanwhile is carried out once it has returned.
  template <class F>
  void Dispatch(F&& body) noexcept {
    const HandlerRun run(this);
    ::Dispatch(std::forward<F>(body));
  }

  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // While one lives, a handler of the form runs. Handlers may run inside
  // one another (a handler that sets a control fires that control's
  // handler): the outermost one, as it ends, carries out a close asked for
  // meanwhile.
  class HandlerRun {
   public:
    explicit HandlerRun(TForm* form);
    ~HandlerRun();
    HandlerRun(const HandlerRun&) = delete;
    HandlerRun& operator=(const HandlerRun&) = delete;

   private:
    QPointer<TForm> form_;
    bool outermost_;
  };

  void ApplyLayoutSettings();
  void CloseNow();
  void AskEnd(int result);
  void EndLater();
  void EndModal();
  // The frame the system draws, where it tells it itself (Windows), while
  // the window is shown; elsewhere none, and the window's frame geometry is
  // used.
  std::optional<QMargins> DrawnFrame() const;
  // The window with its frame, as far as the window system has told it.
  QRect OuterBounds() const;
  void SetOuterOrigin(const QPoint& origin);
  QPoint CentredOrigin(const QSize& outer) const;
  void PlaceAtFirstFrame();

  int modalResult_ = mrNone;
  bool modal_ = false;
  // How far the end of a modal run has got: not asked; asked inside a
  // handler, waiting for it to return; queued (the one deferred call); its
  // close event running.
  enum class Ending { kNone, kAsked, kQueued, kClosing };
  Ending ending_ = Ending::kNone;
  int askedResult_ = mrNone;
  bool inHandler_ = false;  // a handler of this form is running
  bool layoutLoaded_ = false;
  bool shownOnce_ = false;
  bool placed_ = false;
  bool centreOnShow_ = false;
  // The layout's outer size (Width, Height) when it gives one, and its place
  // (Left, Top); empty when the layout gives only its client size.
  QSize designedOuter_;
  QPoint designedOrigin_;
  bool hasDesignedOrigin_ = false;
  bool heldByCaller_ = false;
};

// TApplication::CreateForm (application.h): the application takes the new
// form into its keeping before the form's creation handler runs.
template <class T>
T* TApplication::CreateForm() {
  T* form = new T(nullptr);
  AdoptForm(form);
  form->AfterConstruction();
  return form;
}
