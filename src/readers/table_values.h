#pragma once
// The values of the disc's field-data tables (spreadsheet cells, database
// columns) as text for their pages and CSV files: numbers, dates, currency
// and booleans written one way whatever the locale, and the CSV writer.
// Pure functions on plain values; the readers of the files hand them what
// they read.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tables {

// A double as text, "." as the decimal point whatever the locale. Integral
// values up to 2^53 are written as integers ("412001", "-3"); the others
// with the fewest digits that read back to the same double. Plain notation
// from 1e-6 up to 1e21 ("0.1", "0.000001", "1152921504606847000"), an
// exponent outside it ("1e-7", "1.5e+21"), the rule browsers show numbers
// by, so a page and its CSV agree. -0 is "0". NaN and the infinities are
// "NaN", "Infinity" and "-Infinity", which strtod and the usual CSV readers
// read back.
std::string NumberText(double value);

// How a table stores a date and time: a count of days with the time of day
// as the fraction.
enum class DateSystem {
  // A workbook's 1900 system: serial 1 is 1900-01-01. The count holds a
  // 1900-02-29 that never was (serial 60), so serials from 61 on are one
  // day more than the true count (61 is 1900-03-01).
  kExcel1900,
  // A workbook's 1904 system: serial 0 is 1904-01-01.
  kExcel1904,
  // A database's date: days since 1899-12-30. Before it, the integer part
  // is the day (counted back) and the fraction the time of that day,
  // whatever the sign: -1.25 is 1899-12-29 06:00.
  kJet,
};

// What of a value is written: kAuto the date, and its time only when it has
// one; the others as named, for the cells and columns that say which they
// are.
enum class DateStyle { kAuto, kDate, kDateTime, kTime };

// A day of the proleptic Gregorian calendar and a time of day in whole
// seconds.
struct DateTime {
  int year = 1;  // 1 to 9999
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;

  bool HasTime() const { return hour != 0 || minute != 0 || second != 0; }
  friend bool operator==(const DateTime&, const DateTime&) = default;
};

// The day and time of `value` in `system`, the time rounded to the nearest
// second (a time that rounds to midnight is the next day's 00:00:00).
// Nothing for NaN, for a day before 0001-01-01 or after 9999-12-31, for the
// workbooks' negative serials (a workbook shows no date for them) and for
// the 1900 system's serial 60 (the day it stands for does not exist). The
// 1900 system's serial 0 is 1899-12-31, the day before serial 1.
std::optional<DateTime> DateTimeOf(double value, DateSystem system);

// ISO 8601 text of a date and time: "1998-07-15", "1998-07-15T08:30:00" or
// "08:30:00" as `style` asks.
std::string DateTimeText(const DateTime& when, DateStyle style);

// The two above in one. Nothing when DateTimeOf gives nothing (the caller
// writes NumberText(value) then, so that nothing is lost), except that
// kTime writes the time of any value in range, the 1900 system's serial 60
// included. kAuto in the 1900 system writes a value of day 0 (below 1) as a
// time only: there a serial is a time of day with no date.
std::optional<std::string> DateText(double value, DateSystem system,
                                    DateStyle style = DateStyle::kAuto);

// A currency amount held as ten-thousandths (the database's fixed-point
// currency), written exactly: at least two decimals, up to four when the
// amount has them ("12.00", "12.34", "-0.0001").
std::string CurrencyText(std::int64_t tenThousandths);

std::string_view BoolText(bool value);  // "true" or "false"

struct CsvOptions {
  // Whether the text starts with a UTF-8 byte-order mark (EF BB BF). Some
  // spreadsheet programs need it to read UTF-8, other readers then see it
  // as part of the first field: the choice is made where the files are
  // written, and without it there is none.
  bool byteOrderMark = false;
};

// Writes CSV (RFC 4180) to the end of a string: fields separated by commas,
// records ended by CR LF. A field is quoted, its quotes doubled, when it
// holds a comma, a quote, a CR or an LF, and also when it starts or ends
// with a space or a tab, which readers that trim unquoted fields would drop.
// A record of one empty field is written as "" so that readers that skip
// blank lines keep it. The fields are UTF-8 and written as given.
class CsvWriter {
 public:
  // Writes the byte-order mark at once when asked for.
  explicit CsvWriter(std::string& out, CsvOptions options = {});

  void Field(std::string_view utf8);
  void EndRecord();

 private:
  std::string& out_;
  std::size_t fields_ = 0;  // in the record being written
  bool lastEmpty_ = false;
};

}  // namespace tables
