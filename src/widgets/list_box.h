#pragma once
// The model and view the list boxes share, the list box, the label and the
// scroll box of the layouts.

#include <QAbstractListModel>
#include <QFrame>
#include <QLabel>
#include <QListView>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class TListBoxModel;

// A list model over byte texts its owner keeps: a row's text is converted
// for display only when a view asks for it (the rows painted, or read by a
// screen reader), so a list of any length holds no object per row.
class TByteTextModel : public QAbstractListModel {
 public:
  // How the bytes of a row become its display text (UTF-8).
  using ToDisplay = std::string (*)(std::string_view bytes);
  TByteTextModel(ToDisplay toDisplay, QObject* parent)
      : QAbstractListModel(parent), toDisplay_(toDisplay) {}

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 protected:
  // The rows the view knows of, and the bytes of one of them.
  virtual int Rows() const = 0;
  virtual std::string_view Text(int row) const = 0;

 private:
  ToDisplay toDisplay_;
};

// A single-selection list over a byte text model, with rows of one fixed
// height and uniform item sizes, so lists of any length fill and scroll
// quickly. Once an item is selected, the user can move the selection but not
// clear it: Ctrl+click and Ctrl+Space on the selected item keep it. Only the
// left mouse button selects: a press, release or double-click of any other
// button does nothing.
class TByteListView : public QListView {
  Q_OBJECT
 public:
  explicit TByteListView(QWidget* parent = nullptr);

  // The selected item, -1 for none.
  int ItemIndex() const;
  // Selects an item and scrolls it into view; an index outside the list
  // clears the selection.
  void SetItemIndex(int index);

  int ItemHeight() const { return itemHeight_; }
  void setItemHeight(int height);

 protected:
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event) const override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  // True for the left button's press, release and double-click, and for a
  // move with the left button held or none.
  static bool LeftButton(const QMouseEvent* event);

 private:
  int itemHeight_ = 13;
};

// The items of a list box: the program's single-byte texts (Windows-1252),
// converted only when they are painted.
class TListItems {
 public:
  // A fill of the list: the items added while one lives reach the view in
  // one insertion when it ends, so a list of any length costs the view one
  // step. Outside a fill each item added reaches the view at once.
  class Fill {
   public:
    explicit Fill(TListItems& items);
    ~Fill();
    Fill(const Fill&) = delete;
    Fill& operator=(const Fill&) = delete;

   private:
    TListItems& items_;
  };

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

// A list box of texts. OnClick fires when the user changes the selected item
// with the mouse or the keyboard; never when the program does.
class TListBox : public TByteListView {
  Q_OBJECT
 public:
  explicit TListBox(QWidget* parent = nullptr);
  ~TListBox() override;

  TListItems& Items() { return items_; }
  const TListItems& Items() const { return items_; }
  // Selects an item and scrolls it into view (-1 clears the selection)
  // without raising OnClick.
  void SetItemIndex(int index);

 signals:
  void OnClick(QObject* Sender);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  template <class Base>
  void ByUser(Base&& base);

  TListBoxModel* model_ = nullptr;
  TListItems items_;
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
