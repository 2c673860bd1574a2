#include "widgets/file_list_box.h"

#include <QItemSelectionModel>
#include <QMouseEvent>
#include <algorithm>
#include <utility>

#include "widgets/application.h"
#include "widgets/item_height.h"

TFileListBox::TFileListBox(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setUniformItemSizes(true);
  setItemDelegate(new TFixedHeightDelegate(itemHeight_, this));
}

void TFileListBox::setItemHeight(int height) {
  itemHeight_ = std::max(1, height);
  doItemsLayout();
}

void TFileListBox::SetDirectory(std::string_view programPath) {
  const std::string previous = host::GetCurrentDir();
  if (!host::SetCurrentDir(programPath))
    throw EInOutError("Cannot open folder " + std::string(programPath));
  std::string full = host::GetCurrentDir();
  std::vector<host::DirEntry> entries;
  if (full.empty() || !host::ListDirectory(full, entries)) {
    // Current, but not readable: undo the change, as for a missing folder.
    if (!previous.empty()) host::SetCurrentDir(previous);
    throw EInOutError("Cannot read folder " + std::string(programPath));
  }
  std::vector<filelist::Listed> listed = filelist::SelectFiles(entries, mask_);

  std::vector<std::string> names;
  names.reserve(listed.size());
  QStringList shown;
  shown.reserve(static_cast<qsizetype>(listed.size()));
  for (filelist::Listed& entry : listed) {
    names.push_back(std::move(entry.name));
    shown << std::move(entry.shown);
  }
  directory_ = std::move(full);
  names_ = std::move(names);
  QListWidget::clear();
  addItems(shown);
  setCurrentItem(nullptr);
  clearSelection();
}

void TFileListBox::Clear() {
  names_.clear();
  QListWidget::clear();
}

const std::string& TFileListBox::Item(int index) const {
  if (index < 0 || index >= Count())
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return names_[static_cast<std::size_t>(index)];
}

int TFileListBox::ItemIndex() const {
  const QModelIndexList selected = selectionModel()->selectedIndexes();
  return selected.isEmpty() ? -1 : selected.front().row();
}

void TFileListBox::SetItemIndex(int index) {
  if (index < 0 || index >= Count()) {
    setCurrentItem(nullptr);
    clearSelection();
    return;
  }
  setCurrentRow(index);
}

QItemSelectionModel::SelectionFlags TFileListBox::selectionCommand(const QModelIndex& index,
                                                                   const QEvent* event) const {
  const auto flags = QListWidget::selectionCommand(index, event);
  if (flags & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle))
    return QItemSelectionModel::NoUpdate;
  return flags;
}

void TFileListBox::mousePressEvent(QMouseEvent* event) {
  // The entries fill the list from its top, so a point on no entry lies
  // below the last one (or the list is empty, and nothing is selected).
  if (Count() > 0 && !indexAt(event->position().toPoint()).isValid() &&
      (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)) {
    if (!hasFocus()) setFocus(Qt::MouseFocusReason);
    const QModelIndex last = model()->index(Count() - 1, 0);
    selectionModel()->setCurrentIndex(last, QItemSelectionModel::ClearAndSelect);
    scrollTo(last);
    event->accept();
    return;
  }
  QListWidget::mousePressEvent(event);
}

void TFileListBox::mouseMoveEvent(QMouseEvent* event) {
  // Dragging with the button held below the last entry keeps the selection.
  if ((event->buttons() & Qt::LeftButton) && !indexAt(event->position().toPoint()).isValid()) {
    event->accept();
    return;
  }
  QListWidget::mouseMoveEvent(event);
}

void TFileListBox::mouseDoubleClickEvent(QMouseEvent* event) {
  QListWidget::mouseDoubleClickEvent(event);
  emit OnDblClick(this);
}
