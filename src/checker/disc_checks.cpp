#include "checker/disc_checks.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "checker/folder_names.h"
#include "database/database.h"
#include "gallery/photo_gallery.h"
#include "gallery/photo_index.h"
#include "platform/file_list_box.h"
#include "platform/host.h"
#include "platform/jpeg_decoder.h"
#include "platform/sysutils.h"
#include "publications/publication_folders.h"
#include "utils/utils.h"

namespace checker {
namespace {

// Severities, so that the exit status is 0 exactly when the program works on
// the disc without an error:
//
// what                                  severity  why
// ------------------------------------  --------  --------------------------------------------
// readme.txt missing                    error     the Readme button hands a missing file to
//                                                 the shell, which fails in front of the user
// setup program missing                 info      the program says "File to open does not
//                                                 exist" itself; carrying the vendors' setup
//                                                 programs is the publisher's choice (the demo
//                                                 disc leaves them out)
// publication folder missing/unreadable error     choosing it shows "Cannot open folder"
// publication folder without PDFs       warning   an empty list, no error
// appendices folder or a table missing  error     Open hands a missing file to the shell
// photo index missing or unreadable     error     "Error opening file photo gallery index file"
// home.jpg missing or undecodable       error     an error box at start-up, no background
// any fixed path found only by case     info      the program's path mapping finds it on
//                                                 every system
// index line that stops the gallery     error     the gallery does not open at all
// (malformed, empty, over 1023 chars)
// last line without line feed           warning   that record is dropped without a word
// data after a Ctrl-Z byte              warning   ignored without a word
// header that reads like a record       warning   line 1 is always skipped
// index without records, empty category warning   empty lists, no error
// record in no category                 warning   never listed
// listed name not ".JPG"                error     "Trying to display PDF" and a beep
// listed name outside the folder        error     "Yikes! File does not exist"
// listed picture missing                error     "Yikes! File does not exist"
// listed picture unreadable/undecodable error     nothing is shown for it
// ";" in a blank-separated caption      error     the line is split at the ";": misread or
//                                                 malformed
// same name, different caption          warning   the first caption is shown for both
// name over 64 characters               info      plain Joliet cuts it; the image is built
//                                                 with long Joliet names (up to 103), and the
//                                                 program's own table names are 65 long
// name over 103 characters              warning   no Joliet name holds it: Windows sees it cut
// names differing only in case          warning   Windows and macOS keep only one of them
// name Windows cannot hold              warning   breaks on Windows and in Joliet
// name not valid UTF-8                  warning   the image's Joliet names cannot carry it
// folder that cannot be read            warning   its names are not checked
// program at the root not executable    warning   the disc does not start (autorun.sh says so)
// program not at the root (yet)         info      the disc build puts it there
// accept line that matches no finding   warning   a stale entry, which would hide the next one
// accept file unreadable or malformed   error     what the publisher accepts is unknown

constexpr std::string_view kHomePicture = "home.jpg";  // looked up in the start-up folder
constexpr std::string_view kReadme = "readme.txt";
// The mask of the publications dialog's file list (forms/publications.ui).
constexpr std::string_view kPublicationMask = "*.pdf";
// The gallery's category list (forms/photogallery.ui), in flag order.
constexpr std::array<std::string_view, kCategoryCount> kCategoryNames = {
    "Drill Core", "Outcrop", "Hand Sample", "Structure", "Miscellaneous"};

constexpr std::size_t kJolietMax = 64;
constexpr std::size_t kJolietLongMax = 103;
constexpr std::size_t kHeaderPrefix = 64 * 1024;
constexpr std::size_t kProgressStep = 1024;

void Add(FindingSink& out, Severity severity, std::string file, std::size_t line, std::string code,
         std::string message) {
  out.Add({severity, std::move(file), line, std::move(code), std::move(message)});
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// A program path relative to the root, as the findings name it.
std::string Shown(std::string_view relative) {
  std::string s(relative);
  std::replace(s.begin(), s.end(), '\\', '/');
  while (!s.empty() && s.back() == '/') s.pop_back();
  return s;
}

// The stored form of a mapped host path, relative to the root.
std::string StoredRelative(const std::string& root, std::string hostPath) {
  const std::string hostRoot = host::MapPath(root);
  if (hostPath.compare(0, hostRoot.size(), hostRoot) == 0) hostPath.erase(0, hostRoot.size());
  return Shown(hostPath);
}

std::vector<std::string_view> Components(std::string_view relative) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= relative.size()) {
    std::size_t end = relative.find('\\', start);
    if (end == std::string_view::npos) end = relative.size();
    if (end > start) parts.push_back(relative.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// True when every component of the relative program path is stored with
// exactly that name (also on a file system that ignores letter case).
bool StoredExactly(const std::string& root, std::string_view relative) {
  std::string folder = host::MapPath(root);
  std::vector<host::DirEntry> entries;
  for (const std::string_view part : Components(relative)) {
    if (!host::ListDirectory(folder, entries)) return false;
    const bool found = std::any_of(entries.begin(), entries.end(),
                                   [&](const host::DirEntry& e) { return e.name == part; });
    if (!found) return false;
    if (!folder.empty() && folder.back() != host::PathDelimiter() && folder.back() != '/')
      folder += host::PathDelimiter();
    folder += part;
  }
  return true;
}

// Reads a whole regular file of at most `limit` bytes, as the program reads a
// picture.
host::ReadStatus ReadFile(const std::string& hostPath, std::string& out,
                          std::size_t limit = host::kMaxWholeFileSize) {
  out.clear();
  return host::ReadWholeFile(hostPath, limit, [&](std::size_t size) {
    out.resize(size);
    return reinterpret_cast<std::uint8_t*>(out.data());
  });
}

// Memory for whole pictures read at the same time by the picture checks'
// threads: a thread waits while the others hold more than the budget, and a
// single picture larger than the budget is read alone. So the checker's
// memory stays bounded by the largest single picture it decodes.
class MemoryBudget {
 public:
  explicit MemoryBudget(std::uint64_t limit) : limit_(limit) {}
  void Acquire(std::uint64_t bytes) {
    std::unique_lock<std::mutex> lock(mutex_);
    freed_.wait(lock, [&] { return inUse_ == 0 || inUse_ + bytes <= limit_; });
    inUse_ += bytes;
  }
  void Release(std::uint64_t bytes) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      inUse_ -= bytes;
    }
    freed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable freed_;
  std::uint64_t inUse_ = 0;
  const std::uint64_t limit_;
};

constexpr std::uint64_t kPictureBudget = 256u * 1024 * 1024;

class BudgetHold {
 public:
  BudgetHold(MemoryBudget& budget, std::uint64_t bytes) : budget_(budget), bytes_(bytes) {
    budget_.Acquire(bytes_);
  }
  ~BudgetHold() { budget_.Release(bytes_); }
  BudgetHold(const BudgetHold&) = delete;
  BudgetHold& operator=(const BudgetHold&) = delete;

 private:
  MemoryBudget& budget_;
  std::uint64_t bytes_;
};

// Decodes JPEG bytes with the program's decoder: the header only, at 1/8 scale
// (which still reads every scan), or at full size as the program shows it.
enum class Decode { kHeader, kEighth, kFull };
JpegStatus DecodeJpeg(const std::string& bytes, Decode depth) {
  JpegDecompressor decoder;
  JpegStatus status =
      decoder.Open(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  if (!status.ok() || depth == Decode::kHeader) return status;
  status = decoder.Start(depth == Decode::kEighth ? 8 : 1);
  if (!status.ok()) return status;
  const std::size_t stride = static_cast<std::size_t>(decoder.OutputWidth()) * 3;
  std::vector<std::uint8_t> pixels(stride * static_cast<std::size_t>(decoder.OutputHeight()));
  return decoder.ReadInto(pixels.data(), stride);
}

// --- fixed paths ----------------------------------------------------------------

enum class Kind { kFile, kFolder };

struct FixedPath {
  std::string relative;  // program form, backslashes
  Kind kind;
  Severity whenMissing;
  std::string consequence;
};

std::vector<FixedPath> FixedPaths() {
  std::vector<FixedPath> paths;
  paths.push_back({std::string(kReadme), Kind::kFile, Severity::kError,
                   "the Readme button hands a missing file to the shell"});
  for (const InstallerKind kind : {kArcExplorerSetup, kAcrobatReaderSetup}) {
    paths.push_back({InstallerRelativePath(kind), Kind::kFile, Severity::kInfo,
                     "its install button says \"File to open does not exist\""});
  }
  for (const std::string& folder : [] {
         std::vector<std::string> folders;
         for (std::uint8_t author = 0; author <= 1; ++author) {
           for (std::uint8_t type = 0; type <= 3; ++type) {
             const char* f = PublicationFolder(author, type);
             if (f && std::find(folders.begin(), folders.end(), f) == folders.end())
               folders.emplace_back(f);
           }
         }
         return folders;
       }()) {
    paths.push_back({folder, Kind::kFolder, Severity::kError,
                     "choosing it in the publications dialog shows an error"});
  }
  paths.push_back({kAppendicesFolder, Kind::kFolder, Severity::kError,
                   "none of the field-data tables can be opened"});
  for (int i = 0; i < 4; ++i) {
    paths.push_back({std::string(kAppendicesFolder) + AppendixFileName(i), Kind::kFile,
                     Severity::kError,
                     "Open in the field database hands a missing file to the shell"});
  }
  paths.push_back({std::string(kGalleryFolder) + kPhotoIndexFileName, Kind::kFile, Severity::kError,
                   "the gallery says \"Error opening file photo gallery index file\" and stays "
                   "empty"});
  paths.push_back({std::string(kHomePicture), Kind::kFile, Severity::kError,
                   "the menu window shows an error at start-up and no background"});
  return paths;
}

// A file the program reads that cannot be read. One that is not a regular
// file (a named pipe, a device, a socket) is a finding of its own: the
// program refuses it as it refuses a missing file.
void AddUnreadable(FindingSink& out, const std::string& shown, std::size_t line,
                   std::string unreadableCode, const host::ReadStatus& status,
                   const std::string& also, const std::string& consequence) {
  if (status.code == host::ReadStatus::Code::kNotRegular) {
    Add(out, Severity::kError, shown, line, "not-regular-file",
        "not a regular file (a named pipe, a device or a socket" + also +
            "): the program does not read it, " + consequence);
  } else {
    Add(out, Severity::kError, shown, line, std::move(unreadableCode),
        "cannot be read (" + status.Describe() + also + "): " + consequence);
  }
}

void CheckHomePicture(const std::string& root, FindingSink& out) {
  const std::string path = root + std::string(kHomePicture);
  if (!host::FileExists(path)) return;
  std::string bytes;
  const std::string hostPath = host::MapPath(path);
  const std::string shown = StoredRelative(root, hostPath);
  const host::ReadStatus read = ReadFile(hostPath, bytes);
  if (!read.ok()) {
    AddUnreadable(out, shown, 0, "picture-unreadable", read, "",
                  "the menu window shows an error at start-up");
    return;
  }
  const JpegStatus status = DecodeJpeg(bytes, Decode::kFull);
  if (!status.ok()) {
    Add(out, Severity::kError, shown, 0, "picture-undecodable",
        "cannot be decoded (" + status.message + "): the menu window shows an error at start-up");
  }
}

// --- the photo index --------------------------------------------------------------

bool IsBlankOnly(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

// Splits a record line the way the loader does; the number of tokens split
// before a failure, 6 on success.
int SplitLikeLoader(std::string_view line, std::array<std::string_view, 7>& fields) {
  std::string_view rest = line;
  int got = 0;
  try {
    for (; got < 6; ++got) NextToken(rest, fields[static_cast<std::size_t>(got)], ";");
  } catch (const PhotoIndexError&) {
    return got;
  }
  fields[6] = rest;
  return 6;
}

// A line whose six fields are separated by blanks and whose caption holds a
// ";": the loader splits it at the ";" instead. "\n" never occurs inside a
// line, so NextToken splits at blanks only.
bool BlankSeparatedWithSemicolonCaption(std::string_view line) {
  std::string_view rest = line;
  std::string_view token;
  try {
    for (int i = 0; i < 6; ++i) {
      NextToken(rest, token, "\n");
      if (token.find(';') != std::string_view::npos) return false;
    }
  } catch (const PhotoIndexError&) {
    return false;
  }
  return rest.find(';') != std::string_view::npos;
}

std::string MalformedReason(std::string_view line, int tokens) {
  if (line.empty()) return "the line is empty";
  if (IsBlankOnly(line)) return "the line holds only blanks";
  return "the line holds " + std::to_string(tokens) +
         " separators where 6 are needed (\";\", or blanks on a line without \";\")";
}

// The line of the first Ctrl-Z byte of the file when text other than blanks
// follows it (which the gallery then ignores); 0 when there is none. Read a
// piece at a time.
std::size_t LineOfTextAfterCtrlZ(const std::string& hostPath) {
  host::RegularFile file;
  if (!file.Open(hostPath).ok()) return 0;
  std::vector<char> buffer(64 * 1024);
  std::size_t line = 1;
  bool found = false;
  for (;;) {
    std::size_t got = 0;
    if (!file.Read(buffer.data(), buffer.size(), got).ok() || got == 0) return 0;
    std::string_view chunk(buffer.data(), got);
    if (!found) {
      const std::size_t z = chunk.find('\x1A');
      line += static_cast<std::size_t>(std::count(
          chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(std::min(z, got)), '\n'));
      if (z == std::string_view::npos) continue;
      found = true;
      chunk.remove_prefix(z + 1);
    }
    if (!IsBlankOnly(chunk)) return line;
  }
}

struct IndexScan {
  PhotoIndex records;
  // The line of each record; empty when every line after the header is one.
  std::vector<std::size_t> lineOf;
  bool stopsGallery = false;
  std::size_t LineOf(std::size_t i) const { return lineOf.empty() ? i + 2 : lineOf[i]; }
};

// Reads the index line by line. With keepRecords, the records of the lines
// that are well formed go to scan.records (with their lines); otherwise the
// caller has them from the loader.
host::ReadStatus ScanIndexLines(const std::string& hostPath, const std::string& file,
                                const CheckOptions& options, bool keepRecords, IndexScan& scan,
                                FindingSink& out) {
  auto stop = [&](std::size_t line, std::string code, const std::string& why) {
    Add(out, Severity::kError, file, line, std::move(code),
        (scan.stopsGallery ? "also malformed: " : "the gallery would not open: ") + why);
    scan.stopsGallery = true;
  };

  const host::ReadStatus status = VisitPhotoIndexFile(hostPath, [&](const PhotoIndexLine& line) {
    if (options.progress && line.number % (16 * kProgressStep) == 0)
      options.progress("photo index", line.number, 0);
    if (line.overlong) {
      stop(line.number, "index-line-too-long",
           std::string(line.kind == PhotoIndexLine::Kind::kHeader ? "the header" : "the line") +
               " is longer than 1023 characters (no later line is read)");
      return false;
    }
    switch (line.kind) {
      case PhotoIndexLine::Kind::kHeader: {
        std::array<std::string_view, 7> fields;
        if (SplitLikeLoader(line.text, fields) == 6 &&
            AnsiUpperCase(ExtractFileExt(fields[0])) == ".JPG")
          Add(out, Severity::kWarning, file, line.number, "index-header-record",
              "line 1 reads like a picture record, but the first line is a header and skipped");
        return true;
      }
      case PhotoIndexLine::Kind::kDropped:
        if (!IsBlankOnly(line.text))
          Add(out, Severity::kWarning, file, line.number, "index-last-line-dropped",
              "the last line has no line feed: the gallery ignores it");
        return false;
      case PhotoIndexLine::Kind::kRecord: break;
    }
    const bool blankSeparated = BlankSeparatedWithSemicolonCaption(line.text);
    if (blankSeparated)
      Add(out, Severity::kError, file, line.number, "caption-semicolon",
          "the caption holds \";\" on a line that uses blanks as separators: the line is split "
          "at the \";\" instead");
    std::array<std::string_view, 7> fields;
    const int tokens = SplitLikeLoader(line.text, fields);
    if (tokens < 6) {
      stop(line.number, "index-malformed", MalformedReason(line.text, tokens));
      return true;
    }
    if (!blankSeparated) {
      for (int n = 2; n <= 6; ++n) {
        const std::string_view flag = fields[static_cast<std::size_t>(n - 1)];
        if (flag.find(' ') == std::string_view::npos) continue;
        Add(out, Severity::kError, file, line.number, "caption-semicolon",
            "field " + std::to_string(n) + " reads " + Quoted(flag) +
                ": a \";\" in the caption was taken as the separator where a blank was meant");
        break;
      }
    }
    if (keepRecords) {
      scan.records.Append(fields, true);
      scan.lineOf.push_back(line.number);
    }
    return true;
  });
  if (!status.ok()) return status;

  if (const std::size_t line = LineOfTextAfterCtrlZ(hostPath))
    Add(out, Severity::kWarning, file, line, "index-after-ctrl-z",
        "a Ctrl-Z byte ends the index here: the gallery ignores the rest of the file");
  return status;
}

void CheckCategories(const IndexScan& scan, const std::string& file, FindingSink& out) {
  const PhotoIndex& index = scan.records;
  std::array<std::size_t, kCategoryCount> counts{};
  std::vector<bool> listed(index.Count(), false);
  for (std::size_t i = 0; i < index.Count(); ++i) {
    for (int k = 0; k < kCategoryCount; ++k) {
      if (!index.FieldEqualsUpper(i, CategoryField(k), "YES")) continue;
      ++counts[static_cast<std::size_t>(k)];
      listed[i] = true;
    }
  }
  for (int k = 0; k < kCategoryCount; ++k) {
    const std::size_t n = counts[static_cast<std::size_t>(k)];
    const std::string name(kCategoryNames[static_cast<std::size_t>(k)]);
    Add(out, Severity::kInfo, file, 0, "category-count",
        name + ": " + std::to_string(n) + (n == 1 ? " picture" : " pictures"));
    if (n == 0 && index.Count() > 0)
      Add(out, Severity::kWarning, file, 0, "category-empty",
          name + " lists no picture: its list is empty");
  }
  for (std::size_t i = 0; i < index.Count(); ++i) {
    if (!listed[i])
      Add(out, Severity::kWarning, file, scan.LineOf(i), "record-uncategorised",
          std::string(index.Field(i, kFileNameField)) +
              " is in no category (no flag is \"yes\"): the gallery never lists it");
  }
}

// The first record of each file name, by open addressing over record
// numbers: 16 bytes a record at most, where a map of views would take
// several times that on an index of millions of lines.
class FirstByName {
 public:
  explicit FirstByName(const PhotoIndex& index) : index_(index) {
    std::size_t capacity = 16;
    while (capacity < index.Count() * 2) capacity *= 2;
    slots_.assign(capacity, kEmpty);
  }
  // The first record offered with record i's name; i itself when it is the first.
  std::size_t Offer(std::size_t i) {
    const std::string_view name = index_.Field(i, kFileNameField);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = std::hash<std::string_view>()(name) & mask;; at = (at + 1) & mask) {
      if (slots_[at] == kEmpty) {
        slots_[at] = i;
        return i;
      }
      if (index_.Field(slots_[at], kFileNameField) == name) return slots_[at];
    }
  }

 private:
  static constexpr std::size_t kEmpty = static_cast<std::size_t>(-1);
  const PhotoIndex& index_;
  std::vector<std::size_t> slots_;
};

void CheckDuplicates(const IndexScan& scan, const std::string& file, FindingSink& out) {
  const PhotoIndex& index = scan.records;
  FirstByName first(index);
  for (std::size_t i = 0; i < index.Count(); ++i) {
    const std::size_t earlier = first.Offer(i);
    if (earlier == i) continue;
    if (index.Field(i, kCaptionField) == index.Field(earlier, kCaptionField)) continue;
    Add(out, Severity::kWarning, file, scan.LineOf(i), "picture-duplicate-caption",
        std::string(index.Field(i, kFileNameField)) +
            " is listed again with another caption: the gallery shows the caption of line " +
            std::to_string(scan.LineOf(earlier)) + " for both");
  }
}

// Runs work(0 .. count-1) on every core; the calling thread takes part and
// reports progress. The first exception a call raises is raised again here.
void ForEachParallel(std::size_t count, const std::function<void(std::size_t)>& work,
                     const std::function<void(std::size_t done)>& progress) {
  std::atomic<std::size_t> next{0}, finished{0};
  std::exception_ptr failure;
  std::mutex failureLock;
  auto run = [&](bool reports) {
    std::size_t reported = 0;
    for (std::size_t i; (i = next++) < count;) {
      try {
        work(i);
      } catch (...) {
        const std::lock_guard<std::mutex> lock(failureLock);
        if (!failure) failure = std::current_exception();
        next = count;
      }
      const std::size_t done = ++finished;
      if (reports && progress && done - reported >= kProgressStep) {
        progress(done);
        reported = done;
      }
    }
  };
  const unsigned cores = std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
  std::vector<std::thread> helpers;
  for (unsigned k = 1; k < cores && count > kProgressStep / 16; ++k)
    helpers.emplace_back(run, false);
  run(true);
  for (std::thread& t : helpers) t.join();
  if (failure) std::rethrow_exception(failure);
}

// What the gallery would make of one listed name.
struct PictureCheck {
  enum class Outcome {
    kShown,
    kNotJpg,
    kOutside,
    kMissing,
    kLinkNowhere,
    kUnreadable,
    kUndecodable
  };
  Outcome outcome = Outcome::kShown;
  bool caseOnly = false;
  std::string hostPath;
  std::string jpegMessage;
  host::ReadStatus read;
};

// The first bytes of a regular file (the header of most pictures); *more
// tells whether the file holds more.
host::ReadStatus ReadPrefix(host::RegularFile& file, std::string& out, std::size_t limit,
                            bool& more) {
  out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(file.Size(), limit)));
  std::size_t done = 0;
  while (done < out.size()) {
    std::size_t got = 0;
    const host::ReadStatus status = file.Read(out.data() + done, out.size() - done, got);
    if (!status.ok()) return status;
    if (got == 0) break;
    done += got;
  }
  out.resize(done);
  more = file.Size() > done;
  return {};
}

PictureCheck CheckPicture(const std::string& name, const std::string& galleryPath,
                          const std::string& galleryHost, const FolderNames* folder, bool deep,
                          MemoryBudget& budget) {
  using Outcome = PictureCheck::Outcome;
  PictureCheck check;
  if (AnsiUpperCase(ExtractFileExt(name)) != ".JPG") {
    check.outcome = Outcome::kNotJpg;
    return check;
  }
  if (!IsGalleryFileName(name)) {
    check.outcome = Outcome::kOutside;
    return check;
  }
  if (name.find_first_of("\\/") == std::string::npos && folder != nullptr) {
    const host::DirEntry* entry = folder->Resolve(name);
    if (entry && !entry->isDirectory) {
      check.hostPath = galleryHost + entry->name;
      check.caseOnly = entry->name != name;
    }
  } else if (host::FileExists(galleryPath + name)) {
    check.hostPath = host::MapPath(galleryPath + name);
  }
  if (check.hostPath.empty()) {
    check.outcome = Outcome::kMissing;
    return check;
  }
  // A symbolic link that leads nowhere (to itself, round a loop, to nothing):
  // the gallery's existence test says no.
  if (!host::FileExists(check.hostPath)) {
    check.outcome = Outcome::kLinkNowhere;
    return check;
  }
  host::RegularFile file;
  check.read = file.Open(check.hostPath);
  std::string bytes;
  bool more = false;
  if (check.read.ok()) check.read = ReadPrefix(file, bytes, kHeaderPrefix, more);
  if (!check.read.ok()) {
    check.outcome = Outcome::kUnreadable;
    return check;
  }
  JpegStatus status = DecodeJpeg(bytes, Decode::kHeader);
  // A header beyond the first bytes (large metadata), or a decode in full:
  // the whole file, as the program reads it, within the memory budget.
  if ((!status.ok() && more) || (deep && status.ok() && more)) {
    if (file.Size() > host::kMaxWholeFileSize) {
      check.read = {host::ReadStatus::Code::kTooLarge, 0};
      check.outcome = Outcome::kUnreadable;
      return check;
    }
    file.Close();
    const BudgetHold hold(
        budget, file.Size() == 0 ? 0 : std::max<std::uint64_t>(file.Size(), kHeaderPrefix));
    check.read = ReadFile(check.hostPath, bytes);
    if (!check.read.ok()) {
      check.outcome = Outcome::kUnreadable;
      return check;
    }
    status = DecodeJpeg(bytes, deep ? Decode::kEighth : Decode::kHeader);
  } else if (deep && status.ok()) {
    status = DecodeJpeg(bytes, Decode::kEighth);
  }
  if (!status.ok()) {
    check.outcome = Outcome::kUndecodable;
    check.jpegMessage = status.message;
  }
  return check;
}

void CheckPictures(const std::string& root, const IndexScan& scan, const std::string& file,
                   const CheckOptions& options, FindingSink& out) {
  using Outcome = PictureCheck::Outcome;
  const PhotoIndex& index = scan.records;
  // The names the gallery can list, each once, at its first listed line.
  std::vector<std::size_t> toCheck;
  {
    FirstByName seen(index);
    for (std::size_t i = 0; i < index.Count(); ++i) {
      bool inCategory = false;
      for (int k = 0; k < kCategoryCount && !inCategory; ++k)
        inCategory = index.FieldEqualsUpper(i, CategoryField(k), "YES");
      if (inCategory && seen.Offer(i) == i) toCheck.push_back(i);
    }
  }
  if (toCheck.empty()) return;

  const std::string galleryPath = root + kGalleryFolder;
  const std::string galleryHost = host::MapPath(galleryPath);
  FolderNames folder;
  const bool folderRead = folder.Load(galleryHost);
  MemoryBudget budget(kPictureBudget);

  std::size_t caseOnly = 0, shown = 0;
  // A batch at a time, so that what is held for the findings stays small.
  constexpr std::size_t kBatch = 16 * 1024;
  std::vector<PictureCheck> checks;
  for (std::size_t from = 0; from < toCheck.size(); from += kBatch) {
    const std::size_t count = std::min(kBatch, toCheck.size() - from);
    checks.assign(count, PictureCheck());
    ForEachParallel(
        count,
        [&](std::size_t j) {
          checks[j] =
              CheckPicture(std::string(index.Field(toCheck[from + j], kFileNameField)), galleryPath,
                           galleryHost, folderRead ? &folder : nullptr, options.deepDecode, budget);
        },
        [&](std::size_t done) {
          if (options.progress) options.progress("pictures", from + done, toCheck.size());
        });
    if (options.progress) options.progress("pictures", from + count, toCheck.size());

    for (std::size_t b = 0; b < count; ++b) {
      const std::size_t j = from + b;
      const PictureCheck& check = checks[b];
      const std::string name(index.Field(toCheck[j], kFileNameField));
      const std::size_t line = scan.LineOf(toCheck[j]);
      caseOnly += check.caseOnly ? 1 : 0;
      switch (check.outcome) {
        case Outcome::kShown: ++shown; break;
        case Outcome::kNotJpg:
          Add(out, Severity::kError, file, line, "picture-not-jpg",
              name +
                  " is not a \".JPG\" name: the gallery shows \"Trying to display PDF\" and "
                  "beeps instead");
          break;
        case Outcome::kOutside:
          Add(out, Severity::kError, file, line, "picture-outside-folder",
              name +
                  " names a file outside the gallery folder: the gallery says \"Yikes! File "
                  "does not exist\"");
          break;
        case Outcome::kMissing:
          Add(out, Severity::kError, file, line, "picture-missing",
              name + " is missing: the gallery says \"Yikes! File does not exist\"");
          break;
        case Outcome::kLinkNowhere:
          Add(out, Severity::kError, file, line, "picture-missing",
              name +
                  " is a symbolic link that leads to no file (a loop, or a missing target): the "
                  "gallery says \"Yikes! File does not exist\"");
          break;
        case Outcome::kUnreadable:
          AddUnreadable(out, StoredRelative(root, check.hostPath), 0, "picture-unreadable",
                        check.read, "; index line " + std::to_string(line),
                        "the gallery shows nothing for it");
          break;
        case Outcome::kUndecodable:
          Add(out, Severity::kError, StoredRelative(root, check.hostPath), 0, "picture-undecodable",
              "cannot be decoded (" + check.jpegMessage + "; index line " + std::to_string(line) +
                  "): the gallery shows nothing for it");
          break;
      }
    }
  }

  Add(out, Severity::kInfo, file, 0, "pictures-checked",
      std::to_string(toCheck.size()) + " listed pictures; " + std::to_string(shown) +
          (options.deepDecode ? " decode in full"
                              : " have a sound header (--deep decodes every picture in full)"));
  if (caseOnly > 0)
    Add(out, Severity::kInfo, file, 0, "pictures-case-only",
        std::to_string(caseOnly) +
            " pictures found only by a match without regard to letter case (the index names "
            "them in upper case; the program finds them on every system)");
}

// --- names --------------------------------------------------------------------------

bool IsWindowsReserved(std::string_view name) {
  std::string base(name.substr(0, name.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (char& c : base) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL") return true;
  return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
         base[3] >= '1' && base[3] <= '9';
}

// Characters as Joliet counts them (UTF-16 units).
std::size_t JolietLength(std::string_view name) {
  const std::string utf8 = host::ToDisplayUtf8(name);
  std::size_t units = 0;
  for (const char c : utf8) {
    const auto u = static_cast<unsigned char>(c);
    if ((u & 0xC0) != 0x80) ++units;  // a lead byte starts a character
    if ((u & 0xF8) == 0xF0) ++units;  // beyond the BMP: a surrogate pair
  }
  return units;
}

void CheckOneName(const std::string& shown, std::string_view name, FindingSink& out) {
  const std::size_t length = JolietLength(name);
  if (length > kJolietLongMax) {
    Add(out, Severity::kWarning, shown, 0, "name-too-long",
        "the name is " + std::to_string(length) +
            " characters long: Joliet holds at most 103, so Windows sees it cut short");
  } else if (length > kJolietMax) {
    Add(out, Severity::kInfo, shown, 0, "name-too-long",
        "the name is " + std::to_string(length) +
            " characters long: plain Joliet holds 64; the disc image needs long Joliet names "
            "(as the iso build makes them)");
  }
  std::string bad;
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || std::string_view("<>:\"|?*\\").find(c) != std::string_view::npos) {
      if (u < 0x20) {
        bad += "control character, ";
      } else {
        bad += Quoted(std::string(1, c)) + ", ";
      }
    }
  }
  if (!name.empty() && (name.back() == '.' || name.back() == ' '))
    bad += name.back() == '.' ? "a dot at the end, " : "a blank at the end, ";
  if (!bad.empty()) {
    bad.resize(bad.size() - 2);
    Add(out, Severity::kWarning, shown, 0, "name-windows-chars",
        "Windows cannot hold this name (" + bad + ")");
  }
  if (IsWindowsReserved(name))
    Add(out, Severity::kWarning, shown, 0, "name-windows-reserved",
        "the name is reserved for a device on Windows");
  if (!host::IsValidUtf8(name))
    Add(out, Severity::kWarning, shown, 0, "name-not-utf8",
        "the name is not valid UTF-8 (shown here as Windows-1252): the disc image's Joliet "
        "names cannot carry it");
}

struct NameWalk {
  const CheckOptions& options;
  FindingSink& out;
  std::set<std::filesystem::path> visited;
  std::size_t seen = 0;

