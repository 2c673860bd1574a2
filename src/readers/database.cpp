#include "readers/database.h"

#include <iconv.h>
#include <mdbtools.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "readers/table_values.h"

namespace tables {
namespace {

constexpr char kEndsInTheMiddle[] = "the database ends in the middle";

struct Failure {
  TableProblem problem = TableProblem::kNone;
  std::string message;
};

Failure Damaged(std::string message) { return {TableProblem::kDamaged, std::move(message)}; }
Failure WrongKind(std::string message) { return {TableProblem::kWrongKind, std::move(message)}; }

std::uint16_t U16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t U32(const unsigned char* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}
std::uint64_t U64(const unsigned char* p) {
  return std::uint64_t{U32(p)} | (std::uint64_t{U32(p + 4)} << 32);
}
double Double(const unsigned char* p) {
  const std::uint64_t bits = U64(p);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}
float Single(const unsigned char* p) {
  const std::uint32_t bits = U32(p);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// --- the file -----------------------------------------------------------------------

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

class File {
 public:
  bool Open(const std::string& hostPath) {
    file_.reset(std::fopen(hostPath.c_str(), "rb"));
    if (!file_ || std::fseek(file_.get(), 0, SEEK_END) != 0) return false;
    const long size = std::ftell(file_.get());
    if (size < 0) return false;
    size_ = static_cast<std::uint64_t>(size);
    return true;
  }
  std::uint64_t size() const { return size_; }
  // Reads `n` bytes at `offset`; false when the file has fewer.
  bool ReadAt(std::uint64_t offset, void* out, std::size_t n) {
    if (offset > size_ || n > size_ - offset) return false;
    if (std::fseek(file_.get(), static_cast<long>(offset), SEEK_SET) != 0) return false;
    return std::fread(out, 1, n, file_.get()) == n;
  }

 private:
  std::unique_ptr<std::FILE, FileCloser> file_;
  std::uint64_t size_ = 0;
};

// --- what kind of file ----------------------------------------------------------------

constexpr unsigned char kCompoundMagic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

bool Contains(std::string_view bytes, std::string_view what) {
  return bytes.find(what) != std::string_view::npos;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// The names in a compound document's first directory sector, as ASCII.
std::vector<std::string> CompoundNames(File& file) {
  std::vector<std::string> names;
  unsigned char header[512];
  if (!file.ReadAt(0, header, sizeof header)) return names;
  const std::uint16_t shift = U16(header + 0x1E);
  if (shift != 9 && shift != 12) return names;
  const std::size_t sectorSize = std::size_t{1} << shift;
  std::vector<unsigned char> sector(sectorSize);
  const std::uint64_t offset = (std::uint64_t{U32(header + 0x30)} + 1) * sectorSize;
  if (!file.ReadAt(offset, sector.data(), sector.size())) return names;
  for (std::size_t at = 0; at + 128 <= sectorSize; at += 128) {
    std::string name;
    for (std::size_t i = 0; i + 1 < 64; i += 2) {
      const std::uint16_t c = U16(sector.data() + at + i);
      if (c == 0) break;
      name += c < 0x80 ? static_cast<char>(c) : '?';
    }
    names.push_back(std::move(name));
  }
  return names;
}

// The kind of a file that is not an Access database, as the problem's
// message names it.
Failure OtherKind(File& file, std::string_view head) {
  if (head.size() >= 8 && std::memcmp(head.data(), kCompoundMagic, 8) == 0) {
    const auto names = CompoundNames(file);
    const auto has = [&](std::string_view n) {
      return std::find(names.begin(), names.end(), n) != names.end();
    };
    // Without a directory to read (a file cut short), a first sector that
    // starts as a workbook stream does (a BIFF 5 or 8 BOF record).
    const bool biffAtStart = names.empty() && head.size() >= 516 &&
                             U16(reinterpret_cast<const unsigned char*>(head.data()) + 512) == 0x0809;
    if (has("Workbook") || has("Book") || biffAtStart)
      return WrongKind("an Excel workbook (.xls) named .mdb");
    if (has("WordDocument")) return WrongKind("a Word document named .mdb");
    if (has("PowerPoint Document")) return WrongKind("a PowerPoint presentation named .mdb");
    return WrongKind("a compound document (an Excel workbook or another Office file) named .mdb");
  }
  if (head.substr(0, 4) == std::string_view("PK\x03\x04", 4)) {
    if (Contains(head, "[Content_Types].xml") || Contains(head, "xl/"))
      return WrongKind("an Excel 2007 or later workbook (.xlsx) named .mdb");
    if (Contains(head, "opendocument"))
      return WrongKind("an OpenDocument file (.ods, .odb ...) named .mdb");
    return WrongKind("a ZIP archive named .mdb");
  }
  if (head.substr(0, 5) == "%PDF-") return WrongKind("a PDF document named .mdb");
  std::string_view text = head;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  while (!text.empty() && (text[0] == ' ' || text[0] == '\t' || text[0] == '\r' || text[0] == '\n'))
    text.remove_prefix(1);
  if (StartsWithNoCase(text, "<?xml") || StartsWithNoCase(text, "<html") ||
      StartsWithNoCase(text, "<!doctype"))
    return WrongKind("an XML or HTML file named .mdb");
  const bool binary = std::any_of(head.begin(), head.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x09 || (u > 0x0D && u < 0x20 && u != 0x1A);
  });
  if (!binary) return WrongKind("a text file (CSV or the like) named .mdb");
  return Damaged("not an Access database: its first bytes are none of an Access database's");
}

// --- the header page -------------------------------------------------------------------

// The masking of the header page from 0x18 on: RC4 with the key every Jet
// file uses.
void Unmask(unsigned char* bytes, std::size_t n) {
  static constexpr unsigned char kKey[4] = {0xC7, 0xDA, 0x39, 0x6B};
  std::array<unsigned char, 256> s;
  for (int i = 0; i < 256; ++i) s[i] = static_cast<unsigned char>(i);
  for (int i = 0, j = 0; i < 256; ++i) {
    j = (j + s[i] + kKey[i % 4]) & 0xFF;
    std::swap(s[i], s[j]);
  }
  for (std::size_t k = 0, i = 0, j = 0; k < n; ++k) {
    i = (i + 1) & 0xFF;
    j = (j + s[i]) & 0xFF;
    std::swap(s[i], s[j]);
    bytes[k] ^= s[(s[i] + s[j]) & 0xFF];
  }
}

// What the reader knows of the file before libmdb opens it.
struct Layout {
  int jet = 0;                   // 3 or 4
  std::uint32_t pageSize = 0;    // 2048 or 4096
  std::uint64_t pages = 0;       // whole pages in the file
  std::uint16_t codePage = 0;    // Jet 3's text
  std::uint32_t rowCountOffset = 0;
  // Where a table definition keeps what is held against the file.
  std::uint32_t numRows = 0, numVarCols = 0, numCols = 0, numRealIdx = 0, usageMap = 0,
                freeMap = 0, colsStart = 0, realIdxSize = 0, colEntrySize = 0, nameLengthSize = 0;

  // The most rows the file's pages could hold: every page but the header,
  // the page map and the catalog's definition a data page, every row the
  // smallest there is (its column count and one byte of null mask) with its
  // two-byte place in the page's row table.
  std::uint64_t MaxRows() const {
    const std::uint64_t smallestRow = (jet == 4 ? 2 : 1) + 1 + 2;
    const std::uint64_t perPage = (pageSize - rowCountOffset - 2) / smallestRow;
    return (pages > 3 ? pages - 3 : 0) * perPage;
  }
};

std::optional<Failure> ReadHeader(File& file, std::string_view head, Layout& layout) {
  const auto* h = reinterpret_cast<const unsigned char*>(head.data());
  const bool jetMagic = head.size() >= 20 && std::memcmp(h, "\x00\x01\x00\x00", 4) == 0 &&
                        std::memcmp(h + 4, "Standard Jet DB\0", 16) == 0;
  const bool aceMagic = head.size() >= 20 && std::memcmp(h, "\x00\x01\x00\x00", 4) == 0 &&
                        std::memcmp(h + 4, "Standard ACE DB\0", 16) == 0;
  if (!jetMagic && !aceMagic) {
    if (head.size() < 20 && head.size() <= 4 &&
        std::memcmp(h, "\x00\x01\x00\x00", head.size()) == 0)
      return Damaged(kEndsInTheMiddle);
    return OtherKind(file, head);
  }
  if (head.size() < 0x18 + 128) return Damaged(kEndsInTheMiddle);
  const std::uint32_t version = U32(h + 0x14);
  if (aceMagic || version >= 2)
    return WrongKind("an Access 2007 or later database (.accdb) named .mdb");
  layout.jet = version == 0 ? 3 : 4;
  layout.pageSize = layout.jet == 3 ? 2048 : 4096;
  if (layout.jet == 3) {
    layout.rowCountOffset = 8;
    layout.numRows = 12, layout.numVarCols = 23, layout.numCols = 25, layout.numRealIdx = 31;
    layout.usageMap = 35, layout.freeMap = 39, layout.colsStart = 43;
    layout.realIdxSize = 8, layout.colEntrySize = 18, layout.nameLengthSize = 1;
  } else {
    layout.rowCountOffset = 12;
    layout.numRows = 16, layout.numVarCols = 43, layout.numCols = 45, layout.numRealIdx = 51;
    layout.usageMap = 55, layout.freeMap = 59, layout.colsStart = 63;
    layout.realIdxSize = 12, layout.colEntrySize = 25, layout.nameLengthSize = 2;
  }
  if (file.size() > kMaxDatabaseFileBytes)
    return Failure{TableProblem::kTooLarge, "the file is larger than the " +
                                                std::to_string(kMaxDatabaseFileBytes >> 20) +
                                                " MiB a database may have here"};
  if (file.size() % layout.pageSize != 0) return Damaged(kEndsInTheMiddle);
  layout.pages = file.size() / layout.pageSize;
  if (layout.pages < 3) return Damaged(kEndsInTheMiddle);

  // The masked part: the code page, the key of an encrypted database and
  // the password.
  std::array<unsigned char, 128> masked;
  const std::size_t maskedSize = layout.jet == 3 ? 126 : 128;
  std::memcpy(masked.data(), h + 0x18, maskedSize);
  Unmask(masked.data(), maskedSize);
  const auto at = [&](std::size_t offset) { return masked.data() + (offset - 0x18); };
  layout.codePage = U16(at(0x3C));
  if (U32(at(0x3E)) != 0)
    return Failure{TableProblem::kProtected, "protected: the database is encrypted"};
  // Jet 4 masks the password once more with the creation date's whole days;
  // a byte that is 0 either way is no part of a password.
  std::array<unsigned char, 4> dateMask{};
  if (layout.jet == 4) {
    const double created = Double(at(0x72));
    const double days = std::trunc(created);
    const auto whole = std::fabs(days) < 2147483648.0 ? static_cast<std::int32_t>(days) : 0;
    const auto bits = static_cast<std::uint32_t>(whole);
    for (int i = 0; i < 4; ++i) dateMask[i] = static_cast<unsigned char>(bits >> (8 * i));
  }
  const std::size_t passwordSize = layout.jet == 3 ? 20 : 40;
  for (std::size_t i = 0; i < passwordSize; ++i) {
    const unsigned char b = *at(0x42 + i);
    if (b != 0 && (b ^ dateMask[i % 4]) != 0)
      return Failure{TableProblem::kProtected, "protected by a password"};
  }
  return std::nullopt;
}

// --- table definitions ---------------------------------------------------------------------

struct Claims {
  std::uint64_t rows = 0;
  std::uint64_t columns = 0;
};

// The bytes of the row a data pointer (page << 8 | row) names, which must be
// a row of a data page.
bool ReadRow(File& file, const Layout& layout, std::uint32_t pointer,
             std::vector<unsigned char>& row) {
  const std::uint32_t page = pointer >> 8, index = pointer & 0xFF;
  if (page < 1 || page >= layout.pages) return false;
  std::vector<unsigned char> bytes(layout.pageSize);
  if (!file.ReadAt(std::uint64_t{page} * layout.pageSize, bytes.data(), bytes.size()))
    return false;
  if (bytes[0] != 0x01) return false;
  const std::uint16_t rows = U16(bytes.data() + layout.rowCountOffset);
  if (index >= rows || layout.rowCountOffset + 2 + 2 * index + 2 > layout.pageSize) return false;
  const std::uint32_t start = U16(bytes.data() + layout.rowCountOffset + 2 + 2 * index) & 0x1FFF;
  const std::uint32_t end =
      index == 0 ? layout.pageSize
                 : U16(bytes.data() + layout.rowCountOffset + 2 * index) & 0x1FFF;
  if (start >= end || end > layout.pageSize) return false;
  row.assign(bytes.begin() + start, bytes.begin() + end);
  return true;
}

// A table's page map: a first page and a bit for each page from it (type
// 0), or the pages of such bits (type 1, each covering the pages a page of
// bits can name). Every page it marks must lie inside the file.
std::optional<Failure> CheckPageMap(File& file, const Layout& layout,
                                    const std::vector<unsigned char>& map,
                                    const std::string& what) {
  const auto missing = [&] { return Damaged("the page map of " + what + " is broken"); };
  if (map.empty()) return missing();
  const auto marksPastTheEnd = [&](std::uint64_t first, const unsigned char* bits,
                                   std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      if (bits[i] == 0) continue;
      for (int b = 0; b < 8; ++b)
        if ((bits[i] >> b) & 1 && first + i * 8 + b >= layout.pages) return true;
    }
    return false;
  };
  if (map[0] == 0) {
    if (map.size() < 5) return missing();
    if (marksPastTheEnd(U32(map.data() + 1), map.data() + 5, map.size() - 5))
      return Damaged(kEndsInTheMiddle);
    return std::nullopt;
  }
  if (map[0] != 1) return missing();
  const std::uint64_t perMapPage = (layout.pageSize - 4) * 8ull;
  std::vector<unsigned char> page(layout.pageSize);
  for (std::size_t k = 0; 1 + 4 * k + 4 <= map.size(); ++k) {
    const std::uint32_t mapPage = U32(map.data() + 1 + 4 * k);
    if (mapPage == 0) continue;
    if (mapPage >= layout.pages) return Damaged(kEndsInTheMiddle);
    if (!file.ReadAt(std::uint64_t{mapPage} * layout.pageSize, page.data(), page.size()) ||
        page[0] != 0x05)
      return missing();
    if (marksPastTheEnd(k * perMapPage, page.data() + 4, page.size() - 4))
      return Damaged(kEndsInTheMiddle);
  }
  return std::nullopt;
}

// Walks the definition at `page` (and the pages it continues on) and holds
// what it claims against the file. `what` names the table in the message.
std::optional<Failure> ReadDefinition(File& file, const Layout& layout, std::uint64_t page,
                                      const std::string& what, Claims& claims) {
  if (page < 1 || page >= layout.pages) return Damaged("the definition of " + what + " is missing");
  std::vector<unsigned char> first(layout.pageSize), next(layout.pageSize);
  if (!file.ReadAt(page * layout.pageSize, first.data(), first.size()))
    return Damaged(kEndsInTheMiddle);
  if (first[0] != 0x02) return Damaged("the definition of " + what + " is missing");
  const unsigned char* d = first.data();
  claims.rows = U32(d + layout.numRows);
  claims.columns = U16(d + layout.numCols);
  const std::uint64_t varColumns = U16(d + layout.numVarCols);
  const std::uint64_t realIndexes = U32(d + layout.numRealIdx);
  if (claims.columns > 255 || varColumns > claims.columns)
    return Damaged(what + " claims " + std::to_string(claims.columns) +
                   " columns, more than an Access table can have");

  // The definition's bytes up to the column names, and a byte or two of
  // each name, must fit the pages it is written on.
  std::uint64_t capacity = layout.pageSize;
  std::uint32_t continued = U32(d + 4);
  for (std::uint64_t hops = 0; continued != 0; ++hops) {
    if (hops >= layout.pages || continued >= layout.pages)
      return Damaged("the definition of " + what + " ends in the middle");
    if (!file.ReadAt(std::uint64_t{continued} * layout.pageSize, next.data(), next.size()) ||
        next[0] != 0x02)
      return Damaged("the definition of " + what + " ends in the middle");
    capacity += layout.pageSize - 8;
    continued = U32(next.data() + 4);
  }
  const std::uint64_t needed = layout.colsStart + realIndexes * layout.realIdxSize +
                               claims.columns * (layout.colEntrySize + layout.nameLengthSize);
  if (needed > capacity) return Damaged("the definition of " + what + " ends in the middle");
  if (claims.rows > layout.MaxRows())
    return Damaged(what + " claims " + std::to_string(claims.rows) +
                   " rows, more than the file can hold");
  std::vector<unsigned char> usage, free;
  if (!ReadRow(file, layout, U32(d + layout.usageMap), usage) ||
      !ReadRow(file, layout, U32(d + layout.freeMap), free))
    return Damaged("the page map of " + what + " is missing");
  return CheckPageMap(file, layout, usage, what);
}

// --- values ------------------------------------------------------------------------------

std::string TypeName(int type) {
  switch (type) {
    case MDB_BOOL: return "Yes/No";
    case MDB_BYTE: return "Byte";
    case MDB_INT: return "Integer";
    case MDB_LONGINT: return "Long Integer";
    case MDB_MONEY: return "Currency";
    case MDB_FLOAT: return "Single";
    case MDB_DOUBLE: return "Double";
    case MDB_DATETIME: return "Date/Time";
    case MDB_BINARY: return "Binary";
    case MDB_TEXT: return "Text";
    case MDB_OLE: return "OLE Object";
    case MDB_MEMO: return "Memo";
    case MDB_REPID: return "Replication ID";
    case MDB_NUMERIC: return "Decimal";
    default: {
      char name[32];
      std::snprintf(name, sizeof name, "unknown type 0x%02X", type & 0xFF);
      return name;
    }
  }
}

void AppendUtf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// UTF-16LE code units as UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf8OfUnits(const std::vector<std::uint16_t>& units) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const std::uint32_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      AppendUtf8(out, 0xFFFD);
    } else {
      AppendUtf8(out, u);
    }
  }
  return out;
}

