/*
 * Keeps lists of single-byte texts, shows them through Qt's model and view, and defines the label
 * and scroll box beside them. TListItems forwards to TListBoxModel, which stores the bytes at once
 * but counts a row as shown only after Show has announced it; the view then fetches display text
 * through data. User input passes through ByUser, which compares the selection before and after
 * the base handler and raises OnClick, while the program's own SetItemIndex bypasses it.
 */
#include "widgets/list_box.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>
#include <limits>

#include "host/exceptions.h"
#include "host/host.h"
#include "widgets/item_height.h"

// --- TByteTextModel, TByteListView -------------------------------------------------

int TByteTextModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : Rows();
}

QVariant TByteTextModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= Rows()) return {};
  return QString::fromStdString(toDisplay_(Text(index.row())));
}

TByteListView::TByteListView(QWidget* parent) : QListView(parent) {
  // The delegate keeps a reference to itemHeight_, so a later setItemHeight needs no new delegate,
  // only a new layout.
  setItemDelegate(new TFixedHeightDelegate(itemHeight_, this));
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void TByteListView::setItemHeight(int height) {
  itemHeight_ = std::max(1, height);
  // Uniform sizes are measured once per layout; lay the items out again.
  doItemsLayout();
}

int TByteListView::ItemIndex() const {
  const QItemSelectionModel* sel = selectionModel();
  // A view has no selection model until setModel, and events can arrive before that.
  if (sel == nullptr) return -1;
  const QModelIndex current = sel->currentIndex();
  // The current item need not be selected, so it counts only when it is; otherwise the first
  // selected row is taken.
  if (current.isValid() && sel->isSelected(current)) return current.row();
  const QModelIndexList rows = sel->selectedIndexes();
  return rows.isEmpty() ? -1 : rows.first().row();
}

void TByteListView::SetItemIndex(int index) {
  if (index < 0 || index >= model()->rowCount()) {
    selectionModel()->clearSelection();
    // clearSelection leaves the current item in place; it is dropped separately, and NoUpdate
    // keeps this from selecting anything.
    selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
    return;
  }
  const QModelIndex item = model()->index(index, 0);
  selectionModel()->setCurrentIndex(item, QItemSelectionModel::ClearAndSelect);
  scrollTo(item);
}

QItemSelectionModel::SelectionFlags TByteListView::selectionCommand(const QModelIndex& index,
                                                                    const QEvent* event) const {
  // A single-selection list keeps its selection: Ctrl+click on the selected
  // item does not clear it.
  const auto flags = QListView::selectionCommand(index, event);
  if (flags & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle))
    return QItemSelectionModel::NoUpdate;
  return flags;
}

bool TByteListView::LeftButton(const QMouseEvent* event) {
  // A move reports NoButton as its button(), so the held buttons decide: left with right passes,
  // right alone does not.
  if (event->type() == QEvent::MouseMove)
    return event->buttons() == Qt::NoButton || (event->buttons() & Qt::LeftButton);
  return event->button() == Qt::LeftButton;
}

// The other buttons' events are taken here and go no further: not to the
// view, which would select with them, nor to the form.
void TByteListView::mousePressEvent(QMouseEvent* event) {
  if (LeftButton(event)) QListView::mousePressEvent(event);
}

void TByteListView::mouseMoveEvent(QMouseEvent* event) {
  if (LeftButton(event)) QListView::mouseMoveEvent(event);
}

void TByteListView::mouseReleaseEvent(QMouseEvent* event) {
  if (LeftButton(event)) QListView::mouseReleaseEvent(event);
}

void TByteListView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (LeftButton(event)) QListView::mouseDoubleClickEvent(event);
}

// --- TListBoxModel --------------------------------------------------------------

// The texts as bytes in one block. Rows appended inside a fill are made
// known to the view in one insertion when the fill ends, so filling a long
// list costs no per-row view work.
class TListBoxModel : public TByteTextModel {
 public:
  explicit TListBoxModel(QObject* parent) : TByteTextModel(&host::Cp1252ToUtf8, parent) {}

  std::size_t Count() const { return ends_.size(); }
  std::string_view At(std::size_t i) const {
    // ends_ holds each text's end offset. "ab", "" and "cde" give text_ "abcde" and ends_ 2, 2, 5,
    // so At(2) starts at 2 and takes 3 bytes. The result points into text_ and is good only until
    // the next Add or Clear.
    const std::size_t from = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(text_).substr(from, ends_[i] - from);
  }

  void Clear() {
    beginResetModel();
    text_.clear();
    ends_.clear();
    // fills_ is left alone, so a list cleared within a fill still announces its new rows when the
    // fill ends.
    shown_ = 0;
    endResetModel();
  }

