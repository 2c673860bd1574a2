#pragma once
// The controls the layouts are built from. Each raises its events as Qt
// signals named like the events (OnClick ...), which the layouts bind to the
// form's handlers by name.

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>
#include <string>

#include "widgets/graphics.h"

class QPainter;

// The accessible name of a button that shows only a glyph and has an address
// as its hint: "Go to " and the address's host ("Go to example.org"), or the
// hint itself when it is no web address.
QString LinkTargetName(const QString& address);

// One ring of a bevel around r: raised (light above and left, dark below and
// right) or lowered (the other way round), in the palette's colours.
void DrawBevel(QPainter& p, const QRect& r, const QPalette& palette, bool raised);

// A button that tracks the pointer: it is hot while the pointer is over it,
// and is painted again at once when that changes. Raises OnClick.
class THotTrackButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit THotTrackButton(QWidget* parent = nullptr);
  bool IsHot() const { return hot_; }

 signals:
  void OnClick(QObject* Sender);

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  // The caption centred in the button (a pixel down and right while pressed),
  // greyed while disabled.
  void DrawCaption(QPainter& p, const QFont& font) const;

 private:
  bool hot_ = false;
};

// A picture control. With Center the picture keeps its own size and is
// centred (each size difference halved, truncated toward zero), clipped to
// the control; with Stretch it fills the control.
class TImage : public QWidget {
  Q_OBJECT
 public:
  explicit TImage(QWidget* parent = nullptr);
  TPicture& Picture() { return picture_; }
  void setCenter(bool center);
  void setStretch(bool stretch);
  // A picture stored with the layout (a resource path).
  void setPictureResource(const QString& path);
  // Where the picture's top-left corner is drawn, in control coordinates.
  QPoint PictureOrigin() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TPicture picture_;
  bool center_ = false;
  bool stretch_ = false;
};

// A panel: a coloured area with optional bevels and a centred caption; its
// docked children are laid out by the form's docking layout.
class TPanel : public QWidget {
  Q_OBJECT
 public:
  explicit TPanel(QWidget* parent = nullptr);
  void setColor(const QColor& color);
  QColor Color() const { return color_; }
  void setBevelOuter(const QString& bevel);  // bvNone, bvRaised, bvLowered
  void setBevelInner(const QString& bevel);
  void setBevelWidth(int width);
  void setCaption(const QString& caption);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void UpdateMargins();
  QColor color_;
  QString outer_ = "bvRaised";
  QString inner_ = "bvNone";
  int bevelWidth_ = 1;
  QString caption_;
};

// A multi-line text box.
class TMemo : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit TMemo(QWidget* parent = nullptr);
  void Clear();
  int LineCount() const;
  std::string Line(int index) const;
  // Character index of the start of a line (-1 when there is no such line).
  int LineIndex(int line) const;
  int SelStart() const;
  void SetSelStart(int position);
  void ScrollCaret();
};

// A static text: a label whose width follows its text (AutoSize); the height
// stays as laid out.
class TStaticText : public QLabel {
  Q_OBJECT
 public:
  explicit TStaticText(QWidget* parent = nullptr);
  void setText(const QString& text);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void FitToText();
};

