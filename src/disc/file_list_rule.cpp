#include "disc/file_list_rule.h"

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

namespace filelist {
namespace {

// Glob match with one backtracking point per "*": linear in practice and
// never exponential, whatever the name. `at(i)` is the name's i-th folded
// character.
template <class At>
bool GlobMatches(std::size_t size, At at, const std::u32string& pattern) {
  std::size_t n = 0, p = 0;
  std::size_t starP = std::u32string::npos, starN = 0;
  while (n < size) {
    if (p < pattern.size() && (pattern[p] == U'?' || pattern[p] == at(n))) {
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

// One pattern of a mask, folded once. Most are "*" and a plain ending
// ("*.pdf"), matched by comparing the name's end.
struct FoldedPattern {
  std::u32string text;
  bool starThenPlain = false;
};

template <class At>
bool PatternMatches(std::size_t size, At at, const FoldedPattern& pattern) {
  if (!pattern.starThenPlain) return GlobMatches(size, at, pattern.text);
  const std::size_t n = pattern.text.size() - 1;
  if (size < n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (at(size - n + i) != pattern.text[1 + i]) return false;
  return true;
}

// A mask split at ";" into its patterns.
struct FoldedMask {
  bool all = false;
  std::vector<FoldedPattern> patterns;
};

FoldedMask FoldMask(std::string_view mask) {
  FoldedMask folded;
  std::size_t begin = 0;
  for (;;) {
    const std::size_t end = std::min(mask.find(';', begin), mask.size());
    std::string_view one = mask.substr(begin, end - begin);
    while (!one.empty() && one.front() == ' ') one.remove_prefix(1);
    while (!one.empty() && one.back() == ' ') one.remove_suffix(1);
    if (one == "*" || one == "*.*") {
      folded.all = true;
    } else if (!one.empty()) {
      FoldedPattern pattern{host::CaseFoldKey(one)};
      pattern.starThenPlain = pattern.text.front() == U'*' &&
                              pattern.text.find_first_of(U"*?", 1) == std::u32string::npos;
      folded.patterns.push_back(std::move(pattern));
    }
    if (end == mask.size()) return folded;
    begin = end + 1;
  }
}

bool IsAscii(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// Matched against the name as host::CaseFoldKey folds it; an ASCII name,
// the common case, is folded here as CaseFoldKey folds ASCII, character by
// character as the match reads it.
bool MatchesFolded(std::string_view name, bool isAscii, const FoldedMask& mask) {
  if (mask.all) return true;
  if (isAscii) {
    const auto at = [name](std::size_t i) {
      const char c = name[i];
      return static_cast<char32_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    };
    for (const FoldedPattern& pattern : mask.patterns)
      if (PatternMatches(name.size(), at, pattern)) return true;
    return false;
  }
  if (mask.patterns.empty()) return false;
  const std::u32string key = host::CaseFoldKey(name);
  for (const FoldedPattern& pattern : mask.patterns)
    if (PatternMatches(key.size(), [&key](std::size_t i) { return key[i]; }, pattern)) return true;
  return false;
}

QString Shown(std::string_view name) {
  if (IsAscii(name)) return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
  return QString::fromStdString(host::ToDisplayUtf8(name));
}

}  // namespace

bool MatchesMask(std::string_view name, std::string_view mask) {
  return MatchesFolded(name, IsAscii(name), FoldMask(mask));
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

// Whether the order is the C library's rather than the default one.
bool UsesSystemOrder(const QLocale& collation) {
  return collation.language() != QLocale::English && collation.language() != QLocale::C &&
         SystemCollates(collation);
}

// The default order's first level for ASCII characters, which most names
// are made of throughout: each character's weight, and its rank, the
// weights numbered from 1 in their order (letters differing only in case
// share one), which fits a byte.
struct AsciiOrder {
  char32_t weight[128];
  unsigned char rank[128];
  AsciiOrder() {
    std::vector<char32_t> weights;
    for (char32_t c = 0; c < 128; ++c) weights.push_back(weight[c] = PrimaryWeight(c));
    std::sort(weights.begin(), weights.end());
    weights.erase(std::unique(weights.begin(), weights.end()), weights.end());
    for (char32_t c = 0; c < 128; ++c) {
      const auto at = std::lower_bound(weights.begin(), weights.end(), weight[c]);
      rank[c] = static_cast<unsigned char>(1 + (at - weights.begin()));
    }
  }
};

// One name being sorted. An ASCII name's default key is never made: it is
// the weights of its characters, a 0, and then a 1 (no mark) per character,
// so two ASCII names order as the ranks of their characters do, the shorter
// first where one begins the other. Their ranks are held 8 to a word, the
// first in the highest byte and 0 past the end, so words compare as the
// ranks do; the ranks all of them begin with are left out. Other names, and
// every name in the C library's order, have their key made.
struct Sorting {
  static constexpr std::uint32_t kKeyed = 1u << 31;
  std::uint64_t head[2];   // ASCII: the first two words of ranks
  std::uint32_t at;        // ASCII: where its size and words (the ranks after the
                           // shared ones) are; else kKeyed | its key
  std::uint32_t position;  // in the entries
};

// What the comparison reads: the words of the ASCII names (each name's size,
// then its words) and the keys of the others.
struct Sorter {
  const std::vector<host::DirEntry>& entries;
  const AsciiOrder& ascii;
  std::vector<std::uint64_t> words;
  std::vector<std::u32string> keys;

  static bool Keyed(const Sorting& s) { return (s.at & Sorting::kKeyed) != 0; }
  const std::u32string& Key(const Sorting& s) const { return keys[s.at & ~Sorting::kKeyed]; }
  std::string_view Name(const Sorting& s) const { return entries[s.position].name; }

  std::size_t KeySize(const Sorting& s) const {
    return Keyed(s) ? Key(s).size() : 2 * Name(s).size() + 1;
  }
  char32_t KeyAt(const Sorting& s, std::size_t i) const {
    if (Keyed(s)) return Key(s)[i];
    const std::string_view name = Name(s);
    return i < name.size() ? ascii.weight[static_cast<unsigned char>(name[i])]
                           : i == name.size() ? 0 : 1;
  }

  // As the keys the two stand for compare.
  int Compare(const Sorting& a, const Sorting& b) const {
    if (!Keyed(a) && !Keyed(b)) {
      if (a.head[0] != b.head[0]) return a.head[0] < b.head[0] ? -1 : 1;
      if (a.head[1] != b.head[1]) return a.head[1] < b.head[1] ? -1 : 1;
      const std::uint64_t* wa = words.data() + a.at;
      const std::uint64_t* wb = words.data() + b.at;
      const std::uint64_t sa = wa[0], sb = wb[0];
      const std::uint64_t n = (std::min(sa, sb) + 7) / 8;
      for (std::uint64_t w = 3; w <= n; ++w)
        if (wa[w] != wb[w]) return wa[w] < wb[w] ? -1 : 1;
      return sa < sb ? -1 : sa > sb ? 1 : 0;
    }
    if (Keyed(a) && Keyed(b)) return Key(a).compare(Key(b));
    const std::size_t na = KeySize(a), nb = KeySize(b);
    for (std::size_t i = 0, n = std::min(na, nb); i < n; ++i) {
      const char32_t ka = KeyAt(a, i), kb = KeyAt(b, i);
      if (ka != kb) return ka < kb ? -1 : 1;
    }
    return na < nb ? -1 : na > nb ? 1 : 0;
  }

  bool operator()(const Sorting& a, const Sorting& b) const {
    // Most pairs differ in their first two words: decided here, without a call.
    if (((a.at | b.at) & Sorting::kKeyed) == 0) {
      if (a.head[0] != b.head[0]) return a.head[0] < b.head[0];
      if (a.head[1] != b.head[1]) return a.head[1] < b.head[1];
    }
    return Ordered(a, b);
  }

  [[gnu::noinline]] bool Ordered(const Sorting& a, const Sorting& b) const {
    const int order = Compare(a, b);
    return order != 0 ? order < 0 : Name(a) < Name(b);
  }
};

}  // namespace

std::u32string SortKey(const QString& shown, const QLocale& collation) {
  return UsesSystemOrder(collation) ? SystemOrderKey(shown) : DefaultOrderKey(shown);
}

std::vector<std::size_t> SelectFiles(const std::vector<host::DirEntry>& entries,
                                     std::string_view mask, const QLocale& collation) {
  const FoldedMask folded = FoldMask(mask);
  const bool system = UsesSystemOrder(collation);
  static const AsciiOrder ascii;
  // Positions, keys and word offsets are held in 31 bits.
  if (entries.size() >= Sorting::kKeyed) throw std::length_error("folder too large");
  Sorter sorter{entries, ascii, {}, {}};

  std::vector<Sorting> kept;
  kept.reserve(entries.size());
  // The ranks that all names compared in place begin with decide nothing
  // between them: their words hold the ranks after those.
  std::string_view first;
  std::size_t shared = 0, wordsNeeded = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const host::DirEntry& entry = entries[i];
    if (entry.isDirectory || entry.isHidden || !host::ProgramPathCanName(entry.name)) continue;
    const std::string_view name = entry.name;
    const bool isAscii = IsAscii(name);
    if (!MatchesFolded(name, isAscii, folded)) continue;
    Sorting s{{0, 0}, 0, static_cast<std::uint32_t>(i)};
    const std::size_t words = 1 + (name.size() + 7) / 8;
    if (system || !isAscii || wordsNeeded + words >= Sorting::kKeyed) {
      // Made once each, and only where the comparison cannot be made in place.
      const QString shown = Shown(name);
      s.at = Sorting::kKeyed | static_cast<std::uint32_t>(sorter.keys.size());
      sorter.keys.push_back(system ? SystemOrderKey(shown) : DefaultOrderKey(shown));
    } else if (wordsNeeded == 0) {
      wordsNeeded = words;
      first = name;
      shared = name.size();
    } else {
      wordsNeeded += words;
      std::size_t k = 0;
      const std::size_t n = std::min(shared, name.size());
      while (k < n && ascii.rank[static_cast<unsigned char>(first[k])] ==
                          ascii.rank[static_cast<unsigned char>(name[k])])
        ++k;
      shared = k;
    }
    kept.push_back(s);
  }
  sorter.words.reserve(wordsNeeded);
  for (Sorting& s : kept) {
    if (Sorter::Keyed(s)) continue;
    const std::string_view rest = sorter.Name(s).substr(shared);
    s.at = static_cast<std::uint32_t>(sorter.words.size());
    sorter.words.push_back(rest.size());
    for (std::size_t from = 0; from < rest.size(); from += 8) {
      std::uint64_t word = 0;
      for (std::size_t c = from; c < std::min(from + 8, rest.size()); ++c) {
        word |= std::uint64_t{ascii.rank[static_cast<unsigned char>(rest[c])]}
                << (56 - 8 * (c - from));
      }
      sorter.words.push_back(word);
    }
    for (std::size_t w = 0; w < 2 && s.at + 1 + w < sorter.words.size(); ++w)
      s.head[w] = sorter.words[s.at + 1 + w];
  }
  std::sort(kept.begin(), kept.end(), std::cref(sorter));

  std::vector<std::size_t> positions;
  positions.reserve(kept.size());
  for (const Sorting& s : kept) positions.push_back(s.position);
  return positions;
}

}  // namespace filelist
