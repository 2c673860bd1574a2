#include "readers/table_values.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace tables {

namespace {

// --- numbers ---------------------------------------------------------------

// Up to here every integer is a double, so the integral values below it are
// written as the integers they are.
constexpr double kLargestExactInteger = 9007199254740992.0;  // 2^53

void AppendInteger(std::string& out, std::uint64_t value) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

// --- dates -----------------------------------------------------------------

// Days of the proleptic Gregorian calendar are counted from 0000-03-01:
// with the year starting in March the leap day is the year's last, and 400
// years always have 146097 days, so a date costs a few divisions whatever
// its year. Every day from 0001-01-01 on has a positive number.
constexpr std::int64_t kDaysPer400Years = 146097;

constexpr std::int64_t DayNumber(int year, int month, int day) {
  const std::int64_t y = month <= 2 ? year - 1 : year;
  const std::int64_t monthFromMarch = month <= 2 ? month + 9 : month - 3;
  const std::int64_t yearOfCycle = y % 400;
  const std::int64_t dayOfYear = (153 * monthFromMarch + 2) / 5 + day - 1;
  return y / 400 * kDaysPer400Years + yearOfCycle * 365 + yearOfCycle / 4 - yearOfCycle / 100 +
         dayOfYear;
}

// The inverse of DayNumber, for day numbers of 0 and above.
void CivilDate(std::int64_t number, DateTime& out) {
  const std::int64_t dayOfCycle = number % kDaysPer400Years;
  // Take out the leap days of the cycle so far (one every 1460 days, none
  // at the 36524th, one again at the cycle's last) to find the year.
  const std::int64_t yearOfCycle =
      (dayOfCycle - dayOfCycle / 1460 + dayOfCycle / 36524 - dayOfCycle / 146096) / 365;
  const std::int64_t dayOfYear =
      dayOfCycle - (365 * yearOfCycle + yearOfCycle / 4 - yearOfCycle / 100);
  const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
  out.day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
  out.month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
  out.year = static_cast<int>(number / kDaysPer400Years * 400 + yearOfCycle + (out.month <= 2));
}

constexpr std::int64_t kFirstDay = DayNumber(1, 1, 1);
constexpr std::int64_t kLastDay = DayNumber(9999, 12, 31);
constexpr std::int64_t kJetDayZero = DayNumber(1899, 12, 30);
constexpr std::int64_t k1900DayZero = DayNumber(1899, 12, 31);
constexpr std::int64_t k1904DayZero = DayNumber(1904, 1, 1);
// The 1900 system's serial for the 1900-02-29 that never was.
constexpr std::int64_t kFictitiousLeapDay = 60;

// Far beyond 9999-12-31 from any of the days zero, and small enough to be
// held in an integer exactly.
constexpr double kFarDays = 1e8;
constexpr int kSecondsPerDay = 86400;

// A value as the system counts it: the day and the second of that day.
struct Count {
  std::int64_t day = 0;
  int second = 0;
};

std::optional<Count> CountOf(double value, DateSystem system) {
  if (!(std::fabs(value) < kFarDays)) return std::nullopt;  // NaN too
  // The workbooks count on through the fraction (the day is the floor); the
  // database takes the fraction as the time of the day its integer part
  // names, whatever the sign.
  const double whole = system == DateSystem::kJet ? std::trunc(value) : std::floor(value);
  const double fraction = std::fabs(value - whole);  // exact
  Count count{static_cast<std::int64_t>(whole),
              static_cast<int>(std::llround(fraction * kSecondsPerDay))};
  if (count.second == kSecondsPerDay) {  // rounds to midnight: the next day begins
    count.second = 0;
    ++count.day;
  }
  if (system != DateSystem::kJet && count.day < 0) return std::nullopt;
  return count;
}

void SetTime(int second, DateTime& out) {
  out.hour = second / 3600;
  out.minute = second / 60 % 60;
  out.second = second % 60;
}

void AppendDigits(std::string& out, int value, int width) {
  char digits[8];
  for (int i = width - 1; i >= 0; --i) {
    digits[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  out.append(digits, width);
}

}  // namespace

std::string NumberText(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  std::string out;
  if (std::fabs(value) <= kLargestExactInteger && value == std::trunc(value)) {
    if (value < 0) out += '-';  // not for -0
    AppendInteger(out, static_cast<std::uint64_t>(std::fabs(value)));
    return out;
  }
  // The shortest digits that read back, as "-d.ddde-XX", laid out again.
  char buffer[40];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string_view scientific(buffer, result.ptr - buffer);
  const std::size_t e = scientific.find('e');
  std::string digits;
  for (char c : scientific.substr(0, e))
    if (c >= '0' && c <= '9') digits += c;
  const int exponent = std::atoi(std::string(scientific.substr(e + 1)).c_str());
  const int count = static_cast<int>(digits.size());

  if (value < 0) out += '-';
  if (exponent >= 21 || exponent < -6) {
    out += digits[0];
    if (count > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += exponent < 0 ? "e-" : "e+";
    AppendInteger(out, static_cast<std::uint64_t>(std::abs(exponent)));
  } else if (exponent >= count - 1) {  // integral, beyond 2^53
    out += digits;
    out.append(exponent - (count - 1), '0');
  } else if (exponent >= 0) {
    out.append(digits, 0, exponent + 1);
    out += '.';
    out.append(digits, exponent + 1);
  } else {
    out += "0.";
    out.append(-exponent - 1, '0');
    out += digits;
  }
  return out;
}

std::optional<DateTime> DateTimeOf(double value, DateSystem system) {
  const std::optional<Count> count = CountOf(value, system);
  if (!count) return std::nullopt;
  std::int64_t number = 0;
  switch (system) {
    case DateSystem::kExcel1900:
      if (count->day == kFictitiousLeapDay) return std::nullopt;
      // From serial 61 on the count holds one day too many.
      number = count->day < kFictitiousLeapDay ? k1900DayZero + count->day
                                               : k1900DayZero + count->day - 1;
      break;
    case DateSystem::kExcel1904: number = k1904DayZero + count->day; break;
    case DateSystem::kJet: number = kJetDayZero + count->day; break;
  }
  if (number < kFirstDay || number > kLastDay) return std::nullopt;
  DateTime when;
  CivilDate(number, when);
  SetTime(count->second, when);
  return when;
}

std::string DateTimeText(const DateTime& when, DateStyle style) {
  std::string out;
  const bool time = style == DateStyle::kTime || style == DateStyle::kDateTime ||
                    (style == DateStyle::kAuto && when.HasTime());
  if (style != DateStyle::kTime) {
    AppendDigits(out, when.year, 4);
    out += '-';
    AppendDigits(out, when.month, 2);
    out += '-';
    AppendDigits(out, when.day, 2);
    if (time) out += 'T';
  }
  if (time) {
    AppendDigits(out, when.hour, 2);
    out += ':';
    AppendDigits(out, when.minute, 2);
    out += ':';
    AppendDigits(out, when.second, 2);
  }
  return out;
}

std::optional<std::string> DateText(double value, DateSystem system, DateStyle style) {
  if (system == DateSystem::kExcel1900) {
    // Day 0's time is all a value below 1 means, and serial 60's time
    // exists though its day does not.
    const std::optional<Count> count = CountOf(value, system);
    if (count && ((style == DateStyle::kAuto && count->day == 0) ||
                  (style == DateStyle::kTime && count->day == kFictitiousLeapDay))) {
      DateTime when;
      SetTime(count->second, when);
      return DateTimeText(when, DateStyle::kTime);
    }
  }
  const std::optional<DateTime> when = DateTimeOf(value, system);
  if (!when) return std::nullopt;
  return DateTimeText(*when, style);
}

std::string CurrencyText(std::int64_t tenThousandths) {
  std::string out;
  // The magnitude in unsigned arithmetic, which holds INT64_MIN's too.
  std::uint64_t magnitude = static_cast<std::uint64_t>(tenThousandths);
  if (tenThousandths < 0) {
    out += '-';
    magnitude = 0 - magnitude;
  }
  AppendInteger(out, magnitude / 10000);
  out += '.';
  AppendDigits(out, static_cast<int>(magnitude % 10000), 4);
  // Two decimals always, the last two only when they are not zero.
  for (int dropped = 0; dropped < 2 && out.back() == '0'; ++dropped) out.pop_back();
  return out;
}

std::string_view BoolText(bool value) { return value ? "true" : "false"; }

CsvWriter::CsvWriter(std::string& out, CsvOptions options) : out_(out) {
  if (options.byteOrderMark) out_ += "\xEF\xBB\xBF";
}

void CsvWriter::Field(std::string_view utf8) {
  if (fields_ > 0) out_ += ',';
  ++fields_;
  lastEmpty_ = utf8.empty();
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  const bool quoted = utf8.find_first_of(",\"\r\n") != std::string_view::npos ||
                      (!utf8.empty() && (blank(utf8.front()) || blank(utf8.back())));
  if (!quoted) {
    out_ += utf8;
    return;
  }
  out_ += '"';
  for (char c : utf8) {
    if (c == '"') out_ += '"';
    out_ += c;
  }
  out_ += '"';
}

void CsvWriter::EndRecord() {
  if (fields_ == 1 && lastEmpty_) out_ += "\"\"";
  out_ += "\r\n";
  fields_ = 0;
}

}  // namespace tables
