#pragma once
// What the field-data readers (workbook.h, database.h) hand on: a file's
// sheets or tables one after the other, each a row at a time, to a sink.
// The readers keep one row of their own at a time; what is kept beyond it is
// the sink's choice.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tables {

struct Cell {
  enum class Kind {
    kEmpty,
    kInteger,
    kNumber,
    kText,
    kDate,
    kDateTime,
    kTime,
    kBoolean,   // integer is 0 or 1
    kCurrency,  // integer is the amount in ten-thousandths, exactly
    kBinary,    // integer is the size in bytes; the bytes themselves are not kept
  };
  Kind kind = Kind::kEmpty;
  // kInteger, kBoolean, kCurrency, kBinary (see above).
  std::int64_t integer = 0;
  // kNumber; for the date kinds the serial number of the file's date system
  // (days, the time of day as the fraction); for kCurrency the amount as a
  // double (for minimum and maximum; the text is exact).
  double number = 0;
  // kText as written in the cell (UTF-8); for the date kinds the ISO 8601
  // text: "1998-07-15", "1998-07-15T08:30:00", "08:30:00".
  std::string text;

  // The cell as the pages and the CSV files write it: integers and numbers
  // by table_values' NumberText (412001, 0.1, "." as the decimal point),
  // text and dates as above, booleans "true" and "false", currency exactly
  // ("12.3456", "-0.0001"), binary data as "binary data, 3000 bytes", an
  // empty cell as "".
  std::string Text() const;
};

// A sheet's or table's column: its name, and the type the file declares for
// it ("Long Integer", "Text", "Memo", "Date/Time", "Currency", "Yes/No", "OLE
// Object" ... for a database table; "" for a worksheet, whose cells each
// have their own kind).
struct Column {
  std::string name;
  std::string type;

  bool operator==(const Column&) const = default;
};

// What a reader hands each sheet or table to, in the file's order.
class TableSink {
 public:
  virtual ~TableSink() = default;
  // `rows` is the number of data rows that follow (a header row not
  // counted); every row has `columns.size()` cells.
  virtual void BeginTable(const std::string& name, const std::vector<Column>& columns,
                          std::size_t rows) = 0;
  virtual void Row(const std::vector<Cell>& cells) = 0;
  virtual void EndTable() = 0;
};

// What is wrong with a table file; each kind is a finding of the checker.
enum class TableProblem {
  kNone,
  kDamaged,     // cut short, or not a file the library can read
  kProtected,   // a password is needed to open it
  kWrongKind,   // another kind of file under the table file's name
  kTooLarge,    // beyond the bounds in bounds.h
  kUnreadable,  // the separate reader crashed, hung or ran into a limit
};

std::string_view ProblemName(TableProblem problem);  // "damaged", "protected", ...

}  // namespace tables
