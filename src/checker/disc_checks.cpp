/*
 * Runs the families of checks over one disc and hands their findings on. CheckDisc works out the
 * root, puts an AcceptFilter in front of the caller's sink when there is an accept file, and runs
 * the checks one after the other into whichever sink results. The filter marks findings as they
 * pass and is finished after the last of them, since only then is it known which accept lines
 * matched nothing. The functions that return Findings run one family, or the whole, into a list.
 */
#include "checker/disc_checks.h"

#include <string>
#include <string_view>

#include "checker/check_support.h"

// The checks themselves are one file per family (fixed_path_checks.cpp,
// publication_checks.cpp, photo_index_checks.cpp with picture_checks.cpp,
// name_checks.cpp, start_page_checks.cpp, layer_checks.cpp, table_checks.cpp);
// the severity of every finding is in check_support.h.

namespace checker {
namespace {

// --- accepted findings -----------------------------------------------------------

// The accept file's text, or why it cannot be read (reported as an error).
constexpr std::size_t kMaxAcceptFileSize = 16u * 1024 * 1024;
struct AcceptText {
  bool present = false;
  std::string shown;
  std::string text;
  host::ReadStatus read;
};
// A path given by the caller counts as present even when nothing is there, so a wrong path ends as
// a read error. Without one, a disc that has no accept file is no finding.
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

void CheckDisc(std::string_view folder, const CheckOptions& options, FindingSink& out) {
  const std::string root = tools::DiscRoot(folder);
  // An empty root stands for the current folder, so "." is tested in its place.
  if (!host::DirectoryExists(root.empty() ? std::string(".") : root)) {
    out.Add({Severity::kError, std::string(folder), 0, "disc-missing",
             "is not a folder that can be read"});
    return;
  }
  const AcceptText accept = ReadAcceptFile(root, options.acceptFile);
  // An unreadable file gives the filter no lines: nothing is accepted and no line is called stale.
  // The read error itself is added at the end.
  AcceptFilter filter(accept.shown, accept.read.ok() ? accept.text : std::string(), out);
  FindingSink& sink = accept.present ? static_cast<FindingSink&>(filter) : out;
  CheckProgramTo(root, sink);
  CheckFixedPathsTo(root, sink);
  CheckPublicationsTo(root, sink);
  CheckPhotoIndexTo(root, options, sink);
  CheckNamesTo(root, options, sink);
  // The table files are read once: the start page's comparison takes the
  // reads, and their findings keep their place after the layers'.
  Findings tableFindings;
  TableReads tableReads;
  {
    // This list bypasses the accept filter only for now: the findings go through `sink` when they
    // are replayed below, so accept lines still apply to them.
    FindingList tables(tableFindings);
    CheckTablesTo(root, options, tables, &tableReads);
  }
  CheckStartPageTo(root, options, sink, &tableReads);
  CheckLayersTo(root, sink);
  for (Finding& finding : tableFindings) sink.Add(std::move(finding));
  if (!accept.present) return;
  filter.Finish();
  // Goes straight to `out`, past the filter, after everything else.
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
// No table reads are handed over here, unlike in CheckDisc.
Findings CheckStartPage(const std::string& root, const StartPageDriftFn& drift) {
  CheckOptions options;
  options.startPageDrift = drift;
  return Collect([&](FindingSink& out) { CheckStartPageTo(root, options, out); });
}
Findings CheckLayers(const std::string& root) {
  return Collect([&](FindingSink& out) { CheckLayersTo(root, out); });
}
Findings CheckTables(const std::string& root, const CheckOptions& options) {
  return Collect([&](FindingSink& out) { CheckTablesTo(root, options, out); });
}
Findings CheckProgram(const std::string& root) {
  return Collect([&](FindingSink& out) { CheckProgramTo(root, out); });
}
// Three arguments pick the overload that takes a sink, so this does not call itself.
Findings CheckDisc(std::string_view folder, const CheckOptions& options) {
  return Collect([&](FindingSink& out) { CheckDisc(folder, options, out); });
}

}  // namespace checker
