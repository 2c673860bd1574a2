#include "readers/workbook.h"

#include <freexl.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include "readers/table_values.h"

namespace tables {
namespace {

constexpr char kEndsInTheMiddle[] = "the workbook ends in the middle";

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

// The kind of a file that is neither a compound document nor a BIFF 2-4
// stream, as the problem's message names it.
Failure OtherKind(std::string_view head) {
  if (head.substr(0, 4) == std::string_view("PK\x03\x04", 4)) {
    if (Contains(head, "[Content_Types].xml") || Contains(head, "xl/"))
      return WrongKind("an Excel 2007 or later workbook (.xlsx) named .xls");
    if (Contains(head, "opendocument.spreadsheet"))
      return WrongKind("an OpenDocument spreadsheet (.ods) named .xls");
    return WrongKind("a ZIP archive named .xls");
  }
  if (head.substr(0, 5) == "%PDF-") return WrongKind("a PDF document named .xls");
  if (head.size() >= 19 &&
      (head.substr(4, 15) == "Standard Jet DB" || head.substr(4, 15) == "Standard ACE DB"))
    return WrongKind("an Access database named .xls");
  std::string_view text = head;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  while (!text.empty() && (text[0] == ' ' || text[0] == '\t' || text[0] == '\r' || text[0] == '\n'))
    text.remove_prefix(1);
  if (StartsWithNoCase(text, "<?xml") || StartsWithNoCase(text, "<html") ||
      StartsWithNoCase(text, "<!doctype"))
    return WrongKind("an XML or HTML file named .xls (a spreadsheet saved as a web page?)");
  const bool binary = std::any_of(head.begin(), head.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x09 || (u > 0x0D && u < 0x20 && u != 0x1A);
  });
  if (!binary) return WrongKind("a text file (CSV or the like) named .xls");
  return WrongKind("not a workbook: its first bytes are none of an Excel workbook's");
}

// --- the workbook stream ----------------------------------------------------------------

// Where the stream's bytes lie in the file, in order.
struct Extent {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

void AddExtent(std::vector<Extent>& extents, std::uint64_t offset, std::uint64_t length) {
  if (!extents.empty() && extents.back().offset + extents.back().length == offset)
    extents.back().length += length;
  else
    extents.push_back({offset, length});
}

// Reads a stream's bytes in order, a buffer at a time.
class StreamReader {
 public:
  StreamReader(File& file, std::vector<Extent> extents, std::uint64_t size)
      : file_(file), extents_(std::move(extents)), size_(size) {}

  std::uint64_t size() const { return size_; }
  std::uint64_t remaining() const { return size_ - pos_; }

  bool Read(unsigned char* out, std::size_t n) {
    if (n > remaining()) return false;
    while (n > 0) {
      if (bufPos_ == buffer_.size() && !Fill()) return false;
      const std::size_t take = std::min(n, buffer_.size() - bufPos_);
      std::memcpy(out, buffer_.data() + bufPos_, take);
      out += take;
      n -= take;
      bufPos_ += take;
      pos_ += take;
    }
    return true;
  }

 private:
  bool Fill() {
    while (extent_ < extents_.size() && inExtent_ == extents_[extent_].length) {
      ++extent_;
      inExtent_ = 0;
    }
    if (extent_ == extents_.size()) return false;
    const std::uint64_t take =
        std::min<std::uint64_t>(extents_[extent_].length - inExtent_, 64 * 1024);
    buffer_.resize(static_cast<std::size_t>(take));
    if (!file_.ReadAt(extents_[extent_].offset + inExtent_, buffer_.data(), buffer_.size()))
      return false;
    inExtent_ += take;
    bufPos_ = 0;
    return true;
  }

  File& file_;
  std::vector<Extent> extents_;
  std::uint64_t size_;
  std::uint64_t pos_ = 0;
  std::size_t extent_ = 0;
  std::uint64_t inExtent_ = 0;
  std::vector<unsigned char> buffer_;
  std::size_t bufPos_ = 0;
};

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kLastRegularSector = 0xFFFFFFF9;

// A compound document (the container of BIFF 5 and 8): its sector table
// and directory, everything held against the file's size.
class Compound {
 public:
  explicit Compound(File& file) : file_(file) {}

  // Finds the workbook stream; `extents` and `size` then say where it is.
  std::optional<Failure> Locate(std::vector<Extent>& extents, std::uint64_t& size) {
    unsigned char header[512];
    if (!file_.ReadAt(0, header, sizeof header)) return Damaged(kEndsInTheMiddle);
    const std::uint16_t shift = U16(header + 0x1E);
    if (shift != 9 && shift != 12)
      return Damaged("not a workbook FreeXL can read: its compound document header is broken");
    sectorSize_ = 1u << shift;
    sectors_ = file_.size() > sectorSize_ ? (file_.size() - sectorSize_) / sectorSize_ : 0;
    if (auto failure = ReadSectorTable(header)) return failure;

    // The directory: the root entry (which holds the small streams) and the
    // workbook.
    std::vector<std::uint32_t> dirChain;
    if (auto failure = Chain(U32(header + 0x30), dirChain)) return failure;
    std::optional<Entry> root, book;
    bool encryptedPackage = false, word = false, powerPoint = false;
    std::vector<unsigned char> sector(sectorSize_);
    // FreeXL reads the entries of the first sector up to the workbook's,
    // each name by the length the entry claims.
    bool freeXlReads = true;
    for (const std::uint32_t s : dirChain) {
      if (!ReadSector(s, sector.data())) return Damaged(kEndsInTheMiddle);
      for (std::size_t at = 0; at + 128 <= sectorSize_; at += 128) {
        const unsigned char* e = sector.data() + at;
        const std::string name = EntryName(e);
        if (freeXlReads && U16(e + 0x40) > 64)
          return Damaged(
              "not a workbook FreeXL can read: a name in its directory is longer than its entry");
        if (name == "Workbook" || name == "Book") freeXlReads = false;
        const Entry entry{e[0x42], U32(e + 0x74), U32(e + 0x78)};
        if (entry.type == 5 && !root) root = entry;
        if (entry.type != 2) continue;
        if ((name == "Workbook" || name == "Book") && !book) book = entry;
        if (name == "EncryptedPackage") encryptedPackage = true;
        if (name == "WordDocument") word = true;
        if (name == "PowerPoint Document") powerPoint = true;
      }
      freeXlReads = false;
    }
    if (!book) {
      if (encryptedPackage)
        return Failure{TableProblem::kProtected,
                       "protected by a password (an encrypted Excel 2007 or later workbook)"};
      if (word) return WrongKind("a Word document named .xls");
      if (powerPoint) return WrongKind("a PowerPoint presentation named .xls");
      return WrongKind("a compound document without a workbook in it, named .xls");
    }
    size = book->size;
    // Where FreeXL looks for it: in the small sectors when there is a small
    // sector table and the stream is no longer than the cut-off.
    if (U32(header + 0x40) > 0 && size <= U32(header + 0x38)) {
      if (!root) return Damaged("not a workbook FreeXL can read: its directory has no root");
      return SmallStream(header, *root, *book, extents);
    }
    std::vector<std::uint32_t> chain;
    if (auto failure = Chain(book->start, chain)) return failure;
    if (std::uint64_t{chain.size()} * sectorSize_ < size) return Damaged(kEndsInTheMiddle);
    for (const std::uint32_t s : chain) AddExtent(extents, Offset(s), sectorSize_);
    return std::nullopt;
  }