  void Add(std::string_view item) {
    // Qt numbers rows with int, so the list stops at 2147483647 items.
    if (ends_.size() >= static_cast<std::size_t>(std::numeric_limits<int>::max()))
      throw EOutOfMemory("Out of memory");
    text_.append(item);
    ends_.push_back(text_.size());
    if (fills_ == 0) Show();
  }

  // A counter rather than a flag, so fills can nest and only the end of the outermost one
  // announces the rows.
  void BeginFill() { ++fills_; }
  void EndFill() {
    if (--fills_ == 0) Show();
  }

 private:
  // Tells the view about the rows added since it last heard of any.
  void Show() {
    if (shown_ >= ends_.size()) return;
    // The range is inclusive: with 3 rows shown and 5 stored it is 3 to 4. shown_ must change
    // between the two calls, as Qt expects the old row count before and the new one after.
    beginInsertRows({}, static_cast<int>(shown_), static_cast<int>(ends_.size() - 1));
    shown_ = ends_.size();
    endInsertRows();
  }

 protected:
  int Rows() const override { return static_cast<int>(shown_); }
  std::string_view Text(int row) const override { return At(static_cast<std::size_t>(row)); }

 private:
  std::string text_;
  std::vector<std::size_t> ends_;
  std::size_t shown_ = 0;
  int fills_ = 0;
};

// --- TListItems -----------------------------------------------------------------

TListItems::Fill::Fill(TListItems& items) : items_(items) { items_.model_->BeginFill(); }
// Runs when an exception leaves the scope too, so the rows added until then still appear.
TListItems::Fill::~Fill() { items_.model_->EndFill(); }

void TListItems::Clear() { model_->Clear(); }
void TListItems::Add(std::string_view item) { model_->Add(item); }
int TListItems::Count() const { return static_cast<int>(model_->Count()); }

std::string_view TListItems::Strings(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= model_->Count())
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return model_->At(static_cast<std::size_t>(index));
}

// --- TListBox -------------------------------------------------------------------

TListBox::TListBox(QWidget* parent) : TByteListView(parent), items_(nullptr) {
  // Assigned only once it exists: making it a child already sends events.
  model_ = new TListBoxModel(this);
  items_.model_ = model_;
  setModel(model_);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setTextElideMode(Qt::ElideNone);
}

TListBox::~TListBox() = default;

void TListBox::SetItemIndex(int index) { TByteListView::SetItemIndex(index); }

template <class Base>
void TListBox::ByUser(Base&& base) {
  // Going from item 2 to 3 raises OnClick; pressing on 3 again, or ending with no selection, does
  // not.
  const int before = ItemIndex();
  base();
  const int after = ItemIndex();
  // Nothing of this object is used after the handler: it may close the form.
  if (after != before && after >= 0) emit OnClick(this);
}

void TListBox::mousePressEvent(QMouseEvent* event) {
  ByUser([&] { TByteListView::mousePressEvent(event); });
}

void TListBox::mouseMoveEvent(QMouseEvent* event) {
  ByUser([&] { TByteListView::mouseMoveEvent(event); });
}

void TListBox::mouseReleaseEvent(QMouseEvent* event) {
  ByUser([&] { TByteListView::mouseReleaseEvent(event); });
}

void TListBox::keyPressEvent(QKeyEvent* event) {
  ByUser([&] { TByteListView::keyPressEvent(event); });
}

// --- TLabel ---------------------------------------------------------------------

TLabel::TLabel(QWidget* parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }

void TLabel::SetCaption(std::string_view caption) {
  // The bytes are copied before caption_ changes, so the argument may point into caption_ itself.
  caption_ = std::string(caption);
  setText(QString::fromStdString(host::Cp1252ToUtf8(caption_)));
  if (autoSize_) adjustSize();
}

void TLabel::setCaption(const QString& caption) {
  std::string bytes;
  host::Utf8ToCp1252(caption.toStdString(), bytes);
  SetCaption(bytes);
}

void TLabel::setAutoSize(bool autoSize) {
  autoSize_ = autoSize;
  if (autoSize_) adjustSize();
}

// --- TScrollBox -----------------------------------------------------------------

TScrollBox::TScrollBox(QWidget* parent) : QFrame(parent) { setFrameShape(QFrame::NoFrame); }

void TScrollBox::setBorderStyle(const QString& style) {
  // Any style but exactly "bsSingle", an unknown one included, gives no frame.
  setFrameShape(style == QLatin1String("bsSingle") ? QFrame::StyledPanel : QFrame::NoFrame);
}
