#pragma once
// The list box, the label and the scroll box of the layouts.

#include <QFrame>
#include <QLabel>
#include <QListView>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class TListBoxModel;

// The items of a list box: the program's single-byte texts (Windows-1252),
// converted only when they are painted.
class TListItems {
 public:
  void Clear();
  // Appends at the end.
  void Add(std::string_view item);
  int Count() const;
  // The item at index; raises EListError "List index out of bounds (<i>)"
  // for an index outside 0 .. Count() - 1.
  std::string_view Strings(int index) const;

 private:
  friend class TListBox;
  explicit TListItems(TListBoxModel* model) : model_(model) {}
  TListBoxModel* model_;
};

// A single-selection list of texts with rows of one fixed height, on a light
// model over the byte texts, so lists of any length fill and scroll quickly.
// OnClick fires when the user changes the selected item with the mouse or
// the keyboard; never when the program does.
class TListBox : public QListView {
  Q_OBJECT
 public:
  explicit TListBox(QWidget* parent = nullptr);
  ~TListBox() override;

  TListItems& Items() { return items_; }
  const TListItems& Items() const { return items_; }
  // The selected item, -1 for none.
  int ItemIndex() const;
  // Selects an item and scrolls it into view (-1 clears the selection)
  // without raising OnClick.
  void SetItemIndex(int index);

  int ItemHeight() const { return itemHeight_; }
  void setItemHeight(int height);

 signals:
  void OnClick(QObject* Sender);

 protected:
  bool event(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event) const override;

 private:
  template <class Base>
  void ByUser(Base&& base);

  TListBoxModel* model_ = nullptr;
  TListItems items_;
  int itemHeight_ = 13;
};

// A label: shows the program's single-byte text (Windows-1252) and, with
// AutoSize (the default), sizes itself to it.
class TLabel : public QLabel {
  Q_OBJECT
 public:
  explicit TLabel(QWidget* parent = nullptr);
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string_view caption);
  // The layout's caption, in UTF-8.
  void setCaption(const QString& caption);
  bool AutoSize() const { return autoSize_; }
  void setAutoSize(bool autoSize);

 private:
  std::string caption_;
  bool autoSize_ = true;
};

// A scroll box as the gallery uses it: a container whose children are all
// docked (alTop, alClient ...) by the form's docking layout, so they always
// fill it and no scroll range arises. BorderStyle bsNone (the default here)
// or bsSingle.
class TScrollBox : public QFrame {
  Q_OBJECT
 public:
  explicit TScrollBox(QWidget* parent = nullptr);
  void setBorderStyle(const QString& style);
};
