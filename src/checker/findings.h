#pragma once
// What the disc checker reports: a flat list of findings, each naming a file
// (relative to the disc root, "/"-separated) and, for the photo index, a line.

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace checker {

// error: the program shows an error, or a user's action fails, on this disc.
// warning: the program works, but something is lost or breaks elsewhere.
// info: what was found, and what the program handles by design.
enum class Severity { kInfo, kWarning, kError };

struct Finding {
  Severity severity = Severity::kInfo;
  std::string file;      // as stored on the disc (bytes; shown as UTF-8)
  std::size_t line = 0;  // 1-based line of `file`; 0 when none
  std::string code;      // stable identifier, e.g. "index-malformed"
  std::string message;
  // Named by the publisher's accept file: still reported, but not counted.
  bool accepted = false;
};

using Findings = std::vector<Finding>;

std::string_view SeverityName(Severity severity);

// Where the checks put their findings as they find them, so that a disc
// with millions of them is reported without holding them all.
class FindingSink {
 public:
  virtual ~FindingSink() = default;
  virtual void Add(Finding finding) = 0;
};

// Keeps every finding, in order.
class FindingList : public FindingSink {
 public:
  explicit FindingList(Findings& into) : into_(into) {}
  void Add(Finding finding) override { into_.push_back(std::move(finding)); }

 private:
  Findings& into_;
};

// 0: no warning and no error; 1: warnings only; 2: at least one error.
// Accepted findings do not count.
int ExitStatus(const Findings& findings);

// Text output repeats the findings of one code at most this often; the rest
// of a run of them is one line "and N more like this [CODE]".
inline constexpr std::size_t kTextRepeatLimit = 20;

// Writes the findings as they come, as text or JSON, to `write`, counting
// them; Finish() ends the output (the summary line, or the counts that close
// the JSON object).
//
// Text: one line per finding, "FILE[:LINE]: SEVERITY: MESSAGE [CODE]", at
// most kTextRepeatLimit of one code, then a summary line. Names that are not
// valid UTF-8 are shown as Windows-1252. An accepted finding's severity reads
// "accepted (error)".
//
// JSON: {"disc": ..., "findings": [{"severity", "file", "line", "code",
// "message" [, "accepted": true]}, ...], "status": 0|1|2, "errors": n,
// "warnings": n, "info": n, "accepted": n}, every finding included. The counts
// of each severity leave out the accepted findings.
class ReportWriter : public FindingSink {
 public:
  enum class Format { kText, kJson };
  using Write = std::function<void(std::string_view)>;
  ReportWriter(Format format, std::string_view disc, Write write);
  void Add(Finding finding) override;
  void Finish();
  int ExitStatus() const;

 private:
  void EndRun();

  Format format_;
  Write write_;
  std::array<std::size_t, 4> counts_{};  // by severity, then the accepted ones
  bool first_ = true;
  std::unordered_map<std::string, std::size_t> shownByCode_;
  std::string runCode_;
  std::size_t runHidden_ = 0;
  std::string line_;
};

// The whole output for a list of findings, as ReportWriter writes it.
std::string FormatText(const Findings& findings);
std::string FormatJson(std::string_view disc, const Findings& findings);

// The publisher's list of deliberate findings, at the disc root.
inline constexpr std::string_view kAcceptFileName = "tesselcd-check.accept";

// Marks the findings an accept file names as they pass on to `next`. Each
// line of the file that is not empty once a comment ("#" to the end of the
// line) is cut off reads "CODE FILE" or "CODE FILE:LINE", FILE as the text
// output shows it; it marks every finding with that code, file and (when
// given) line as accepted. Finish() passes on an error for each malformed
// line and a warning for each line that matched no finding, both naming
// `acceptFile` and the line.
class AcceptFilter : public FindingSink {
 public:
  AcceptFilter(std::string_view acceptFile, std::string_view text, FindingSink& next);
  ~AcceptFilter() override;
  void Add(Finding finding) override;
  void Finish();

 private:
  struct Line;
  std::string acceptFile_;
  std::vector<Line> lines_;
  Findings own_;
  FindingSink& next_;
};

// The same on a list of findings already made: marks them and appends the
// accept file's own findings.
void ApplyAccepted(std::string_view acceptFile, std::string_view text, Findings& findings);

}  // namespace checker
