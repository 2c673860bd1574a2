// The field-data tables' values as text: numbers that read back as the same
// double, dates of the workbooks' two systems and of the database, exact
// currency, and CSV that the usual readers split back into the same fields.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "readers/table_values.h"

using tables::DateStyle;
using tables::DateSystem;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(NumberText, IntegersPlainAndTheRestShortest) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {412001.0, "412001"},
      {-3.0, "-3"},
      {100000.0, "100000"},                      // not "1e+05"
      {9007199254740992.0, "9007199254740992"},  // 2^53
      {-9007199254740992.0, "-9007199254740992"},
      {9007199254740994.0, "9007199254740994"},
      {1152921504606846976.0, "1152921504606847000"},  // 2^60: shortest digits, then zeros
      {1e20, "100000000000000000000"},
      {1e21, "1e+21"},
      {-1.5e300, "-1.5e+300"},
      {DBL_MAX, "1.7976931348623157e+308"},
      {0.1, "0.1"},
      {1.0 / 3, "0.3333333333333333"},
      {-2.5, "-2.5"},
      {123456789.125, "123456789.125"},
      {1e15 + 0.5, "1000000000000000.5"},
      {0.0001, "0.0001"},  // not "1e-04"
      {1e-6, "0.000001"},
      {-1.5e-6, "-0.0000015"},
      {1e-7, "1e-7"},
      {1.25e-7, "1.25e-7"},
      {5e-324, "5e-324"},
      {kNaN, "NaN"},
      {kInf, "Infinity"},
      {-kInf, "-Infinity"},
  };
  for (const auto& c : cases) EXPECT_EQ(tables::NumberText(c.value), c.text) << c.text;
}

// Over a spread of doubles, from every exponent and with all digits used:
// the text reads back to the very same double, and has an exponent only
// outside [1e-6, 1e21).
TEST(NumberText, ReadsBackToTheSameDouble) {
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  const auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  for (int i = 0; i < 200000; ++i) {
    const std::uint64_t bits = next();
    double value = 0;
    switch (i % 3) {
      case 0:  // any finite double
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value)) continue;
        break;
      case 1:  // decimals as tables hold them
        value =
            static_cast<double>(static_cast<std::int64_t>(bits % 2'000'000'001) - 1'000'000'000) /
            std::pow(10.0, static_cast<int>(bits >> 60) % 9);
        break;
      default:  // around the edges of the plain notation
        value = std::ldexp(static_cast<double>(bits >> 11), static_cast<int>(bits % 150) - 128);
        break;
    }
    const std::string text = tables::NumberText(value);
    char* end = nullptr;
    const double back = std::strtod(text.c_str(), &end);
    ASSERT_EQ(*end, '\0') << text;
    ASSERT_EQ(back, value) << text;
    const double magnitude = std::fabs(value);
    const bool plain = magnitude == 0 || (magnitude >= 1e-6 && magnitude < 1e21);
    ASSERT_EQ(text.find('e') == std::string::npos, plain) << text;
  }
}

struct DateCase {
  double value;
  DateSystem system;
  DateStyle style;
  std::optional<std::string> text;
};

void ExpectDates(const std::vector<DateCase>& cases) {
  for (const DateCase& c : cases) {
    const std::optional<std::string> got = tables::DateText(c.value, c.system, c.style);
    EXPECT_EQ(got, c.text) << tables::NumberText(c.value) << " in system "
                           << static_cast<int>(c.system) << ", style " << static_cast<int>(c.style);
  }
}

constexpr DateStyle kAuto = DateStyle::kAuto;
constexpr DateStyle kDate = DateStyle::kDate;
constexpr DateStyle kDateTime = DateStyle::kDateTime;
constexpr DateStyle kTime = DateStyle::kTime;
const std::nullopt_t kNone = std::nullopt;

