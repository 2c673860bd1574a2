// The publication folders: how many PDF files each one's list would show.

#include <string>
#include <string_view>
#include <vector>

#include "checker/check_support.h"
#include "disc/disc_paths.h"
#include "disc/file_list_rule.h"

namespace checker {
namespace {

// The mask of the publications dialog's file list (forms/publications.ui).
constexpr std::string_view kPublicationMask = "*.pdf";

}  // namespace

void CheckPublicationsTo(const std::string& root, FindingSink& out) {
  for (const std::string& folder : AllPublicationFolders()) {
    const std::string path = root + folder;
    if (!host::DirectoryExists(path)) continue;  // reported with the fixed paths
    std::vector<host::DirEntry> entries;
    if (!host::ListDirectory(host::MapPath(path), entries)) {
      Add(out, Severity::kError, Shown(folder), 0, "publications-unreadable",
          "the folder cannot be read: choosing it in the publications dialog shows an error");
      continue;
    }
    const std::size_t n = filelist::SelectFiles(entries, kPublicationMask).size();
    if (n == 0) {
      Add(out, Severity::kWarning, Shown(folder), 0, "publications-empty",
          "lists no PDF file: its publications list is empty");
    } else {
      Add(out, Severity::kInfo, Shown(folder), 0, "publications-count",
          "lists " + std::to_string(n) + (n == 1 ? " PDF file" : " PDF files"));
    }
  }
}

}  // namespace checker