 private:
  struct Entry {
    unsigned char type = 0;
    std::uint32_t start = 0;
    std::uint32_t size = 0;
  };

  static std::string EntryName(const unsigned char* e) {
    const std::size_t bytes = std::min<std::size_t>(U16(e + 0x40), 64);
    std::string name;
    for (std::size_t i = 0; i + 1 < bytes; i += 2) {
      const std::uint16_t c = U16(e + i);
      if (c == 0) break;
      name += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return name;
  }

  std::uint64_t Offset(std::uint32_t s) const { return (std::uint64_t{s} + 1) * sectorSize_; }
  bool ReadSector(std::uint32_t s, unsigned char* out) {
    return s < sectors_ && file_.ReadAt(Offset(s), out, sectorSize_);
  }

  std::optional<Failure> ReadSectorTable(const unsigned char* header) {
    std::vector<std::uint32_t> tableSectors;
    for (int i = 0; i < 109; ++i) {
      const std::uint32_t s = U32(header + 0x4C + 4 * i);
      if (s <= kLastRegularSector) tableSectors.push_back(s);
    }
    // More of the table's sectors are listed in a chain of their own.
    std::uint32_t next = U32(header + 0x44);
    const std::uint32_t count = U32(header + 0x48);
    if (count > sectors_) return Damaged(kEndsInTheMiddle);
    std::vector<unsigned char> sector(sectorSize_);
    const std::size_t perSector = sectorSize_ / 4;
    for (std::uint32_t i = 0; i < count && next <= kLastRegularSector; ++i) {
      if (!ReadSector(next, sector.data())) return Damaged(kEndsInTheMiddle);
      for (std::size_t k = 0; k + 1 < perSector; ++k) {
        const std::uint32_t s = U32(sector.data() + 4 * k);
        if (s <= kLastRegularSector) tableSectors.push_back(s);
      }
      next = U32(sector.data() + 4 * (perSector - 1));
    }
    if (tableSectors.size() > sectors_) return Damaged(kEndsInTheMiddle);
    fat_.reserve(tableSectors.size() * perSector);
    for (const std::uint32_t s : tableSectors) {
      if (!ReadSector(s, sector.data())) return Damaged(kEndsInTheMiddle);
      for (std::size_t k = 0; k < perSector; ++k) fat_.push_back(U32(sector.data() + 4 * k));
    }
    return std::nullopt;
  }

  // The sectors of the chain from `start`: each must lie inside the file.
  std::optional<Failure> Chain(std::uint32_t start, std::vector<std::uint32_t>& out) {
    for (std::uint32_t s = start; s != kEndOfChain;) {
      if (s > kLastRegularSector || s >= sectors_) return Damaged(kEndsInTheMiddle);
      if (out.size() >= sectors_)
        return Damaged("not a workbook FreeXL can read: its sectors run in a circle");
      out.push_back(s);
      s = s < fat_.size() ? fat_[s] : kEndOfChain;
    }
    return std::nullopt;
  }

  // A workbook below the cut-off lies in 64-byte pieces in the root entry's
  // stream, listed by the small sector table.
  std::optional<Failure> SmallStream(const unsigned char* header, const Entry& root,
                                     const Entry& book, std::vector<Extent>& extents) {
    std::vector<std::uint32_t> rootChain, tableChain;
    if (auto failure = Chain(root.start, rootChain)) return failure;
    // FreeXL takes the root's whole stream into memory of the size it claims,
    // and drops that memory without freeing it when a sector of it has no
    // entry in the sector table.
    if (root.size > std::uint64_t{rootChain.size()} * sectorSize_) return Damaged(kEndsInTheMiddle);
    for (const std::uint32_t s : rootChain)
      if (s >= fat_.size())
        return Damaged("not a workbook FreeXL can read: its sector table is broken");
    if (auto failure = Chain(U32(header + 0x3C), tableChain)) return failure;
    std::vector<std::uint32_t> table;
    std::vector<unsigned char> sector(sectorSize_);
    for (const std::uint32_t s : tableChain) {
      if (!ReadSector(s, sector.data())) return Damaged(kEndsInTheMiddle);
      for (std::size_t k = 0; k < sectorSize_ / 4; ++k) table.push_back(U32(sector.data() + 4 * k));
    }
    const std::uint64_t pieces = (std::uint64_t{book.size} + 63) / 64;
    std::uint32_t m = book.start;
    for (std::uint64_t i = 0; i < pieces; ++i) {
      const std::uint64_t inRoot = std::uint64_t{m} * 64;
      if (m > kLastRegularSector || inRoot / sectorSize_ >= rootChain.size())
        return Damaged(kEndsInTheMiddle);
      AddExtent(extents, Offset(rootChain[inRoot / sectorSize_]) + inRoot % sectorSize_, 64);
      m = m < table.size() ? table[m] : kEndOfChain;
    }
    return std::nullopt;
  }

  File& file_;
  std::uint32_t sectorSize_ = 512;
  std::uint64_t sectors_ = 0;  // whole sectors in the file
  std::vector<std::uint32_t> fat_;
};

// --- the texts in the records -----------------------------------------------------------

constexpr char kTextPastRecord[] =
    "not a workbook FreeXL can read: a text in its records is longer than its record";
constexpr char kStringTableSplit[] =
    "not a workbook FreeXL can read: its string table splits a string in a way FreeXL cannot "
    "follow";

// A BIFF 8 text's header as FreeXL reads it (its get_unicode_params): a
// flags byte, then a 16-bit count of formatting runs when bit 3 is set and a
// 32-bit size of further data when bit 2 is; bit 0 says two bytes a
// character, else one. The further bytes after the characters are the runs'
// four bytes each and that size.
struct UnicodeHeader {
  std::size_t chars = 0;  // where the characters start
  unsigned width = 1;     // bytes a character
  std::uint64_t extra = 0;
};

std::optional<UnicodeHeader> UnicodeAt(const unsigned char* b, std::size_t length, std::size_t at) {
  if (at >= length) return std::nullopt;
  const unsigned char flags = b[at];
  UnicodeHeader header;
  header.width = (flags & 0x01) ? 2 : 1;
  std::size_t p = at + 1;
  if (flags & 0x08) {
    if (p + 2 > length) return std::nullopt;
    header.extra += std::uint64_t{U16(b + p)} * 4;
    p += 2;
  }
  if (flags & 0x04) {
    if (p + 4 > length) return std::nullopt;
    header.extra += U32(b + p);
    p += 4;
  }
  header.chars = p;
  return header;
}

// FreeXL reads each text of a record by the length the record claims, not
// holding it against the record's size; a claim past the record has it read
// past its buffer. This holds every text it reads against its record, by
// FreeXL's own offsets, version by version; for the shared string table it
// follows FreeXL's parse_SST through the CONTINUE records and asks what that
// can follow safely: each string's header inside one record, its characters
// split across at most one CONTINUE and then ending in it with their further
// bytes.
class RecordTexts {
 public:
  std::optional<Failure> Check(int version, std::uint16_t type, const unsigned char* b,
                               std::size_t length) {
    const std::uint16_t previous = previous_;
    if (type != 0x003C) previous_ = type;
    // The string table and the CONTINUE records after it (FreeXL takes a
    // second SST record for one more continuation).
    if (version >= 5 && (type == 0x00FC || (type == 0x003C && previous == 0x00FC))) {
      if (!tableStarted_) {
        if (type != 0x00FC) return std::nullopt;
        if (length < 8) return Damaged(kTextPastRecord);
        tableStarted_ = true;
        strings_ = U32(b + 4);
        return Strings(b, length, 8);
      }
      return Continuation(b, length);
    }
    // A string left split when the table's records end is never finished.
    if (type != 0x003C && pendingChars_ > 0) return Damaged(kStringTableSplit);
    if (!TextFits(version, type, b, length)) return Damaged(kTextPastRecord);
    return std::nullopt;
  }

