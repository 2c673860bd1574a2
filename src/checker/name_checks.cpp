// Every file and folder name under the root that would break on another
// system or in the disc image.

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "checker/check_support.h"
#include "checker/disc_checks.h"

namespace checker {
namespace {

// Both limits are inclusive and count UTF-16 units: 64 pass silently, 65 to 103 give an info
// finding, 104 or more a warning.
constexpr std::size_t kJolietMax = 64;
constexpr std::size_t kJolietLongMax = 103;

// Only the part before the first dot counts, without its trailing blanks and in any letter case:
// "con.txt" and "aux .tar.gz" are reserved, "COM0" and "COM10" are not.
bool IsWindowsReserved(std::string_view name) {
  std::string base(name.substr(0, name.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  // Folds ASCII letters only, so the result does not depend on the locale.
  for (char& c : base) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL") return true;
  return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
         base[3] >= '1' && base[3] <= '9';
}

// Characters as Joliet counts them (UTF-16 units).
std::size_t JolietLength(std::string_view name) {
  const std::string utf8 = host::ToDisplayUtf8(name);
  std::size_t units = 0;
  for (const char c : utf8) {
    const auto u = static_cast<unsigned char>(c);
    if ((u & 0xC0) != 0x80) ++units;  // a lead byte starts a character
    // The lead byte of a four-byte sequence is counted here a second time: "a" followed by one
    // emoji beyond the BMP makes 1 + 2 = 3 units.
    if ((u & 0xF8) == 0xF0) ++units;  // beyond the BMP: a surrogate pair
  }
  return units;
}

// The tests are independent, so one name can give several findings: "AUX." is reported for the dot
// at its end and as a reserved name.
void CheckOneName(const std::string& shown, std::string_view name, FindingSink& out) {
  const std::size_t length = JolietLength(name);
  if (length > kJolietLongMax) {
    Add(out, Severity::kWarning, shown, 0, "name-too-long",
        "the name is " + std::to_string(length) +
            " characters long: Joliet holds at most 103, so Windows sees it cut short");
  } else if (length > kJolietMax) {
    Add(out, Severity::kInfo, shown, 0, "name-too-long",
        "the name is " + std::to_string(length) +
            " characters long: plain Joliet holds 64; the disc image needs long Joliet names "
            "(as the iso build makes them)");
  }
  std::string bad;
  for (const char c : name) {
    // Where char is signed, a byte from 0x80 up is negative and would pass for a control character
    // without this cast.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || std::string_view("<>:\"|?*\\").find(c) != std::string_view::npos) {
      if (u < 0x20) {
        bad += "control character, ";
      } else {
        bad += Quoted(std::string(1, c)) + ", ";
      }
    }
  }
  if (!name.empty() && (name.back() == '.' || name.back() == ' '))
    bad += name.back() == '.' ? "a dot at the end, " : "a blank at the end, ";
  if (!bad.empty()) {
    // Every piece added to the list ends in ", ", so cutting two bytes removes just the last
    // separator.
    bad.resize(bad.size() - 2);
    Add(out, Severity::kWarning, shown, 0, "name-windows-chars",
        "Windows cannot hold this name (" + bad + ")");
  }
  if (IsWindowsReserved(name))
    Add(out, Severity::kWarning, shown, 0, "name-windows-reserved",
        "the name is reserved for a device on Windows");
  if (!host::IsValidUtf8(name))
    Add(out, Severity::kWarning, shown, 0, "name-not-utf8",
        "the name is not valid UTF-8 (shown here as Windows-1252): the disc image's Joliet "
        "names cannot carry it");
}

// Walks the tree depth first. The visited set and the running count span the whole walk, while the
// map for case clashes is made anew for each folder, since equal names in different folders do not
// clash.
struct NameWalk {
  const CheckOptions& options;
  FindingSink& out;
  std::set<std::filesystem::path> visited;
  std::size_t seen = 0;

  void Folder(const std::string& hostFolder, const std::string& shownFolder) {
    std::error_code ec;
    const std::filesystem::path canonical = std::filesystem::canonical(hostFolder, ec);
    // A folder reachable by several paths is checked once, under the path that comes first;
    // without this a link cycle would recurse without end.
    if (!ec && !visited.insert(canonical).second) return;  // a link back up the tree
    std::vector<host::DirEntry> entries;
    if (!host::ListDirectory(hostFolder, entries)) {
      Add(out, Severity::kWarning, shownFolder, 0, "folder-unreadable",
          "the folder cannot be read: its names are not checked");
      return;
    }
    std::unordered_map<std::u32string, std::size_t> byKey;
    byKey.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const host::DirEntry& entry = entries[i];
      const std::string shown = shownFolder.empty() ? entry.name : shownFolder + "/" + entry.name;
      CheckOneName(shown, entry.name, out);
      // The first entry with a key stays in the map, so of "IMG", "Img" and "img", listed in that
      // order, the last two are both reported against "IMG".
      const auto [it, fresh] = byKey.try_emplace(host::CaseFoldKey(entry.name), i);
      if (!fresh)
        Add(out, Severity::kWarning, shown, 0, "name-case-clash",
            "differs only in letter case from " + Quoted(entries[it->second].name) +
                ": Windows and macOS keep only one of them");
      // The count advances only when a progress callback is set, the only case in which it is
      // used. The total is passed as 0 because it is unknown until the walk ends.
      if (options.progress && ++seen % kProgressStep == 0) options.progress("names", seen, 0);
    }
    // Subfolders come in a second pass, so a folder's own findings precede those from below it.
    for (const host::DirEntry& entry : entries) {
      if (!entry.isDirectory) continue;
      Folder(WithDelimiter(hostFolder) + entry.name,
             shownFolder.empty() ? entry.name : shownFolder + "/" + entry.name);
    }
  }
};

}  // namespace

void CheckNamesTo(const std::string& root, const CheckOptions& options, FindingSink& out) {
  NameWalk walk{options, out, {}, 0};
  // The walk starts with an empty shown path, so findings carry paths relative to the root, and
  // the root's own name is not checked.
  walk.Folder(host::MapPath(root.empty() ? std::string(".") : root), "");
  if (options.progress) options.progress("names", walk.seen, walk.seen);
}

}  // namespace checker
