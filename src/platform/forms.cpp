/*
 * Gives top-level windows a form's life: designed settings, plain or modal showing, and closing
 * that asks OnClose first. The designed settings are dynamic properties, which ApplyLayoutSettings
 * turns into window flags, size and position. A close runs through Close to CloseNow, unless
 * dispatch defers it; for a modal form CloseNow only sets the result, and ShowModal, woken by
 * SetModalResult through loop_, raises OnClose itself. RealignChildren places children by their
 * Align property after loading and on each resize.
 */
#include "platform/forms.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QFontInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QVariant>
#include <algorithm>

#include "platform/application.h"

TForm::TForm(QWidget* owner) : QWidget(owner, Qt::Window) {
  // Keeps Qt from quitting when this window closes; CloseNow ends the program through Terminate
  // for the main form.
  setAttribute(Qt::WA_QuitOnClose, false);
}

TForm::~TForm() {
  dispatch::Forget(this);
  if (loop_) loop_->exit();
  Application()->FormDestroyed(this);
}

// Kept out of the constructor, where derived parts are not yet built.
void TForm::AfterConstruction() { emit OnCreate(this); }

namespace {
int IntSetting(const QWidget* w, const char* name, int fallback) {
  // The fallback covers only a missing property; one that is no number reads as 0.
  QVariant v = w->property(name);
  return v.isValid() ? v.toInt() : fallback;
}
QString TextSetting(const QWidget* w, const char* name) { return w->property(name).toString(); }
}  // namespace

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
  Qt::WindowFlags flags = (dialogFrame ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint;
  // A dialog frame never has minimise or maximise boxes, whatever the icons say.
  if (!dialogFrame && (icons.isEmpty() || icons.contains("biMinimize")))
    flags |= Qt::WindowMinimizeButtonHint;
  if (!dialogFrame && (icons.isEmpty() || icons.contains("biMaximize")))
    flags |= Qt::WindowMaximizeButtonHint;
  // Qt hides a visible window when its flags change, so this belongs before showing.
  setWindowFlags(flags);

  const int clientWidth = IntSetting(this, "ClientWidth", 0);
  const int clientHeight = IntSetting(this, "ClientHeight", 0);
  const int outerWidth = IntSetting(this, "Width", 0);
  const int outerHeight = IntSetting(this, "Height", 0);
  if (clientWidth > 0 && clientHeight > 0)
    resize(clientWidth, clientHeight);
  else if (outerWidth > 0 && outerHeight > 0)
    resize(outerWidth, outerHeight);  // no frame is known before the first show
  move(IntSetting(this, "Left", x()), IntSetting(this, "Top", y()));
  // Freezes the size just set, so it must follow the resize.
  if (dialogFrame) setFixedSize(size());
  centreOnShow_ = TextSetting(this, "Position") == "poScreenCenter";
  // Resize events before this point realign children but raise no OnResize. The explicit realign
  // below is needed because a hidden widget gets its resize event only when shown.
  layoutLoaded_ = true;
  RealignChildren(this);
}

// What the frame adds to the client area. If the outer size is 408 x 327 and the client 400 x 300,
// this is 8 x 27, and SetWidth(508) resizes the client to 500.
QSize TForm::FrameExtra() const { return frameGeometry().size() - geometry().size(); }
int TForm::Left() const { return x(); }
int TForm::Top() const { return y(); }
int TForm::Width() const { return frameGeometry().width(); }
int TForm::Height() const { return frameGeometry().height(); }

void TForm::SetLeft(int value) {
  if (value != Left()) move(value, Top());
}
void TForm::SetTop(int value) {
  if (value != Top()) move(Left(), value);
}
void TForm::SetWidth(int value) {
  if (value != Width()) resize(value - FrameExtra().width(), height());
}
void TForm::SetHeight(int value) {
  if (value != Height()) resize(width(), value - FrameExtra().height());
}

// An 800 x 600 window on a 1920 x 1080 screen goes to (560, 240). A window larger than the screen
// is held at 0, keeping its top left corner visible.
QPoint TForm::CenteredOrigin(const QSize& screen, const QSize& outer) {
  return {std::max(0, (screen.width() - outer.width()) / 2),
          std::max(0, (screen.height() - outer.height()) / 2)};
}

void TForm::ShowWindow() {
  // Centred on the first show only; later shows keep the position the window has by then.
  if (!shownOnce_) {
    shownOnce_ = true;
    if (centreOnShow_) {
      QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
      if (s) {
        const QRect area = s->geometry();
        move(area.topLeft() + CenteredOrigin(area.size(), QSize(Width(), Height())));
      }
    }
  }
  show();
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) raise();
  activateWindow();
  if (!focusWidget()) focusNextChild();
}

void TForm::Show() { ShowWindow(); }

