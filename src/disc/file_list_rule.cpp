#include "disc/file_list_rule.h"

#include <algorithm>
#include <clocale>
#include <cwchar>
#include <string>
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

namespace {

// The C library's collation of the process when it is a real locale of the
// same language as `collation` (Qt has set it from the environment), else
// nothing.
bool SystemCollates(const QLocale& collation) {
  const char* current = std::setlocale(LC_COLLATE, nullptr);
  if (current == nullptr) return false;
  const std::string_view name(current);
  if (name == "C" || name == "POSIX" || name.starts_with("C.")) return false;
  return QLocale(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))).language() ==
         collation.language();
}

// Weights of the default order's first level: the class of a character, then
// its place in the class.
char32_t PrimaryWeight(char32_t c) {
  constexpr char32_t kSymbols = 1u << 21, kDigits = 2u << 21, kLetters = 3u << 21;
  if (QChar::isDigit(c)) return kDigits | static_cast<char32_t>(QChar::digitValue(c));
  if (QChar::isLetter(c)) return kLetters | QChar::toCaseFolded(c);
  return kSymbols | c;
}

std::u32string DefaultOrderKey(const QString& shown) {
  // Decomposed, an accented letter is its base letter and its marks: the
  // base letters decide first, the marks only between otherwise equal names.
  const QString decomposed = shown.normalized(QString::NormalizationForm_D);
  std::u32string primary, secondary;
  primary.reserve(static_cast<std::size_t>(decomposed.size()));
  for (const char32_t c : decomposed.toUcs4()) {
    if (QChar::isMark(c)) {
      if (!secondary.empty()) secondary.back() = secondary.back() * 31 + c;
      continue;
    }
    primary.push_back(PrimaryWeight(c));
    secondary.push_back(1);  // no mark
  }
  primary.push_back(0);  // a name before every longer name it begins
  return primary + secondary;
}

std::u32string SystemOrderKey(const QString& shown) {
  const std::wstring folded = shown.toCaseFolded().toStdWString();
  std::wstring key(folded.size() * 4 + 16, L'\0');
  std::size_t size = std::wcsxfrm(key.data(), folded.c_str(), key.size());
  if (size >= key.size()) {
    key.resize(size + 1);
    size = std::wcsxfrm(key.data(), folded.c_str(), key.size());
  }
  key.resize(size);
  return std::u32string(key.begin(), key.end());
}

}  // namespace

std::u32string SortKey(const QString& shown, const QLocale& collation) {
  if (collation.language() != QLocale::English && collation.language() != QLocale::C &&
      SystemCollates(collation)) {
    return SystemOrderKey(shown);
  }
  return DefaultOrderKey(shown);
}

std::vector<Listed> SelectFiles(const std::vector<host::DirEntry>& entries, std::string_view mask,
                                const QLocale& collation) {
  const FoldedMask folded = FoldMask(mask);
  // Each entry's key is made once; sorting then compares keys.
  struct Keyed {
    std::u32string key;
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
    std::u32string sortKey = SortKey(shown, collation);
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