// Jet 4 text: UCS-2LE, or its compressed form (FF FE, then a byte a
// character, a 00 byte switching to two bytes a character and back).
std::string Jet4Text(const unsigned char* p, std::size_t n) {
  std::vector<std::uint16_t> units;
  if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
    units.reserve(n);
    bool compressed = true;
    for (std::size_t i = 2; i < n;) {
      if (p[i] == 0) {
        compressed = !compressed;
        ++i;
      } else if (compressed) {
        units.push_back(p[i++]);
      } else if (i + 1 < n) {
        units.push_back(U16(p + i));
        i += 2;
      } else {
        break;
      }
    }
  } else {
    units.reserve(n / 2);
    for (std::size_t i = 0; i + 1 < n; i += 2) units.push_back(U16(p + i));
  }
  return Utf8OfUnits(units);
}

// The iconv name of a Windows code page as Jet 3's header gives it.
const char* CodePageName(std::uint16_t codePage) {
  switch (codePage) {
    case 437: return "IBM437";
    case 737: return "CP737";
    case 775: return "CP775";
    case 850: return "IBM850";
    case 852: return "IBM852";
    case 855: return "IBM855";
    case 857: return "IBM857";
    case 860: return "IBM860";
    case 861: return "IBM861";
    case 862: return "IBM862";
    case 863: return "IBM863";
    case 864: return "IBM864";
    case 865: return "IBM865";
    case 866: return "IBM866";
    case 869: return "IBM869";
    case 874: return "CP874";
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    case 1250: return "CP1250";
    case 1251: return "CP1251";
    case 1252: return "CP1252";
    case 1253: return "CP1253";
    case 1254: return "CP1254";
    case 1255: return "CP1255";
    case 1256: return "CP1256";
    case 1257: return "CP1257";
    case 1258: return "CP1258";
    case 10000: return "MACINTOSH";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    case 28591: return "ISO-8859-1";
    case 28592: return "ISO-8859-2";
    case 28595: return "ISO-8859-5";
    case 28597: return "ISO-8859-7";
    case 28605: return "ISO-8859-15";
    case 65001: return "UTF-8";
    default: return nullptr;
  }
}

