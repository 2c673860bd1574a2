#include "disc/photo_index.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>

#include "host/host.h"
#include "host/sysutils.h"

namespace {

// The line buffer holds 1024 characters with its terminating zero.
constexpr std::size_t kLineMax = 1023;
constexpr std::size_t kChunk = 256 * 1024;
constexpr char kCtrlZ = 0x1A;

const char kTokenNotFound[] = "Token not found";

struct UpperTable {
  unsigned char map[256];
  UpperTable() {
    for (int b = 0; b < 256; ++b)
      map[b] = static_cast<unsigned char>(host::Cp1252Upper(static_cast<char>(b)));
  }
};
const unsigned char* Upper() {
  static const UpperTable table;
  return table.map;
}

// Six tokens and the caption of one record line, as views into the line.
std::array<std::string_view, 7> SplitRecordLine(std::string_view line) {
  std::array<std::string_view, 7> fields;
  std::string_view rest = line;
  for (std::size_t i = 0; i < 6; ++i) NextToken(rest, fields[i], ";");
  fields[6] = rest;
  return fields;
}

// The number of line feeds in [p, end), eight bytes at a time: a byte is a
// line feed exactly when its XOR with 0x0A is zero.
std::size_t CountLineFeeds(const char* p, const char* end) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  constexpr std::uint64_t kLineFeeds = 0x0A0A0A0A0A0A0A0Aull;
  std::size_t count = 0;
  for (; end - p >= 8; p += 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    const std::uint64_t x = word ^ kLineFeeds;
    const std::uint64_t zero = ~(((x & kLow7) + kLow7) | x | kLow7);
    // One bit (0x80) per line feed; the multiplication adds the bytes up.
    count += static_cast<std::size_t>(((zero >> 7) * 0x0101010101010101ull) >> 56);
  }
  for (; p < end; ++p) count += *p == '\n' ? 1 : 0;
  return count;
}

// Where the six separators of one record line stand (each token is the text
// between two of them, trimmed). Raises PhotoIndexError like the split.
std::array<std::size_t, 6> SeparatorsOf(std::string_view line) {
  std::array<std::size_t, 6> at;
  // A line with six ";" splits at them: each call finds the next ";" (front
  // trimming removes no ";"). Only lines with fewer go the long way, where a
  // blank can stand in.
  {
    std::size_t found = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] != ';') continue;
      at[found] = i;
      if (++found == 6) return at;
    }
  }
  std::string_view rest = line;
  std::string_view token;
  for (std::size_t i = 0; i < 6; ++i) {
    NextToken(rest, token, ";");
    at[i] = static_cast<std::size_t>(rest.data() - line.data()) - 1;
  }
  return at;
}

}  // namespace

// Reads an index file into a PhotoIndex's block the way a text-mode stream's
// getline(buffer, 1024) reads it: carriage returns dropped, Ctrl-Z as the end
// of the data, and a line that does not fit the buffer putting the stream
// into its failed state, in which every further read yields an empty line and
// never the end of the file. Record lines are split and upper-cased in place.
struct PhotoIndexReader {
  // Reads up to n bytes into dst; 0 at the end of the data or on an error,
  // which it reports through *error.
  using Source = std::function<std::size_t(char* dst, std::size_t n, bool* error)>;

  PhotoIndexReader(PhotoIndex& into, Source from, std::size_t sizeHint)
      : index(into), text(into.bytes_), source(std::move(from)) {
    if (sizeHint > 0) text.Room(sizeHint + 4096);
  }

  // Reads all of the data, then makes room for one record a line feed, so
  // that the records are allocated once at their final size.
  void ReadAllAndReserve() {
    while (!ended) Fill();
    if (tooLarge) return;
    const char* p = text.data.get();
    const char* const end = p + text.size;
    // A record line holds six separators and its line feed, so no more
    // lines than that can be records: a file of short lines, which fails
    // anyway, reserves no more than a file of records.
    const std::size_t lines = std::min(CountLineFeeds(p, end), text.size / 7 + 1);
    index.records_.reserve(lines);
    index.bases_.reserve((lines >> PhotoIndex::kBaseShift) + 1);
  }