  void Folder(const std::string& hostFolder, const std::string& shownFolder) {
    std::error_code ec;
    const std::filesystem::path canonical = std::filesystem::canonical(hostFolder, ec);
    if (!ec && !visited.insert(canonical).second) return;  // a link back up the tree
    std::vector<host::DirEntry> entries;
    if (!host::ListDirectory(hostFolder, entries)) {
      Add(out, Severity::kWarning, shownFolder, 0, "folder-unreadable",
          "the folder cannot be read: its names are not checked");
      return;
    }
    std::unordered_map<std::u32string, std::size_t> byKey;
    byKey.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const host::DirEntry& entry = entries[i];
      const std::string shown = shownFolder.empty() ? entry.name : shownFolder + "/" + entry.name;
      CheckOneName(shown, entry.name, out);
      const auto [it, fresh] = byKey.try_emplace(host::CaseFoldKey(entry.name), i);
      if (!fresh)
        Add(out, Severity::kWarning, shown, 0, "name-case-clash",
            "differs only in letter case from " + Quoted(entries[it->second].name) +
                ": Windows and macOS keep only one of them");
      if (options.progress && ++seen % kProgressStep == 0) options.progress("names", seen, 0);
    }
    for (const host::DirEntry& entry : entries) {
      if (!entry.isDirectory) continue;
      std::string child = hostFolder;
      if (!child.empty() && child.back() != host::PathDelimiter() && child.back() != '/')
        child += host::PathDelimiter();
      Folder(child + entry.name, shownFolder.empty() ? entry.name : shownFolder + "/" + entry.name);
    }
  }
};

// --- accepted findings -----------------------------------------------------------

// The accept file's text, or why it cannot be read (reported as an error).
constexpr std::size_t kMaxAcceptFileSize = 16u * 1024 * 1024;
struct AcceptText {
  bool present = false;
  std::string shown;
  std::string text;
  host::ReadStatus read;
};
AcceptText ReadAcceptFile(const std::string& root, const std::string& given) {
  AcceptText accept;
  std::string hostPath = given;
  accept.shown = given;
  if (given.empty()) {
    const std::string path = root + std::string(kAcceptFileName);
    if (!host::FileExists(path)) return accept;
    hostPath = host::MapPath(path);
    accept.shown = StoredRelative(root, hostPath);
  }
  accept.present = true;
  accept.read = ReadFile(hostPath, accept.text, kMaxAcceptFileSize);
  return accept;
}

}  // namespace

