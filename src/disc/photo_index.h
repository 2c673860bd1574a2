#pragma once
// The photo index: the disc's list of gallery pictures, one record per line
// of "photogallery.txt". No windows in here; the gallery window reads its
// records by position.
//
// Text is the disc's single-byte text (Windows-1252) and stays bytes: only
// what is shown is converted, by the controls that show it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "disc/disc_paths.h"
#include "host/host.h"

// One line of the index: seven text fields addressed by position.
//   1      picture file name, relative to the gallery folder (upper-cased)
//   2 .. 6 flag of category 0 .. 4: the record belongs to it when the flag,
//          upper-cased, is "YES" (upper-cased)
//   7      caption, the rest of the line exactly as read
struct tagGEOSTRING {
  std::array<std::string, 7> field;  // field[n - 1] holds field n

  std::string& Field(int n) { return field[static_cast<std::size_t>(n - 1)]; }
  const std::string& Field(int n) const { return field[static_cast<std::size_t>(n - 1)]; }
  bool operator==(const tagGEOSTRING&) const = default;
};

constexpr int kFileNameField = 1;
constexpr int kCaptionField = 7;
constexpr int kCategoryCount = 5;
// The field holding the flag of category k (0 .. 4).
constexpr int CategoryField(int k) { return k + 2; }

// The malformed-line failure. Deliberately not one of the platform's error
// classes: the top-level handler shows its generic text, never this message.
class PhotoIndexError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The records of the index in file order. A loaded index keeps the file's
// text as one block (carriage returns dropped, the first six fields
// upper-cased in place) and, per record, where its line starts and where its
// six separators stand: 12 bytes a record and no allocation of its own, so
// an index takes little more memory than its file. Views returned by Field()
// stay valid until the next Append or Clear.
class PhotoIndex {
 public:
  std::size_t Count() const { return records_.size(); }
  bool Empty() const { return records_.empty(); }
  // Field n (1 .. 7) of record i (0-based, file order).
  std::string_view Field(std::size_t i, int n) const;
  tagGEOSTRING Record(std::size_t i) const;

  // Appends a record. The first six fields are tokens: characters of code 32
  // or less at either end are not kept, and with upperCaseTokens they are
  // upper-cased by Windows-1252's rules on the way in. Tokens longer than
  // 1017 bytes in all (no line of an index holds them) raise
  // std::length_error.
  void Append(const tagGEOSTRING& record);
  void Append(const std::array<std::string_view, 7>& fields, bool upperCaseTokens = false);
  void Clear();
  void Swap(PhotoIndex& other) noexcept;

  // True when field n of record i, upper-cased, equals `upper` (which must
  // be upper case already).
  bool FieldEqualsUpper(std::size_t i, int n, std::string_view upper) const;

  // Bytes held (text block and records), for measuring.
  std::size_t MemoryUsed() const;

 private:
  friend struct PhotoIndexReader;
  struct Block {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    std::size_t capacity = 0;
    // Room for `more` bytes after size; keeps the contents, never clears.
    char* Room(std::size_t more);
  };
  // A record's line starts at bases_[i >> kBaseShift] + offset and ends one
  // byte before the next record's line (the last one at lastEnd_). Its six
  // separators stand at 10-bit places from the line's start (lines hold at
  // most 1023 characters), packed into sep.
  static constexpr unsigned kBaseShift = 16;
  struct Entry {
    std::uint32_t offset;
    std::uint32_t sep[2];
  };
  void AddEntry(std::size_t lineStart, std::size_t lineEnd,
                const std::array<std::size_t, 6>& separators);
  std::size_t LineStart(std::size_t i) const;
  std::size_t LineEnd(std::size_t i) const;
  std::size_t Separator(std::size_t i, int k) const;  // k = 1 .. 6

  Block bytes_;
  std::vector<Entry> records_;
  std::vector<std::size_t> bases_;
  std::size_t lastEnd_ = 0;
};

// Splits one token off the front of `rest`:
//   1. characters of code 32 or less are removed from the front of `rest`;
//   2. p is the first `separator` in `rest`, else the first blank, else the
//      call fails with PhotoIndexError("Token not found") leaving `rest` as
//      trimmed;
//   3. `token` is the text before p without characters of code 32 or less at
//      either end, upper-cased by Windows-1252's rules when `upperCase` is set;
//   4. `rest` becomes the text after p, not trimmed.
void NextToken(std::string& rest, std::string& token, std::string_view separator, bool upperCase);
// The same on views into a line; `token` is not upper-cased.
void NextToken(std::string_view& rest, std::string_view& token, std::string_view separator);

// Turns one record line into the record's seven fields: six tokens split at
// ";" and upper-cased, then the rest of the line as the caption. Raises
// PhotoIndexError when the line does not hold six tokens.
tagGEOSTRING ParsePhotoIndexLine(std::string_view line);

enum class PhotoIndexLoad { kLoaded, kCannotOpen };

// The largest index file the gallery reads: far above any real index (one of
// 100,000 pictures is about 5 MB), far below what would exhaust memory.
constexpr std::uint64_t kMaxPhotoIndexFileSize = 64u * 1024 * 1024;

// Reads the index file at `path` (a program path, mapped to the host here).
// The file is read as text: carriage returns are dropped, a Ctrl-Z byte ends
// the data, lines end at line feeds and hold at most 1023 characters. Line 1
// is a header and skipped; every further line that ends in a line feed is a
// record. A longer line puts the reader into a failed state in which every
// later line reads as empty, so the load fails at the next record at the
// latest.
//
// kCannotOpen (and `index` unchanged) when the file cannot be opened or read
// at all, is not a regular file (a named pipe or a device), or is larger than
// kMaxPhotoIndexFileSize (told by its size before anything is read, and by
// the bytes read for a file that grows meanwhile); the caller reports it. A malformed
// line raises PhotoIndexError with `index` unchanged. Otherwise the records are appended to
// `index`. The file is closed on every way out.
PhotoIndexLoad LoadPhotoIndexFile(const std::string& path, PhotoIndex& index);

// The same over the bytes of a whole file already in memory (for tests,
// fuzzing and benchmarks): PhotoIndexError or the records appended.
void ReadPhotoIndex(std::string_view fileBytes, PhotoIndex& index);

// One line of an index file as the loader reads it, for tools that report on
// an index rather than show it.
struct PhotoIndexLine {
  // kDropped: the text after the last line feed, which the loader ignores.
  enum class Kind { kHeader, kRecord, kDropped };
  Kind kind = Kind::kRecord;
  std::size_t number = 0;  // 1 for the header
  std::string_view text;   // without its line feed; carriage returns dropped
  // Longer than 1023 characters: text holds the first 1023, and the reader
  // has failed, so the loader reads an empty record next.
  bool overlong = false;
};

// Hands the lines of the file's bytes to `visit` in order, with the text the
// loader reads: the header, each record line (not split), and the text after
// the last line feed, possibly empty (none when the header is the last line).
// Stops after an overlong line, or when `visit` returns false. The text stays
// valid only during the call.
void VisitPhotoIndexLines(std::string_view fileBytes,
                          const std::function<bool(const PhotoIndexLine&)>& visit);
// The same, reading the file at `hostPath` a piece at a time, so that only
// the line in hand is held, whatever the file's size. Only a regular file is
// read; the status tells why a file could not be opened or read.
host::ReadStatus VisitPhotoIndexFile(const std::string& hostPath,
                                     const std::function<bool(const PhotoIndexLine&)>& visit);
