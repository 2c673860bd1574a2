/*
 * Keeps one folder's listing and finds a name in it by trying ever looser matches, with Load
 * called before any lookup.
 */
#include "checker/folder_names.h"

#include <algorithm>

namespace checker {

bool FolderNames::Load(const std::string& hostFolder) {
  smallestByKey_.clear();
  if (!host::ListDirectory(hostFolder, entries_)) return false;
  smallestByKey_.reserve(entries_.size());
  // Entries come in byte order, so the first of each key is the smallest.
  for (std::size_t i = 0; i < entries_.size(); ++i)
    smallestByKey_.try_emplace(host::CaseFoldKey(entries_[i].name), i);
  return true;
}

// The binary search relies on the listing's byte order. The pointer refers into entries_, so the
// next Load can invalidate it.
const host::DirEntry* FolderNames::FindExact(std::string_view name) const {
  const auto it = std::lower_bound(
      entries_.begin(), entries_.end(), name,
      [](const host::DirEntry& entry, std::string_view n) { return entry.name < n; });
  return it != entries_.end() && it->name == name ? &*it : nullptr;
}

// An exact name wins over a case-only match. Asked for "Readme.txt" where "README.TXT" and
// "readme.txt" exist, it gives "README.TXT", the smaller in bytes.
const host::DirEntry* FolderNames::Resolve(std::string_view component) const {
  if (const host::DirEntry* exact = FindExact(component)) return exact;
  if (!host::IsValidUtf8(component)) {
    if (const host::DirEntry* converted = FindExact(host::Cp1252ToUtf8(component)))
      return converted;
  }
  const auto it = smallestByKey_.find(host::CaseFoldKey(component));
  return it == smallestByKey_.end() ? nullptr : &entries_[it->second];
}

}  // namespace checker
