#include "gallery/photo_index.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>

#include "platform/host.h"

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

bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view TrimView(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsBlankOrControl(s[b])) ++b;
  while (e > b && IsBlankOrControl(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Six tokens and the caption of one record line, as views into the line.
std::array<std::string_view, 7> SplitRecordLine(std::string_view line) {
  std::array<std::string_view, 7> fields;
  std::string_view rest = line;
  for (std::size_t i = 0; i < 6; ++i) NextToken(rest, fields[i], ";");
  fields[6] = rest;
  return fields;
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
    if (sizeHint > 0) {
      text.Room(sizeHint + 4096);
      index.records_.reserve(sizeHint / 64);
    }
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
    const std::array<std::string_view, 7> fields =
        SplitRecordLine(std::string_view(lineStart, line.length));
    PhotoIndex::Entry e{line.at, {}, {}};
    const unsigned char* upper = Upper();
    for (std::size_t k = 0; k < 7; ++k) {
      const std::size_t from = static_cast<std::size_t>(fields[k].data() - lineStart);
      e.begin[k] = static_cast<std::uint16_t>(from);
      e.end[k] = static_cast<std::uint16_t>(from + fields[k].size());
      if (k < 6) {
        for (std::size_t j = from; j < from + fields[k].size(); ++j)
          lineStart[j] = static_cast<char>(upper[static_cast<unsigned char>(lineStart[j])]);
      }
    }
    index.records_.push_back(e);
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
  bool ended = false;
  bool readError = false;
  bool eof = false;
  bool fail = false;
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

std::string_view PhotoIndex::Field(std::size_t i, int n) const {
  const Entry& e = records_[i];
  const std::size_t k = static_cast<std::size_t>(n - 1);
  return std::string_view(bytes_.data.get() + e.start + e.begin[k], e.end[k] - e.begin[k]);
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
  std::size_t total = 0;
  for (const auto& f : fields) total += f.size();
  if (total > std::numeric_limits<std::uint16_t>::max())
    throw std::length_error("photo index record too long");
  char* out = bytes_.Room(total);
  Entry e{bytes_.size, {}, {}};
  std::size_t at = 0;
  const unsigned char* upper = Upper();
  for (std::size_t k = 0; k < 7; ++k) {
    e.begin[k] = static_cast<std::uint16_t>(at);
    for (char c : fields[k]) {
      out[at++] =
          upperCaseTokens && k < 6 ? static_cast<char>(upper[static_cast<unsigned char>(c)]) : c;
    }
    e.end[k] = static_cast<std::uint16_t>(at);
  }
  records_.push_back(e);
  bytes_.size += total;
}

void PhotoIndex::Clear() {
  bytes_.size = 0;
  records_.clear();
}

void PhotoIndex::Swap(PhotoIndex& other) noexcept {
  std::swap(bytes_.data, other.bytes_.data);
  std::swap(bytes_.size, other.bytes_.size);
  std::swap(bytes_.capacity, other.bytes_.capacity);
  records_.swap(other.records_);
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

PhotoIndexLoad LoadPhotoIndexFile(const std::string& path, PhotoIndex& index) {
  // A folder opens on some systems but is no index.
  if (!host::FileExists(path)) return PhotoIndexLoad::kCannotOpen;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
      std::fopen(host::MapPath(path).c_str(), "rb"), &std::fclose);
  if (!file) return PhotoIndexLoad::kCannotOpen;
  std::FILE* f = file.get();
  // The size is only a hint for the first allocation; the data may be less
  // (Ctrl-Z) or, for a file that grows, more.
  constexpr long kLargestHint = 256L * 1024 * 1024;
  long size = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  if (std::fseek(f, 0, SEEK_SET) != 0 || size > kLargestHint) size = -1;
  PhotoIndex loaded;
  PhotoIndexReader reader(
      loaded,
      [f](char* dst, std::size_t n, bool* error) {
        const std::size_t got = std::fread(dst, 1, n, f);
        if (got == 0 && std::ferror(f)) *error = true;
        return got;
      },
      size > 0 ? static_cast<std::size_t>(size) : 0);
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
  reader.ReadLine();
  reader.ReadRecords();
  AppendAll(loaded, index);
}

void VisitPhotoIndexLines(std::string_view fileBytes,
                          const std::function<bool(const PhotoIndexLine&)>& visit) {
  PhotoIndex scratch;
  PhotoIndexReader reader(scratch, MemorySource(fileBytes), fileBytes.size());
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
