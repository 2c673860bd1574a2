#include "widgets/forms.h"

#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QFontInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QVariant>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <optional>

#include "host/window_frame.h"
#include "widgets/application.h"
#include "widgets/dock_layout.h"
#include "widgets/window_system.h"

namespace {

bool standInScreen = false;

}  // namespace

void windowing::SetStandInScreen(bool standIn) { standInScreen = standIn; }
bool windowing::StandInScreen() { return standInScreen; }

namespace {

int IntSetting(const QWidget* w, const char* name, int fallback) {
  QVariant v = w->property(name);
  return v.isValid() ? v.toInt() : fallback;
}
QString TextSetting(const QWidget* w, const char* name) { return w->property(name).toString(); }

// Screen readers learn that a form's modal state changed.
void AnnounceModal(TForm* form) {
  QAccessible::State modal;
  modal.modal = true;
  QAccessibleStateChangeEvent changed(form, modal);
  QAccessible::updateAccessibility(&changed);
}

}  // namespace

TForm::TForm(QWidget* owner) : QDialog(owner, Qt::Window) {
  setAttribute(Qt::WA_QuitOnClose, false);
}

TForm::~TForm() = default;

void TForm::AfterConstruction() { emit OnCreate(this); }

void TForm::ApplyLayoutSettings() {
  // The layouts were measured with a narrow bitmap font; where it is missing,
  // a semi-condensed stand-in keeps texts inside their designed boxes.
  QFont f = font();
  if (f.family() == QLatin1String("MS Sans Serif") && !QFontInfo(f).exactMatch()) {
    f.setStretch(QFont::SemiCondensed);
    setFont(f);
  }

  const bool dialogFrame = TextSetting(this, "BorderStyle") == "bsDialog";
  const QString icons = TextSetting(this, "BorderIcons");
  Qt::WindowFlags flags = Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
  if (dialogFrame) {
    // The fixed dialog frame: no sizing border, no minimise or maximise box
    // whatever the icons say, and (on Windows, without the system menu
    // hint) the modal dialog frame with the close box and no caption icon.
    flags |= Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint;
  } else {
    flags |= Qt::Window | Qt::WindowSystemMenuHint;
    if (icons.isEmpty() || icons.contains("biMinimize")) flags |= Qt::WindowMinimizeButtonHint;
    if (icons.isEmpty() || icons.contains("biMaximize")) flags |= Qt::WindowMaximizeButtonHint;
  }
  setWindowFlags(flags);

  const int clientWidth = IntSetting(this, "ClientWidth", 0);
  const int clientHeight = IntSetting(this, "ClientHeight", 0);
  const int outerWidth = IntSetting(this, "Width", 0);
  const int outerHeight = IntSetting(this, "Height", 0);
  // No frame is known before the first show: the window starts with the
  // client size, or with the outer size as its client size, and takes its
  // outer bounds once the window system tells the frame (PlaceAtFirstFrame).
  if (clientWidth > 0 && clientHeight > 0)
    resize(clientWidth, clientHeight);
  else if (outerWidth > 0 && outerHeight > 0)
    resize(outerWidth, outerHeight);
  if (outerWidth > 0 && outerHeight > 0) designedOuter_ = QSize(outerWidth, outerHeight);
  hasDesignedOrigin_ = property("Left").isValid() && property("Top").isValid();
  designedOrigin_ = QPoint(IntSetting(this, "Left", x()), IntSetting(this, "Top", y()));
  move(designedOrigin_);
  if (dialogFrame) setFixedSize(size());
  centreOnShow_ = TextSetting(this, "Position") == "poScreenCenter";
  TDockLayout::InstallIn(this);
  layoutLoaded_ = true;
}

// The outer bounds are the window's frame geometry as the window system
// reports it at this moment (QWindow::frameGeometry asks it afresh; the
// widget's own frameGeometry keeps a copy of the frame that can lag behind
// the window manager's at the first exposure), and the client area's
// before the window is shown: a window manager frames a window only then.
// Where the system tells its drawn frame itself (Windows), that one is used:
// Qt's leaves out the undrawn resize borders of a sizing frame from every
// frame, a fixed dialog frame's too, which has none, and so would put each
// fixed dialog a few pixels off its place.
std::optional<QMargins> TForm::DrawnFrame() const {
  if (!windowHandle() || !isVisible()) return std::nullopt;
  const auto drawn = host::DrawnFrame(static_cast<std::uintptr_t>(windowHandle()->winId()));
  if (!drawn) return std::nullopt;
  const qreal ratio = windowHandle()->devicePixelRatio();
  return QMargins(qRound(drawn->left / ratio), qRound(drawn->top / ratio),
                  qRound(drawn->right / ratio), qRound(drawn->bottom / ratio));
}
QRect TForm::OuterBounds() const {
  if (const auto drawn = DrawnFrame()) return geometry().marginsAdded(*drawn);
  const QWindow* w = windowHandle();
  // A stand-in screen's frame is there from the start; a real one only
  // while shown.
  if (!w || (!isVisible() && !standInScreen)) return geometry();
  const QRect outer = w->frameGeometry();
  return outer.contains(w->geometry()) ? outer.translated(geometry().topLeft() - w->geometry().topLeft())
                                       : geometry();
}
int TForm::Left() const { return OuterBounds().x(); }
int TForm::Top() const { return OuterBounds().y(); }
int TForm::Width() const { return OuterBounds().width(); }
int TForm::Height() const { return OuterBounds().height(); }

