#include "widgets/file_list_box.h"

#include <QItemSelectionModel>
#include <QMouseEvent>
#include <utility>

#include "widgets/application.h"

// The folder's entries as listed, and the positions of those shown in the
// order shown.
class TFileListModel : public TByteTextModel {
 public:
  explicit TFileListModel(QObject* parent) : TByteTextModel(&host::ToDisplayUtf8, parent) {}

  const std::string& Name(int row) const {
    return entries_[shown_[static_cast<std::size_t>(row)]].name;
  }
  int Count() const { return static_cast<int>(shown_.size()); }

  // Takes the listing and the shown positions; hands back the previous ones.
  void Swap(std::vector<host::DirEntry>& entries, std::vector<std::size_t>& shown) {
    beginResetModel();
    entries_.swap(entries);
    shown_.swap(shown);
    endResetModel();
  }

 protected:
  int Rows() const override { return Count(); }
  std::string_view Text(int row) const override { return Name(row); }

 private:
  std::vector<host::DirEntry> entries_;
  std::vector<std::size_t> shown_;
};

TFileListBox::TFileListBox(QWidget* parent) : TByteListView(parent) {
  // Assigned only once it exists: making it a child already sends events.
  model_ = new TFileListModel(this);
  setModel(model_);
}

TFileListBox::~TFileListBox() = default;

void TFileListBox::SetDirectory(std::string_view programPath) {
  const std::string previous = host::GetCurrentDir();
  if (!host::SetCurrentDir(programPath))
    throw EInOutError("Cannot open folder " + std::string(programPath));
  std::string full = host::GetCurrentDir();
  // SelectFiles orders the entries; the byte order the host would sort
  // them into first is of no use to it.
  if (full.empty() || !host::ListDirectory(full, spare_, host::ListOrder::kAsListed)) {
    // Current, but not readable: undo the change, as for a missing folder.
    if (!previous.empty()) host::SetCurrentDir(previous);
    throw EInOutError("Cannot read folder " + std::string(programPath));
  }
  std::vector<std::size_t> shown = filelist::SelectFiles(spare_, mask_);
  directory_ = std::move(full);
  // The reset leaves no entry selected or current.
  model_->Swap(spare_, shown);
}

void TFileListBox::Clear() {
  std::vector<host::DirEntry> none;
  std::vector<std::size_t> noneShown;
  model_->Swap(none, noneShown);
}

int TFileListBox::Count() const { return model_->Count(); }

const std::string& TFileListBox::Item(int index) const {
  if (index < 0 || index >= Count())
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return model_->Name(index);
}

void TFileListBox::mousePressEvent(QMouseEvent* event) {
  // The entries fill the list from its top, so a point on no entry lies
  // below the last one (or the list is empty, and nothing is selected).
  if (Count() > 0 && event->button() == Qt::LeftButton &&
      !indexAt(event->position().toPoint()).isValid()) {
    if (!hasFocus()) setFocus(Qt::MouseFocusReason);
    const QModelIndex last = model_->index(Count() - 1, 0);
    selectionModel()->setCurrentIndex(last, QItemSelectionModel::ClearAndSelect);
    scrollTo(last);
    event->accept();
    return;
  }
  TByteListView::mousePressEvent(event);
}

void TFileListBox::mouseMoveEvent(QMouseEvent* event) {
  // Dragging with the button held below the last entry keeps the selection.
  if ((event->buttons() & Qt::LeftButton) && !indexAt(event->position().toPoint()).isValid()) {
    event->accept();
    return;
  }
  TByteListView::mouseMoveEvent(event);
}

void TFileListBox::mouseDoubleClickEvent(QMouseEvent* event) {
  // The double-click is the left button's; the others do nothing at all.
  if (!LeftButton(event)) return;
  TByteListView::mouseDoubleClickEvent(event);
  emit OnDblClick(this);
}
