/*
 * Paints the controls and turns mouse, keyboard and hover events into their On... signals. An
 * event changes a little state (hot, down, hovering) and asks for painting; the paint handlers
 * read that state afresh and keep nothing. Button clicks from mouse or keyboard meet in Qt's
 * clicked signal, which is raised again as OnClick with the button as Sender. The link label is no
 * Qt button, so it works out its own clicks and swaps a saved look in and out. Stored pictures for
 * images and glyphs share one loader, which yields a null image on failure.
 */
#include "widgets/controls.h"

#include <QEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QTextBlock>
#include <QUrl>
#include <QScrollBar>

#include "disc/picture_names.h"
#include "host/shell.h"
#include "host/sysutils.h"
#include "picture/scaled_picture.h"
#include "widgets/application.h"

namespace {

// A picture compiled into the program: JPEG by the picture-name rule,
// anything else by Qt's readers; empty when it cannot be read.
QImage LoadResourcePicture(const QString& path) {
  // A resource that cannot be opened gives a null image, which the glyph button's painting tests
  // for before drawing.
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  // The reader named by the suffix: without it, Qt's image readers try
  // every plugin they have on the bytes, loading each.
  const QByteArray format = QFileInfo(path).suffix().toUpper().toLatin1();
  // The suffix of "logo.png" becomes the format "PNG"; a path with no suffix passes nullptr. A
  // name for which no picture kind is found is decoded as kRaster. Only Exception is turned into
  // an empty picture; other types pass on to the caller.
  try {
    return DecodePicture(PictureKindOfName(path.toStdString()).value_or(PictureKind::kRaster),
                         reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                         static_cast<std::size_t>(bytes.size()),
                         format.isEmpty() ? nullptr : format.constData());
  } catch (const Exception&) {
    return {};
  }
}

// A TPanel paints its fill from its own colour, not from its palette, so a valid panel colour has
// to be asked for first. Only the direct parent is looked at; a widget without a parent answers
// with its own window colour.
QColor ParentFace(const QWidget* w) {
  const QWidget* p = w->parentWidget() ? w->parentWidget() : w;
  if (auto* panel = qobject_cast<const TPanel*>(p); panel && panel->Color().isValid())
    return panel->Color();
  return p->palette().color(QPalette::Window);
}

// The keyboard's Enter presses a focused button, as Space does, once per
// press: true when it did (the key's repeats are left to the button class).
bool ClickedByEnter(QAbstractButton* button, QKeyEvent* event) {
  if ((event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) || event->isAutoRepeat())
    return false;
  // click() raises clicked just as the mouse does, so handlers need no separate path for the
  // keyboard.
  button->click();
  return true;
}

}  // namespace

// The second pair of lines is drawn over the first, so the bottom-left and top-right corner pixels
// take the second colour. QRect's corners lie inside the rectangle, so the ring stays within r.
void DrawBevel(QPainter& p, const QRect& r, const QPalette& palette, bool raised) {
  p.setPen(palette.color(raised ? QPalette::Light : QPalette::Dark));
  p.drawLine(r.topLeft(), r.topRight());
  p.drawLine(r.topLeft(), r.bottomLeft());
  p.setPen(palette.color(raised ? QPalette::Dark : QPalette::Light));
  p.drawLine(r.bottomLeft(), r.bottomRight());
  p.drawLine(r.topRight(), r.bottomRight());
}