// Jet 3's text: bytes of one code page, turned into UTF-8 with iconv under
// a name of the reader's choosing.
class CodePageText {
 public:
  explicit CodePageText(std::uint16_t codePage) {
    const char* name = CodePageName(codePage);
    if (name) cd_ = iconv_open("UTF-8", name);
    if (cd_ == kNone) {
      name_ = "CP1252";
      cd_ = iconv_open("UTF-8", name_);
    } else {
      name_ = name;
    }
  }
  ~CodePageText() {
    if (cd_ != kNone) iconv_close(cd_);
  }
  CodePageText(const CodePageText&) = delete;
  CodePageText& operator=(const CodePageText&) = delete;

  const char* name() const { return name_; }

  // A byte the code page does not have becomes U+FFFD.
  std::string Convert(const unsigned char* p, std::size_t n) {
    std::string out;
    if (cd_ == kNone) {  // no iconv at all: ASCII, the rest replaced
      for (std::size_t i = 0; i < n; ++i)
        if (p[i] < 0x80) out += static_cast<char>(p[i]); else AppendUtf8(out, 0xFFFD);
      return out;
    }
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(reinterpret_cast<const char*>(p));
    std::size_t inLeft = n;
    char buffer[4096];
    while (inLeft > 0) {
      char* outPtr = buffer;
      std::size_t outLeft = sizeof buffer;
      const std::size_t result = iconv(cd_, &in, &inLeft, &outPtr, &outLeft);
      out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
      if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
        AppendUtf8(out, 0xFFFD);  // EILSEQ or EINVAL: skip the byte
        ++in;
        --inLeft;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
      }
    }
    return out;
  }

 private:
  static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);
  iconv_t cd_ = kNone;
  const char* name_ = "CP1252";
};