  // Called at the end of the stream.
  std::optional<Failure> Finish() const {
    if (pendingChars_ > 0) return Damaged(kStringTableSplit);
    return std::nullopt;
  }

 private:
  static bool Within(std::uint64_t end, std::size_t length) { return end <= length; }

  // Whether the text FreeXL reads from this record, if any, lies in it.
  static bool TextFits(int version, std::uint16_t type, const unsigned char* b,
                       std::size_t length) {
    switch (version) {
      case 2:
      case 3:
        if (type == 0x001E)  // FORMAT: a length byte, then the bytes
          return length >= 1 && Within(1 + std::uint64_t{b[0]}, length);
        if (type == 0x0004 && version == 2)  // LABEL: the length in byte 7
          return length >= 8 && Within(8 + std::uint64_t{b[7]}, length);
        if (type == 0x0204 && version == 3)  // LABEL: a 16-bit length at 6
          return length >= 8 && Within(8 + std::uint64_t{U16(b + 6)}, length);
        return true;
      case 4:
        if (type == 0x041E)  // FORMAT: the length in byte 2, the bytes from 3
          return length >= 3 && Within(3 + std::uint64_t{b[2]}, length);
        if (type == 0x0204) return length >= 8 && Within(8 + std::uint64_t{U16(b + 6)}, length);
        return true;
      case 5:
        // FORMAT: FreeXL takes the length from byte 3 (a sound record has it
        // in byte 2, its first character in 3), and so reads at most 258
        // bytes, always inside its record buffer; held against the record
        // it would refuse every sound BIFF 5 workbook.
        if (type == 0x0204) return length >= 8 && Within(8 + std::uint64_t{U16(b + 6)}, length);
        if (type == 0x0085)  // BOUNDSHEET: the name's length in byte 6, its bytes from 7
          return length >= 7 && Within(7 + std::uint64_t{b[6]}, length);
        return true;
      case 8: {
        std::size_t lengthAt = 0, headerAt = 0;
        if (type == 0x041E) {  // FORMAT: index, 16-bit length, text header
          lengthAt = 2;
          headerAt = 4;
        } else if (type == 0x0204) {  // LABEL: row, column, XF, 16-bit length, text header
          lengthAt = 6;
          headerAt = 8;
        } else if (type == 0x0085) {
          // BOUNDSHEET: the name's length in byte 6, a flags byte (FreeXL:
          // zero for a byte a character, else two), the characters from 8.
          if (length < 8) return false;
          return Within(8 + std::uint64_t{b[6]} * (b[7] == 0 ? 1 : 2), length);
        } else {
          return true;
        }
        if (length < lengthAt + 2) return false;
        const auto header = UnicodeAt(b, length, headerAt);
        return header &&
               Within(header->chars + std::uint64_t{U16(b + lengthAt)} * header->width, length);
      }
      default: return true;
    }
  }

  // A record after the first of the table: it finishes a string split at the
  // end of the record before (its first byte the characters' flags), then
  // goes on with the strings.
  std::optional<Failure> Continuation(const unsigned char* b, std::size_t length) {
    std::size_t p = 0;
    if (pendingChars_ > 0) {
      if (length < 1) return Damaged(kStringTableSplit);
      const unsigned width = (b[0] & 0x01) ? 2 : 1;
      const std::uint64_t end = 1 + std::uint64_t{pendingChars_} * width + pendingExtra_;
      if (end > length) return Damaged(kStringTableSplit);
      p = static_cast<std::size_t>(end);
      pendingChars_ = 0;
      pendingExtra_ = 0;
      skip_ = 0;
      ++index_;
    }
    return Strings(b, length, p);
  }

  // The strings from `p` on, as parse_SST reads them: a string's further
  // bytes may run into the next record, which FreeXL then skips first.
  std::optional<Failure> Strings(const unsigned char* b, std::size_t length, std::size_t p) {
    std::uint64_t at = p;
    for (; index_ < strings_; ++index_) {
      if (at >= length) return std::nullopt;
      at += skip_;
      skip_ = 0;
      if (at + 2 > length) return Damaged(kStringTableSplit);
      const std::uint16_t chars = U16(b + at);
      const auto header = UnicodeAt(b, length, static_cast<std::size_t>(at + 2));
      if (!header) return Damaged(kStringTableSplit);
      at = header->chars;
      const std::uint64_t available = length - at;
      const std::uint64_t bytes = std::uint64_t{chars} * header->width;
      if (bytes > available) {
        // Split: FreeXL keeps what is here and finishes it from the next
        // record, in whole characters.
        pendingChars_ = chars - static_cast<std::uint32_t>(available / header->width);
        pendingExtra_ = header->extra;
        return std::nullopt;
      }
      if (chars == 0) {  // FreeXL stops at an empty string, refusing the file
        index_ = strings_;
        return std::nullopt;
      }
      at += bytes + header->extra;
      if (at > length) skip_ = at - length;
    }
    return std::nullopt;
  }