// QUrl lowercases the scheme, so capitals in it still match. Trimming serves only the test: an
// address that fails it is returned with its blanks.
QString LinkTargetName(const QString& address) {
  const QUrl url(address.trimmed());
  if ((url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
      !url.host().isEmpty())
    return QStringLiteral("Go to ") + url.host();
  return address;
}

// --- THotTrackButton ----------------------------------------------------------

THotTrackButton::THotTrackButton(QWidget* parent) : QAbstractButton(parent) {
  setAttribute(Qt::WA_Hover);
  // Mouse, Space and click() all end in clicked, so this one connection covers every subclass.
  connect(this, &QAbstractButton::clicked, this, [this] { emit OnClick(this); });
}

// The flag must change before repaint(), which paints at once instead of queueing; set afterwards,
// the old look would stay on screen.
void THotTrackButton::enterEvent(QEnterEvent* event) {
  hot_ = true;
  repaint();
  QAbstractButton::enterEvent(event);
}

void THotTrackButton::leaveEvent(QEvent* event) {
  hot_ = false;
  repaint();
  QAbstractButton::leaveEvent(event);
}

// The font is a parameter because a subclass may draw its caption in another font while hot.
void THotTrackButton::DrawCaption(QPainter& p, const QFont& font) const {
  p.setFont(font);
  p.setPen(isEnabled() ? palette().color(QPalette::ButtonText)
                       : palette().color(QPalette::Disabled, QPalette::ButtonText));
  p.drawText(isDown() ? rect().translated(1, 1) : rect(), Qt::AlignCenter, text());
}

// --- TImage -------------------------------------------------------------------

TImage::TImage(QWidget* parent) : QWidget(parent) {
  // Code that changes the picture through Picture() never calls the control, so the picture itself
  // has to ask for the repaint.
  picture_.OnChange = [this] { update(); };
}

void TImage::setCenter(bool center) {
  center_ = center;
  update();
}

void TImage::setStretch(bool stretch) {
  stretch_ = stretch;
  update();
}

void TImage::setPictureResource(const QString& path) { picture_.Assign(LoadResourcePicture(path)); }

// Stretch wins over Center. A picture 41 wide in a control 100 wide starts at 29; one 105 wide
// starts at -2, so both its sides are cut off.
QPoint TImage::PictureOrigin() const {
  if (!center_ || stretch_) return {0, 0};
  return {(width() - picture_.Width()) / 2, (height() - picture_.Height()) / 2};
}

void TImage::paintEvent(QPaintEvent*) {
  if (picture_.Empty()) return;
  QPainter p(this);
  if (stretch_) {
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(rect(), picture_.Image());
  } else {
    // Above 100 % the picture is scaled up with the rest of the window:
    // smoothly, not by doubling pixels.
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(PictureOrigin(), picture_.Image());
  }
}

// --- TPanel -------------------------------------------------------------------

TPanel::TPanel(QWidget* parent) : QWidget(parent) { UpdateMargins(); }

void TPanel::setColor(const QColor& color) {
  color_ = color;
  update();
}
// A bevel changes the margins as well as the painting, so these three setters go through
// UpdateMargins, which also schedules the repaint.
void TPanel::setBevelOuter(const QString& bevel) {
  outer_ = bevel;
  UpdateMargins();
}
void TPanel::setBevelInner(const QString& bevel) {
  inner_ = bevel;
  UpdateMargins();
}
void TPanel::setBevelWidth(int width) {
  bevelWidth_ = width;
  UpdateMargins();
}
void TPanel::setCaption(const QString& caption) {
  caption_ = caption;
  update();
}

// Keeps docked children off the bevels: with both bevels on and a width of 2, the margin is 4 on
// each side. The sum must match the rings drawn in paintEvent, or children would cover them or
// leave a gap.
void TPanel::UpdateMargins() {
  int m = 0;
  if (outer_ != "bvNone") m += bevelWidth_;
  if (inner_ != "bvNone") m += bevelWidth_;
  setContentsMargins(m, m, m, m);
  update();
}

void TPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), color_.isValid() ? color_ : palette().color(QPalette::Window));
  QRect r = rect();
  // Shrinks r by one pixel per ring, so the inner bevel starts where the outer one ended and the
  // caption is centred in what is left. A 100 by 50 panel with two bevels of width 2 leaves 92 by
  // 42. Any kind other than bvNone and bvRaised is drawn lowered.
  auto bevel = [&](const QString& kind) {
    if (kind == "bvNone") return;
    const bool raised = kind == "bvRaised";
    for (int i = 0; i < bevelWidth_; ++i) {
      DrawBevel(p, r, palette(), raised);
      r.adjust(1, 1, -1, -1);
    }
  };
  bevel(outer_);
  bevel(inner_);
  if (!caption_.isEmpty()) {
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(r, Qt::AlignCenter, caption_);
  }
}

// --- TMemo --------------------------------------------------------------------

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {
  setFrameShape(QFrame::NoFrame);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // Tab moves on to the next control instead of being typed into the text.
  setTabChangesFocus(true);
  document()->setDocumentMargin(1);
}

void TMemo::Clear() { clear(); }

