#pragma once
// The item delegate of the list boxes: every row is the list's item height
// high (read at each layout, so a changed height takes effect when the list
// lays its items out again); the width is the text's.

#include <QStyledItemDelegate>

class TFixedHeightDelegate : public QStyledItemDelegate {
 public:
  // `height` is the list's own setting and outlives the delegate.
  TFixedHeightDelegate(const int& height, QObject* parent)
      : QStyledItemDelegate(parent), height_(height) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(height_);
    return size;
  }

 private:
  const int& height_;
};
