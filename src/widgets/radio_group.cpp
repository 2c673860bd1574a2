#include "widgets/radio_group.h"

#include <QKeyEvent>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// One item of the group: its row spans the group's inner width and its share
// of the height, and a click anywhere on the row selects it, not only on the
// mark or the text.
class TRadioItem : public QRadioButton {
 public:
  TRadioItem(const QString& text, QWidget* parent) : QRadioButton(text, parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  }

 protected:
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
  void paintEvent(QPaintEvent*) override {
    // The mark keeps some room from the group's frame.
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.rect.setLeft(option.rect.left() + kIndent);
    p.drawControl(QStyle::CE_RadioButton, option);
  }
  QSize sizeHint() const override { return QRadioButton::sizeHint() + QSize(kIndent, 0); }

 private:
  static constexpr int kIndent = 6;
};

}  // namespace

TRadioGroup::TRadioGroup(QWidget* parent) : QGroupBox(parent) {
  // The rows span the inner width; the text keeps a little room from the frame.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 2);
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
    auto* b = new TRadioItem(items_[i], this);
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
  // The group is one tab stop of its own, so that the layouts' tab order
  // (which skips controls without focus) places it; it hands the focus on to
  // its entry item.
  setFocusPolicy(buttons_.empty() ? Qt::NoFocus : Qt::TabFocus);
  UpdateTabStop();
}

QRadioButton* TRadioGroup::Button(int index) const {
  return index >= 0 && index < static_cast<int>(buttons_.size()) ? buttons_[static_cast<std::size_t>(index)]
                                                                 : nullptr;
}

QRadioButton* TRadioGroup::EntryItem() const { return Button(index_ >= 0 ? index_ : 0); }

void TRadioGroup::UpdateTabStop() {
  // Tab enters the group on its selected item (the first while none is) and
  // leaves it from there: the other items take the focus only by a click or
  // by the arrow keys.
  QRadioButton* entry = EntryItem();
  for (QRadioButton* b : buttons_) b->setFocusPolicy(b == entry ? Qt::StrongFocus : Qt::ClickFocus);
  if (entry && focusProxy() != entry) setFocusProxy(entry);
}

void TRadioGroup::SetItemIndex(int index) {
  if (index < -1 || index >= items_.size()) index = -1;
  if (index == index_) return;
  index_ = index;
  for (std::size_t i = 0; i < buttons_.size(); ++i)
    buttons_[i]->setChecked(static_cast<int>(i) == index_);
  UpdateTabStop();
  emit OnClick(this);
}

bool TRadioGroup::eventFilter(QObject* watched, QEvent* event) {
  // As in a Windows radio group, the arrow keys move the selection itself
  // (and so run the click handler), wrapping round at either end.
  if (event->type() == QEvent::KeyPress && !buttons_.empty()) {
    const auto* key = static_cast<QKeyEvent*>(event);
    int step = 0;
    if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Right) step = 1;
    if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Left) step = -1;
    if (step != 0 && !(key->modifiers() & (Qt::AltModifier | Qt::ControlModifier))) {
      const auto it = std::find(buttons_.begin(), buttons_.end(), watched);
      if (it != buttons_.end()) {
        const int count = static_cast<int>(buttons_.size());
        const int next = (static_cast<int>(it - buttons_.begin()) + step + count) % count;
        buttons_[static_cast<std::size_t>(next)]->setFocus(Qt::OtherFocusReason);
        SetItemIndex(next);
        return true;
      }
    }
  }
  return QGroupBox::eventFilter(watched, event);
}
