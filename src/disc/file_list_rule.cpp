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

// Matched against the name as host::CaseFoldKey folds it; an ASCII name,
// the common case, is folded here as CaseFoldKey folds ASCII, character by
// character as the match reads it.
bool MatchesFolded(std::string_view name, const FoldedMask& mask) {
  if (mask.all) return true;
  if (IsAscii(name)) {
    const auto at = [name](std::size_t i) {
      const char c = name[i];
      return static_cast<char32_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    };
    for (const std::u32string& pattern : mask.patterns)
      if (GlobMatches(name.size(), at, pattern)) return true;
    return false;
  }
  if (mask.patterns.empty()) return false;
  const std::u32string key = host::CaseFoldKey(name);
  for (const std::u32string& pattern : mask.patterns)
    if (GlobMatches(key.size(), [&key](std::size_t i) { return key[i]; }, pattern)) return true;
  return false;
}

QString Shown(std::string_view name) {
  if (IsAscii(name)) return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
  return QString::fromStdString(host::ToDisplayUtf8(name));
}

}  // namespace

bool MatchesMask(std::string_view name, std::string_view mask) {
  return MatchesFolded(name, FoldMask(mask));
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
// ranks do. Other names, and every name in the C library's order, have
// their key made.
struct Sorting {
  static constexpr std::uint32_t kKeyed = 1u << 31;
  std::uint64_t head;      // ASCII: the first word of ranks
  std::uint32_t at;        // ASCII: where its size and words are; else kKeyed | its key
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
      if (a.head != b.head) return a.head < b.head ? -1 : 1;
      const std::uint64_t* wa = words.data() + a.at;
      const std::uint64_t* wb = words.data() + b.at;
      const std::uint64_t sa = wa[0], sb = wb[0];
      const std::uint64_t n = (std::min(sa, sb) + 7) / 8;
      for (std::uint64_t w = 2; w <= n; ++w)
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
    const int order = Compare(a, b);
    return order != 0 ? order < 0 : Name(a) < Name(b);
  }
};

// Sorts by `less`, merging the runs that are in order already: the host
// lists a folder in byte order, which for names of one letter case is mostly
// this order, so a folder of such names is one run or a few, and costs one
// pass or a few merges rather than a sort. Any order costs O(n log n).
template <class T, class Less>
void SortMergingRuns(std::vector<T>& items, const Less& less) {
  std::vector<std::size_t> ends;
  for (std::size_t i = 1; i <= items.size(); ++i)
    if (i == items.size() || less(items[i], items[i - 1])) ends.push_back(i);
  if (ends.size() <= 1) return;
  std::vector<T> merged(items.size());
  while (ends.size() > 1) {
    std::size_t from = 0, kept = 0;
    for (std::size_t r = 0; r < ends.size(); r += 2, ++kept) {
      const auto begin = items.begin() + static_cast<std::ptrdiff_t>(from);
      const auto middle = items.begin() + static_cast<std::ptrdiff_t>(ends[r]);
      const auto end = r + 1 < ends.size() ? items.begin() + static_cast<std::ptrdiff_t>(ends[r + 1])
                                           : middle;
      std::merge(begin, middle, middle, end, merged.begin() + static_cast<std::ptrdiff_t>(from),
                 std::cref(less));
      from = ends[kept] = static_cast<std::size_t>(end - items.begin());
    }
    ends.resize(kept);
    items.swap(merged);
  }
}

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
  sorter.words.reserve(entries.size() * 3);

  std::vector<Sorting> kept;
  kept.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const host::DirEntry& entry = entries[i];
    if (entry.isDirectory || entry.isHidden || !host::ProgramPathCanName(entry.name)) continue;
    if (!MatchesFolded(entry.name, folded)) continue;
    const std::string_view name = entry.name;
    Sorting s{0, 0, static_cast<std::uint32_t>(i)};
    if (!system && IsAscii(name) &&
        sorter.words.size() + 1 + (name.size() + 7) / 8 < Sorting::kKeyed) {
      s.at = static_cast<std::uint32_t>(sorter.words.size());
      sorter.words.push_back(name.size());
      for (std::size_t from = 0; from < name.size(); from += 8) {
        std::uint64_t word = 0;
        for (std::size_t c = from; c < std::min(from + 8, name.size()); ++c)
          word |= std::uint64_t{ascii.rank[static_cast<unsigned char>(name[c])]} << (56 - 8 * (c - from));
        sorter.words.push_back(word);
      }
      if (!name.empty()) s.head = sorter.words[s.at + 1];
    } else {
      // Made once each, and only where the comparison cannot be made in place.
      const QString shown = Shown(name);
      s.at = Sorting::kKeyed | static_cast<std::uint32_t>(sorter.keys.size());
      sorter.keys.push_back(system ? SystemOrderKey(shown) : DefaultOrderKey(shown));
    }
    kept.push_back(s);
  }
  SortMergingRuns(kept, sorter);

  std::vector<std::size_t> positions;
  positions.reserve(kept.size());
  for (const Sorting& s : kept) positions.push_back(s.position);
  return positions;
}

}  // namespace filelist
