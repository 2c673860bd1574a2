/*
 * Turns a cell into its display text, its kind deciding which of the value fields is read, and
 * gives each table problem a fixed word.
 */
#include "readers/table_sink.h"

#include "readers/table_values.h"

namespace tables {

std::string Cell::Text() const {
  switch (kind) {
    case Kind::kEmpty: return {};
    case Kind::kInteger: return std::to_string(integer);
    case Kind::kNumber: return NumberText(number);
    case Kind::kBoolean: return std::string(BoolText(integer != 0));
    case Kind::kCurrency: return CurrencyText(integer);
    case Kind::kBinary: return "binary data, " + std::to_string(integer) + " bytes";
    // These kinds carry their finished text already; for the dates and times the serial in
    // `number` is not consulted.
    case Kind::kText:
    case Kind::kDate:
    case Kind::kDateTime:
    case Kind::kTime: return text;
  }
  // Reached only by a kind outside the enumeration.
  return text;
}

std::string_view ProblemName(TableProblem problem) {
  switch (problem) {
    case TableProblem::kNone: return "none";
    case TableProblem::kDamaged: return "damaged";
    case TableProblem::kProtected: return "protected";
    case TableProblem::kWrongKind: return "wrong kind";
    case TableProblem::kTooLarge: return "too large";
    case TableProblem::kUnreadable: return "unreadable";
  }
  return "none";
}

}  // namespace tables
