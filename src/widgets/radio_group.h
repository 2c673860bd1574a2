#pragma once
// A group of radio items in one column under a caption. It behaves as one
// control: a single tab stop that Tab enters on the selected item, arrow keys
// that move the selection, and item rows that span the group's inner width.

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
  // The item Tab enters the group on: the selected one, else the first.
  QRadioButton* EntryItem() const;

 signals:
  void OnClick(QObject* Sender);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Rebuild();
  void UpdateTabStop();
  QStringList items_;
  std::vector<QRadioButton*> buttons_;
  int index_ = -1;
};
