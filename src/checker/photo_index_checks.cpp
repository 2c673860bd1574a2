// The photo index: what stops the gallery from opening, lines that are
// dropped or misread, the categories and the captions.

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "checker/check_support.h"
#include "checker/disc_checks.h"
#include "checker/index_scan.h"
#include "disc/photo_index.h"
#include "disc/picture_names.h"
#include "host/sysutils.h"

namespace checker {
namespace {

// The gallery's category list (forms/photogallery.ui), in flag order.
constexpr std::array<std::string_view, kCategoryCount> kCategoryNames = {
    "Drill Core", "Outcrop", "Hand Sample", "Structure", "Miscellaneous"};

bool IsBlankOnly(std::string_view text) { return TrimView(text).empty(); }

// Splits a record line the way the loader does; the number of tokens split
// before a failure, 6 on success.
int SplitLikeLoader(std::string_view line, std::array<std::string_view, 7>& fields) {
  std::string_view rest = line;
  int got = 0;
  try {
    for (; got < 6; ++got) NextToken(rest, fields[static_cast<std::size_t>(got)], ";");
  } catch (const PhotoIndexError&) { return got; }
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
  } catch (const PhotoIndexError&) { return false; }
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
        if (SplitLikeLoader(line.text, fields) == 6 && IsGalleryPictureName(fields[0]))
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

}  // namespace

void CheckPhotoIndexTo(const std::string& root, const CheckOptions& options, FindingSink& out) {
  const std::string path = root + kGalleryFolder + kPhotoIndexFileName;
  if (!host::FileExists(path)) return;  // reported with the fixed paths
  const std::string hostPath = host::MapPath(path);
  const std::string file = StoredRelative(root, hostPath);
  const std::string consequence =
      "the gallery says \"Error opening file photo gallery index file\"";

  // Larger than any index: the gallery refuses it by its size, and so does
  // this check, without reading it.
  {
    host::RegularFile probe;
    if (probe.Open(hostPath).ok() && probe.Size() > kMaxPhotoIndexFileSize) {
      Add(out, Severity::kError, file, 0, "index-too-large",
          "the index holds " + std::to_string(probe.Size()) + " bytes, more than the " +
              std::to_string(kMaxPhotoIndexFileSize / (1024 * 1024)) +
              " MiB the gallery reads: " + consequence);
      return;
    }
  }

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

}  // namespace checker