  // For visiting only: the lines before `begin` are no longer needed, so the
  // block keeps only what is not read yet, and stays small.
  void DropConsumed() {
    if (begin == 0) return;
    std::memmove(text.data.get(), text.data.get() + begin, text.size - begin);
    text.size -= begin;
    begin = 0;
  }

  struct Line {
    std::size_t at = 0;
    std::size_t length = 0;
  };

  // The next line without its line feed. Eof() tells whether the read met
  // the end of the data (what it returned is then to be dropped).
  Line ReadLine() {
    if (fail) return {text.size, 0};
    for (;;) {
      const std::size_t avail = text.size - begin;
      const char* start = text.data.get() + begin;
      const std::size_t scan = std::min(avail, kLineMax + 1);
      if (const void* lf = scan ? std::memchr(start, '\n', scan) : nullptr) {
        const Line line{begin, static_cast<std::size_t>(static_cast<const char*>(lf) - start)};
        begin += line.length + 1;
        return line;
      }
      if (avail > kLineMax) {
        fail = true;
        const Line line{begin, kLineMax};
        begin += kLineMax;
        return line;
      }
      if (ended) {
        const Line line{begin, avail};
        begin = text.size;
        if (readError) {
          fail = true;
          return {begin, 0};
        }
        eof = true;
        return line;
      }
      if (dropConsumed) DropConsumed();
      Fill();
    }
  }

  // Records until the end of the data, once the header is read.
  void ReadRecords() {
    while (!eof) {
      const Line line = ReadLine();
      if (eof) break;  // a last line without its line feed is dropped
      AddRecord(line);
    }
  }

  // The very first read of the file failed: it could not be read at all.
  bool FailedAtStart() const { return readError && totalRead == 0; }

  void AddRecord(const Line& line) {
    char* lineStart = text.data.get() + line.at;
    const std::string_view view(lineStart, line.length);
    const std::array<std::size_t, 6> separators = SeparatorsOf(view);
    const unsigned char* upper = Upper();
    std::size_t from = 0;
    for (std::size_t k = 0; k < 6; ++k) {
      const std::string_view token = TrimView(view.substr(from, separators[k] - from));
      const std::size_t at = static_cast<std::size_t>(token.data() - lineStart);
      for (std::size_t j = at; j < at + token.size(); ++j)
        lineStart[j] = static_cast<char>(upper[static_cast<unsigned char>(lineStart[j])]);
      from = separators[k] + 1;
    }
    index.AddEntry(line.at, line.at + line.length, separators);
  }

  void Fill() {
    if (text.capacity - text.size < 4096) text.Room(kChunk);
    char* fresh = text.data.get() + text.size;
    bool error = false;
    std::size_t got = source(fresh, text.capacity - text.size, &error);
    totalRead += got;
    if (got == 0) {
      ended = true;
      readError = error;
      return;
    }
    if (totalRead > maxRead) {
      ended = true;
      tooLarge = true;
      return;
    }
    if (void* z = std::memchr(fresh, kCtrlZ, got)) {
      got = static_cast<std::size_t>(static_cast<char*>(z) - fresh);
      ended = true;
    }
    // Text mode: every carriage return goes before the text is split. The
    // runs between them move down in one piece each.
    char* const endOfFresh = fresh + got;
    if (char* cr = static_cast<char*>(std::memchr(fresh, '\r', got))) {
      char* out = cr;
      const char* in = cr + 1;
      while (in < endOfFresh) {
        const char* next = static_cast<const char*>(
            std::memchr(in, '\r', static_cast<std::size_t>(endOfFresh - in)));
        const char* runEnd = next ? next : endOfFresh;
        const std::size_t run = static_cast<std::size_t>(runEnd - in);
        std::memmove(out, in, run);
        out += run;
        in = runEnd + 1;
      }
      got = static_cast<std::size_t>(out - fresh);
    }
    text.size += got;
  }

