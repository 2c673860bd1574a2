#include "widgets/forms.h"

#include <QAccessible>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFontInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QVariant>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "widgets/application.h"

TForm::TForm(QWidget* owner) : QWidget(owner, Qt::Window) {
  setAttribute(Qt::WA_QuitOnClose, false);
}

TForm::~TForm() {
  dispatch::Forget(this);
  if (loop_) loop_->exit();
  Application()->FormDestroyed(this);
}

void TForm::AfterConstruction() { emit OnCreate(this); }

namespace {
int IntSetting(const QWidget* w, const char* name, int fallback) {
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
  setWindowFlags(flags);

  const int clientWidth = IntSetting(this, "ClientWidth", 0);
  const int clientHeight = IntSetting(this, "ClientHeight", 0);
  const int outerWidth = IntSetting(this, "Width", 0);
  const int outerHeight = IntSetting(this, "Height", 0);
  // No frame is known before the first show: the window starts with the
  // client size, or with the outer size as its client size, and takes its
  // outer bounds once the window system tells the frame (FitToFrame).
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
  layoutLoaded_ = true;
  RealignChildren(this);
}

// The bounds are worked out from the client area and the frame's extents as
// the window system reports them at this moment, not from a frame size
// remembered from earlier events: a window manager frames the window some
// time after it is shown, and may tell so without a move or resize.
QMargins TForm::Frame() const {
  if (!windowHandle()) return {};
  // The offscreen platform's stand-in frame is there from the start (and
  // never fitted to, see FitToFrame); a real one only while the window shows.
  if (!isVisible() && QGuiApplication::platformName() != QLatin1String("offscreen")) return {};
  const QMargins m = windowHandle()->frameMargins();
  return m.left() >= 0 && m.top() >= 0 && m.right() >= 0 && m.bottom() >= 0 ? m : QMargins();
}
int TForm::Left() const { return geometry().x() - Frame().left(); }
int TForm::Top() const { return geometry().y() - Frame().top(); }
int TForm::Width() const { return width() + Frame().left() + Frame().right(); }
int TForm::Height() const { return height() + Frame().top() + Frame().bottom(); }

void TForm::SetOuterOrigin(const QPoint& origin) {
  const QMargins m = Frame();
  setGeometry(QRect(origin + QPoint(m.left(), m.top()), size()));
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
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) return outer;
  QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  if (!s || s->availableGeometry().isEmpty()) return outer;
  return FitIntoArea(outer, WholeLogicalPixels(s->availableGeometry(), s->devicePixelRatio()),
                     resizable);
}

void TForm::ShowWindow() {
  if (!shownOnce_) {
    shownOnce_ = true;
    if (centreOnShow_) {
      QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
      if (s) {
        const QRect area = s->geometry();
        const QSize outer(Width(), Height());
        move(OnScreen(QRect(area.topLeft() + CenteredOrigin(area.size(), outer), outer), false)
                 .topLeft());
      }
    }
  }
  show();
  if (!frameFitted_ && windowHandle()) {
    windowHandle()->removeEventFilter(this);
    windowHandle()->installEventFilter(this);
    framePolls_ = 0;
    FitToFrame();
  }
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) raise();
  activateWindow();
  if (!focusWidget()) focusNextChild();
}

void TForm::Show() { ShowWindow(); }