// Counts paragraphs, not the rows that wrapping makes of them; an empty memo has one.
int TMemo::LineCount() const { return document()->blockCount(); }

// Counts from 0. A blank line and a missing line both give an empty string; LineIndex tells them
// apart.
std::string TMemo::Line(int index) const {
  const QTextBlock block = document()->findBlockByNumber(index);
  return block.isValid() ? block.text().toStdString() : std::string();
}

int TMemo::LineIndex(int line) const {
  const QTextBlock block = document()->findBlockByNumber(line);
  return block.isValid() ? block.position() : -1;
}

int TMemo::SelStart() const { return textCursor().position(); }

void TMemo::SetSelStart(int position) {
  QTextCursor c = textCursor();
  // characterCount() includes the closing paragraph mark: "abc" counts 4, so the caret may go no
  // further than 3. textCursor() hands out a copy, which takes effect only through setTextCursor.
  c.setPosition(std::max(0, std::min(position, document()->characterCount() - 1)));
  setTextCursor(c);
}

void TMemo::ScrollCaret() { ensureCursorVisible(); }

// --- TStaticText --------------------------------------------------------------

TStaticText::TStaticText(QWidget* parent) : QLabel(parent) {}

// QLabel::setText is not virtual: a call through a QLabel pointer would change the text without
// fitting the width.
void TStaticText::setText(const QString& text) {
  QLabel::setText(text);
  FitToText();
}

void TStaticText::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  // The base class goes first, so that the size hint is already that of the new font.
  if (event->type() == QEvent::FontChange) FitToText();
}

void TStaticText::FitToText() { resize(sizeHint().width(), height()); }

// --- TFlatButton --------------------------------------------------------------

TFlatButton::TFlatButton(QWidget* parent) : THotTrackButton(parent) {
  setFocusPolicy(Qt::StrongFocus);
}

// Being pressed outranks having the focus, which a click also gives the button.
QColor TFlatButton::CurrentFaceColor() const {
  if (isDown()) return down_;
  if (hasFocus()) return focused_;
  return face_;
}

void TFlatButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // A one-pixel outline reaches one pixel past the rectangle's size: for a 65 by 25 button, 64 by
  // 24 puts the border on the outermost pixels.
  const QRect r = rect().adjusted(0, 0, -1, -1);
  p.fillRect(rect(), CurrentFaceColor());
  p.setPen(IsHot() || hasFocus() ? palette().color(QPalette::Shadow) : border_);
  p.drawRect(r);
  DrawCaption(p, font());
}

void TFlatButton::keyPressEvent(QKeyEvent* event) {
  if (!ClickedByEnter(this, event)) QAbstractButton::keyPressEvent(event);
}

// --- TFlatSpeedButton ---------------------------------------------------------

TFlatSpeedButton::TFlatSpeedButton(QWidget* parent) : THotTrackButton(parent) {
  setFocusPolicy(Qt::NoFocus);
  setAutoFillBackground(false);
}

void TFlatSpeedButton::setGlyphResource(const QString& path) {
  glyph_ = LoadResourcePicture(path);
  update();
}

void TFlatSpeedButton::setHint(const QString& hint) {
  hint_ = hint;
  // Both setters work out the tooltip from both fields, so hint and show flag may be set in either
  // order.
  setToolTip(showHint_ ? hint_ : QString());
  // A glyph says nothing to a screen reader: the hint says where the button
  // leads, shown or not.
  setAccessibleName(hint_.isEmpty() ? QString() : LinkTargetName(hint_));
  setAccessibleDescription(hint_);
}

void TFlatSpeedButton::setShowHint(bool show) {
  showHint_ = show;
  setToolTip(showHint_ ? hint_ : QString());
}