std::string DiscRoot(std::string_view folder) {
  std::string root(folder);
  if (root.empty()) return root;
  const char last = root.back();
  if (last == '/' || last == host::PathDelimiter()) return root;
  root += host::PathDelimiter();
  return root;
}

namespace {

void CheckFixedPathsTo(const std::string& root, FindingSink& out) {
  for (const FixedPath& fixed : FixedPaths()) {
    const std::string path = root + fixed.relative;
    const std::string shown = Shown(fixed.relative);
    const bool present =
        fixed.kind == Kind::kFile ? host::FileExists(path) : host::DirectoryExists(path);
    if (!present) {
      const bool otherKind =
          fixed.kind == Kind::kFile ? host::DirectoryExists(path) : host::FileExists(path);
      std::string what = otherKind ? (fixed.kind == Kind::kFile ? "is a folder, not a file"
                                                                : "is a file, not a folder")
                                   : "is missing";
      Add(out, fixed.whenMissing, shown, 0, "path-missing", what + ": " + fixed.consequence);
      continue;
    }
    if (StoredExactly(root, fixed.relative)) {
      Add(out, Severity::kInfo, shown, 0, "path-present", "present");
    } else {
      Add(out, Severity::kInfo, shown, 0, "path-case-only",
          "found only as " + Quoted(StoredRelative(root, host::MapPath(path))) +
              ", by a match without regard to letter case (the program finds it on every "
              "system)");
    }
  }
  CheckHomePicture(root, out);
}

void CheckPublicationsTo(const std::string& root, FindingSink& out) {
  std::vector<std::string> done;
  for (std::uint8_t author = 0; author <= 1; ++author) {
    for (std::uint8_t type = 0; type <= 3; ++type) {
      const char* folder = PublicationFolder(author, type);
      if (!folder || std::find(done.begin(), done.end(), folder) != done.end()) continue;
      done.emplace_back(folder);
      const std::string path = root + folder;
      if (!host::DirectoryExists(path)) continue;  // reported with the fixed paths
      std::vector<host::DirEntry> entries;
      if (!host::ListDirectory(host::MapPath(path), entries)) {
        Add(out, Severity::kError, Shown(folder), 0, "publications-unreadable",
            "the folder cannot be read: choosing it in the publications dialog shows an error");
        continue;
      }
      const std::size_t n = filelist::SelectFiles(entries, kPublicationMask).size();
      if (n == 0) {
        Add(out, Severity::kWarning, Shown(folder), 0, "publications-empty",
            "lists no PDF file: its publications list is empty");
      } else {
        Add(out, Severity::kInfo, Shown(folder), 0, "publications-count",
            "lists " + std::to_string(n) + (n == 1 ? " PDF file" : " PDF files"));
      }
    }
  }
}

void CheckPhotoIndexTo(const std::string& root, const CheckOptions& options, FindingSink& out) {
  const std::string path = root + kGalleryFolder + kPhotoIndexFileName;
  if (!host::FileExists(path)) return;  // reported with the fixed paths
  const std::string hostPath = host::MapPath(path);
  const std::string file = StoredRelative(root, hostPath);
  const std::string consequence =
      "the gallery says \"Error opening file photo gallery index file\"";

  // The loader's own verdict first: when it loads the file, its records are
  // the ones the gallery lists, one a line after the header. When it refuses
  // the file, the line scan keeps the records of the lines that are sound,
  // so that they are checked too.
  IndexScan scan;
  bool refused = false;
  std::string refusal;
  try {
    if (LoadPhotoIndexFile(path, scan.records) == PhotoIndexLoad::kCannotOpen) {
      host::RegularFile probe;
      host::ReadStatus why = probe.Open(hostPath);
      if (why.ok()) why = {host::ReadStatus::Code::kReadFailed, 0};
      AddUnreadable(out, file, 0, "index-unreadable", why, "", consequence);
      return;
    }
  } catch (const PhotoIndexError& e) {
    refused = true;
    refusal = e.what();
    scan.records.Clear();
  }
  const host::ReadStatus read = ScanIndexLines(hostPath, file, options, refused, scan, out);
  if (!read.ok()) {
    AddUnreadable(out, file, 0, "index-unreadable", read, "", consequence);
    return;
  }
  if (refused && !scan.stopsGallery) {
    Add(out, Severity::kError, file, 0, "index-malformed",
        "the gallery would not open: the index reader refuses the file (" + refusal + ")");
    scan.stopsGallery = true;
  }
  if (scan.records.Empty() && !scan.stopsGallery)
    Add(out, Severity::kWarning, file, 0, "index-no-records",
        "the index lists no picture: the gallery opens with empty lists");
  CheckCategories(scan, file, out);
  CheckDuplicates(scan, file, out);
  CheckPictures(root, scan, file, options, out);
}

void CheckNamesTo(const std::string& root, const CheckOptions& options, FindingSink& out) {
  NameWalk walk{options, out, {}, 0};
  walk.Folder(host::MapPath(root.empty() ? std::string(".") : root), "");
  if (options.progress) options.progress("names", walk.seen, walk.seen);
}

void CheckProgramTo(const std::string& root, FindingSink& out) {
  bool any = false;
  for (const std::string_view name :
       {std::string_view("TesselCD"), std::string_view("TesselCD.exe")}) {
    const std::string path = root + std::string(name);
    if (!host::FileExists(path)) continue;
    any = true;
    Add(out, Severity::kInfo, std::string(name), 0, "program-present", "present");
    if (name == "TesselCD" && !host::HasExecutePermission(host::MapPath(path)))
      Add(out, Severity::kWarning, std::string(name), 0, "program-not-executable",
          "the program has no execute permission: it does not start from the disc");
  }
  if (!any)
    Add(out, Severity::kInfo, "", 0, "program-absent",
        "no program \"TesselCD\" at the root yet (the disc build puts it there)");
}

}  // namespace