// The flat button of the menu strip: takes the keyboard focus, pressed by
// mouse, Space or Enter; painted flat in its own colours.
class TFlatButton : public THotTrackButton {
  Q_OBJECT
 public:
  explicit TFlatButton(QWidget* parent = nullptr);
  void setFaceColor(const QColor& color) { face_ = color; update(); }
  void setFocusedColor(const QColor& color) { focused_ = color; update(); }
  void setDownColor(const QColor& color) { down_ = color; update(); }
  void setBorderColor(const QColor& color) { border_ = color; update(); }
  QColor FaceColor() const { return face_; }
  QColor FocusedColor() const { return focused_; }
  QColor DownColor() const { return down_; }
  // The colour the face is painted in right now.
  QColor CurrentFaceColor() const;
  QSize sizeHint() const override { return {65, 25}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QColor face_{Qt::lightGray};
  QColor focused_{Qt::gray};
  QColor down_{Qt::gray};
  QColor border_{Qt::darkGray};
};

// The flat speed button: never takes the focus, transparent (what lies
// behind shows around its glyph), with a tooltip showing its hint.
class TFlatSpeedButton : public THotTrackButton {
  Q_OBJECT
 public:
  explicit TFlatSpeedButton(QWidget* parent = nullptr);
  void setGlyphResource(const QString& path);
  void setBorderColor(const QColor& color) { border_ = color; update(); }
  void setFocusColor(const QColor& color) { focus_ = color; update(); }
  void setHint(const QString& hint);
  void setShowHint(bool show);
  std::string Hint() const { return hint_.toStdString(); }
  const QImage& Glyph() const { return glyph_; }
  QSize sizeHint() const override { return {104, 50}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage glyph_;
  QColor border_{Qt::gray};
  QColor focus_{Qt::gray};
  QString hint_;
  bool showHint_ = false;
};

// The hot-tracking button of the dialogs: never takes the focus; while the
// pointer is over it, its face is filled with the hot-track colour.
class TLbSpeedButton : public THotTrackButton {
  Q_OBJECT
 public:
  explicit TLbSpeedButton(QWidget* parent = nullptr);
  void setHotTrackColor(const QColor& color) { hotTrack_ = color; update(); }
  void setHotTrackFont(const QFont& font) { hotTrackFont_ = font; }
  void setUseHotTrackFont(bool use) { useHotTrackFont_ = use; update(); }
  QColor HotTrackColor() const { return hotTrack_; }
  // The colour the face is painted in right now.
  QColor CurrentFaceColor() const;
  QSize sizeHint() const override { return {75, 23}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor hotTrack_;
  QFont hotTrackFont_;
  bool useHotTrackFont_ = false;
};

// The focusable push button of the button pack: Enter or Space presses it
// while it has the focus; it never closes its form by itself.
class TLbButton : public QPushButton {
  Q_OBJECT
 public:
  explicit TLbButton(QWidget* parent = nullptr);
  void setColor(const QColor& color);

 signals:
  void OnClick(QObject* Sender);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// A link label: blue underlined text that turns to its hover look while the
// pointer is over it, and hands its target to the shell when clicked.
class TAsUrlLabel : public QWidget {
  Q_OBJECT
 public:
  explicit TAsUrlLabel(QWidget* parent = nullptr);
  void setCaption(const QString& caption);
  void setHoverCaption(const QString& caption) { hoverCaption_ = caption; }
  void setUrl(const QString& url) { url_ = url; }
  void setFontColor(const QColor& color);
  void setHoverFont(const QFont& font) { hoverFont_ = font; }
  void setHoverFontColor(const QColor& color) { hoverFontColor_ = color; }
  // The fill while the pointer is over the link; without a colour of its
  // own, none: the parent's face (clBtnFace) stays as it is.
  void setHoverColor(const QColor& color) { hoverColor_ = color; }

  QString Caption() const { return caption_; }
  QString Url() const { return url_; }
  QColor CurrentFontColor() const { return fontColor_; }
  // The fill painted right now; invalid while nothing is filled.
  QColor CurrentColor() const { return color_; }
  // What a click does: raises OnClick and hands the address to the shell.
  void Click();

 signals:
  void OnClick(QObject* Sender);
  void OnMouseEnter(QObject* Sender);
  void OnMouseLeave(QObject* Sender);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  struct Look {
    QString caption;
    QColor color;
    QFont font;
    QColor fontColor;
  };
  QString caption_;
  QString hoverCaption_;
  QString url_;
  QColor color_;
  QColor fontColor_{Qt::blue};
  QFont hoverFont_;
  QColor hoverFontColor_{Qt::red};
  QColor hoverColor_;
  Look saved_;
  bool hovering_ = false;
  bool pressed_ = false;
};
