/*
 * Turns the parts of a finding into one record for the sink; a failed read is worded here too,
 * then goes through the same Add.
 */
#include "checker/check_support.h"

#include <utility>

namespace checker {

void Add(FindingSink& out, Severity severity, std::string file, std::size_t line, std::string code,
         std::string message) {
  out.Add({severity, std::move(file), line, std::move(code), std::move(message)});
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// `also` is joined on inside the parentheses without a space, so it must bring its own separator;
// `consequence` ends the message.
void AddUnreadable(FindingSink& out, const std::string& shown, std::size_t line,
                   std::string unreadableCode, const host::ReadStatus& status,
                   const std::string& also, const std::string& consequence) {
  // Here the caller's unreadableCode is ignored for a fixed code.
  if (status.code == host::ReadStatus::Code::kNotRegular) {
    Add(out, Severity::kError, shown, line, "not-regular-file",
        "not a regular file (a named pipe, a device or a socket" + also +
            "): the program does not read it, " + consequence);
  } else {
    Add(out, Severity::kError, shown, line, std::move(unreadableCode),
        "cannot be read (" + status.Describe() + also + "): " + consequence);
  }
}

}  // namespace checker