void CheckDisc(std::string_view folder, const CheckOptions& options, FindingSink& out) {
  const std::string root = DiscRoot(folder);
  if (!host::DirectoryExists(root.empty() ? std::string(".") : root)) {
    out.Add({Severity::kError, std::string(folder), 0, "disc-missing",
             "is not a folder that can be read"});
    return;
  }
  const AcceptText accept = ReadAcceptFile(root, options.acceptFile);
  AcceptFilter filter(accept.shown, accept.read.ok() ? accept.text : std::string(), out);
  FindingSink& sink = accept.present ? static_cast<FindingSink&>(filter) : out;
  CheckProgramTo(root, sink);
  CheckFixedPathsTo(root, sink);
  CheckPublicationsTo(root, sink);
  CheckPhotoIndexTo(root, options, sink);
  CheckNamesTo(root, options, sink);
  if (!accept.present) return;
  filter.Finish();
  if (!accept.read.ok())
    out.Add({Severity::kError, accept.shown, 0,
             accept.read.code == host::ReadStatus::Code::kNotRegular ? "not-regular-file"
                                                                     : "accept-unreadable",
             "the accept file cannot be read (" + accept.read.Describe() + ")"});
}

namespace {
template <class Check>
Findings Collect(const Check& check) {
  Findings findings;
  FindingList list(findings);
  check(list);
  return findings;
}
}  // namespace

Findings CheckFixedPaths(const std::string& root) {
  return Collect([&](FindingSink& out) { CheckFixedPathsTo(root, out); });
}
Findings CheckPublications(const std::string& root) {
  return Collect([&](FindingSink& out) { CheckPublicationsTo(root, out); });
}
Findings CheckPhotoIndex(const std::string& root, const CheckOptions& options) {
  return Collect([&](FindingSink& out) { CheckPhotoIndexTo(root, options, out); });
}
Findings CheckNames(const std::string& root, const CheckOptions& options) {
  return Collect([&](FindingSink& out) { CheckNamesTo(root, options, out); });
}
Findings CheckProgram(const std::string& root) {
  return Collect([&](FindingSink& out) { CheckProgramTo(root, out); });
}
Findings CheckDisc(std::string_view folder, const CheckOptions& options) {
  return Collect([&](FindingSink& out) { CheckDisc(folder, options, out); });
}

}  // namespace checker