void TFlatSpeedButton::paintEvent(QPaintEvent*) {
  // No background: the button is transparent.
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);  // scaled smoothly above 100 %
  if (!glyph_.isNull()) {
    // A 100 by 40 glyph in a 104 by 50 button lands at (2, 5), or (3, 6) while pressed.
    QPoint at((width() - glyph_.width()) / 2, (height() - glyph_.height()) / 2);
    if (isDown()) at += QPoint(1, 1);
    p.drawImage(at, glyph_);
  }
  if (IsHot() || isDown()) {
    p.setPen(isDown() ? focus_ : border_);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

// --- TLbSpeedButton -----------------------------------------------------------

TLbSpeedButton::TLbSpeedButton(QWidget* parent) : THotTrackButton(parent) {
  setFocusPolicy(Qt::NoFocus);
}

QColor TLbSpeedButton::CurrentFaceColor() const {
  return IsHot() && hotTrack_.isValid() ? hotTrack_ : ParentFace(this);
}

void TLbSpeedButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), CurrentFaceColor());
  const QRect r = rect().adjusted(0, 0, -1, -1);
  if (isDown()) {
    p.setPen(palette().color(QPalette::Dark));
    p.drawRect(r);
  } else {
    DrawBevel(p, r, palette(), true);
  }
  DrawCaption(p, IsHot() && useHotTrackFont_ ? hotTrackFont_ : font());
}

// --- TLbButton ----------------------------------------------------------------

TLbButton::TLbButton(QWidget* parent) : QPushButton(parent) {
  setFocusPolicy(Qt::StrongFocus);
  // In a dialog an auto-default button could be pressed by Enter typed in another control; here
  // Enter counts only with the focus.
  setAutoDefault(false);
  setDefault(false);
  connect(this, &QAbstractButton::clicked, this, [this] { emit OnClick(this); });
}

void TLbButton::setColor(const QColor& color) {
  QPalette pal = palette();
  pal.setColor(QPalette::Button, color);
  setPalette(pal);
}

void TLbButton::keyPressEvent(QKeyEvent* event) {
  if (!ClickedByEnter(this, event)) QPushButton::keyPressEvent(event);
}

// --- TAsUrlLabel --------------------------------------------------------------

TAsUrlLabel::TAsUrlLabel(QWidget* parent) : QWidget(parent) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
  QFont f = font();
  f.setUnderline(true);
  setFont(f);
}

void TAsUrlLabel::setCaption(const QString& caption) {
  caption_ = caption;
  update();
}

void TAsUrlLabel::setFontColor(const QColor& color) {
  fontColor_ = color;
  update();
}

void TAsUrlLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Without a colour of its own the parent's background shows through.
  if (color_.isValid()) p.fillRect(rect(), color_);
  p.setFont(font());
  p.setPen(fontColor_);
  p.drawText(rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, caption_);
}

void TAsUrlLabel::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  // A second enter without a leave would save the hover look as the normal one, and the link would
  // never change back.
  if (hovering_) return;
  hovering_ = true;
  // Raised before the look is saved, so what a directly connected handler sets here is put back on
  // leave.
  emit OnMouseEnter(this);
  saved_ = {caption_, color_, font(), fontColor_};
  // Without a hover colour of its own nothing is filled: the parent's face
  // shows as it does around the link, whatever the parent paints there.
  color_ = hoverColor_;
  caption_ = hoverCaption_;
  setFont(hoverFont_);
  fontColor_ = hoverFontColor_;
  repaint();
}

void TAsUrlLabel::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  if (!hovering_) return;
  hovering_ = false;
  emit OnMouseLeave(this);
  caption_ = saved_.caption;
  color_ = saved_.color;
  setFont(saved_.font);
  fontColor_ = saved_.fontColor;
  repaint();
}

void TAsUrlLabel::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) pressed_ = true;
  QWidget::mousePressEvent(event);
}

void TAsUrlLabel::mouseReleaseEvent(QMouseEvent* event) {
  // A click needs a left press and a left release inside the label; dragging off before letting go
  // cancels it.
  const bool click = pressed_ && event->button() == Qt::LeftButton &&
                     rect().contains(event->position().toPoint());
  pressed_ = false;
  QWidget::mouseReleaseEvent(event);
  if (click) Click();
}

void TAsUrlLabel::Click() {
  emit OnClick(this);
  // Read after OnClick has been raised, so a directly connected handler can still change the
  // address this click opens.
  const std::string target = Trim(url_.toStdString());
  // An error raised by the shell call is reported by the application object instead of travelling
  // into Qt's event code.
  Dispatch([&] {
    shell::Execute({.api = shell::Call::Api::ShellExecuteA,
                    .owner = shell::Owner::kDesktop,
                    .verb = "Open",
                    .file = target,
                    .parameters = std::nullopt,
                    .directory = std::nullopt,
                    .show = shell::kShowNormal});
  });
}