  PhotoIndex& index;
  PhotoIndex::Block& text;
  Source source;
  std::size_t begin = 0;  // start of the next line in text
  std::size_t totalRead = 0;
  std::uint64_t maxRead = std::numeric_limits<std::uint64_t>::max();
  bool tooLarge = false;  // more than maxRead bytes: nothing more is read
  bool ended = false;
  bool readError = false;
  bool eof = false;
  bool fail = false;
  bool dropConsumed = false;
};

namespace {
PhotoIndexReader::Source MemorySource(std::string_view fileBytes) {
  return [fileBytes](char* dst, std::size_t n, bool*) mutable {
    const std::size_t got = std::min(n, fileBytes.size());
    if (got > 0) std::memcpy(dst, fileBytes.data(), got);
    fileBytes.remove_prefix(got);
    return got;
  };
}

void AppendAll(PhotoIndex& from, PhotoIndex& to) {
  if (to.Empty()) {
    to.Swap(from);
    return;
  }
  for (std::size_t i = 0; i < from.Count(); ++i) to.Append(from.Record(i));
}
}  // namespace

// --- PhotoIndex ---------------------------------------------------------------

char* PhotoIndex::Block::Room(std::size_t more) {
  if (capacity - size < more) {
    const std::size_t wanted = std::max(size + more, capacity + capacity / 2);
    std::unique_ptr<char[]> grown(new char[wanted]);
    if (size > 0) std::memcpy(grown.get(), data.get(), size);
    data = std::move(grown);
    capacity = wanted;
  }
  return data.get() + size;
}

std::size_t PhotoIndex::LineStart(std::size_t i) const {
  return bases_[i >> kBaseShift] + records_[i].offset;
}

std::size_t PhotoIndex::LineEnd(std::size_t i) const {
  return i + 1 < records_.size() ? LineStart(i + 1) - 1 : lastEnd_;
}

std::size_t PhotoIndex::Separator(std::size_t i, int k) const {
  const Entry& e = records_[i];
  const std::uint64_t packed = (static_cast<std::uint64_t>(e.sep[1]) << 32) | e.sep[0];
  return static_cast<std::size_t>((packed >> (10 * (k - 1))) & 1023u);
}

void PhotoIndex::AddEntry(std::size_t lineStart, std::size_t lineEnd,
                          const std::array<std::size_t, 6>& separators) {
  const std::size_t i = records_.size();
  if ((i >> kBaseShift) == bases_.size()) bases_.push_back(lineStart);
  std::uint64_t packed = 0;
  for (std::size_t k = 0; k < 6; ++k)
    packed |= static_cast<std::uint64_t>(separators[k]) << (10 * k);
  records_.push_back(
      Entry{static_cast<std::uint32_t>(lineStart - bases_[i >> kBaseShift]),
            {static_cast<std::uint32_t>(packed), static_cast<std::uint32_t>(packed >> 32)}});
  lastEnd_ = lineEnd;
}

std::string_view PhotoIndex::Field(std::size_t i, int n) const {
  const char* line = bytes_.data.get() + LineStart(i);
  if (n == kCaptionField) {
    const std::size_t from = Separator(i, 6) + 1;
    return std::string_view(line + from, LineEnd(i) - LineStart(i) - from);
  }
  const std::size_t from = n == 1 ? 0 : Separator(i, n - 1) + 1;
  return TrimView(std::string_view(line + from, Separator(i, n) - from));
}

tagGEOSTRING PhotoIndex::Record(std::size_t i) const {
  tagGEOSTRING r;
  for (int n = 1; n <= 7; ++n) r.Field(n) = std::string(Field(i, n));
  return r;
}