TEST(DateText, Workbook1900System) {
  constexpr DateSystem k1900 = DateSystem::kExcel1900;
  ExpectDates({
      {1, k1900, kAuto, "1900-01-01"},
      {59, k1900, kAuto, "1900-02-28"},
      {60, k1900, kAuto, kNone},  // the 1900-02-29 that never was
      {60, k1900, kDateTime, kNone},
      {60.25, k1900, kTime, "06:00:00"},  // its time is still a time
      {59.9999999, k1900, kDate, kNone},  // rounds into serial 60
      {61, k1900, kAuto, "1900-03-01"},
      {35991, k1900, kAuto, "1998-07-15"},
      {35991.3541666667, k1900, kAuto, "1998-07-15T08:30:00"},
      {35991 + 30600.6 / 86400, k1900, kAuto, "1998-07-15T08:30:01"},  // rounded, not cut
      {36585, k1900, kDate, "2000-02-29"},
      {2958465, k1900, kAuto, "9999-12-31"},
      {2958466, k1900, kAuto, kNone},
      // Day 0: the day before serial 1 when a date is asked for, otherwise
      // a time of day only.
      {0, k1900, kDate, "1899-12-31"},
      {0, k1900, kAuto, "00:00:00"},
      {0.5, k1900, kAuto, "12:00:00"},
      {0.5, k1900, kDateTime, "1899-12-31T12:00:00"},
      // A time that rounds to midnight is the next day's.
      {0.999999, k1900, kAuto, "1900-01-01"},
      {0.999999, k1900, kDateTime, "1900-01-01T00:00:00"},
      {0.999999, k1900, kTime, "00:00:00"},
      {0.99999, k1900, kTime, "23:59:59"},
      {-1, k1900, kAuto, kNone},
      {-0.5, k1900, kTime, kNone},
      {kNaN, k1900, kTime, kNone},
      {kInf, k1900, kAuto, kNone},
      {1e300, k1900, kDate, kNone},
  });
}

TEST(DateText, Workbook1904System) {
  constexpr DateSystem k1904 = DateSystem::kExcel1904;
  ExpectDates({
      {0, k1904, kAuto, "1904-01-01"},
      {0.5, k1904, kAuto, "1904-01-01T12:00:00"},
      {1, k1904, kAuto, "1904-01-02"},
      {34529, k1904, kAuto, "1998-07-15"},
      {34529.75, k1904, kDate, "1998-07-15"},
      {34529.75, k1904, kTime, "18:00:00"},
      {34529, k1904, kDateTime, "1998-07-15T00:00:00"},
      {2957003, k1904, kAuto, "9999-12-31"},
      {2957004, k1904, kAuto, kNone},
      {-1, k1904, kAuto, kNone},
      {kNaN, k1904, kAuto, kNone},
  });
}

TEST(DateText, DatabaseDates) {
  constexpr DateSystem kJet = DateSystem::kJet;
  ExpectDates({
      {0, kJet, kAuto, "1899-12-30"},
      {1, kJet, kAuto, "1899-12-31"},
      {60, kJet, kAuto, "1900-02-28"},  // 1900 is no leap year here
      {61, kJet, kAuto, "1900-03-01"},
      {35991.3541666667, kJet, kAuto, "1998-07-15T08:30:00"},
      // Before day 0 the fraction is the time of the day the integer part
      // names.
      {-1, kJet, kAuto, "1899-12-29"},
      {-1.25, kJet, kAuto, "1899-12-29T06:00:00"},
      {-0.5, kJet, kAuto, "1899-12-30T12:00:00"},
      {-1.999999, kJet, kDateTime, "1899-12-30T00:00:00"},  // rounds on to the next day
      {-18109.75, kJet, kAuto, "1850-06-01T18:00:00"},
      {-657434, kJet, kAuto, "0100-01-01"},
      {-693593, kJet, kAuto, "0001-01-01"},
      {-693594, kJet, kAuto, kNone},
      {2958465, kJet, kAuto, "9999-12-31"},
      {2958465.99998, kJet, kAuto, "9999-12-31T23:59:58"},
      {2958465.9999999, kJet, kAuto, kNone},  // rounds into year 10000
      {2958466, kJet, kAuto, kNone},
      {kNaN, kJet, kAuto, kNone},
      {-kInf, kJet, kAuto, kNone},
      {-1e18, kJet, kAuto, kNone},
  });
}