  std::uint16_t previous_ = 0;  // the type of the last record that is not a CONTINUE
  bool tableStarted_ = false;
  std::uint32_t strings_ = 0;       // as the table claims
  std::uint32_t index_ = 0;         // the string being read
  std::uint32_t pendingChars_ = 0;  // characters of a split string still to come
  std::uint64_t pendingExtra_ = 0;  // and its further bytes
  std::uint64_t skip_ = 0;          // further bytes of the last string in the next record
};

// --- the dates ---------------------------------------------------------------------------

// FreeXL writes a number cell whose format is a date, a date and time or a
// time as text, counting the days from 1900 one at a time in an int: a value
// past the int is undefined behaviour, and a large one takes billions of
// steps. A date must not lie past Excel's last day, 9999-12-31 (nor below
// the int), in whatever cell FreeXL may take for one. Which cells those are
// follows FreeXL: the cell's XF names a format, a built-in date or time one
// or a FORMAT record whose text has an m with a y, d, h or s (in BIFF 2 to 4,
// where FreeXL numbers the FORMAT records itself, any such FORMAT record at
// all).
class DateCells {
 public:
  std::optional<Failure> Record(int version, std::uint16_t type, const unsigned char* b,
                                std::size_t length) {
    const bool legacy = version < 5;
    const bool xf = type == (version == 2   ? 0x0043
                             : version == 3 ? 0x0243
                             : version == 4 ? 0x0443
                                            : 0x00E0);
    if (xf) {  // XF: in BIFF 5 and 8 its format in bytes 2 and 3
      if (++xfCount_ > kFreeXlFormats)
        return Damaged(
            "not a workbook FreeXL can read: it has more cell formats than FreeXL can hold");
      xfFormats_.push_back(length >= 4 ? U16(b + 2) : kUnknown);
      return std::nullopt;
    }
    if (type == 0x041E || (legacy && type == 0x001E)) Format(version, type, b, length);
    // The number cells: NUMBER, RK and MULRK, and in BIFF 2 NUMBER.
    if (version == 2) {
      if (type == 0x0003) Number(kUnknown, length >= 15 ? Double(b + 7) : kUnknownValue);
      return std::nullopt;
    }
    if (type == 0x0203) {
      Number(length >= 6 ? U16(b + 4) : kUnknown, length >= 14 ? Double(b + 6) : kUnknownValue);
    } else if (type == 0x027E) {
      Number(length >= 6 ? U16(b + 4) : kUnknown, length >= 10 ? Rk(U32(b + 6)) : kUnknownValue);
    } else if (type == 0x00BD && !legacy) {
      for (std::size_t off = 4; off + 6 < length; off += 6)
        Number(U16(b + off), Rk(U32(b + off + 2)));
    }
    return std::nullopt;
  }

  std::optional<Failure> Finish(int version) const {
    for (const std::uint32_t xf : outOfRange_) {
      if (MayBeDate(version, xf))
        return Damaged("not a workbook FreeXL can read: a date in it lies past the year 9999");
    }
    return std::nullopt;
  }

 private:
  static constexpr std::size_t kFreeXlFormats = 8192;      // FreeXL's XF table
  static constexpr std::size_t kFreeXlDateFormats = 2048;  // and its date formats
  static constexpr std::uint32_t kUnknown = 0x10000;
  static constexpr double kUnknownValue = -1e300;
  static constexpr double kLastDay = 2958466;  // the serial of 10000-01-01

  static double Double(const unsigned char* p) {
    const std::uint64_t bits = std::uint64_t{U32(p)} | (std::uint64_t{U32(p + 4)} << 32);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  static double Rk(std::uint32_t rk) {
    double value;
    if (rk & 0x02) {
      value = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
    } else {
      const std::uint64_t bits = std::uint64_t{rk & 0xFFFFFFFCu} << 32;
      std::memcpy(&value, &bits, sizeof value);
    }
    return (rk & 0x01) ? value / 100.0 : value;
  }

  void Number(std::uint32_t xf, double value) {
    if (!(value >= -2147483648.0 && value < kLastDay)) outOfRange_.push_back(xf);
  }

  // A FORMAT record's text as FreeXL reads it, and whether FreeXL takes it
  // for a date, a date and time or a time.
  void Format(int version, std::uint16_t type, const unsigned char* b, std::size_t length) {
    if (version == 5) {  // read from where FreeXL's buffer may hold anything
      anyDateFormat_ = true;
      dateFormats_.push_back(length >= 2 ? U16(b) : kUnknown);
      return;
    }
    std::size_t at = 0, chars = 0;
    unsigned width = 1;
    if (version == 8) {
      if (length < 4) return;
      const auto header = UnicodeAt(b, length, 4);
      if (!header) return;
      at = header->chars;
      chars = U16(b + 2);
      width = header->width;
    } else if (type == 0x001E) {
      at = 1;
      chars = length >= 1 ? b[0] : 0;
    } else {
      at = 3;
      chars = length >= 3 ? b[2] : 0;
    }
    if (at + chars * width > length) return;  // refused by RecordTexts
    bool y = false, m = false, dhs = false;
    for (std::size_t i = 0; i < chars; ++i) {
      const unsigned c = width == 2 ? U16(b + at + 2 * i) : b[at + i];
      if (c == 'y' || c == 'Y') y = true;
      if (c == 'm' || c == 'M') m = true;
      if (c == 'd' || c == 'D' || c == 'h' || c == 'H' || c == 's' || c == 'S') dhs = true;
    }
    if (!(m && (y || dhs))) return;
    anyDateFormat_ = true;
    if (dateFormats_.size() < kFreeXlDateFormats)
      if (version >= 5) dateFormats_.push_back(U16(b));
  }

  bool MayBeDate(int version, std::uint32_t xf) const {
    if (version < 5) return anyDateFormat_;
    if (xf == kUnknown) return !xfFormats_.empty();
    if (xf >= xfFormats_.size()) return false;  // FreeXL: no format
    const std::uint32_t format = xfFormats_[xf];
    if (format == kUnknown) return true;
    if ((format >= 14 && format <= 22) || (format >= 45 && format <= 47)) return true;
    return std::find(dateFormats_.begin(), dateFormats_.end(), format) != dateFormats_.end() ||
           std::find(dateFormats_.begin(), dateFormats_.end(), kUnknown) != dateFormats_.end();
  }

  std::size_t xfCount_ = 0;
  std::vector<std::uint32_t> xfFormats_;
  std::vector<std::uint32_t> dateFormats_;
  bool anyDateFormat_ = false;
  std::vector<std::uint32_t> outOfRange_;  // the XF of each cell past the last day
};

// --- the cells ---------------------------------------------------------------------------

// FreeXL stores each cell record's value in its sheet without freeing what
// the cell held before: a text or a date written twice is lost memory. So
// no part may write a cell twice, by FreeXL's cell records of each version.
class CellPlaces {
 public:
  std::optional<Failure> Record(int version, std::uint16_t type, const unsigned char* b,
                                std::size_t length) {
    static constexpr std::uint16_t kCells[] = {0x0203, 0x0205, 0x027E, 0x00BD, 0x0204, 0x00FD};
    static constexpr std::uint16_t kBiff2Cells[] = {0x0002, 0x0003, 0x0004, 0x0005};
    const bool cell =
        version == 2 ? std::find(std::begin(kBiff2Cells), std::end(kBiff2Cells), type) !=
                           std::end(kBiff2Cells)
                     : std::find(std::begin(kCells), std::end(kCells), type) != std::end(kCells) &&
                           (version >= 5 || (type != 0x00BD && type != 0x00FD));
    if (!cell) return std::nullopt;
    if (length < 4)
      return Damaged("not a workbook FreeXL can read: a cell's record is too short to name it");
    const std::uint64_t row = U16(b), column = U16(b + 2);
    if (type == 0x00BD) {  // MULRK: a value every six bytes, a column each
      for (std::size_t off = 4, k = 0; off + 6 < length; off += 6, ++k)
        places_.push_back(row << 16 | ((column + k) & 0xFFFF));  // FreeXL's column wraps
    } else {
      places_.push_back(row << 16 | column);
    }
    return std::nullopt;
  }