void PhotoIndex::Append(const tagGEOSTRING& record) {
  std::array<std::string_view, 7> fields;
  for (std::size_t k = 0; k < 7; ++k) fields[k] = record.field[k];
  Append(fields);
}

void PhotoIndex::Append(const std::array<std::string_view, 7>& fields, bool upperCaseTokens) {
  std::array<std::string_view, 6> tokens;
  std::size_t tokenBytes = 0;
  for (std::size_t k = 0; k < 6; ++k) {
    tokens[k] = TrimView(fields[k]);
    tokenBytes += tokens[k].size();
  }
  if (tokenBytes + 6 > kLineMax) throw std::length_error("photo index record too long");
  // Laid out as a line of the file: the tokens, ";" after each, the caption,
  // a line feed.
  const std::size_t total = tokenBytes + 6 + fields[6].size() + 1;
  char* out = bytes_.Room(total);
  const std::size_t start = bytes_.size;
  std::array<std::size_t, 6> separators;
  std::size_t at = 0;
  const unsigned char* upper = Upper();
  for (std::size_t k = 0; k < 6; ++k) {
    for (char c : tokens[k])
      out[at++] = upperCaseTokens ? static_cast<char>(upper[static_cast<unsigned char>(c)]) : c;
    separators[k] = at;
    out[at++] = ';';
  }
  if (!fields[6].empty()) std::memcpy(out + at, fields[6].data(), fields[6].size());
  at += fields[6].size();
  out[at++] = '\n';
  AddEntry(start, start + at - 1, separators);
  bytes_.size += total;
}

void PhotoIndex::Clear() {
  bytes_.size = 0;
  records_.clear();
  bases_.clear();
  lastEnd_ = 0;
}

void PhotoIndex::Swap(PhotoIndex& other) noexcept {
  std::swap(bytes_.data, other.bytes_.data);
  std::swap(bytes_.size, other.bytes_.size);
  std::swap(bytes_.capacity, other.bytes_.capacity);
  records_.swap(other.records_);
  bases_.swap(other.bases_);
  std::swap(lastEnd_, other.lastEnd_);
}

std::size_t PhotoIndex::MemoryUsed() const {
  return bytes_.capacity + records_.capacity() * sizeof(Entry) +
         bases_.capacity() * sizeof(std::size_t);
}

bool PhotoIndex::FieldEqualsUpper(std::size_t i, int n, std::string_view upperText) const {
  const std::string_view f = Field(i, n);
  if (f.size() != upperText.size()) return false;
  const unsigned char* upper = Upper();
  for (std::size_t j = 0; j < f.size(); ++j) {
    if (static_cast<char>(upper[static_cast<unsigned char>(f[j])]) != upperText[j]) return false;
  }
  return true;
}

// --- tokens and lines ---------------------------------------------------------

void NextToken(std::string_view& rest, std::string_view& token, std::string_view separator) {
  std::size_t b = 0;
  while (b < rest.size() && IsBlankOrControl(rest[b])) ++b;
  rest.remove_prefix(b);
  std::size_t p = std::string_view::npos;
  if (separator.size() == 1) {
    // Tokens are short: a plain loop beats a library search call.
    for (std::size_t i = 0; i < rest.size(); ++i) {
      if (rest[i] == separator[0]) {
        p = i;
        break;
      }
    }
  } else {
    p = rest.find(separator);
  }
  std::size_t width = separator.size();
  if (p == std::string_view::npos) {
    p = rest.find(' ');
    width = 1;
  }
  if (p == std::string_view::npos) throw PhotoIndexError(kTokenNotFound);
  token = TrimView(rest.substr(0, p));
  rest.remove_prefix(p + width);
}

void NextToken(std::string& rest, std::string& token, std::string_view separator, bool upperCase) {
  std::string_view r = rest;
  std::string_view t;
  try {
    NextToken(r, t, separator);
  } catch (const PhotoIndexError&) {
    rest = std::string(r);
    throw;
  }
  token = upperCase ? host::Cp1252UpperCase(t) : std::string(t);
  rest = std::string(r);
}