int TForm::ShowModal() {
  if (modal_ || isVisible()) throw EInvalidOperation("Cannot make a visible window modal");
  QEventLoop loop;
  modal_ = true;
  modalResult_ = mrNone;
  loop_ = &loop;
  // Runs on every way out, exceptions from handlers included. Declared after `loop`, it clears
  // loop_ before the loop it points to is destroyed.
  struct Reset {
    TForm* form;
    ~Reset() {
      form->loop_ = nullptr;
      form->modal_ = false;
      form->hide();
      form->setWindowModality(Qt::NonModal);
    }
  } reset{this};

  setWindowModality(Qt::ApplicationModal);
  ShowWindow();
  Application()->NotifyModalShown(*this);
  for (;;) {
    // A handler run while showing may already have set a result. exit() on a loop not yet running
    // has no effect, so entering exec then would wait for a second close.
    if (modalResult_ == mrNone && !Application()->Terminated()) {
      dispatch::LoopFrame frame;
      loop.exec(QEventLoop::DialogExec);
    }
    // Termination ends the wait without asking OnClose; a result already chosen is kept.
    if (Application()->Terminated()) {
      if (modalResult_ == mrNone) modalResult_ = mrCancel;
      break;
    }
    if (modalResult_ == mrNone) continue;
    TCloseAction action = caHide;
    emit OnClose(this, &action);
    // The handler refused: the result is dropped and the form stays modal.
    if (action == caNone) {
      modalResult_ = mrNone;
      continue;
    }
    // Deletion is only queued, so the form is still there for the reset and the return value.
    if (action == caFree) Release();
    break;
  }
  return modalResult_;
}

void TForm::SetModalResult(int result) {
  modalResult_ = result;
  if (modal_ && result != mrNone && loop_) loop_->exit();
}

void TForm::Close() {
  if (dispatch::DeferClose(this)) return;
  CloseNow();
}

// Calls CloseNow directly, since Close would ask DeferClose again.
void DeferredCloseNow(TForm* form) { form->CloseNow(); }

void TForm::CloseNow() {
  // OnClose is left to ShowModal, so one close raises it once.
  if (modal_) {
    SetModalResult(mrCancel);
    return;
  }
  TCloseAction action = caHide;
  emit OnClose(this, &action);
  if (action == caNone) return;
  // For the main form, any action but caNone ends the program, even caMinimize.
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
  if (heldByCaller_) return;
  // Bound to the form itself, so the request dies with a form destroyed first.
  QTimer::singleShot(0, this, [this] { delete this; });
}

// Ignoring the event stops Qt from hiding the window itself, so a refused close leaves it open.
void TForm::closeEvent(QCloseEvent* event) {
  // The close box, the system menu, Alt+F4: all go through Close, which
  // hides or ends the program itself.
  event->ignore();
  Close();
}

void TForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Children are placed first, so OnResize handlers see their final geometry.
  RealignChildren(this);
  if (layoutLoaded_) emit OnResize(this);
}

void TForm::keyPressEvent(QKeyEvent* event) {
  // No default or cancel button: Enter and Escape do nothing here.
  QWidget::keyPressEvent(event);
}

// --- alignment ----------------------------------------------------------------

void RealignChildren(QWidget* container) {
  // Each pass takes its strip off `r`, and alClient gets what remains. In a 400 x 300 container, a
  // top child of 30 and a bottom one of 20 leave 400 x 250 at y 30.
  static const char* const kOrder[] = {"alTop", "alBottom", "alLeft", "alRight", "alClient"};
  QRect r = container->contentsRect();
  const bool keepDesigned = container->property("AutoScroll").toBool();
  const QObjectList& kids = container->children();
  for (const char* pass : kOrder) {
    for (QObject* o : kids) {
      auto* w = qobject_cast<QWidget*>(o);
      if (!w || w->isWindow()) continue;
      const QVariant align = w->property("Align");
      if (!align.isValid() || align.toString() != QLatin1String(pass)) continue;
      QVariant designed = w->property("_designRect");
      if (!designed.isValid()) {
        // Recorded once, before the first alignment moves the child; later passes compare with it.
        w->setProperty("_designRect", w->geometry());
        designed = w->geometry();
      }
      const QRect d = designed.toRect();
      const QString a = QLatin1String(pass);
      if (a == "alTop") {
        w->setGeometry(r.left(), r.top(), r.width(), w->height());
        r.setTop(r.top() + w->height());
      } else if (a == "alBottom") {
        int top = r.bottom() + 1 - w->height();
        // With AutoScroll, a child designed at top 250 stays there when the container shrinks to
        // 200, instead of moving up over the others.
        if (keepDesigned) top = std::max(top, d.top());
        w->setGeometry(r.left(), top, r.width(), w->height());
        // QRect's bottom is top + height - 1, so top - 1 means no height left, never a negative
        // one.
        r.setBottom(std::max(r.top() - 1, top - 1));
      } else if (a == "alLeft") {
        w->setGeometry(r.left(), r.top(), w->width(), r.height());
        r.setLeft(r.left() + w->width());
      } else if (a == "alRight") {
        int left = r.right() + 1 - w->width();
        if (keepDesigned) left = std::max(left, d.left());
        w->setGeometry(left, r.top(), w->width(), r.height());
        r.setRight(std::max(r.left() - 1, left - 1));
      } else {
        w->setGeometry(r.left(), r.top(), std::max(0, r.width()), std::max(0, r.height()));
      }
    }
  }
}