void TForm::SetOuterOrigin(const QPoint& origin) {
  // The client area goes where the frame the window has now puts the frame
  // at `origin`: a request for the client area is carried out as made,
  // while a frame-inclusive one (QWidget::move) would rest on the widget's
  // copy of the frame.
  setGeometry(QRect(origin + (geometry().topLeft() - OuterBounds().topLeft()), size()));
}
void TForm::SetLeft(int value) {
  if (value != Left()) SetOuterOrigin({value, Top()});
}
void TForm::SetTop(int value) {
  if (value != Top()) SetOuterOrigin({Left(), value});
}
void TForm::SetWidth(int value) {
  if (value != Width()) resize(value - (Width() - width()), height());
}
void TForm::SetHeight(int value) {
  if (value != Height()) resize(width(), value - (Height() - height()));
}

QPoint TForm::CenteredOrigin(const QSize& screen, const QSize& outer) {
  return {std::max(0, (screen.width() - outer.width()) / 2),
          std::max(0, (screen.height() - outer.height()) / 2)};
}

QPoint TForm::CentredOrigin(const QSize& outer) const {
  QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  if (!s) return pos();
  const QRect area = s->geometry();
  return area.topLeft() + CenteredOrigin(area.size(), outer);
}

QRect FitIntoArea(const QRect& outer, const QRect& available, bool resizable) {
  QRect r = outer;
  if (resizable) {
    r.setWidth(std::min(r.width(), available.width()));
    r.setHeight(std::min(r.height(), available.height()));
  }
  // Pulled back over the right and bottom edges first, so that a window
  // wider or taller than the area ends at its left or top edge.
  const int left = std::max(available.left(), std::min(r.left(), available.right() + 1 - r.width()));
  const int top = std::max(available.top(), std::min(r.top(), available.bottom() + 1 - r.height()));
  r.moveTo(left, top);
  return r;
}

QRect WholeLogicalPixels(const QRect& area, qreal devicePixelRatio) {
  const auto onDevicePixel = [devicePixelRatio](int v) {
    const qreal device = v * devicePixelRatio;
    return std::abs(device - std::round(device)) < 1e-6;
  };
  QRect r = area;
  if (!onDevicePixel(r.left())) r.setLeft(r.left() + 1);
  if (!onDevicePixel(r.top())) r.setTop(r.top() + 1);
  if (!onDevicePixel(r.right() + 1)) r.setRight(r.right() - 1);
  if (!onDevicePixel(r.bottom() + 1)) r.setBottom(r.bottom() - 1);
  return r;
}

QRect TForm::OnScreen(const QRect& outer, bool resizable) const {
  if (standInScreen) return outer;
  QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  if (!s || s->availableGeometry().isEmpty()) return outer;
  return FitIntoArea(outer, WholeLogicalPixels(s->availableGeometry(), s->devicePixelRatio()),
                     resizable);
}

void TForm::setVisible(bool visible) {
  if (visible && !shownOnce_ && !isVisible()) {
    shownOnce_ = true;
    // Centred by what is known of the outer size before the window system
    // has framed the window; made exact when it has (PlaceAtFirstFrame).
    if (centreOnShow_) {
      const QSize outer(Width(), Height());
      move(OnScreen(QRect(CentredOrigin(outer), outer), false).topLeft());
    }
    if (!standInScreen) {
      winId();
      if (QWindow* w = windowHandle()) w->installEventFilter(this);
    }
  }
  QDialog::setVisible(visible);
}

void TForm::Show() {
  show();
  if (!standInScreen) raise();
  activateWindow();
  if (!focusWidget()) focusNextChild();
}

bool TForm::eventFilter(QObject* watched, QEvent* event) {
  // The first exposure of the window comes once the window system has put
  // it on screen in its frame: the one moment the designed bounds are
  // applied as outer bounds. Later moves and sizes are the user's.
  if (watched == windowHandle() && event->type() == QEvent::Expose && !placed_ &&
      windowHandle()->isExposed()) {
    placed_ = true;
    windowHandle()->removeEventFilter(this);
    PlaceAtFirstFrame();
  }
  return QDialog::eventFilter(watched, event);
}

