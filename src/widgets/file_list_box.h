#pragma once
// The file list: the plain files of one folder that match a mask, in the
// order a person reads them (the rule is filelist::SelectFiles, in
// disc/file_list_rule.h). Names are kept as the file system stores them and
// shown through host::ToDisplayUtf8, so a Windows-1252 name on a copied disc
// is listed, shown readably and handed on with its stored bytes.

#include <QString>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "disc/file_list_rule.h"
#include "host/host.h"
#include "widgets/list_box.h"

class TFileListModel;

// A single-selection list: once an entry is selected, the user can move the
// selection but not clear it (Ctrl+click and Ctrl+Space on the selected entry
// keep it); a click below the last entry selects the last entry. Only the
// left button selects and double-clicks. A view over
// the folder's listing: an entry's display text is made only when it is
// painted. ItemIndex (the selected entry, -1 when none is), SetItemIndex and
// the item height are TByteListView's.
class TFileListBox : public TByteListView {
  Q_OBJECT
 public:
  explicit TFileListBox(QWidget* parent = nullptr);
  ~TFileListBox() override;

  void SetMask(std::string mask) { mask_ = std::move(mask); }
  void setMask(const QString& mask) { mask_ = mask.toStdString(); }
  const std::string& Mask() const { return mask_; }

  // Makes the folder (a program path) the process's current folder and the
  // list folder, and fills the list anew, also when it already was the list
  // folder; no entry is selected afterwards. The list folder is held as the
  // full path the system reports once it is current. When the folder cannot
  // be made current or read, raises EInOutError and leaves the list, the list
  // folder and the current folder as they were.
  void SetDirectory(std::string_view programPath);
  // The list folder; "" until one has been set.
  const std::string& Directory() const { return directory_; }

  // Empties the list; the list folder stays.
  void Clear();
  int Count() const;
  // An entry's name as stored. Raises EListError "List index out of bounds
  // (<index>)" for an index outside the list.
  const std::string& Item(int index) const;

 signals:
  // A double-click of the left button anywhere on the list, on an entry or
  // not.
  void OnDblClick(QObject* Sender);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  std::string mask_ = "*.*";
  std::string directory_;
  TFileListModel* model_ = nullptr;
  // The listing before last, kept for its memory: the next folder is read
  // into it, so a failed read leaves the shown listing alone.
  std::vector<host::DirEntry> spare_;
};
