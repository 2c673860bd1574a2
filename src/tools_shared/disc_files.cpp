/*
 * Turns disc paths between the program's backslash form, host paths and the "/" form shown to
 * users, and checks and reads files by them. Host paths come from host::MapPath; StoredExactly
 * walks down from the mapped root one folder at a time.
 */
#include "tools_shared/disc_files.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tools {

std::string DiscRoot(std::string_view folder) { return WithDelimiter(std::string(folder)); }

std::string WithDelimiter(std::string folder) {
  if (!folder.empty() && folder.back() != host::PathDelimiter() && folder.back() != '/')
    folder += host::PathDelimiter();
  return folder;
}

std::string Shown(std::string_view relative) {
  std::string s(relative);
  // Converting first lets the loop below strip trailing backslashes as well.
  std::replace(s.begin(), s.end(), '\\', '/');
  while (!s.empty() && s.back() == '/') s.pop_back();
  return s;
}

std::string StoredRelative(const std::string& root, std::string hostPath) {
  const std::string hostRoot = host::MapPath(root);
  // A path that does not begin with the mapped root is kept whole.
  if (hostPath.compare(0, hostRoot.size(), hostRoot) == 0) hostPath.erase(0, hostRoot.size());
  return Shown(hostPath);
}

namespace {
std::vector<std::string_view> Components(std::string_view relative) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= relative.size()) {
    std::size_t end = relative.find('\\', start);
    if (end == std::string_view::npos) end = relative.size();
    // Empty parts are dropped, so "a\\b\" gives "a" and "b". The views point into the caller's
    // text.
    if (end > start) parts.push_back(relative.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}
}  // namespace

bool StoredExactly(const std::string& root, std::string_view relative) {
  std::string folder = host::MapPath(root);
  std::vector<host::DirEntry> entries;
  for (const std::string_view part : Components(relative)) {
    if (!host::ListDirectory(folder, entries)) return false;
    const bool found = std::any_of(entries.begin(), entries.end(),
                                   [&](const host::DirEntry& e) { return e.name == part; });
    if (!found) return false;
    // Descends only after the exact name was found. An empty relative path lists nothing and
    // returns true.
    folder = WithDelimiter(std::move(folder)) + std::string(part);
  }
  return true;
}

host::ReadStatus ReadFile(const std::string& hostPath, std::string& out, std::size_t limit) {
  out.clear();
  return host::ReadWholeFile(hostPath, limit, [&](std::size_t size) {
    // The buffer must have its full size before its address is handed out.
    out.resize(size);
    return reinterpret_cast<std::uint8_t*>(out.data());
  });
}

}  // namespace tools
