// Windows-1252 and UTF-8: conversions, validation and upper case, all by table
// so that long files go through quickly.

#include <array>
#include <cstdint>
#include <cstring>

#include "host/host.h"

namespace host {
namespace {

// 0x80-0x9F; the five bytes the code page leaves unassigned keep their C1
// control, as Windows' own conversion does.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98
};

constexpr char32_t CodePointOf(unsigned b) {
  return (b >= 0x80 && b < 0xA0) ? char32_t{kHighControls[b - 0x80]} : char32_t{b};
}

struct Utf8Seq {
  std::uint8_t length;
  char bytes[3];
};

// Fills the table at compile time, so converting a byte is one lookup with a ready length. Three
// bytes are enough for an entry because no code point in the code page lies above U+2122.
constexpr std::array<Utf8Seq, 256> MakeToUtf8() {
  std::array<Utf8Seq, 256> t{};
  for (unsigned b = 0; b < 256; ++b) {
    const char32_t cp = CodePointOf(b);
    if (cp < 0x80) {
      t[b] = {1, {static_cast<char>(cp), 0, 0}};
    } else if (cp < 0x800) {
      t[b] = {2, {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F)), 0}};
    } else {
      // Byte 0x80 is U+20AC: 0xE0 | 2 gives E2, the middle six bits 0x02 give 82 and the low six
      // bits 0x2C give AC, so the entry is E2 82 AC.
      t[b] = {3,
              {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
               static_cast<char>(0x80 | (cp & 0x3F))}};
    }
  }
  return t;
}
constexpr std::array<Utf8Seq, 256> kToUtf8 = MakeToUtf8();

constexpr std::array<unsigned char, 256> MakeUpper() {
  std::array<unsigned char, 256> t{};
  // Starting from the identity leaves digits, punctuation and letters without a capital in the
  // code page (0xDF, 0x83) unchanged.
  for (unsigned b = 0; b < 256; ++b) t[b] = static_cast<unsigned char>(b);
  for (unsigned b = 'a'; b <= 'z'; ++b) t[b] = static_cast<unsigned char>(b - 0x20);
  // The capitals of this block sit 0x20 lower, as in ASCII: 0xE9 becomes 0xC9.
  for (unsigned b = 0xE0; b <= 0xFE; ++b) {
    if (b != 0xF7) t[b] = static_cast<unsigned char>(b - 0x20);  // 0xF7 is the division sign
  }
  // These four pairs follow no common distance (0x9A to 0x8A is 0x10, 0xFF to 0x9F is 0x60), so
  // they are set one by one.
  t[0x9A] = 0x8A;  // š Š
  t[0x9C] = 0x8C;  // œ Œ
  t[0x9E] = 0x8E;  // ž Ž
  t[0xFF] = 0x9F;  // ÿ Ÿ
  return t;
}
constexpr std::array<unsigned char, 256> kUpper = MakeUpper();

// Length of the well-formed UTF-8 sequence at s[i], 0 when there is none
// (overlong forms, surrogates and values past U+10FFFF included).
std::size_t SequenceLength(const unsigned char* s, std::size_t i, std::size_t n) {
  const unsigned c = s[i];
  if (c < 0x80) return 1;
  // Tests the bound before it reads, so a sequence cut off by the end of the text yields 0. The
  // range can be narrowed for the second byte, which is where the special lead bytes below differ.
  auto cont = [&](std::size_t k, unsigned lo = 0x80, unsigned hi = 0xBF) {
    return i + k < n && s[i + k] >= lo && s[i + k] <= hi;
  };
  // 0xC0 and 0xC1 could only start overlong forms of ASCII; they fall through to the final 0, as
  // do stray continuation bytes.
  if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
  // A second byte under 0xA0 would encode a value below U+0800, which fits in two bytes.
  if (c == 0xE0) return cont(1, 0xA0) && cont(2) ? 3 : 0;
  // ED A0 and up would be surrogates (U+D800 onwards). This test has to come before the general
  // three-byte range, which includes 0xED.
  if (c == 0xED) return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
  if (c >= 0xE1 && c <= 0xEF) return cont(1) && cont(2) ? 3 : 0;
  if (c == 0xF0) return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
  if (c >= 0xF1 && c <= 0xF3) return cont(1) && cont(2) && cont(3) ? 4 : 0;
  // F4 8F BF BF is U+10FFFF, so a larger second byte would go past the last code point.
  if (c == 0xF4) return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
  return 0;
}

// Checks nothing itself: `len` must be the nonzero result of SequenceLength at the same place. A 0
// would land in the default case and read four bytes.
char32_t DecodeSequence(const unsigned char* s, std::size_t len) {
  switch (len) {
    case 1:
      return s[0];
    case 2:
      return (char32_t{s[0] & 0x1Fu} << 6) | (s[1] & 0x3Fu);
    case 3:
      return (char32_t{s[0] & 0x0Fu} << 12) | (char32_t{s[1] & 0x3Fu} << 6) | (s[2] & 0x3Fu);
    default:
      return (char32_t{s[0] & 0x07u} << 18) | (char32_t{s[1] & 0x3Fu} << 12) |
             (char32_t{s[2] & 0x3Fu} << 6) | (s[3] & 0x3Fu);
  }
}