// The shortest decimal that reads back to the same float, as a double.
double SingleAsDouble(float value) {
  if (!std::isfinite(value)) return value;
  char text[32];
  const auto written = std::to_chars(text, text + sizeof text, value);
  double out = value;
  std::from_chars(text, written.ptr, out);
  return out;
}

// A Decimal: a sign byte, then a 96-bit (of 128) unsigned integer in four
// 32-bit words, the most significant first, each little-endian; `scale`
// decimals.
double DecimalValue(const unsigned char* p, int scale) {
  std::uint32_t words[4];
  for (int k = 0; k < 4; ++k) words[k] = U32(p + 1 + 4 * k);
  std::string digits;
  bool zero = false;
  while (!zero) {  // long division by 10, most significant word first
    std::uint64_t remainder = 0;
    zero = true;
    for (std::uint32_t& word : words) {
      const std::uint64_t current = (remainder << 32) | word;
      word = static_cast<std::uint32_t>(current / 10);
      remainder = current % 10;
      if (word != 0) zero = false;
    }
    digits.insert(digits.begin(), static_cast<char>('0' + remainder));
  }
  scale = std::clamp(scale, 0, 38);
  if (static_cast<int>(digits.size()) <= scale)
    digits.insert(0, static_cast<std::size_t>(scale) + 1 - digits.size(), '0');
  if (scale > 0) digits.insert(digits.size() - static_cast<std::size_t>(scale), ".");
  if (p[0] != 0) digits.insert(digits.begin(), '-');
  return std::strtod(digits.c_str(), nullptr);
}

