#pragma once
// What the disc checker reports: a flat list of findings, each naming a file
// (relative to the disc root, "/"-separated) and, for the photo index, a line.

#include <cstddef>
#include <string>
#include <string_view>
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

// 0: no warning and no error; 1: warnings only; 2: at least one error.
// Accepted findings do not count.
int ExitStatus(const Findings& findings);

// One line per finding: "FILE[:LINE]: SEVERITY: MESSAGE [CODE]", then a
// summary line. Names that are not valid UTF-8 are shown as Windows-1252. An
// accepted finding's severity reads "accepted (error)".
std::string FormatText(const Findings& findings);

// {"disc": ..., "status": 0|1|2, "errors": n, "warnings": n, "info": n,
//  "accepted": n, "findings": [{"severity", "file", "line", "code", "message"
//  [, "accepted": true]}, ...]}. The counts of each severity leave out the
// accepted findings.
std::string FormatJson(std::string_view disc, const Findings& findings);

// The publisher's list of deliberate findings, at the disc root.
inline constexpr std::string_view kAcceptFileName = "tesselcd-check.accept";

// Applies an accept file's text to the findings. Each line that is not empty
// once a comment ("#" to the end of the line) is cut off reads "CODE FILE" or
// "CODE FILE:LINE", FILE as FormatText shows it; it marks every finding with
// that code, file and (when given) line as accepted. Appends an error for each
// malformed line and a warning for each line that matches no finding, both
// naming `acceptFile` and the line.
void ApplyAccepted(std::string_view acceptFile, std::string_view text, Findings& findings);

}  // namespace checker
