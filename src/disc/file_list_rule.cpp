#include "disc/file_list_rule.h"

#include <QCollator>
#include <algorithm>
#include <utility>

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
  return p == pattern.size();
}

// A mask split at ";" into its patterns, each folded once.
struct FoldedMask {
  bool all = false;
  std::vector<std::u32string> patterns;
};

FoldedMask FoldMask(std::string_view mask) {
  FoldedMask folded;
  std::size_t begin = 0;
  for (;;) {
    const std::size_t end = std::min(mask.find(';', begin), mask.size());
    std::string_view one = mask.substr(begin, end - begin);
    while (!one.empty() && one.front() == ' ') one.remove_prefix(1);
    while (!one.empty() && one.back() == ' ') one.remove_suffix(1);
    if (one == "*" || one == "*.*") folded.all = true;
    else if (!one.empty()) folded.patterns.push_back(host::CaseFoldKey(one));
    if (end == mask.size()) return folded;
    begin = end + 1;
  }
}

bool IsAscii(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// host::CaseFoldKey(name) into a buffer used again from name to name; an
// ASCII name, the common case, is folded here as CaseFoldKey folds ASCII.
void FoldInto(std::string_view name, std::u32string& key) {
  if (!IsAscii(name)) {
    key = host::CaseFoldKey(name);
    return;
  }
  key.resize(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    key[i] = static_cast<char32_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
}

bool MatchesFolded(std::string_view name, const FoldedMask& mask, std::u32string& key) {
  if (mask.all) return true;
  if (mask.patterns.empty()) return false;
  FoldInto(name, key);
  for (const std::u32string& pattern : mask.patterns)
    if (GlobMatches(key, pattern)) return true;
  return false;
}

QString Shown(const std::string& name) {
  if (IsAscii(name)) return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
  return QString::fromStdString(host::ToDisplayUtf8(name));
}

}  // namespace

bool MatchesMask(std::string_view name, std::string_view mask) {
  std::u32string key;
  return MatchesFolded(name, FoldMask(mask), key);
}

QLocale CollationLocale() {
  const QLocale user;
  if (user.language() == QLocale::C) return QLocale(QLocale::English, QLocale::UnitedStates);
  return user;
}

std::vector<Listed> SelectFiles(const std::vector<host::DirEntry>& entries, std::string_view mask,
                                const QLocale& collation) {
  const FoldedMask folded = FoldMask(mask);
  QCollator collator(collation);
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  collator.setNumericMode(false);
  collator.setIgnorePunctuation(false);
  // Each entry's key is made once; sorting then compares bytes.
  struct Keyed {
    QCollatorSortKey key;
    const std::string* name;
    QString shown;
  };
  std::vector<Keyed> kept;
  kept.reserve(entries.size());
  std::u32string key;
  for (const host::DirEntry& entry : entries) {
    if (entry.isDirectory || entry.isHidden || !host::ProgramPathCanName(entry.name)) continue;
    if (!MatchesFolded(entry.name, folded, key)) continue;
    QString shown = Shown(entry.name);
    QCollatorSortKey sortKey = collator.sortKey(shown);
    kept.push_back({std::move(sortKey), &entry.name, std::move(shown)});
  }
  std::sort(kept.begin(), kept.end(), [](const Keyed& a, const Keyed& b) {
    const int order = a.key.compare(b.key);
    return order != 0 ? order < 0 : *a.name < *b.name;
  });
  std::vector<Listed> listed;
  listed.reserve(kept.size());
  for (Keyed& k : kept) listed.push_back({*k.name, std::move(k.shown)});
  return listed;
}

}  // namespace filelist