  // At the end of a part.
  std::optional<Failure> EndPart() {
    std::sort(places_.begin(), places_.end());
    const bool twice = std::adjacent_find(places_.begin(), places_.end()) != places_.end();
    places_.clear();
    if (twice) return Damaged("not a workbook FreeXL can read: a sheet gives the same cell twice");
    return std::nullopt;
  }

 private:
  std::vector<std::uint64_t> places_;  // row << 16 | column
};

// --- booleans and errors ---------------------------------------------------------------

// The BOOLERR cells of each sheet, which FreeXL hands on as the integers 1
// and 0: TRUE and FALSE, or an error such as #N/A (as 1; #NULL! as 0).
class FlaggedCells {
 public:
  struct Entry {
    std::uint32_t place = 0;  // row << 16 | column
    std::uint8_t value = 0;   // the boolean, or the error's code
    bool error = false;
  };

  // A BOOLERR record's body, in the sheet FreeXL numbers `sheet`.
  void Record(int version, std::size_t sheet, const unsigned char* b, std::size_t length) {
    // BIFF 2: row, column, three bytes of attributes, the value, the flag;
    // later: row, column, XF, the value, the flag.
    const std::size_t valueAt = version == 2 ? 7 : 6;
    if (length < valueAt + 2) return;  // FreeXL reads its value from elsewhere
    if (sheet >= sheets_.size()) sheets_.resize(sheet + 1);
    sheets_[sheet].push_back(
        {std::uint32_t{U16(b)} << 16 | U16(b + 2), b[valueAt], b[valueAt + 1] != 0});
  }

  void Finish() {
    for (auto& cells : sheets_)
      std::stable_sort(cells.begin(), cells.end(),
                       [](const Entry& a, const Entry& b) { return a.place < b.place; });
  }

  // The cells of one row of a sheet, by column.
  std::pair<const Entry*, const Entry*> Row(std::size_t sheet, std::uint32_t row) const {
    if (sheet >= sheets_.size() || row > 0xFFFF) return {nullptr, nullptr};
    const auto& cells = sheets_[sheet];
    const auto byPlace = [](const Entry& e, std::uint64_t place) { return e.place < place; };
    const auto first =
        std::lower_bound(cells.begin(), cells.end(), std::uint64_t{row} << 16, byPlace);
    const auto last = std::lower_bound(first, cells.end(), (std::uint64_t{row} + 1) << 16, byPlace);
    return {cells.data() + (first - cells.begin()), cells.data() + (last - cells.begin())};
  }

 private:
  std::vector<std::vector<Entry>> sheets_;  // by FreeXL's index of the sheet
};

// Excel's text of an error cell's code.
std::string ErrorText(std::uint8_t code) {
  switch (code) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    case 0x2A: return "#N/A";
    default: return "#ERROR";
  }
}

// --- the records ------------------------------------------------------------------------

constexpr std::size_t kFreeXlRecordBytes = 8224;  // FreeXL's record buffer

// The sheets of a BIFF 5 or 8 workbook (its BOUNDSHEET records), as FreeXL
// sizes them: by their DIMENSION record, read while the sheet is the one
// FreeXL has selected at the BOF its offset names. A sheet without one it
// sizes afterwards from its highest cell, but it makes that sheet's cells on
// the sheet selected last, dropping (and leaking) what that one had. So a
// sheet may lack a DIMENSION only if it is the one selected last.
class SheetSizes {
 public:
  void Sheet(std::uint32_t offset) { sheets_.push_back({offset, false}); }
  // A part's BOF at `offset` in the stream (not the globals'): FreeXL
  // selects the first sheet with that offset, or none.
  void Part(std::uint64_t offset) {
    active_ = kNone;
    for (std::size_t i = 0; i < sheets_.size(); ++i) {
      if (sheets_[i].offset == offset) {
        active_ = i;
        break;
      }
    }
  }
  void Dimension() {
    if (active_ < sheets_.size()) sheets_[active_].sized = true;
  }
  // The sheet FreeXL puts the cells of the present part in, by its index;
  // SIZE_MAX for none.
  std::size_t Active() const { return active_; }
  bool Sound() const {
    for (std::size_t i = 0; i < sheets_.size(); ++i)
      if (!sheets_[i].sized && i != active_) return false;
    return true;
  }

