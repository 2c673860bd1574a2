#include "platform/radio_group.h"

#include <QKeyEvent>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

TRadioGroup::TRadioGroup(QWidget* parent) : QGroupBox(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 2, 8, 2);
  layout->setSpacing(0);
}

void TRadioGroup::setItems(const QStringList& items) {
  items_ = items;
  Rebuild();
}

void TRadioGroup::Rebuild() {
  setFocusProxy(nullptr);
  for (QRadioButton* b : buttons_) delete b;
  buttons_.clear();
  for (int i = 0; i < items_.size(); ++i) {
    auto* b = new QRadioButton(items_[i], this);
    b->setObjectName(QStringLiteral("%1_item%2").arg(objectName()).arg(i));
    b->setAutoExclusive(false);  // the group keeps the one selection itself
    b->setChecked(i == index_);
    connect(b, &QRadioButton::clicked, this, [this, i] {
      // A click on the selected item changes nothing; keep it checked.
      if (i == index_) {
        buttons_[static_cast<std::size_t>(i)]->setChecked(true);
        return;
      }
      SetItemIndex(i);
    });
    b->installEventFilter(this);
    buttons_.push_back(b);
    layout()->addWidget(b);
  }
  if (index_ >= items_.size()) index_ = -1;
  // A tab stop of its own that hands the focus to its items, so that the
  // layouts' tab order (which skips controls without focus) places the group.
  setFocusPolicy(buttons_.empty() ? Qt::NoFocus : Qt::TabFocus);
  if (!buttons_.empty()) setFocusProxy(buttons_.front());
}

QRadioButton* TRadioGroup::Button(int index) const {
  return index >= 0 && index < static_cast<int>(buttons_.size()) ? buttons_[static_cast<std::size_t>(index)]
                                                                 : nullptr;
}

void TRadioGroup::SetItemIndex(int index) {
  if (index < -1 || index >= items_.size()) index = -1;
  if (index == index_) return;
  index_ = index;
  for (std::size_t i = 0; i < buttons_.size(); ++i)
    buttons_[i]->setChecked(static_cast<int>(i) == index_);
  emit OnClick(this);
}

bool TRadioGroup::eventFilter(QObject* watched, QEvent* event) {
  // As in a Windows radio group, the arrow keys move the selection itself.
  if (event->type() == QEvent::KeyPress && !buttons_.empty()) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    int step = 0;
    if (key == Qt::Key_Down || key == Qt::Key_Right) step = 1;
    if (key == Qt::Key_Up || key == Qt::Key_Left) step = -1;
    if (step != 0) {
      const auto it = std::find(buttons_.begin(), buttons_.end(), watched);
      if (it != buttons_.end()) {
        const int count = static_cast<int>(buttons_.size());
        const int next = (static_cast<int>(it - buttons_.begin()) + step + count) % count;
        buttons_[static_cast<std::size_t>(next)]->setFocus(Qt::TabFocusReason);
        SetItemIndex(next);
        return true;
      }
    }
  }
  return QGroupBox::eventFilter(watched, event);
}