tagGEOSTRING ParsePhotoIndexLine(std::string_view line) {
  PhotoIndex one;
  one.Append(SplitRecordLine(line), true);
  return one.Record(0);
}

// --- loading ------------------------------------------------------------------

namespace {
PhotoIndexReader::Source FileSource(host::RegularFile& file, host::ReadStatus* failure) {
  return [&file, failure](char* dst, std::size_t n, bool* error) {
    std::size_t got = 0;
    const host::ReadStatus status = file.Read(dst, n, got);
    if (!status.ok()) {
      *error = true;
      if (failure) *failure = status;
    }
    return got;
  };
}

void VisitLines(PhotoIndexReader& reader, const std::function<bool(const PhotoIndexLine&)>& visit) {
  PhotoIndexLine line;
  line.kind = PhotoIndexLine::Kind::kHeader;
  // The same steps as the load: the header, then lines until the end of the data.
  for (std::size_t number = 1;; ++number) {
    const PhotoIndexReader::Line read = reader.ReadLine();
    if (number > 1)
      line.kind = reader.eof ? PhotoIndexLine::Kind::kDropped : PhotoIndexLine::Kind::kRecord;
    line.number = number;
    line.text = std::string_view(reader.text.data.get() + read.at, read.length);
    line.overlong = reader.fail;
    if (!visit(line) || reader.fail || reader.eof) return;
  }
}
}  // namespace

PhotoIndexLoad LoadPhotoIndexFile(const std::string& path, PhotoIndex& index) {
  // Only a regular file is read: a named pipe or a device is as good as
  // missing (opening is not left waiting on a pipe), and so is a folder.
  host::RegularFile file;
  if (!file.Open(host::MapPath(path)).ok()) return PhotoIndexLoad::kCannotOpen;
  // Too large to be an index: refused before anything is read.
  if (file.Size() > kMaxPhotoIndexFileSize) return PhotoIndexLoad::kCannotOpen;
  // The size is only a hint for the first allocation; the data may be less
  // (Ctrl-Z) or, for a file that grows, more, up to the bound.
  PhotoIndex loaded;
  PhotoIndexReader reader(loaded, FileSource(file, nullptr), static_cast<std::size_t>(file.Size()));
  reader.maxRead = kMaxPhotoIndexFileSize;
  reader.ReadAllAndReserve();
  file.Close();
  if (reader.tooLarge) return PhotoIndexLoad::kCannotOpen;
  reader.ReadLine();  // the header
  // Nothing could be read at all: as good as missing.
  if (reader.FailedAtStart()) return PhotoIndexLoad::kCannotOpen;
  reader.ReadRecords();
  AppendAll(loaded, index);
  return PhotoIndexLoad::kLoaded;
}

void ReadPhotoIndex(std::string_view fileBytes, PhotoIndex& index) {
  PhotoIndex loaded;
  PhotoIndexReader reader(loaded, MemorySource(fileBytes), fileBytes.size());
  reader.ReadAllAndReserve();
  reader.ReadLine();
  reader.ReadRecords();
  AppendAll(loaded, index);
}

void VisitPhotoIndexLines(std::string_view fileBytes,
                          const std::function<bool(const PhotoIndexLine&)>& visit) {
  PhotoIndex scratch;
  PhotoIndexReader reader(scratch, MemorySource(fileBytes), fileBytes.size());
  VisitLines(reader, visit);
}

host::ReadStatus VisitPhotoIndexFile(const std::string& hostPath,
                                     const std::function<bool(const PhotoIndexLine&)>& visit) {
  host::RegularFile file;
  host::ReadStatus status = file.Open(hostPath);
  if (!status.ok()) return status;
  PhotoIndex scratch;
  PhotoIndexReader reader(scratch, FileSource(file, &status), 0);
  reader.dropConsumed = true;
  VisitLines(reader, visit);
  return status;
}
