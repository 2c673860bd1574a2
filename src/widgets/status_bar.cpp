/*
 * Draws one line of text in a bevelled panel across the widget; the setters store state and ask
 * for a repaint, and paintEvent converts and elides the stored bytes afresh each time.
 */
#include "widgets/status_bar.h"

#include <QAccessible>
#include <QPainter>

#include "host/host.h"
#include "widgets/controls.h"

TStatusBar::TStatusBar(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Window);
}

void TStatusBar::setSimplePanel(bool simple) {
  simplePanel_ = simple;
  update();
}

void TStatusBar::SetSimpleText(std::string text) {
  if (text == simpleText_) return;
  simpleText_ = std::move(text);
  update();
  // The text is the bar's accessible name: screen readers announce the change.
  QAccessibleEvent changed(this, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&changed);
}

void TStatusBar::paintEvent(QPaintEvent*) {
  if (!simplePanel_) return;
  QPainter p(this);
  const QRect panel = rect().adjusted(0, 2, -1, -1);
  DrawBevel(p, panel, palette(), false);

  // For a 200 by 19 bar the panel spans x 0 to 198 and y 2 to 17, which leaves x 2 to 196 and y 3
  // to 16 for the text.
  const QRect textArea = panel.adjusted(2, 1, -2, -1);
  const QString text = QString::fromStdString(host::ToDisplayUtf8(simpleText_));
  p.setPen(palette().color(QPalette::WindowText));
  p.setFont(font());
  p.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
             fontMetrics().elidedText(text, Qt::ElideRight, textArea.width()));
}
