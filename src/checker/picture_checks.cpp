// The pictures the photo index lists: what the gallery makes of each name,
// checked on every core within a shared memory budget.

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "checker/check_support.h"
#include "checker/disc_checks.h"
#include "checker/folder_names.h"
#include "checker/index_scan.h"
#include "tools_shared/parallel.h"
#include "disc/disc_paths.h"
#include "disc/picture_names.h"
#include "jpeg/jpeg_orientation.h"

namespace checker {
namespace {

constexpr std::size_t kHeaderPrefix = 64 * 1024;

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
  int orientation = 1;  // the Exif orientation of a picture that is shown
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

// What an Exif orientation does to the stored pixels to make them upright.
const char* OrientationText(int orientation) {
  switch (orientation) {
    case 2: return "mirrored left to right";
    case 3: return "turned half round";
    case 4: return "mirrored top to bottom";
    case 5: return "mirrored across its diagonal";
    case 6: return "stored on its side, turned a quarter clockwise";
    case 7: return "mirrored across its other diagonal";
    case 8: return "stored on its side, turned a quarter counter-clockwise";
    default: return "as stored";
  }
}

PictureCheck CheckPicture(const std::string& name, const std::string& galleryPath,
                          const std::string& galleryHost, const FolderNames* folder, bool deep,
                          MemoryBudget& budget) {
  using Outcome = PictureCheck::Outcome;
  PictureCheck check;
  if (!IsGalleryPictureName(name)) {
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
  } else {
    check.orientation =
        JpegOrientation(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  }
  return check;
}

}  // namespace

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
    tools::ForEachParallel(
        count, kProgressStep,
        [&](std::size_t j) {
          checks[j] =
              CheckPicture(std::string(index.Field(toCheck[from + j], kFileNameField)), galleryPath,
                           galleryHost, folderRead ? &folder : nullptr, options.deepDecode, budget);
        },
        [&](std::size_t done) {
          if (options.progress) options.progress("pictures", from + done, toCheck.size());
        });

    for (std::size_t b = 0; b < count; ++b) {
      const std::size_t j = from + b;
      const PictureCheck& check = checks[b];
      const std::string name(index.Field(toCheck[j], kFileNameField));
      const std::size_t line = scan.LineOf(toCheck[j]);
      caseOnly += check.caseOnly ? 1 : 0;
      switch (check.outcome) {
        case Outcome::kShown:
          ++shown;
          if (check.orientation != 1)
            Add(out, Severity::kInfo, StoredRelative(root, check.hostPath), 0, "picture-oriented",
                "carries the Exif orientation " + std::to_string(check.orientation) + " (" +
                    OrientationText(check.orientation) + "; index line " + std::to_string(line) +
                    "): the gallery and the start page show it turned upright, as cameras "
                    "and browsers do");
          break;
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

}  // namespace checker