std::string GuidText(const unsigned char* p) {
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", U32(p),
                U16(p + 4), U16(p + 6), p[8], p[9], p[10], p[11], p[12], p[13], p[14], p[15]);
  return text;
}

// --- libmdb -------------------------------------------------------------------------------

struct HandleCloser {
  void operator()(MdbHandle* mdb) const { mdb_close(mdb); }
};
struct TableFreer {
  void operator()(MdbTableDef* table) const { mdb_free_tabledef(table); }
};
using TablePtr = std::unique_ptr<MdbTableDef, TableFreer>;

constexpr std::uint32_t kDeletedRow = 0x8000;   // in a row's place in the row table
constexpr std::uint32_t kOverflowRow = 0x4000;  // the row holds a pointer to it
constexpr std::uint32_t kOffsetMask = 0x1FFF;
constexpr int kLongValueHeader = 12;  // MDB_MEMO_OVERHEAD

// Reads one database once the reader has checked what it claims.
class Reader {
 public:
  Reader(MdbHandle* mdb, const Layout& layout, std::uint64_t fileSize)
      : mdb_(mdb), layout_(layout), fileSize_(fileSize), text3_(layout.codePage) {}

  // The user tables' catalog entries, in the catalog's order.
  std::optional<Failure> Catalog(std::vector<MdbCatalogEntry*>& out) {
    GPtrArray* catalog = mdb_read_catalog(mdb_, MDB_ANY);
    if (!catalog) return Damaged("the database's catalog cannot be read");
    for (guint i = 0; i < catalog->len; ++i) {
      auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(catalog, i));
      if (!entry || entry->object_type != MDB_TABLE) continue;  // linked tables too
      if (entry->flags & 0x80000002) continue;                 // system tables
      if (g_ascii_strncasecmp(entry->object_name, "MSys", 4) == 0) continue;
      out.push_back(entry);
    }
    return std::nullopt;
  }

  std::optional<Failure> Open(MdbCatalogEntry* entry, TablePtr& table) {
    table.reset(mdb_read_table(entry));
    if (!table) return Damaged("the definition of table " + Quoted(entry) + " cannot be read");
    if (!table->columns) mdb_read_columns(table.get());
    if (!table->columns || table->columns->len != table->num_cols)
      return Damaged("the columns of table " + Quoted(entry) + " cannot be read");
    mdb_rewind_table(table.get());
    return std::nullopt;
  }

  // Walks the table's rows without handing them on: how many there are,
  // each one's fields and long values where the file says they are.
  std::optional<Failure> Count(MdbTableDef* table, std::uint64_t& rows) {
    rows = 0;
    return Walk(table, nullptr, rows);
  }

  // Hands the table's rows to the sink.
  std::optional<Failure> Hand(MdbTableDef* table, TableSink& sink) {
    std::uint64_t rows = 0;
    return Walk(table, &sink, rows);
  }

  static std::vector<Column> Columns(MdbTableDef* table) {
    std::vector<Column> columns;
    for (guint i = 0; i < table->columns->len; ++i) {
      const auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
      columns.push_back({col->name, TypeName(col->col_type)});
    }
    return columns;
  }

  static std::string Quoted(MdbCatalogEntry* entry) {
    return std::string("\"") + entry->object_name + "\"";
  }

 private:
  std::optional<Failure> Walk(MdbTableDef* table, TableSink* sink, std::uint64_t& rows) {
    const std::string what = "table " + Quoted(table->entry);
    const auto broken = [&] { return Damaged("a row of " + what + " is broken"); };
    const std::uint32_t rco = layout_.rowCountOffset;
    fields_.assign(table->num_cols, MdbField{});
    std::vector<unsigned char> page(layout_.pageSize);
    mdb_rewind_table(table);
    for (std::uint64_t pages = 0; mdb_read_next_dpg(table) > 0; ++pages) {
      if (pages > layout_.pages) return Damaged("the page map of " + what + " runs in a circle");
      const unsigned rowsOnPage = U16(mdb_->pg_buf + rco);
      if (rco + 2 + 2ull * rowsOnPage > layout_.pageSize) return broken();
      for (unsigned r = 0; r < rowsOnPage; ++r) {
        const std::uint32_t place = U16(mdb_->pg_buf + rco + 2 + 2 * r);
        if (place & kDeletedRow) continue;  // an overflow row's target is marked so too
        int start = 0;
        std::size_t length = 0;
        if (mdb_find_row(mdb_, static_cast<int>(r), &start, &length) != 0 || length == 0)
          return broken();
        start &= static_cast<int>(kOffsetMask);
        ++rows;
        if (!(place & kOverflowRow)) {
          if (auto failure = Row(table, start, length, sink, what)) return failure;
          continue;
        }
        // The row lives elsewhere: its pointer says where.
        if (length < 4) return broken();
        const std::uint32_t pointer = U32(mdb_->pg_buf + start);
        if ((pointer >> 8) >= layout_.pages) return broken();
        std::memcpy(page.data(), mdb_->pg_buf, page.size());
        void* buffer = nullptr;
        int overflowStart = 0;
        std::size_t overflowLength = 0;
        if (mdb_find_pg_row(mdb_, static_cast<int>(pointer), &buffer, &overflowStart,
                            &overflowLength) != 0 ||
            overflowLength == 0)
          return broken();
        mdb_swap_pgbuf(mdb_);
        auto failure = Row(table, overflowStart, overflowLength, sink, what);
        std::memcpy(mdb_->pg_buf, page.data(), page.size());
        if (failure) return failure;
      }
    }
    return std::nullopt;
  }

  // One row at `start` of the page in mdb->pg_buf: cracked by libmdb, its
  // values decoded here.
  std::optional<Failure> Row(MdbTableDef* table, int start, std::size_t length, TableSink* sink,
                             const std::string& what) {
    const auto broken = [&] { return Damaged("a row of " + what + " is broken"); };
    if (start < 0 || length > layout_.pageSize || start + length > layout_.pageSize)
      return broken();
    if (mdb_crack_row(table, start, length, fields_.data()) < 0) return broken();
    if (sink) row_.assign(table->num_cols, Cell{});
    for (unsigned i = 0; i < table->num_cols; ++i) {
      const MdbField& field = fields_[i];
      if (field.colnum < 0 || static_cast<unsigned>(field.colnum) >= table->num_cols)
        return broken();
      const auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, field.colnum));
      Cell* cell = sink ? &row_[static_cast<std::size_t>(field.colnum)] : nullptr;
      if (col->col_type == MDB_BOOL) {  // the value is the null mask's bit
        if (cell) {
          cell->kind = Cell::Kind::kBoolean;
          cell->integer = field.is_null ? 0 : 1;
        }
        continue;
      }
      if (field.is_null) continue;
      const auto* value = static_cast<const unsigned char*>(field.value);
      const auto* pageStart = mdb_->pg_buf;
      if (field.siz < 0 || (field.siz > 0 && !value) ||
          (value && (value < pageStart ||
                     value + field.siz > pageStart + layout_.pageSize)))
        return broken();
      const auto size = static_cast<std::size_t>(field.siz);
      if (auto failure = Value(col, value, size, cell, what)) return failure;
    }
    if (sink) sink->Row(row_);
    return std::nullopt;
  }

  std::optional<Failure> Value(const MdbColumn* col, const unsigned char* p, std::size_t size,
                               Cell* cell, const std::string& what) {
    const auto needs = [&](std::size_t n) { return size >= n; };
    const auto broken = [&] { return Damaged("a row of " + what + " is broken"); };
    const auto integer = [&](std::int64_t v) {
      if (cell) {
        cell->kind = Cell::Kind::kInteger;
        cell->integer = v;
      }
    };
    const auto number = [&](double v) {
      if (cell) {
        cell->kind = Cell::Kind::kNumber;
        cell->number = v;
      }
    };
    switch (col->col_type) {
      case MDB_BYTE:
        if (!needs(1)) return broken();
        integer(p[0]);
        return std::nullopt;
      case MDB_INT:
        if (!needs(2)) return broken();
        integer(static_cast<std::int16_t>(U16(p)));
        return std::nullopt;
      case MDB_LONGINT:
        if (!needs(4)) return broken();
        integer(static_cast<std::int32_t>(U32(p)));
        return std::nullopt;
      case MDB_MONEY:
        if (!needs(8)) return broken();
        if (cell) {
          cell->kind = Cell::Kind::kCurrency;
          cell->integer = static_cast<std::int64_t>(U64(p));
          cell->number = static_cast<double>(cell->integer) / 10000.0;
        }
        return std::nullopt;
      case MDB_FLOAT:
        if (!needs(4)) return broken();
        number(SingleAsDouble(Single(p)));
        return std::nullopt;
      case MDB_DOUBLE:
        if (!needs(8)) return broken();
        number(Double(p));
        return std::nullopt;
      case MDB_NUMERIC:
        if (!needs(17)) return broken();
        number(DecimalValue(p, col->col_scale));
        return std::nullopt;
      case MDB_DATETIME: {
        if (!needs(8)) return broken();
        if (!cell) return std::nullopt;
        const double serial = Double(p);
        cell->number = serial;
        const auto when = DateTimeOf(serial, DateSystem::kJet);
        if (!when) {
          cell->kind = Cell::Kind::kNumber;
          return std::nullopt;
        }
        const bool time = when->HasTime();
        cell->kind = time ? Cell::Kind::kDateTime : Cell::Kind::kDate;
        cell->text = DateTimeText(*when, time ? DateStyle::kDateTime : DateStyle::kDate);
        return std::nullopt;
      }
      case MDB_REPID:
        if (!needs(16)) return broken();
        if (cell) {
          cell->kind = Cell::Kind::kText;
          cell->text = GuidText(p);
        }
        return std::nullopt;
      case MDB_TEXT:
        if (cell) {
          cell->kind = Cell::Kind::kText;
          cell->text = Text(p, size);
        }
        return std::nullopt;
      case MDB_MEMO:
      case MDB_OLE: {
        if (!needs(kLongValueHeader)) return broken();
        const bool memo = col->col_type == MDB_MEMO;
        std::string bytes;
        std::uint64_t length = 0;
        if (auto failure = LongValue(p, size, memo && cell ? &bytes : nullptr, length, what))
          return failure;
        if (!cell) return std::nullopt;
        if (memo) {
          cell->kind = Cell::Kind::kText;
          cell->text = Text(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        } else {
          cell->kind = Cell::Kind::kBinary;
          cell->integer = static_cast<std::int64_t>(length);
        }
        return std::nullopt;
      }
      default:  // Binary, and types of later versions: their size
        if (cell) {
          cell->kind = Cell::Kind::kBinary;
          cell->integer = static_cast<std::int64_t>(size);
        }
        return std::nullopt;
    }
  }

  std::string Text(const unsigned char* p, std::size_t n) {
    return layout_.jet == 4 ? Jet4Text(p, n) : text3_.Convert(p, n);
  }

  // A memo or OLE value: a 12-byte field (its length in the low 30 bits of
  // the first four bytes, and how it is kept in the two above them), the
  // value after it in the row (0x80), in one row of a long-value page
  // (0x40), or over a chain of them (0). With `out` its bytes are
  // gathered, else only followed.
  std::optional<Failure> LongValue(const unsigned char* p, std::size_t size, std::string* out,
                                   std::uint64_t& length, const std::string& what) {
    const auto cut = [&] { return Damaged("a long value of " + what + " is cut short"); };
    const std::uint32_t head = U32(p);
    length = head & 0x3FFFFFFF;
    const std::uint32_t form = head >> 30;
    if (length > fileSize_) return cut();
    if (form == 2) {  // in the row
      if (length > size - kLongValueHeader) return cut();
      if (out) out->assign(reinterpret_cast<const char*>(p + kLongValueHeader), length);
      return std::nullopt;
    }
    if (form == 3) return Damaged("a long value of " + what + " is broken");
    if (length == 0) return std::nullopt;
    if (out) out->reserve(length);
    std::uint32_t pointer = U32(p + 4);
    std::uint64_t gathered = 0;
    for (std::uint64_t hops = 0; gathered < length; ++hops) {
      if (pointer == 0 || (pointer >> 8) >= layout_.pages || hops > layout_.pages * 256)
        return cut();
      void* buffer = nullptr;
      int start = 0;
      std::size_t rowLength = 0;
      if (mdb_find_pg_row(mdb_, static_cast<int>(pointer), &buffer, &start, &rowLength) != 0)
        return cut();
      const auto* page = static_cast<const unsigned char*>(buffer);
      if (page[0] != 0x01 || start < 0 || rowLength > layout_.pageSize ||
          static_cast<std::size_t>(start) + rowLength > layout_.pageSize)
        return cut();
      const unsigned char* data = page + start;
      std::uint64_t take = rowLength;
      if (form == 0) {  // a chain: each row starts with the pointer to the next
        if (rowLength < 4) return cut();
        pointer = U32(data);
        data += 4;
        take -= 4;
      } else if (rowLength < length) {
        return cut();
      }
      take = std::min<std::uint64_t>(take, length - gathered);
      if (out) out->append(reinterpret_cast<const char*>(data), take);
      gathered += take;
      if (form == 1) break;
      if (take == 0 && pointer == 0) return cut();
    }
    return std::nullopt;
  }

  MdbHandle* mdb_;
  Layout layout_;
  std::uint64_t fileSize_;
  CodePageText text3_;
  std::vector<MdbField> fields_;
  std::vector<Cell> row_;
};