 private:
  struct Entry {
    std::uint64_t offset = 0;
    bool sized = false;
  };
  static constexpr std::size_t kNone = SIZE_MAX;
  std::vector<Entry> sheets_;
  std::size_t active_ = kNone;
};

// Walks the workbook stream's records as far as FreeXL will: the version, a
// password, the cells the sheets claim, the texts FreeXL reads from them, and
// the end of each part; and the BOOLERR cells of each sheet.
std::optional<Failure> WalkRecords(StreamReader& stream, int& version, FlaggedCells& flagged) {
  std::vector<unsigned char> body;
  RecordTexts texts;
  DateCells dates;
  CellPlaces places;
  int partDimensions = 0;        // DIMENSION records in the part (BIFF 5 and 8)
  bool legacySheetMade = false;  // FreeXL has made the sheet of a BIFF 2 to 4 stream
  SheetSizes sizes;
  bool freeXlStopped = false;
  bool legacyEnded = false;  // FreeXL reads a BIFF 2 to 4 stream up to its first EOF
  int depth = 0;
  bool first = true;
  int parts = 0;  // BOF records at the top level: the globals, then a sheet each
  std::uint64_t cells = 0;
  bool sheetHasDimension = false;
  std::uint32_t maxRow = 0, maxCol = 0;
  bool sheetHasCells = false;
  const auto tooLarge = [&]() -> std::optional<Failure> {
    if (cells <= kMaxWorkbookCells) return std::nullopt;
    return Failure{TableProblem::kTooLarge,
                   "its sheets claim " + std::to_string(cells) + " cells, more than the " +
                       std::to_string(kMaxWorkbookCells) + " a workbook may have here"};
  };
  while (stream.remaining() >= 4) {
    const std::uint64_t at = stream.size() - stream.remaining();
    unsigned char head[4];
    if (!stream.Read(head, 4)) return Damaged(kEndsInTheMiddle);
    const std::uint16_t type = U16(head), length = U16(head + 2);
    body.resize(length);
    if (!stream.Read(body.data(), length)) return Damaged(kEndsInTheMiddle);
    const unsigned char* b = body.data();
    if (first) {
      first = false;
      if (type == 0x0809 && length >= 4 && (U16(b) == 0x0500 || U16(b) == 0x0600))
        version = U16(b) == 0x0600 ? 8 : 5;
      else if (type == 0x0009 || type == 0x0209 || type == 0x0409)
        version = type == 0x0009 ? 2 : type == 0x0209 ? 3 : 4;
      else
        return Damaged("not a workbook FreeXL can read: it does not start as a workbook does");
    }
    if (auto failure = texts.Check(version, type, b, length)) return failure;
    if (auto failure = dates.Record(version, type, b, length)) return failure;
    if (auto failure = places.Record(version, type, b, length)) return failure;
    const bool legacy = version < 5;
    const bool bof = type == 0x0809 || (legacy && (type & 0x00FF) == 0x09);
    // A sheet: a part at the top level after the globals (BIFF 5 and 8), or
    // the only part (BIFF 2 to 4).
    const auto inSheet = [&] { return depth == 1 && (legacy || parts > 1); };
    // FreeXL makes a sheet's cells at each DIMENSION record, dropping those
    // it made before without freeing them (and, in BIFF 2 to 4, at the first
    // cell when no DIMENSION came first): one size a sheet.
    const bool freeXlDimension =
        (type == 0x0200 && version >= 3) || (type == 0x0000 && version == 2);
    if (freeXlDimension) {
      if (legacy ? legacySheetMade : partDimensions > 0)
        return Damaged("not a workbook FreeXL can read: a sheet gives its size twice");
      ++partDimensions;
      legacySheetMade = true;
      if (!freeXlStopped) sizes.Dimension();
    }
    // FreeXL reads a BIFF 5 or 8 stream up to a record of type and length
    // zero or one longer than its buffer.
    if (!legacy && ((type == 0x0000 && length == 0) || length > kFreeXlRecordBytes))
      freeXlStopped = true;
    if (!legacy && !freeXlStopped && type == 0x0085 && length >= 4) sizes.Sheet(U32(b));
    if (type == (version == 2 ? 0x0005 : 0x0205)) {
      // BIFF 2 to 4 have one sheet; in BIFF 5 and 8 the cells go to the
      // sheet FreeXL selected at the part's BOF, if any.
      if (legacy && !legacyEnded)
        flagged.Record(version, 0, b, length);
      else if (!legacy && !freeXlStopped && sizes.Active() != SIZE_MAX)
        flagged.Record(version, sizes.Active(), b, length);
    }
    if (bof) {
      if (++depth == 1) {
        ++parts;
        partDimensions = 0;
        if (!legacy && parts > 1 && !freeXlStopped) sizes.Part(at);
      }
      if (inSheet()) {
        sheetHasDimension = sheetHasCells = false;
        maxRow = maxCol = 0;
      }
      continue;
    }
    if (type == 0x000A) {  // EOF
      legacyEnded = legacy;
      if (depth == 0) continue;
      if (depth == 1)
        if (auto failure = places.EndPart()) return failure;
      if (inSheet() && !sheetHasDimension && sheetHasCells) {
        cells += (std::uint64_t{maxRow} + 1) * (std::uint64_t{maxCol} + 1);
        if (auto failure = tooLarge()) return failure;
      }
      --depth;
      continue;
    }
    if (type == 0x002F) return Failure{TableProblem::kProtected, "protected by a password"};
    const bool dimension =
        (type == 0x0200 && version >= 3) || (type == 0x0000 && version == 2 && length >= 8);
    if (dimension && length >= 8) {
      std::uint64_t rows = U16(b + 2), columns = U16(b + 6);
      if (version == 8 && length >= 12) {
        rows = U32(b + 4);
        columns = U16(b + 10);
      }
      sheetHasDimension = true;
      cells += rows * columns;
      if (auto failure = tooLarge()) return failure;
      continue;
    }
    if (type == 0x00FC && length >= 8) {  // SST: each string takes three bytes at least
      const std::uint32_t strings = U32(b + 4);
      if (std::uint64_t{strings} * 3 > stream.size())
        return Damaged("not a workbook FreeXL can read: its string table claims " +
                       std::to_string(strings) + " strings, more than the file holds");
      continue;
    }
    // The cells of a sheet without a DIMENSION record, whose size FreeXL
    // takes from its highest cell.
    static constexpr std::uint16_t kCellRecords[] = {0x0203, 0x027E, 0x00BD, 0x0204,
                                                     0x00FD, 0x0205, 0x0006, 0x0201};
    static constexpr std::uint16_t kBiff2CellRecords[] = {0x0001, 0x0002, 0x0003, 0x0004, 0x0005};
    const bool cell = version == 2
                          ? std::find(std::begin(kBiff2CellRecords), std::end(kBiff2CellRecords),
                                      type) != std::end(kBiff2CellRecords)
                          : std::find(std::begin(kCellRecords), std::end(kCellRecords), type) !=
                                std::end(kCellRecords);
    if (cell && legacy) legacySheetMade = true;
    if (cell && length >= 4 && depth > 0) {
      std::uint32_t column = U16(b + 2);
      if (type == 0x00BD && length >= 6) column = U16(b + length - 2);  // MULRK's last column
      maxRow = std::max<std::uint32_t>(maxRow, U16(b));
      maxCol = std::max(maxCol, column);
      sheetHasCells = true;
    }
  }
  // No record at all: FreeXL would look for an empty stream among the small
  // ones.
  if (first) return Damaged("not a workbook FreeXL can read: it does not start as a workbook does");
  if (depth > 0) return Damaged(kEndsInTheMiddle);
  if (auto failure = places.EndPart()) return failure;
  if (!sizes.Sound())
    return Damaged("not a workbook FreeXL can read: a sheet does not give its size");
  if (auto failure = texts.Finish()) return failure;
  flagged.Finish();
  return dates.Finish(version);
}

// --- FreeXL ---------------------------------------------------------------------------------

std::string FreeXlReason(int code) {
  switch (code) {
    case FREEXL_OK: return "a record in it is broken";
    case FREEXL_FILE_NOT_FOUND: return "it cannot be opened";
    case FREEXL_INSUFFICIENT_MEMORY: return "it would take more memory than FreeXL allows";
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE:
    case FREEXL_CFBF_INVALID_SECTOR_SIZE: return "its compound document header is broken";
    case FREEXL_CFBF_READ_ERROR:
    case FREEXL_CFBF_SEEK_ERROR: return "a part of it cannot be read";
    case FREEXL_CFBF_EMPTY_FAT_CHAIN:
    case FREEXL_CFBF_ILLEGAL_FAT_ENTRY:
    case FREEXL_INVALID_MINI_STREAM:
    case FREEXL_CFBF_ILLEGAL_MINI_FAT_ENTRY: return "its sector table is broken";
    case FREEXL_BIFF_INVALID_BOF: return "it does not start as a workbook does";
    case FREEXL_BIFF_INVALID_SST:
    case FREEXL_BIFF_ILLEGAL_SST_INDEX: return "its string table is broken";
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
      return "it holds no workbook stream where FreeXL looks for one";
    case FREEXL_INVALID_CHARACTER: return "a text holds a character its code page does not have";
    case FREEXL_UNSUPPORTED_CHARSET: return "its code page is missing or unknown";
    case FREEXL_ILLEGAL_CELL_ROW_COL: return "a cell lies outside its sheet";
    case FREEXL_ILLEGAL_RK_VALUE: return "a number cell is broken";
    case FREEXL_CRAFTED_FILE: return "it is damaged in a way that looks deliberate";
    default: return "FreeXL error " + std::to_string(code);
  }
}

Failure NotReadable(int code) {
  return Damaged("not a workbook FreeXL can read: " + FreeXlReason(code));
}

struct Handle {
  const void* xl = nullptr;
  ~Handle() {
    if (xl) freexl_close(xl);
  }
};

// The day count FreeXL's calendar gives y-m-d: every fourth year a leap year.
std::int64_t FreeXlDayNumber(std::int64_t y, int m, int d) {
  static constexpr int kBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  const std::int64_t leapsBefore = y > 0 ? (y - 1) / 4 : 0;
  return 365 * y + leapsBefore + kBefore[m - 1] + (m > 2 && y % 4 == 0 ? 1 : 0) + d;
}

bool ParseNumber(std::string_view& text, std::size_t digits, std::int64_t& out, char then) {
  if (text.size() < digits) return false;
  out = 0;
  std::size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (i >= 9) return false;
    out = out * 10 + (text[i] - '0');
  }
  if (i < digits) return false;
  text.remove_prefix(i);
  if (then == 0) return text.empty();
  if (text.empty() || text[0] != then) return false;
  text.remove_prefix(1);
  return true;
}

// FreeXL's text of a date cell ("1998-07-15", "1998-07-15 08:30:00",
// "08:30:00") as the serial number it came from, seconds whole.
std::optional<double> SerialOfFreeXlText(std::string_view text, Cell::Kind kind, bool dates1904) {
  std::int64_t y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  if (kind != Cell::Kind::kTime) {
    if (!ParseNumber(text, 4, y, '-') || !ParseNumber(text, 2, mo, '-') ||
        !ParseNumber(text, 2, d, kind == Cell::Kind::kDate ? 0 : ' '))
      return std::nullopt;
    if (mo < 1 || mo > 12 || d < 1 || d > 31) return std::nullopt;
  }
  if (kind != Cell::Kind::kDate) {
    if (!ParseNumber(text, 2, h, ':') || !ParseNumber(text, 2, mi, ':') ||
        !ParseNumber(text, 2, s, 0))
      return std::nullopt;
  }
  const double seconds = static_cast<double>(h * 3600 + mi * 60 + s) / 86400.0;
  if (kind == Cell::Kind::kTime) return seconds;
  const std::int64_t serial =
      1 + FreeXlDayNumber(y, static_cast<int>(mo), static_cast<int>(d)) -
      (dates1904 ? FreeXlDayNumber(1904, 1, 2) : FreeXlDayNumber(1900, 1, 1));
  return static_cast<double>(serial) + seconds;
}

Cell CellOf(const FreeXL_CellValue& value, bool dates1904) {
  Cell cell;
  switch (value.type) {
    case FREEXL_CELL_INT:
      cell.kind = Cell::Kind::kInteger;
      cell.integer = value.value.int_value;
      break;
    case FREEXL_CELL_DOUBLE:
      cell.kind = Cell::Kind::kNumber;
      cell.number = value.value.double_value;
      break;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
      cell.kind = Cell::Kind::kText;
      if (value.value.text_value) cell.text = value.value.text_value;
      break;
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME: {
      const Cell::Kind kind = value.type == FREEXL_CELL_DATE       ? Cell::Kind::kDate
                              : value.type == FREEXL_CELL_DATETIME ? Cell::Kind::kDateTime
                                                                   : Cell::Kind::kTime;
      const std::string freeXlText = value.value.text_value ? value.value.text_value : "";
      const auto serial = SerialOfFreeXlText(freeXlText, kind, dates1904);
      if (!serial) {  // not FreeXL's usual text: kept as it is
        cell.kind = Cell::Kind::kText;
        cell.text = freeXlText;
        break;
      }
      const DateStyle style = kind == Cell::Kind::kDate       ? DateStyle::kDate
                              : kind == Cell::Kind::kDateTime ? DateStyle::kDateTime
                                                              : DateStyle::kTime;
      const auto text =
          DateText(*serial, dates1904 ? DateSystem::kExcel1904 : DateSystem::kExcel1900, style);
      cell.number = *serial;
      if (text) {
        cell.kind = kind;
        cell.text = *text;
      } else {
        cell.kind = Cell::Kind::kNumber;
      }
      break;
    }
    default: break;
  }
  return cell;
}

}  // namespace

WorkbookRead ReadWorkbook(const std::string& hostPath, TableSink& sink) {
  WorkbookRead read;
  const auto fail = [&read](Failure failure) {
    read.problem = failure.problem;
    read.message = std::move(failure.message);
    return read;
  };

  // The file as it is, before FreeXL.
  File file;
  if (!file.Open(hostPath)) return fail(NotReadable(FREEXL_FILE_NOT_FOUND));
  if (file.size() == 0) return fail(WrongKind("an empty file named .xls"));
  if (file.size() > kMaxWorkbookFileBytes)
    return fail({TableProblem::kTooLarge, "the file is larger than the " +
                                                 std::to_string(kMaxWorkbookFileBytes >> 20) +
                                                 " MiB a workbook may have here"});
  std::string head(static_cast<std::size_t>(std::min<std::uint64_t>(file.size(), 4096)), '\0');
  if (!file.ReadAt(0, head.data(), head.size())) return fail(NotReadable(FREEXL_CFBF_READ_ERROR));
  std::vector<Extent> extents;
  std::uint64_t streamSize = 0;
  const unsigned char* h = reinterpret_cast<const unsigned char*>(head.data());
  if (head.size() >= 8 && std::memcmp(h, kCompoundMagic, 8) == 0) {
    Compound compound(file);
    if (auto failure = compound.Locate(extents, streamSize)) return fail(*failure);
  } else if (head.size() >= 4 && (U16(h) == 0x0009 || U16(h) == 0x0209 || U16(h) == 0x0409) &&
             U16(h + 2) >= 4 && U16(h + 2) <= 32) {
    AddExtent(extents, 0, file.size());  // BIFF 2 to 4: the records are the file
    streamSize = file.size();
  } else {
    return fail(OtherKind(head));
  }
  StreamReader stream(file, std::move(extents), streamSize);
  FlaggedCells flagged;
  if (auto failure = WalkRecords(stream, read.biffVersion, flagged)) return fail(*failure);

  // FreeXL reads it all at once; the sink then gets it a row at a time.
  Handle xl;
  const int opened = freexl_open(hostPath.c_str(), &xl.xl);
  if (opened != FREEXL_OK || !xl.xl) return fail(NotReadable(opened));
  unsigned int info = 0;
  if (freexl_get_info(xl.xl, FREEXL_BIFF_PASSWORD, &info) != FREEXL_OK || info != FREEXL_BIFF_PLAIN)
    return fail({TableProblem::kProtected, "protected by a password"});
  if (freexl_get_info(xl.xl, FREEXL_BIFF_DATEMODE, &info) == FREEXL_OK)
    read.dates1904 = info == FREEXL_BIFF_DATEMODE_1904;
  unsigned int sheetCount = 0;
  if (freexl_get_info(xl.xl, FREEXL_BIFF_SHEET_COUNT, &sheetCount) != FREEXL_OK)
    return fail(NotReadable(FREEXL_OK));

  // What FreeXL made of the sheets' sizes, once more against the bound.
  struct Sheet {
    std::string name;
    unsigned int rows = 0;
    unsigned short columns = 0;
  };
  std::vector<Sheet> sheets;
  std::uint64_t cells = 0;
  for (unsigned int i = 0; i < sheetCount && i <= 0xFFFF; ++i) {
    Sheet sheet;
    const char* name = nullptr;
    const auto index = static_cast<unsigned short>(i);
    if (freexl_get_worksheet_name(xl.xl, index, &name) != FREEXL_OK ||
        freexl_select_active_worksheet(xl.xl, index) != FREEXL_OK ||
        freexl_worksheet_dimensions(xl.xl, &sheet.rows, &sheet.columns) != FREEXL_OK)
      return fail(NotReadable(FREEXL_OK));
    if (name) sheet.name = name;
    cells += std::uint64_t{sheet.rows} * sheet.columns;
    sheets.push_back(std::move(sheet));
  }
  if (cells > kMaxWorkbookCells)
    return fail({TableProblem::kTooLarge,
                 "its sheets hold " + std::to_string(cells) + " cells, more than the " +
                     std::to_string(kMaxWorkbookCells) + " a workbook may have here"});

  std::vector<Cell> row;
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    const Sheet& sheet = sheets[i];
    freexl_select_active_worksheet(xl.xl, static_cast<unsigned short>(i));
    const auto readRow = [&](unsigned int r) {
      row.assign(sheet.columns, Cell{});
      for (unsigned short c = 0; c < sheet.columns; ++c) {
        FreeXL_CellValue value{};
        if (freexl_get_cell_value(xl.xl, r, c, &value) == FREEXL_OK)
          row[c] = CellOf(value, read.dates1904);
      }
      // What FreeXL made integers of: booleans and errors.
      const auto [first, last] = flagged.Row(i, r);
      for (const auto* e = first; e != last; ++e) {
        const std::uint32_t c = e->place & 0xFFFF;
        if (c >= row.size() || row[c].kind != Cell::Kind::kInteger) continue;
        Cell cell;
        if (e->error) {
          cell.kind = Cell::Kind::kText;
          cell.text = ErrorText(e->value);
        } else {
          cell.kind = Cell::Kind::kBoolean;
          cell.integer = e->value != 0 ? 1 : 0;
        }
        row[c] = std::move(cell);
      }
    };
    std::vector<Column> columns;
    bool header = false;
    if (sheet.rows > 0 && sheet.columns > 0) {
      readRow(0);
      header = std::all_of(row.begin(), row.end(),
                           [](const Cell& c) {
                             return c.kind == Cell::Kind::kEmpty || c.kind == Cell::Kind::kText;
                           }) &&
               std::any_of(row.begin(), row.end(),
                           [](const Cell& c) { return c.kind != Cell::Kind::kEmpty; });
      for (unsigned short c = 0; c < sheet.columns; ++c)
        columns.push_back({header && !row[c].text.empty() ? row[c].text
                                                          : "Column " + std::to_string(c + 1),
                           {}});
    }
    const unsigned int first = header ? 1 : 0;
    sink.BeginTable(sheet.name, columns, sheet.columns > 0 ? sheet.rows - first : 0);
    if (sheet.columns > 0) {
      for (unsigned int r = first; r < sheet.rows; ++r) {
        readRow(r);
        sink.Row(row);
      }
    }
    sink.EndTable();
    ++read.sheets;
  }
  return read;
}

}  // namespace tables
