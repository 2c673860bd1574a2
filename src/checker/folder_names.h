#pragma once
// One folder's names, read once, answering which stored name a program path
// component stands for by host::MapPath's rules: the exact name, then its
// Windows-1252 bytes as UTF-8, then the byte-wise smallest name that matches
// without regard to letter case. MapPath reads the folder again for every
// name that is not exact; a photo index names every picture in upper case, so
// on a disc stored in lower case that would read a folder of 100,000 pictures
// 100,000 times.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/host.h"

namespace checker {

class FolderNames {
 public:
  // Reads the folder (a host path); false when it cannot be read.
  bool Load(const std::string& hostFolder);

  // The entry the component stands for; nullptr when none does. The component
  // is one name, without path delimiters.
  const host::DirEntry* Resolve(std::string_view component) const;

  const std::vector<host::DirEntry>& Entries() const { return entries_; }

 private:
  const host::DirEntry* FindExact(std::string_view name) const;

  std::vector<host::DirEntry> entries_;  // in byte order of the names
  std::unordered_map<std::u32string, std::size_t> smallestByKey_;
};

}  // namespace checker
