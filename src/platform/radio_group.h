#pragma once
// A group of radio items in one column under a caption.

#include <QGroupBox>
#include <QStringList>
#include <vector>

class QRadioButton;

class TRadioGroup : public QGroupBox {
  Q_OBJECT
 public:
  explicit TRadioGroup(QWidget* parent = nullptr);
  void setItems(const QStringList& items);
  QStringList Items() const { return items_; }
  int ItemCount() const { return static_cast<int>(items_.size()); }
  // The selected item, -1 for none.
  int ItemIndex() const { return index_; }
  // Selects an item (-1 for none). OnClick fires when the selection changes,
  // whether the user or the program changes it, and never when the item is
  // already selected. While a layout loads no handler is bound yet, so the
  // layout's own selection raises nothing.
  void SetItemIndex(int index);
  void setItemIndex(int index) { SetItemIndex(index); }
  QRadioButton* Button(int index) const;

 signals:
  void OnClick(QObject* Sender);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Rebuild();
  QStringList items_;
  std::vector<QRadioButton*> buttons_;
  int index_ = -1;
};