// libmdb converts the names of tables and columns with iconv descriptors of
// its own, opened from the environment (MDBICONV for the names' encoding,
// MDB_JET3_CHARSET for a Jet 3 file's code page). The reader puts its own in
// their place: UTF-8 from UCS-2LE, or from the code page the header names.
void SetNameConversion(MdbHandle* mdb, const Layout& layout, const char* jet3CodePage) {
  mdb_iconv_close(mdb);
  const char* stored = layout.jet == 4 ? "UCS-2LE" : jet3CodePage;
  mdb->iconv_in = iconv_open("UTF-8", stored);
  mdb->iconv_out = iconv_open(stored, "UTF-8");
}

}  // namespace

DatabaseRead ReadDatabase(const std::string& hostPath, TableSink& sink) {
  DatabaseRead read;
  const auto fail = [&read](Failure failure) {
    read.problem = failure.problem;
    read.message = std::move(failure.message);
    return read;
  };

  // The file as it is, before libmdb.
  File file;
  if (!file.Open(hostPath)) return fail(Damaged("not a database libmdb can read: it cannot be opened"));
  if (file.size() == 0) return fail(WrongKind("an empty file named .mdb"));
  std::string head(static_cast<std::size_t>(std::min<std::uint64_t>(file.size(), 4096)), '\0');
  if (!file.ReadAt(0, head.data(), head.size())) return fail(Damaged(kEndsInTheMiddle));
  Layout layout;
  const auto header = ReadHeader(file, head, layout);
  read.jetVersion = layout.jet;
  if (header) return fail(*header);
  Claims catalogClaims;
  {
    std::vector<unsigned char> page(layout.pageSize);
    if (!file.ReadAt(2ull * layout.pageSize, page.data(), page.size()) || page[0] != 0x02)
      return fail(Damaged("the database's catalog is missing"));
  }
  if (auto failure = ReadDefinition(file, layout, 2, "the database's catalog", catalogClaims))
    return fail(*failure);

  // libmdb reads the catalog; each user table's definition is walked here
  // before it is opened there.
  std::unique_ptr<MdbHandle, HandleCloser> mdb(mdb_open(hostPath.c_str(), MDB_NOFLAGS));
  if (!mdb) return fail(Damaged("not a database libmdb can read"));
  Reader reader(mdb.get(), layout, file.size());
  {
    CodePageText names(layout.codePage);
    SetNameConversion(mdb.get(), layout, names.name());
  }
  std::vector<MdbCatalogEntry*> entries;
  if (auto failure = reader.Catalog(entries)) return fail(*failure);
  std::uint64_t cells = 0, rowsClaimed = 0;
  const auto tooLarge = [](const char* verb, std::uint64_t n) {
    return Failure{TableProblem::kTooLarge, std::string("its tables ") + verb + " " +
                                                std::to_string(n) + " cells, more than the " +
                                                std::to_string(kMaxDatabaseCells) +
                                                " a database may have here"};
  };
  for (MdbCatalogEntry* entry : entries) {
    Claims claims;
    const std::string what = "table " + Reader::Quoted(entry);
    if (auto failure = ReadDefinition(file, layout, entry->table_pg, what, claims))
      return fail(*failure);
    rowsClaimed += claims.rows;
    if (rowsClaimed > layout.MaxRows())
      return fail(Damaged("its tables claim " + std::to_string(rowsClaimed) +
                          " rows, more than the file can hold"));
    cells += claims.rows * claims.columns;
  }
  if (cells > kMaxDatabaseCells) return fail(tooLarge("claim", cells));

  // The rows, counted (and every value found) before any is handed on.
  std::vector<std::uint64_t> counts;
  cells = 0;
  for (MdbCatalogEntry* entry : entries) {
    TablePtr table;
    if (auto failure = reader.Open(entry, table)) return fail(*failure);
    std::uint64_t rows = 0;
    if (auto failure = reader.Count(table.get(), rows)) return fail(*failure);
    cells += rows * table->num_cols;
    if (cells > kMaxDatabaseCells) return fail(tooLarge("hold", cells));
    counts.push_back(rows);
  }

  for (std::size_t i = 0; i < entries.size(); ++i) {
    TablePtr table;
    if (auto failure = reader.Open(entries[i], table)) return fail(*failure);
    sink.BeginTable(entries[i]->object_name, Reader::Columns(table.get()),
                    static_cast<std::size_t>(counts[i]));
    if (auto failure = reader.Hand(table.get(), sink)) return fail(*failure);
    sink.EndTable();
    ++read.tables;
  }
  return read;
}

}  // namespace tables
