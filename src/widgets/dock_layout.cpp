/*
 * Docks child widgets to the edges of their container by their "Align" property. InstallIn walks
 * the widget tree and gives a layout to a widget with aligned children; addWidget leads to
 * addItem, which records each child's pass and designed geometry once, so both must be set
 * beforehand. On a resize, setGeometry hands out the container's area pass by pass, each control
 * cutting its strip from what remains.
 */
#include "widgets/dock_layout.h"

#include <QVariant>
#include <QWidget>
#include <algorithm>

namespace {

// The values index kOrder and set the docking order: top and bottom take the full width before
// left and right share the height between them.
enum Pass { kTop, kBottom, kLeft, kRight, kClient, kPasses };

int PassOf(const QWidget* w) {
  static const char* const kOrder[kPasses] = {"alTop", "alBottom", "alLeft", "alRight", "alClient"};
  const QVariant align = w->property("Align");
  if (!align.isValid()) return -1;
  const QString a = align.toString();
  for (int i = 0; i < kPasses; ++i)
    if (a == QLatin1String(kOrder[i])) return i;
  return -1;
}

}  // namespace

TDockLayout::TDockLayout(QWidget* container) : QLayout(container) {
  setContentsMargins(0, 0, 0, 0);
  setSpacing(0);
  // The container's size is the form's business: the docked controls never
  // impose a minimum or a preferred size on it.
  setSizeConstraint(QLayout::SetNoConstraint);
}

TDockLayout::~TDockLayout() {
  // Deletes the layout items only; the widgets belong to their parent.
  for (const Docked& d : docked_) delete d.item;
}

void TDockLayout::InstallIn(QWidget* root) {
  const auto children = root->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  TDockLayout* layout = nullptr;
  for (QWidget* child : children) {
    if (child->isWindow()) continue;
    // Made at the first aligned child, so containers without one get no layout. A widget that
    // already has another layout keeps it, but its children are still searched.
    if (PassOf(child) >= 0 && !root->layout()) layout = new TDockLayout(root);
    if (layout && PassOf(child) >= 0) layout->addWidget(child);
    InstallIn(child);
  }
}

void TDockLayout::addItem(QLayoutItem* item) {
  QWidget* w = item->widget();
  docked_.append({item, w ? PassOf(w) : -1, w ? w->geometry() : QRect()});
}

QLayoutItem* TDockLayout::itemAt(int index) const {
  return index >= 0 && index < docked_.size() ? docked_[index].item : nullptr;
}

QLayoutItem* TDockLayout::takeAt(int index) {
  if (index < 0 || index >= docked_.size()) return nullptr;
  // The item now belongs to the caller, and the destructor no longer deletes it.
  return docked_.takeAt(index).item;
}

int TDockLayout::count() const { return static_cast<int>(docked_.size()); }

QSize TDockLayout::sizeHint() const {
  return parentWidget() ? parentWidget()->size() : QSize();
}

QSize TDockLayout::minimumSize() const { return {0, 0}; }

void TDockLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  QRect r = rect;
  const bool keepDesigned = parentWidget() && parentWidget()->property("AutoScroll").toBool();
  for (int pass = 0; pass < kPasses; ++pass) {
    for (const Docked& d : docked_) {
      QWidget* w = d.item->widget();
      if (d.pass != pass || !w) continue;
      switch (pass) {
        case kTop:
          // Controls of one pass stack in the order added: tops 20 and 30 high go to 0 and 20, and
          // the rest starts at 50.
          w->setGeometry(r.left(), r.top(), r.width(), w->height());
          r.setTop(r.top() + w->height());
          break;
        case kBottom: {
          int top = r.bottom() + 1 - w->height();
          // With AutoScroll a control never moves above its designed place: 20 high in a container
          // of 100 it would go to 80, but designed at 130 it stays there, and the remaining area
          // reaches down to 129.
          if (keepDesigned) top = std::max(top, d.designed.top());
          w->setGeometry(r.left(), top, r.width(), w->height());
          r.setBottom(std::max(r.top() - 1, top - 1));
          break;
        }
        case kLeft:
          w->setGeometry(r.left(), r.top(), w->width(), r.height());
          r.setLeft(r.left() + w->width());
          break;
        case kRight: {
          int left = r.right() + 1 - w->width();
          if (keepDesigned) left = std::max(left, d.designed.left());
          w->setGeometry(left, r.top(), w->width(), r.height());
          r.setRight(std::max(r.left() - 1, left - 1));
          break;
        }
        default:
          // The remaining area is not reduced here, so several client controls share the same
          // rectangle.
          w->setGeometry(r.left(), r.top(), std::max(0, r.width()), std::max(0, r.height()));
          break;
      }
    }
  }
}