void TForm::FitToFrame() {
  // The first time the frame is known after the first show, the designed
  // bounds become outer bounds: a centred form is centred again by its outer
  // size, a placed form puts its frame at its designed place, and a form
  // designed by its outer size takes that size; then the bounds are brought
  // onto the screen's usable area (OnScreen). (A resize runs the form's
  // resize event, so a size lock applies at once.) Where the window system
  // never reports a frame (offscreen), nothing changes.
  if (frameFitted_ || !shownOnce_ || !isVisible()) return;
  // The offscreen platform's frame is a stand-in: keep the designed values.
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) return;
  if (isMinimized() || isMaximized() || isFullScreen()) return;
  const QMargins m = Frame();
  if (m.isNull()) {
    // Not framed yet. The frame may also come without any event reaching
    // the form: look again a little later, for a while.
    if (framePolls_ < 40) {
      ++framePolls_;
      QTimer::singleShot(25, this, [this] { FitToFrame(); });
    }
    return;
  }
  frameFitted_ = true;
  const QSize frameSize(m.left() + m.right(), m.top() + m.bottom());
  const QSize outer = designedOuter_.isValid() ? designedOuter_ : size() + frameSize;
  QPoint origin(Left(), Top());
  if (centreOnShow_) {
    if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
      const QRect area = s->geometry();
      origin = area.topLeft() + CenteredOrigin(area.size(), outer);
    }
  } else if (hasDesignedOrigin_) {
    origin = designedOrigin_;
  }
  // Wherever that is, the screen's usable area shows the window whole; a
  // resizable window larger than the area is shrunk to it.
  const QRect placed = OnScreen(QRect(origin, outer), minimumSize() != maximumSize());
  if (placed.topLeft() != QPoint(Left(), Top())) SetOuterOrigin(placed.topLeft());
  if (QSize(Width(), Height()) != placed.size()) {
    const QSize client = placed.size() - frameSize;
    if (minimumSize() == maximumSize()) setFixedSize(client);
    resize(client);
  }
  // The window manager answers the requests of the first moments in its own
  // time, and a late answer to an earlier request can leave the window where
  // it stood before. Hold the bounds reached here while things settle.
  const QRect target(Left(), Top(), Width(), Height());
  for (int delay : {100, 250, 500, 1000}) {
    QTimer::singleShot(delay, this, [this, target] {
      if (!isVisible() || isMinimized() || isMaximized() || isFullScreen()) return;
      if (QRect(Left(), Top(), Width(), Height()) == target) return;
      SetOuterOrigin(target.topLeft());
      const QSize client = target.size() - (QSize(Width(), Height()) - size());
      if (minimumSize() == maximumSize()) setFixedSize(client);
      resize(client);
    });
  }
}

bool TForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == windowHandle() && !frameFitted_ &&
      (event->type() == QEvent::Expose || event->type() == QEvent::Move ||
       event->type() == QEvent::Resize)) {
    QTimer::singleShot(0, this, [this] { FitToFrame(); });
  }
  return QWidget::eventFilter(watched, event);
}

namespace {

// Screen readers learn that a form's modal state changed.
void AnnounceModal(TForm* form) {
  QAccessible::State modal;
  modal.modal = true;
  QAccessibleStateChangeEvent changed(form, modal);
  QAccessible::updateAccessibility(&changed);
}

}  // namespace

int TForm::ShowModal() {
  if (modal_ || isVisible()) throw EInvalidOperation("Cannot make a visible window modal");
  QEventLoop loop;
  modal_ = true;
  modalResult_ = mrNone;
  loop_ = &loop;
  struct Reset {
    TForm* form;
    ~Reset() {
      form->loop_ = nullptr;
      form->modal_ = false;
      AnnounceModal(form);
      form->hide();
      form->setWindowModality(Qt::NonModal);
    }
  } reset{this};

  AnnounceModal(this);
  setWindowModality(Qt::ApplicationModal);
  ShowWindow();
  Application()->NotifyModalShown(*this);
  for (;;) {
    if (modalResult_ == mrNone && !Application()->Terminated()) {
      dispatch::LoopFrame frame;
      loop.exec(QEventLoop::DialogExec);
    }
    if (Application()->Terminated()) {
      if (modalResult_ == mrNone) modalResult_ = mrCancel;
      break;
    }
    if (modalResult_ == mrNone) continue;
    TCloseAction action = caHide;
    emit OnClose(this, &action);
    if (action == caNone) {
      modalResult_ = mrNone;
      continue;
    }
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

void DeferredCloseNow(TForm* form) { form->CloseNow(); }

void TForm::CloseNow() {
  if (modal_) {
    SetModalResult(mrCancel);
    return;
  }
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
  if (heldByCaller_) return;
  // Bound to the form itself, so the request dies with a form destroyed first.
  QTimer::singleShot(0, this, [this] { delete this; });
}

void TForm::closeEvent(QCloseEvent* event) {
  // The close box, the system menu, Alt+F4: all go through Close, which
  // hides or ends the program itself.
  event->ignore();
  Close();
}

void TForm::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  FitToFrame();
}

void TForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  RealignChildren(this);
  FitToFrame();
  if (layoutLoaded_) emit OnResize(this);
}

// --- alignment ----------------------------------------------------------------

void RealignChildren(QWidget* container) {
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
        if (keepDesigned) top = std::max(top, d.top());
        w->setGeometry(r.left(), top, r.width(), w->height());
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
