/*
 * Shows the files of one folder whose names match a mask, one selectable at a time. SetDirectory
 * makes the folder current, has SelectFiles filter and sort its entries, then fills names_ and the
 * visible rows in the same order, so one index serves both. Rows carry a display form of the name,
 * while Item returns the name as the folder listing gave it. The selection and mouse overrides
 * bend Qt's own behaviour so that Ctrl+click or a click below the last entry does not leave the
 * list unselected.
 */
#include "platform/file_list_box.h"

#include <QItemSelectionModel>
#include <QMouseEvent>
#include <algorithm>
#include <utility>

#include "platform/application.h"
#include "platform/item_height.h"

namespace filelist {
namespace {

// Glob match with one backtracking point per "*": linear in practice and
// never exponential, whatever the name.
bool GlobMatches(const std::u32string& name, const std::u32string& pattern) {
  std::size_t n = 0, p = 0;
  std::size_t starP = std::u32string::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == U'?' || pattern[p] == name[n])) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == U'*') {
      // Remember the star and first let it stand for nothing. With "a*b" against "abcb", the first
      // "b" matches but the pattern ends too early, so the star takes in "b", then "c", and the
      // last "b" completes the match.
      starP = p++;
      starN = n;
    } else if (starP != std::u32string::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == U'*') ++p;
  // The name is used up, so only stars may be left over: "a" matches "a*" but not "a?".
  return p == pattern.size();
}

// Expects a key already folded; the mask's pieces are folded here. Empty pieces are skipped, so an
// empty mask matches nothing.
bool MatchesFolded(const std::u32string& key, std::string_view mask) {
  std::size_t begin = 0;
  for (;;) {
    const std::size_t end = std::min(mask.find(';', begin), mask.size());
    std::string_view one = mask.substr(begin, end - begin);
    while (!one.empty() && one.front() == ' ') one.remove_prefix(1);
    while (!one.empty() && one.back() == ' ') one.remove_suffix(1);
    // Needed for names without a dot, which "*.*" taken literally would miss.
    if (one == "*" || one == "*.*") return true;
    if (!one.empty() && GlobMatches(key, host::CaseFoldKey(one))) return true;
    if (end == mask.size()) return false;
    begin = end + 1;
  }
}

}  // namespace

bool MatchesMask(std::string_view name, std::string_view mask) {
  return MatchesFolded(host::CaseFoldKey(name), mask);
}

std::vector<std::string> SelectFiles(const std::vector<host::DirEntry>& entries,
                                     std::string_view mask) {
  // Holds a pointer into `entries`, which saves copying names that are only being sorted.
  struct Keyed {
    std::u32string key;
    const std::string* name;
  };
  std::vector<Keyed> kept;
  kept.reserve(entries.size());
  for (const host::DirEntry& entry : entries) {
    if (entry.isDirectory || entry.isHidden || !host::ProgramPathCanName(entry.name)) continue;
    std::u32string key = host::CaseFoldKey(entry.name);
    if (MatchesFolded(key, mask)) kept.push_back({std::move(key), &entry.name});
  }
  // Names with equal keys fall back to the exact name, so the order never depends on how the
  // folder was listed.
  std::sort(kept.begin(), kept.end(), [](const Keyed& a, const Keyed& b) {
    return a.key != b.key ? a.key < b.key : *a.name < *b.name;
  });
  std::vector<std::string> names;
  names.reserve(kept.size());
  for (const Keyed& k : kept) names.push_back(*k.name);
  return names;
}

}  // namespace filelist

TFileListBox::TFileListBox(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Qt then measures one row for the whole list, so rows must share one height.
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
  // Nothing shown has changed up to here: a folder that fails above leaves the old list in place.
  std::vector<std::string> names = filelist::SelectFiles(entries, mask_);

  QStringList shown;
  shown.reserve(static_cast<qsizetype>(names.size()));
  for (const std::string& name : names) shown << QString::fromStdString(host::ToDisplayUtf8(name));
  directory_ = std::move(full);
  names_ = std::move(names);
  QListWidget::clear();
  addItems(shown);
  setCurrentItem(nullptr);
  clearSelection();
}

void TFileListBox::Clear() {
  // directory_ stays set; only the entries go.
  names_.clear();
  QListWidget::clear();
}

const std::string& TFileListBox::Item(int index) const {
  if (index < 0 || index >= Count())
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return names_[static_cast<std::size_t>(index)];
}

// Reads the selection, not the current item, since Qt can have a current row that is not selected.
int TFileListBox::ItemIndex() const {
  const QModelIndexList selected = selectionModel()->selectedIndexes();
  return selected.isEmpty() ? -1 : selected.front().row();
}

// Unlike Item, an index out of range raises nothing and clears the selection.
void TFileListBox::SetItemIndex(int index) {
  if (index < 0 || index >= Count()) {
    setCurrentItem(nullptr);
    clearSelection();
    return;
  }
  setCurrentRow(index);
}

// Qt answers Ctrl+click on the selected row with Deselect; turning that into NoUpdate keeps the
// row selected.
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
    // The base handler is bypassed on this path, so focus has to be taken here.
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
  // Sent for double clicks off the entries too, so with an empty list a handler finds ItemIndex()
  // at -1.
  emit OnDblClick(this);
}
