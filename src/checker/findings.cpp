/*
 * Turns findings into text or JSON and applies the publisher's accept file to them. Both jobs are
 * sinks that can be chained: AcceptFilter marks a finding and passes it on, and ReportWriter
 * counts it and writes it at once, so neither stores the findings that pass through. Each needs
 * its Finish() after the last Add, the filter's first, because that still sends findings on to the
 * writer. The Format and ApplyAccepted functions run the same classes over a finished list.
 */
#include "checker/findings.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "host/host.h"

namespace checker {
namespace {

// Counts indexed by Severity, accepted findings left out; the accepted ones last.
constexpr std::size_t kAccepted = 3;
// The enum values serve as indexes: 0 info, 1 warning, 2 error. One accepted error and one plain
// warning give {0, 1, 0, 1}.
std::array<std::size_t, 4> Counts(const Findings& findings) {
  std::array<std::size_t, 4> counts{};
  for (const Finding& f : findings)
    ++counts[f.accepted ? kAccepted : static_cast<std::size_t>(f.severity)];
  return counts;
}

// The file as the text output shows it, and as accept files name it.
std::string ShownFile(const Finding& f) {
  // A finding without a file is shown as ".", so an accept line can name it too: "program-absent
  // .".
  return f.file.empty() ? std::string(".") : host::ToDisplayUtf8(f.file);
}

// The carriage return is here for files with CRLF line ends, as lines are split at the line feed
// alone.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

struct AcceptLine {
  std::string code;
  std::string file;
  std::size_t line = 0;  // 0: any line
};

// Reads "CODE FILE[:LINE]" (comment and outer blanks removed); returns why it
// is malformed, or "" when it is not.
std::string ParseAcceptLine(std::string_view text, AcceptLine& out) {
  // npos is the largest value, so min gives whichever blank comes first, and npos only when there
  // is neither.
  const std::size_t codeEnd = std::min(text.find(' '), text.find('\t'));
  if (codeEnd == std::string_view::npos) return "expected \"CODE FILE[:LINE]\", found no FILE";
  out.code = std::string(text.substr(0, codeEnd));
  const bool codeOk = std::all_of(out.code.begin(), out.code.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
  if (!codeOk) return "\"" + out.code + "\" is not a finding code";
  std::string_view file = Trim(text.substr(codeEnd));
  const std::size_t colon = file.rfind(':');
  if (colon != std::string_view::npos) {
    const std::string_view digits = file.substr(colon + 1);
    if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      // A long run of digits may wrap around here, which is defined for unsigned values; the
      // length test below then rejects it.
      for (const char c : digits) out.line = out.line * 10 + static_cast<std::size_t>(c - '0');
      // all_of is true for an empty range, so a name ending in ":" gets this far.
      if (digits.empty()) return "no line number after \":\"";
      // Zero is refused because in AcceptLine it means any line. Nine digits fit in 32 bits.
      if (digits.size() > 9 || out.line == 0)
        return "\"" + std::string(digits) + "\" is not a line number";
      file = Trim(file.substr(0, colon));
    }
  }
  // Reached with an empty name by input such as "some-code :5", where the colon has nothing before
  // it.
  if (file.empty()) return "expected \"CODE FILE[:LINE]\", found no FILE";
  out.file = std::string(file);
  return "";
}

void AppendJsonString(std::string& out, std::string_view bytes) {
  const std::string text = host::ToDisplayUtf8(bytes);
  out += '"';
  for (const char c : text) {
    // Where char is signed, UTF-8 bytes from 0x80 up would be negative and pass for control
    // characters; as unsigned they are copied as they are.
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (u < 0x20 || u == 0x7F) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

}  // namespace

std::string_view SeverityName(Severity severity) {
  switch (severity) {
    case Severity::kError: return "error";
    case Severity::kWarning: return "warning";
    case Severity::kInfo: break;
  }
  return "info";
}

int ExitStatus(const Findings& findings) {
  const auto counts = Counts(findings);
  if (counts[static_cast<std::size_t>(Severity::kError)] > 0) return 2;
  if (counts[static_cast<std::size_t>(Severity::kWarning)] > 0) return 1;
  return 0;
}

// --- the report ------------------------------------------------------------------

ReportWriter::ReportWriter(Format format, std::string_view disc, Write write)
    : format_(format), write_(std::move(write)) {
  // The head goes out before any finding is known and leaves the array open; Finish() closes it.
  if (format_ == Format::kJson) {
    std::string head = "{\n  \"disc\": ";
    AppendJsonString(head, disc);
    head += ",\n  \"findings\": [";
    write_(head);
  }
}

void ReportWriter::Add(Finding f) {
  // Counted before the repeat limit is applied, so the summary and exit status include findings
  // that are not shown.
  ++counts_[f.accepted ? kAccepted : static_cast<std::size_t>(f.severity)];
  std::string& out = line_;
  out.clear();
  if (format_ == Format::kJson) {
    // The comma goes in front of every object but the first, since the writer cannot tell which
    // finding will be the last.
    out += first_ ? "\n    {" : ",\n    {";
    first_ = false;
    out += "\"severity\": ";
    AppendJsonString(out, SeverityName(f.severity));
    out += ", \"file\": ";
    AppendJsonString(out, f.file);
    out += ", \"line\": " + std::to_string(f.line);
    out += ", \"code\": ";
    AppendJsonString(out, f.code);
    out += ", \"message\": ";
    AppendJsonString(out, f.message);
    if (f.accepted) out += ", \"accepted\": true";
    out += "}";
    write_(out);
    return;
  }
  if (f.code != runCode_) {
    // Must come before runCode_ changes, because the line it writes names the old code.
    EndRun();
    runCode_ = f.code;
  }
  // The limit holds for the whole output, not for one run. With 25 of code A, one B and 3 more A,
  // the text has 20 lines of A, "and 5 more", the B line, then "and 3 more".
  std::size_t& shown = shownByCode_[f.code];
  if (shown >= kTextRepeatLimit) {
    ++runHidden_;
    return;
  }
  ++shown;
  out += ShownFile(f);
  if (f.line > 0) out += ":" + std::to_string(f.line);
  out += ": ";
  if (f.accepted) out += "accepted (";
  out += SeverityName(f.severity);
  out += f.accepted ? "): " : ": ";
  out += host::ToDisplayUtf8(f.message);
  out += " [" + f.code + "]\n";
  write_(out);
}

void ReportWriter::EndRun() {
  if (runHidden_ > 0)
    write_("and " + std::to_string(runHidden_) + " more like this [" + runCode_ + "]\n");
  runHidden_ = 0;
}

int ReportWriter::ExitStatus() const {
  if (counts_[static_cast<std::size_t>(Severity::kError)] > 0) return 2;
  if (counts_[static_cast<std::size_t>(Severity::kWarning)] > 0) return 1;
  return 0;
}

void ReportWriter::Finish() {
  const auto& counts = counts_;
  if (format_ == Format::kJson) {
    // With no findings the bracket closes on the line that opened it, giving "[]".
    std::string out = first_ ? "]" : "\n  ]";
    out += ",\n  \"status\": " + std::to_string(ExitStatus());
    out += ",\n  \"errors\": " + std::to_string(counts[2]);
    out += ",\n  \"warnings\": " + std::to_string(counts[1]);
    out += ",\n  \"info\": " + std::to_string(counts[0]);
    out += ",\n  \"accepted\": " + std::to_string(counts[kAccepted]);
    out += "\n}\n";
    write_(out);
    return;
  }
  // The last run has no change of code after it to write its "more like this" line.
  EndRun();
  std::string out = std::to_string(counts[2]) + " error(s), " + std::to_string(counts[1]) +
                    " warning(s), " + std::to_string(counts[0]) + " note(s)";
  if (counts[kAccepted] > 0) out += ", " + std::to_string(counts[kAccepted]) + " accepted";
  out += "\n";
  write_(out);
}

namespace {
std::string Format(ReportWriter::Format format, std::string_view disc, const Findings& findings) {
  std::string out;
  ReportWriter writer(format, disc, [&](std::string_view text) { out += text; });
  for (const Finding& f : findings) writer.Add(f);
  writer.Finish();
  return out;
}
}  // namespace

std::string FormatText(const Findings& findings) {
  return Format(ReportWriter::Format::kText, "", findings);
}

std::string FormatJson(std::string_view disc, const Findings& findings) {
  return Format(ReportWriter::Format::kJson, disc, findings);
}

// --- accepted findings ------------------------------------------------------------

struct AcceptFilter::Line {
  std::size_t number = 0;
  std::string text;  // as written, comment and outer blanks removed
  AcceptLine accept;
  // Set by the first finding that fits; lines still false at Finish() are stale.
  bool matched = false;
};

AcceptFilter::AcceptFilter(std::string_view acceptFile, std::string_view text, FindingSink& next)
    : acceptFile_(acceptFile), next_(next) {
  // Left in place, the mark would become part of the first line's code and make that line
  // malformed.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // as Notepad saves it
  for (std::size_t number = 1; !text.empty(); ++number) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    // The last line may lack a line feed; then end + 1 would go past the end, hence the min.
    text.remove_prefix(std::min(end + 1, text.size()));
    line = Trim(line.substr(0, line.find('#')));
    // Skipped lines still advance `number`, so reports give the line as an editor shows it.
    if (line.empty()) continue;
    Line parsed;
    parsed.number = number;
    parsed.text = std::string(line);
    const std::string problem = ParseAcceptLine(line, parsed.accept);
    if (!problem.empty()) {
      own_.push_back({Severity::kError, acceptFile_, number, "accept-malformed",
                      "malformed line: " + problem});
      continue;
    }
    lines_.push_back(std::move(parsed));
  }
}

// Defined here because Line is incomplete in the header, and destroying the vector needs the full
// type.
AcceptFilter::~AcceptFilter() = default;

void AcceptFilter::Add(Finding f) {
  std::string shown;
  // The loop goes on after a match, so that a duplicate line, or a "FILE" line beside a
  // "FILE:LINE" one, is marked as matched too and not reported as stale.
  for (Line& line : lines_) {
    const AcceptLine& accept = line.accept;
    if (f.code != accept.code || (accept.line != 0 && f.line != accept.line)) continue;
    // The name is converted only once a line's code and number fit, and then kept for the
    // remaining lines.
    if (shown.empty()) shown = ShownFile(f);
    if (shown != accept.file) continue;
    f.accepted = true;
    line.matched = true;
  }
  next_.Add(std::move(f));
}

// Call it once, after the last Add. These findings go directly to `next_`, so an accept file
// cannot accept its own errors.
void AcceptFilter::Finish() {
  // In the order of the file's lines.
  Findings own = std::move(own_);
  own_.clear();
  for (const Line& line : lines_) {
    if (!line.matched)
      own.push_back({Severity::kWarning, acceptFile_, line.number, "accept-stale",
                     "accepted finding not found: " + line.text});
  }
  // Malformed lines were collected first and stale ones appended, so sorting by line number brings
  // them together.
  std::stable_sort(own.begin(), own.end(),
                   [](const Finding& a, const Finding& b) { return a.line < b.line; });
  for (Finding& f : own) next_.Add(std::move(f));
}

void ApplyAccepted(std::string_view acceptFile, std::string_view text, Findings& findings) {
  Findings out;
  FindingList list(out);
  AcceptFilter filter(acceptFile, text, list);
  // The findings are moved out one by one; the caller's list is then replaced by the marked ones,
  // with the accept file's own at the end.
  for (Finding& f : findings) filter.Add(std::move(f));
  filter.Finish();
  findings = std::move(out);
}

}  // namespace checker
