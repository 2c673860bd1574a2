// tesselcd-check: checks a disc tree before it goes out, reading it the way
// the program does. Exit status 0 when the program works on the disc without
// an error, 1 with warnings only, 2 with errors (or when it cannot run).

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "checker/disc_checks.h"
#include "checker/findings.h"
#include "host/host.h"
#include "start_page/disc_view.h"
#include "start_page/staleness.h"

namespace {

constexpr char kUsage[] =
    "Usage: tesselcd-check [--json] [--deep] [--progress] [--accept FILE] [DISC_FOLDER]\n"
    "\n"
    "Checks a disc tree the way TesselCD reads it: the fixed paths, the PDF lists\n"
    "of the publication folders, the photo index and its pictures, the file\n"
    "names, the GIS layers and the field-data tables (.xls, .mdb). DISC_FOLDER\n"
    "defaults to the folder of this program.\n"
    "\n"
    "  --json         the findings as JSON on standard output\n"
    "  --deep         decode every listed picture in full, not only its header\n"
    "  --progress     report progress on standard error (the default on a terminal)\n"
    "  --accept FILE  the deliberate findings, one \"CODE FILE[:LINE]\" a line, in\n"
    "                 place of the disc's own tesselcd-check.accept; they are still\n"
    "                 reported, as accepted, but do not count\n"
    "\n"
    "Exit status: 0 the program works on the disc without an error, 1 warnings\n"
    "only, 2 errors. Accepted findings do not count.\n";

// Progress on standard error, at most a few times a second: rewritten in place
// on a terminal, one line at a time otherwise.
class ProgressLine {
 public:
  // Finish() acts only in terminal mode, so on a file or pipe the destructor writes nothing. When
  // an exception leaves Run, it wipes the progress text before main prints its message.
  explicit ProgressLine(bool terminal) : terminal_(terminal) {}
  ~ProgressLine() { Finish(); }

  void operator()(std::string_view phase, std::size_t done, std::size_t total) {
    const auto now = std::chrono::steady_clock::now();
    const bool complete = total > 0 && done >= total;
    const auto every = terminal_ ? std::chrono::milliseconds(100) : std::chrono::seconds(1);
    // A report is dropped only when it is in the same phase, not the last one, and too soon. On a
    // terminal, "3 of 40" that comes 50 ms after "2 of 40" is skipped, while "40 of 40" or a new
    // phase is printed at once. With a total of 0 nothing counts as complete.
    if (!complete && phase == phase_ && now - last_ < every) return;
    last_ = now;
    phase_ = std::string(phase);
    std::string text = phase_ + ": " + std::to_string(done);
    if (total > 0) text += " of " + std::to_string(total);
    if (terminal_) {
      // The padding to 60 columns covers what a longer text before it left on the line. No newline
      // is written, so shown_ records that the line must be wiped before other output.
      std::fprintf(stderr, "\r%-60s", text.c_str());
      shown_ = true;
    } else {
      std::fprintf(stderr, "%s\n", text.c_str());
    }
    std::fflush(stderr);
  }

  void Finish() {
    // Makes a repeated call harmless: the report's writer calls this for each piece of text, Run
    // calls it again at the end, and so does the destructor.
    if (!shown_) return;
    std::fprintf(stderr, "\r%-60s\r", "");
    std::fflush(stderr);
    shown_ = false;
  }

 private:
  bool terminal_;
  bool shown_ = false;
  std::string phase_;
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace

int Run(int argc, char** argv) {
  bool json = false;
  bool deep = false;
  bool progress = host::IsTerminal(stderr);
  // Keeps what the terminal test found before --progress can change `progress`: with the option
  // and standard error sent to a file, progress comes as separate lines, not rewritten in place.
  const bool terminal = progress;
  std::string folder;
  bool folderGiven = false;
  std::string accept;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--json") {
      json = true;
    } else if (arg == "--deep") {
      deep = true;
    } else if (arg == "--progress") {
      progress = true;
    } else if (arg == "--accept") {
      // An empty name is refused because an empty acceptFile is also what the checker gets when
      // the option is not given.
      if (i + 1 == argc || argv[i + 1][0] == '\0') {
        std::fprintf(stderr, "tesselcd-check: --accept needs a file\n\n%s", kUsage);
        return 2;
      }
      accept = argv[++i];
    } else if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--") {
      // The argument after "--" is taken as the folder even when it begins with "-".
      if (i + 1 < argc && !folderGiven) {
        folder = argv[++i];
        folderGiven = true;
      }
    } else if (!arg.empty() && arg.front() == '-') {
      std::fprintf(stderr, "tesselcd-check: unknown option %s\n\n%s", argv[i], kUsage);
      return 2;
    } else if (!folderGiven) {
      folder = std::string(arg);
      folderGiven = true;
    } else {
      std::fprintf(stderr, "tesselcd-check: one disc folder only\n\n%s", kUsage);
      return 2;
    }
  }
  // Tests the flag, not the text, so a folder given as an empty argument is not replaced by the
  // program's own.
  if (!folderGiven) folder = host::ExtractFilePath(host::ExeName());

  // Declared before `options` and `report`, whose callbacks hold a reference to it, so it is
  // destroyed after them.
  ProgressLine line(terminal);
  checker::CheckOptions options;
  options.deepDecode = deep;
  options.acceptFile = accept;
  // A start page at the root is held against the content by the start page's
  // own comparison; the finding is the checker's.
  options.startPageDrift = [](const std::string& root, const checker::TableReads* tables) {
    startpage::Staleness staleness = startpage::CompareWithDisc(root, tables);
    // The values are matched by position: `gone` must come before `added`, because the finding
    // counts the first as links no longer right and the second as missing.
    return checker::StartPageDrift{staleness.present, std::string(startpage::kIndexPage),
                                   std::move(staleness.gone), std::move(staleness.added)};
  };
  // Otherwise options.progress stays empty, which the checks test for before they call it.
  if (progress) {
    options.progress = [&line](std::string_view phase, std::size_t done, std::size_t total) {
      line(phase, done, total);
    };
  }
  // Findings go out as they are found: a disc can hold millions of them.
  checker::ReportWriter report(
      json ? checker::ReportWriter::Format::kJson : checker::ReportWriter::Format::kText, folder,
      [&line](std::string_view text) {
        // Standard output and standard error may be the same terminal: without this, a finding
        // would start in the middle of the progress text.
        line.Finish();
        std::fwrite(text.data(), 1, text.size(), stdout);
      });
  checker::CheckDisc(folder, options, report);
  line.Finish();
  // Comes before the flush, so that any closing text it sends through the writer goes out too.
  report.Finish();
  std::fflush(stdout);
  return report.ExitStatus();
}

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    // Puts out the findings still in the buffer, so they come before the error message.
    std::fflush(stdout);
    std::fprintf(stderr, "\ntesselcd-check: stopped by an error: %s\n", e.what());
  } catch (...) {
    std::fflush(stdout);
    std::fprintf(stderr, "\ntesselcd-check: stopped by an unknown error\n");
  }
  // Reached only after an exception. A check that broke off must not return 0 or 1, which would
  // pass for a finished one.
  return 2;
}