// Every day from 0001-01-01 to 9999-12-31 follows the one before it by the
// calendar's own rule of month lengths and leap years.
TEST(DateText, EveryDayFollowsTheDayBefore) {
  const auto leap = [](int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; };
  const auto daysIn = [&](int y, int m) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : kDays[m - 1];
  };
  tables::DateTime expected;  // 0001-01-01
  int days = 0;
  for (int day = -693593; day <= 2958465; ++day, ++days) {
    const std::optional<tables::DateTime> got = tables::DateTimeOf(day, DateSystem::kJet);
    ASSERT_TRUE(got) << day;
    ASSERT_EQ(*got, expected) << day << ": " << tables::DateTimeText(*got, kDate) << " after "
                              << tables::DateTimeText(expected, kDate);
    if (++expected.day > daysIn(expected.year, expected.month)) {
      expected.day = 1;
      if (++expected.month > 12) {
        expected.month = 1;
        ++expected.year;
      }
    }
  }
  EXPECT_EQ(expected.year, 10000);
  EXPECT_EQ(days, 3652059);
}

TEST(CurrencyText, ExactTenThousandths) {
  const struct {
    std::int64_t value;
    const char* text;
  } cases[] = {
      {0, "0.00"},
      {1, "0.0001"},
      {-1, "-0.0001"},
      {-5000, "-0.50"},
      {120000, "12.00"},
      {123400, "12.34"},
      {123450, "12.345"},
      {123456, "12.3456"},
      {-123456789012345, "-12345678901.2345"},
      {INT64_MAX, "922337203685477.5807"},
      {INT64_MIN, "-922337203685477.5808"},
  };
  for (const auto& c : cases) EXPECT_EQ(tables::CurrencyText(c.value), c.text) << c.text;
  EXPECT_EQ(tables::BoolText(true), "true");
  EXPECT_EQ(tables::BoolText(false), "false");
}

std::string Csv(const std::vector<std::vector<std::string>>& records,
                tables::CsvOptions options = {}) {
  std::string out;
  tables::CsvWriter csv(out, options);
  for (const auto& record : records) {
    for (const std::string& field : record) csv.Field(field);
    csv.EndRecord();
  }
  return out;
}

TEST(CsvWriter, QuotesOnlyWhatNeedsIt) {
  const struct {
    const char* field;
    const char* written;
  } cases[] = {
      {"plain", "plain"},
      {"two words", "two words"},
      {"Z\xC3\xBCrich", "Z\xC3\xBCrich"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"\"", "\"\"\"\""},
      {"line 1\r\nline 2", "\"line 1\r\nline 2\""},
      {"a\nb", "\"a\nb\""},
      {"a\rb", "\"a\rb\""},
      {" leading", "\" leading\""},
      {"trailing ", "\"trailing \""},
      {"\ttab", "\"\ttab\""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Csv({{c.field, "x"}}), std::string(c.written) + ",x\r\n") << c.field;
}

TEST(CsvWriter, RecordsAndEmptyFields) {
  EXPECT_EQ(Csv({{"id", "name", "note"}, {"1", "Kiln, north", ""}, {"2", "", "say \"no\""}}),
            "id,name,note\r\n1,\"Kiln, north\",\r\n2,,\"say \"\"no\"\"\"\r\n");
  // A record of one empty field stays a record; two empty fields need no
  // quotes to be seen.
  EXPECT_EQ(Csv({{"only"}, {""}, {"", ""}, {}}), "only\r\n\"\"\r\n,\r\n\r\n");
}

TEST(CsvWriter, ByteOrderMarkOnlyWhenAsked) {
  EXPECT_EQ(Csv({{"a"}}), "a\r\n");
  EXPECT_EQ(Csv({{"a"}}, {.byteOrderMark = true}), std::string("\xEF\xBB\xBF") + "a\r\n");
}

}  // namespace