void TForm::PlaceAtFirstFrame() {
  // A centred form is centred again by its outer size, a placed form puts
  // its frame at its designed place, and a form designed by its outer size
  // takes that size; then the bounds are brought onto the screen's usable
  // area (OnScreen). A resize runs the form's resize event, so a size lock
  // applies at once.
  if (isMinimized() || isMaximized() || isFullScreen()) return;
  const QRect bounds = OuterBounds();
  const QSize frameSize = bounds.size() - size();
  const QSize outer = designedOuter_.isValid() ? designedOuter_ : bounds.size();
  QPoint origin = bounds.topLeft();
  if (centreOnShow_)
    origin = CentredOrigin(outer);
  else if (hasDesignedOrigin_)
    origin = designedOrigin_;
  const bool fixed = minimumSize() == maximumSize();
  const QRect placed = OnScreen(QRect(origin, outer), !fixed);
  if (placed.topLeft() != bounds.topLeft()) SetOuterOrigin(placed.topLeft());
  if (bounds.size() != placed.size()) {
    const QSize client = placed.size() - frameSize;
    if (fixed) setFixedSize(client);
    resize(client);
  } else {
    // The window system told the size as it first showed the window, also
    // where that came before this placement (Windows may report it at once):
    // the resize event runs after the placement, as it does on a resize.
    emit OnResize(this);
  }
}

int TForm::ShowModal() {
  if (modal_ || isVisible()) throw EInvalidOperation("Cannot make a visible window modal");
  QPointer<TForm> self(this);
  modal_ = true;
  modalResult_ = mrNone;
  ending_ = Ending::kNone;
  // The window it was opened from owns it for the window system: it stays
  // above that window and has no taskbar entry of its own. (Which object
  // frees it is the creator's business, as before.)
  QWidget* opener = windowing::OpeningWindow();
  // A window of the plain kind is never transient for another on X11: a
  // form shown modally is a dialog window, whatever its frame.
  if (windowType() == Qt::Window && !testAttribute(Qt::WA_WState_Created))
    setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
  if (opener && opener != this && !parentWidget()) {
    winId();
    if (windowHandle() && opener->window()->windowHandle())
      windowHandle()->setTransientParent(opener->window()->windowHandle());
  }

  AnnounceModal(this);
  setWindowModality(Qt::ApplicationModal);
  if (!Application()->Terminated()) {
    Show();
    exec();
  }
  if (!self) return mrCancel;
  if (modalResult_ == mrNone) modalResult_ = mrCancel;
  modal_ = false;
  AnnounceModal(this);
  hide();
  setWindowModality(Qt::NonModal);
  return modalResult_;
}

// --- the close path ----------------------------------------------------------------
// Close() or SetModalResult() on a modal form asks for the end of its run
// (AskEnd); outside a handler of the form, and else when its outermost
// handler returns (~HandlerRun), one queued call is posted (EndLater), which runs
// EndModal once control is back in a loop: the close event, the close
// action, QDialog::done.

TForm::HandlerRun::HandlerRun(TForm* form) : form_(form), outermost_(!form->inHandler_) {
  form->inHandler_ = true;
}

TForm::HandlerRun::~HandlerRun() {
  if (!form_ || !outermost_) return;
  form_->inHandler_ = false;
  if (form_->ending_ == Ending::kAsked) form_->EndLater();
}

void TForm::SetModalResult(int result) {
  modalResult_ = result;
  if (modal_ && result != mrNone) AskEnd(result);
}

void TForm::AskEnd(int result) {
  if (ending_ != Ending::kNone) return;
  askedResult_ = result;
  ending_ = Ending::kAsked;
  if (!inHandler_) EndLater();
}

void TForm::EndLater() {
  // Like a modal loop that looks at the result between two messages: the
  // form closes once control is back in a loop, not inside the caller.
  ending_ = Ending::kQueued;
  modalResult_ = askedResult_;
  QMetaObject::invokeMethod(this, [this] { EndModal(); }, Qt::QueuedConnection);
}

void TForm::EndModal() {
  ending_ = Ending::kNone;
  if (!modal_ || modalResult_ == mrNone || !isVisible()) return;
  ending_ = Ending::kClosing;
  TCloseAction action = caHide;
  emit OnClose(this, &action);
  ending_ = Ending::kNone;
  if (action == caNone) {
    modalResult_ = mrNone;
    return;
  }
  // Freed when control is back in the loop that opened the form, never
  // inside its own modal run.
  if (action == caFree) Release();
  QDialog::done(modalResult_);
}

void TForm::Close() {
  if (modal_)
    AskEnd(mrCancel);
  else
    CloseNow();
}

void TForm::CloseNow() {
  TCloseAction action = caHide;
  emit OnClose(this, &action);
  if (action == caNone) return;
  if (Application()->MainForm() == this) {
    Application()->Terminate();
    return;
  }
  switch (action) {
    case caHide: hide(); break;
    case caMinimize: showMinimized(); break;
    case caFree: Release(); break;
    default: break;
  }
}

void TForm::Release() {
  if (!heldByCaller_) deleteLater();
}

void TForm::closeEvent(QCloseEvent* event) {
  // The close box, the system menu, Alt+F4: all go through Close, which
  // hides or ends the program itself.
  event->ignore();
  Close();
}

void TForm::keyPressEvent(QKeyEvent* event) {
  // A form is not a Qt dialog to the keyboard: Escape does not close it and
  // Enter presses no default button; the controls take their own keys.
  QWidget::keyPressEvent(event);
}

void TForm::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  if (layoutLoaded_) emit OnResize(this);
}