// Index of the first byte at or after `i` that is not ASCII, or n.
std::size_t SkipAscii(const unsigned char* s, std::size_t i, std::size_t n) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
  // Tests eight bytes at once. The memcpy allows any alignment, and the byte order of the word
  // does not matter because the mask is the same for each byte. When a word has a high bit set,
  // the loop below finds the exact byte.
  while (i + 8 <= n) {
    std::uint64_t word;
    std::memcpy(&word, s + i, sizeof word);
    if (word & kHighBits) break;
    i += 8;
  }
  while (i < n && s[i] < 0x80) ++i;
  return i;
}

}  // namespace

char32_t Cp1252CodePoint(unsigned char byte) { return CodePointOf(byte); }

// The inverse of CodePointOf: U+20AC gives 0x80 and U+0081 gives 0x81, but U+0080 gives -1 because
// byte 0x80 stands for another character.
int Cp1252ByteOf(char32_t codePoint) {
  if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) {
    return static_cast<int>(codePoint);
  }
  for (unsigned i = 0; i < kHighControls.size(); ++i) {
    if (kHighControls[i] == codePoint) return static_cast<int>(0x80 + i);
  }
  return -1;
}

bool IsValidUtf8(std::string_view bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while ((i = SkipAscii(s, i, n)) < n) {
    const std::size_t len = SequenceLength(s, i, n);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string Cp1252ToUtf8(std::string_view bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::string out;
  // Only an estimate for mostly ASCII text; a byte can grow to three, and the string then enlarges
  // itself.
  out.reserve(n + n / 8 + 8);
  std::size_t i = 0;
  while (i < n) {
    const std::size_t asciiEnd = SkipAscii(s, i, n);
    out.append(bytes.data() + i, asciiEnd - i);
    // Stays in this loop for a run of non-ASCII bytes, then goes back to copying ASCII in one
    // piece.
    for (i = asciiEnd; i < n && s[i] >= 0x80; ++i) {
      const Utf8Seq& seq = kToUtf8[s[i]];
      out.append(seq.bytes, seq.length);
    }
  }
  return out;
}

// `out` is cleared before the input is read, so `utf8` must not be a view into it.
bool Utf8ToCp1252(std::string_view utf8, std::string& out) {
  const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t n = utf8.size();
  out.clear();
  // Each sequence or stray byte yields one byte, so the result never outgrows the input.
  out.reserve(n);
  bool ok = true;
  std::size_t i = 0;
  while (i < n) {
    const std::size_t asciiEnd = SkipAscii(s, i, n);
    out.append(utf8.data() + i, asciiEnd - i);
    i = asciiEnd;
    if (i == n) break;
    const std::size_t len = SequenceLength(s, i, n);
    if (len == 0) {
      out.push_back('?');
      ok = false;
      // Moves on by a single byte so that a good character after a bad one survives: E9 41 becomes
      // "?A".
      ++i;
      continue;
    }
    const int b = Cp1252ByteOf(DecodeSequence(s + i, len));
    if (b < 0) {
      out.push_back('?');
      ok = false;
    } else {
      out.push_back(static_cast<char>(b));
    }
    i += len;
  }
  return ok;
}

char Cp1252Upper(char c) { return static_cast<char>(kUpper[static_cast<unsigned char>(c)]); }

std::string Cp1252UpperCase(std::string_view bytes) {
  std::string out(bytes.size(), '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out[i] = static_cast<char>(kUpper[static_cast<unsigned char>(bytes[i])]);
  }
  return out;
}

std::u32string CaseFoldKey(std::string_view name) {
  const auto* s = reinterpret_cast<const unsigned char*>(name.data());
  const std::size_t n = name.size();
  std::u32string key;
  key.reserve(n);
  // One malformed sequence makes the whole name Windows-1252. Both branches produce code points,
  // so the bytes 63 61 66 E9 and the UTF-8 form of "CAFÉ" get the same key.
  if (!IsValidUtf8(name)) {
    for (std::size_t i = 0; i < n; ++i) key.push_back(CodePointOf(kUpper[s[i]]));
    return key;
  }
  // The validity check above guarantees a nonzero length here, without which the loop would not
  // advance.
  for (std::size_t i = 0; i < n;) {
    const std::size_t len = SequenceLength(s, i, n);
    const char32_t cp = DecodeSequence(s + i, len);
    const int b = cp < 0x80 ? static_cast<int>(cp) : Cp1252ByteOf(cp);
    // U+0161 goes to byte 0x9A, its capital 0x8A and back to U+0160.
    key.push_back(b < 0 ? cp : CodePointOf(kUpper[static_cast<unsigned>(b)]));
    i += len;
  }
  return key;
}

std::string ToDisplayUtf8(std::string_view bytes) {
  return IsValidUtf8(bytes) ? std::string(bytes) : Cp1252ToUtf8(bytes);
}

}  // namespace host
