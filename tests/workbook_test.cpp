// The workbook reader: the cells of small workbooks made by
// tools/table-fixtures/make_workbooks.py read back as the pages will write
// them, each sheet with its header, and what is wrong with a damaged,
// protected, oversized or mistaken file named in plain words before FreeXL
// gets to read it.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "readers/workbook.h"

using tables::Cell;
using tables::TableProblem;

namespace {

namespace fs = std::filesystem;

// The name is appended unchecked, so a file that is not there still gets a path and the reader has
// to report it, as the "no such file.xls" case expects.
std::string Fixture(const std::string& name) {
  return std::string(TESSEL_TEST_DATA_DIR) + "/tables/" + name;
}

// One worksheet as the Recorder heard it. rowsAnnounced is the count given at the start and rows
// holds what was kept, so the two differ when the Recorder drops rows; ended turns true in
// EndTable.
struct Table {
  std::string name;
  std::vector<std::string> columns;
  std::size_t rowsAnnounced = 0;
  std::vector<std::vector<Cell>> rows;
  bool ended = false;
};

// Keeps what it is handed, and checks that it is handed it in order.
class Recorder : public tables::TableSink {
 public:
  // With keepRows false only the first three rows are stored, so a long sheet can be counted
  // without holding it in memory.
  explicit Recorder(bool keepRows = true) : keepRows_(keepRows) {}

  // Opens a new Table at the back of the list, which Row and EndTable then work on. The announced
  // row count is stored but not compared here with the rows that follow; the tests do that.
  void BeginTable(const std::string& name, const std::vector<tables::Column>& columns,
                  std::size_t rows) override {
    // The first table passes because the list is empty; a later one needs EndTable to have been
    // called for the one before it. A failure is not fatal, so the recording goes on.
    EXPECT_TRUE(tables.empty() || tables.back().ended) << "a table began inside " << name;
    std::vector<std::string> names;
    for (const tables::Column& column : columns) {
      EXPECT_EQ(column.type, "") << "a worksheet's column has no type of its own";
      names.push_back(column.name);
    }
    // The values follow Table's member order: the parameter rows is the announced count, and the
    // empty braces are the rows still to come.
    tables.push_back({name, names, rows, {}, false});
  }
  void Row(const std::vector<Cell>& cells) override {
    // back() on an empty vector is undefined, so a row that comes before any table must stop here.
    // ASSERT leaves by a plain return, which needs a void function and ends this callback, not the
    // running test.
    ASSERT_FALSE(tables.empty());
    Table& t = tables.back();
    EXPECT_FALSE(t.ended);
    EXPECT_EQ(cells.size(), t.columns.size()) << t.name;
    // Counted before the choice below, so with keepRows_ false the rows numbered 1, 2 and 3 are
    // kept. The count runs on over all tables: after a first sheet of three rows, a second would
    // keep none.
    ++rowsSeen;
    if (keepRows_ || rowsSeen <= 3) t.rows.push_back(cells);
    // Overwritten by each row, so the final row can be checked even when it was not stored.
    last = cells;
  }
  void EndTable() override {
    ASSERT_FALSE(tables.empty());
    tables.back().ended = true;
  }

  std::vector<Table> tables;
  std::size_t rowsSeen = 0;
  std::vector<Cell> last;

 private:
  bool keepRows_;
};

// A test gets its results in two parts: the returned value tells how the reading went, and the
// sink holds the sheets and cells.
tables::WorkbookRead Read(const std::string& path, Recorder& sink) {
  return tables::ReadWorkbook(path, sink);
}

TEST(ReadWorkbook, ValuesReadBackCellByCell) {
  Recorder sink;
  const auto read = Read(Fixture("values.xls"), sink);
  ASSERT_TRUE(read.ok()) << read.message;
  EXPECT_EQ(read.biffVersion, 8);
  EXPECT_FALSE(read.dates1904);
  ASSERT_EQ(sink.tables.size(), 1u);
  const Table& t = sink.tables[0];
  EXPECT_EQ(t.name, "Values");
  EXPECT_EQ(t.columns, (std::vector<std::string>{"case", "value"}));

  // The space is left out before the first word, which gives 25 words and 24 spaces: 25 * 13 + 24
  // = 349 characters, or 374 bytes in UTF-8, where each "ä" takes two.
  const std::string longText = [] {
    std::string s;
    for (int i = 0; i < 25; ++i) s += i ? " Gewässerprobe" : "Gewässerprobe";
    return s;
  }();
  using K = Cell::Kind;
  // Entry i is compared with row i of the sheet, so the order must be the fixture's. The dates
  // around March 1900 are there because Excel's 1900 system counts a 29 February 1900 that never
  // was: serial 15 is 1900-01-15 and serial 61 is 1900-03-01, and one fixed starting day cannot
  // give both.
  const struct {
    const char* name;
    K kind;
    std::string text;
  } cases[] = {
      {"integer", K::kInteger, "412001"},
      {"negative integer", K::kInteger, "-3"},
      {"integral float", K::kInteger, "412001"},  // xlwt stores it as an integer
      {"decimal", K::kNumber, "0.1"},
      {"decimal long", K::kNumber, "3.14159"},
      {"small", K::kNumber, "1.5e-7"},
      {"large", K::kNumber, "1.5e+21"},
      {"less than", K::kText, "<5"},
      {"markup", K::kText, "<b>bold</b> & <i>"},
      {"quotes", K::kText, "say \"hi\""},
      {"comma", K::kText, "a, b"},
      {"line break", K::kText, "line 1\nline 2"},
      {"umlaut euro", K::kText, "Gewässer ö €"},
      {"cjk", K::kText, "河川調査"},
      {"long text", K::kText, longText},
      {"empty", K::kEmpty, ""},
      {"true", K::kBoolean, "true"},
      {"false", K::kBoolean, "false"},
      {"date", K::kDate, "1998-07-15"},
      {"date time", K::kDateTime, "1998-07-15T08:30:00"},
      {"time", K::kTime, "08:30:00"},
      {"date before March 1900", K::kDate, "1900-01-15"},
      {"date after 2100-02-28", K::kDate, "2100-03-01"},  // FreeXL itself says 2100-02-29
      {"date in March 2100", K::kDate, "2100-03-15"},
      {"first of March 1900", K::kDate, "1900-03-01"},
  };
  // Both counts are fatal, because the loop below indexes the rows by the position in cases.
  ASSERT_EQ(t.rowsAnnounced, std::size(cases));
  ASSERT_EQ(t.rows.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& row = t.rows[i];
    // The first column repeats the name of the case, so a row added or moved in the fixture shows
    // up as a wrong name.
    EXPECT_EQ(row[0].Text(), cases[i].name);
    EXPECT_EQ(row[1].kind, cases[i].kind) << cases[i].name;
    EXPECT_EQ(row[1].Text(), cases[i].text) << cases[i].name;
  }
}

TEST(ReadWorkbook, DatesOfThe1904System) {
  Recorder sink;
  const auto read = Read(Fixture("dates_1904.xls"), sink);
  ASSERT_TRUE(read.ok()) << read.message;
  EXPECT_TRUE(read.dates1904);
  ASSERT_EQ(sink.tables.size(), 1u);
  const auto& rows = sink.tables[0].rows;
  // Day 0 of the 1904 system is 1904-01-01, so the last of these dates is serial 1.
  const std::vector<std::string> expected = {"1998-07-15", "1998-07-15T08:30:00", "17:45:30",
                                             "1904-01-02"};
  ASSERT_EQ(rows.size(), expected.size());
  for (std::size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(rows[i][1].Text(), expected[i]) << rows[i][0].Text();
  // From 1904-01-01 to 1998-01-01 there are 94 * 365 + 24 leap days = 34334 days, and 15 July is
  // 195 days later, which makes 34529. In the 1900 system the same day is 35991, so the cell keeps
  // the file's own serial beside the converted text.
  EXPECT_DOUBLE_EQ(rows[0][1].number, 34529);  // the serial, in the 1904 system
}

TEST(ReadWorkbook, SheetsInOrderWithTheirHeaders) {
  Recorder sink;
  const auto read = Read(Fixture("sheets.xls"), sink);
  ASSERT_TRUE(read.ok()) << read.message;
  // The empty sheet, Notes, is counted too.
  EXPECT_EQ(read.sheets, 4u);
  ASSERT_EQ(sink.tables.size(), 4u);

  const auto texts = [](const Table& t) {
    std::vector<std::vector<std::string>> out;
    for (const auto& row : t.rows) {
      out.emplace_back();
      for (const Cell& c : row) out.back().push_back(c.Text());
    }
    return out;
  };
  using Rows = std::vector<std::vector<std::string>>;
  using Names = std::vector<std::string>;
  EXPECT_EQ(sink.tables[0].name, "Stations");
  EXPECT_EQ(sink.tables[0].columns, (Names{"station", "river", "km"}));
  // The missing river comes back as an empty cell in its place, so that 40 stays under km.
  EXPECT_EQ(texts(sink.tables[0]), (Rows{{"S1", "Elbe", "12.5"}, {"S2", "", "40"}}));
  EXPECT_EQ(sink.tables[1].name, "Samples");
  EXPECT_EQ(texts(sink.tables[1]), (Rows{{"S1", "<5"}}));
  // A first row with a number in it is data, and the columns get names.
  EXPECT_EQ(sink.tables[2].name, "Raw");
  EXPECT_EQ(sink.tables[2].columns, (Names{"Column 1", "Column 2"}));
  EXPECT_EQ(sink.tables[2].rowsAnnounced, 2u);
  EXPECT_EQ(texts(sink.tables[2]), (Rows{{"1", "a"}, {"2", "b"}}));
  EXPECT_EQ(sink.tables[3].name, "Notes");
  // A sheet without cells is still begun and ended, with no columns and no rows.
  EXPECT_TRUE(sink.tables[3].columns.empty());
  EXPECT_TRUE(sink.tables[3].rows.empty());
  // BeginTable checks only the table before it, so a missing end of the last table would go
  // unnoticed without this.
  for (const Table& t : sink.tables) EXPECT_TRUE(t.ended) << t.name;
}

// The cells as (kind, text), row by row.
std::vector<std::vector<std::pair<Cell::Kind, std::string>>> KindsAndTexts(const Table& t) {
  // The kind goes along because the text alone cannot tell the integer 7 from a text "7".
  std::vector<std::vector<std::pair<Cell::Kind, std::string>>> out;
  for (const auto& row : t.rows) {
    out.emplace_back();
    for (const Cell& c : row) out.back().emplace_back(c.kind, c.Text());
  }
  return out;
}

// FreeXL hands booleans and error cells on as integers; each sheet's own
// come back as what they are, and only at their own places.
TEST(ReadWorkbook, BooleansAndErrorsOfEachSheet) {
  Recorder sink;
  const auto read = Read(Fixture("booleans.xls"), sink);
  ASSERT_TRUE(read.ok()) << read.message;
  ASSERT_EQ(sink.tables.size(), 2u);
  using K = Cell::Kind;
  using Rows = std::vector<std::vector<std::pair<K, std::string>>>;

  const Table& flags = sink.tables[0];
  EXPECT_EQ(flags.columns, (std::vector<std::string>{"station", "ok", "reading"}));
  // The readings 0 and 1 are the same numbers that a boolean carries for false and true, so a
  // reader that went by the value alone would fail here.
  EXPECT_EQ(KindsAndTexts(flags),
            (Rows{{{K::kText, "S1"}, {K::kBoolean, "true"}, {K::kInteger, "7"}},
                  {{K::kText, "S2"}, {K::kBoolean, "false"}, {K::kInteger, "0"}},
                  {{K::kText, "S3"}, {K::kText, "#N/A"}, {K::kInteger, "1"}}}));

  // A first row of booleans (and a text) is no header.
  const Table& checks = sink.tables[1];
  EXPECT_EQ(checks.columns, (std::vector<std::string>{"Column 1", "Column 2", "Column 3"}));
  // Two rows of mixed cells and one for each of the eight error codes. Fatal, since the loop below
  // reads up to rows[9].
  ASSERT_EQ(checks.rows.size(), 10u);
  const Rows rows = KindsAndTexts(checks);
  EXPECT_EQ(rows[0],
            (Rows::value_type{{K::kBoolean, "true"}, {K::kBoolean, "false"}, {K::kText, "x"}}));
  EXPECT_EQ(rows[1],
            (Rows::value_type{{K::kInteger, "1"}, {K::kInteger, "7"}, {K::kBoolean, "true"}}));
  // A boolean keeps 1 or 0 in integer while its text says true or false.
  EXPECT_EQ(checks.rows[0][0].integer, 1);
  EXPECT_EQ(checks.rows[0][1].integer, 0);
  // Each error code: its text in the first column, the error cell next to it.
  const char* const errors[] = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!",
                                "#NAME?", "#NUM!",   "#N/A",    "#ERROR"};
  for (std::size_t i = 0; i < std::size(errors); ++i) {
    // An error cell comes back as text, of the same kind and wording as the typed text beside it.
    EXPECT_EQ(rows[2 + i][0], (std::pair<K, std::string>{K::kText, errors[i]}));
    EXPECT_EQ(rows[2 + i][1], (std::pair<K, std::string>{K::kText, errors[i]}));
  }
}

// BIFF 2 and 3 lay a BOOLERR record out each its own way.
TEST(ReadWorkbook, BooleansOfOlderVersions) {
  using K = Cell::Kind;
  using Rows = std::vector<std::vector<std::pair<K, std::string>>>;
  const struct {
    const char* file;
    int version;
  } cases[] = {{"biff2_booleans.xls", 2}, {"biff3_booleans.xls", 3}};
  for (const auto& c : cases) {
    // A fresh sink for each file, or the tables of the first would be counted with those of the
    // second.
    Recorder sink;
    const auto read = Read(Fixture(c.file), sink);
    ASSERT_TRUE(read.ok()) << c.file << ": " << read.message;
    EXPECT_EQ(read.biffVersion, c.version) << c.file;
    ASSERT_EQ(sink.tables.size(), 1u) << c.file;
    // The row begins with a number, so it is data and not a header, and all four cells are
    // expected in it.
    EXPECT_EQ(KindsAndTexts(sink.tables[0]), (Rows{{{K::kNumber, "2.5"},
                                                    {K::kBoolean, "true"},
                                                    {K::kBoolean, "false"},
                                                    {K::kText, "#N/A"}}}))
        << c.file;
  }
}

// Protecting a sheet guards it against editing and leaves its cells readable, unlike the password
// of encrypted.xls, which is reported as kProtected.
TEST(ReadWorkbook, SheetProtectionKeepsNothingFromBeingRead) {
  Recorder sink;
  const auto read = Read(Fixture("sheet_protected.xls"), sink);
  ASSERT_TRUE(read.ok()) << read.message;
  ASSERT_EQ(sink.tables.size(), 1u);
  ASSERT_EQ(sink.tables[0].rows.size(), 1u);
  EXPECT_EQ(sink.tables[0].rows[0][0].Text(), "S1");
  EXPECT_EQ(sink.tables[0].rows[0][1].Text(), "3");
}

// A string table over several records, strings of one and of two bytes a
// character split between them, as make_workbooks.py's continued_text.
TEST(ReadWorkbook, StringsSplitAcrossContinueRecords) {
  // Must build the same strings as the fixture maker, down to the space at the end. Even rows are
  // plain ASCII and odd ones Japanese: row 0 is 3 + 40 * 10 = 403 characters, row 1 is 3 + 41 * 5
  // = 208.
  const auto text = [](int i) {
    std::string s = std::to_string(i) + ": ";
    for (int k = 0; k < 40 + i; ++k) s += i % 2 == 0 ? "Flussufer " : "河岸の石 ";
    return s;
  };
  Recorder sink;
  const auto read = Read(Fixture("continued_strings.xls"), sink);
  ASSERT_TRUE(read.ok()) << read.message;
  ASSERT_EQ(sink.tables.size(), 1u);
  const Table& t = sink.tables[0];
  EXPECT_EQ(t.columns, (std::vector<std::string>{"text"}));
  ASSERT_EQ(t.rows.size(), 40u);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(t.rows[i][0].Text(), text(i)) << "row " << i;
}

// Messages are compared whole, so a change of wording in the reader has to be made here too. Three
// cases share this one, and two share the next.
constexpr char kTextPastRecord[] =
    "not a workbook FreeXL can read: a text in its records is longer than its record";
constexpr char kStringTableSplit[] =
    "not a workbook FreeXL can read: its string table splits a string in a way FreeXL cannot "
    "follow";

// Every one of these is stopped before FreeXL opens it, so the sink hears
// nothing.
TEST(ReadWorkbook, WhatIsWrongHasAKindAndPlainWords) {
  // "no such file.xls" must stay absent from the fixtures: its case is the one for a path that
  // cannot be opened. Every other entry needs its file.
  const struct {
    const char* file;
    TableProblem problem;
    const char* message;
  } cases[] = {
      {"truncated.xls", TableProblem::kDamaged, "the workbook ends in the middle"},
      {"stream_cut.xls", TableProblem::kDamaged, "the workbook ends in the middle"},
      {"empty.xls", TableProblem::kWrongKind, "an empty file named .xls"},
      {"wrong_magic.xls", TableProblem::kWrongKind,
       "not a workbook: its first bytes are none of an Excel workbook's"},
      {"xlsx_named_xls.xls", TableProblem::kWrongKind,
       "an Excel 2007 or later workbook (.xlsx) named .xls"},
      {"text_named_xls.xls", TableProblem::kWrongKind,
       "a text file (CSV or the like) named .xls"},
      {"access_named_xls.xls", TableProblem::kWrongKind, "an Access database named .xls"},
      {"pdf_named_xls.xls", TableProblem::kWrongKind, "a PDF document named .xls"},
      {"no_workbook.xls", TableProblem::kWrongKind,
       "a compound document without a workbook in it, named .xls"},
      {"encrypted.xls", TableProblem::kProtected, "protected by a password"},
      {"huge_claim.xls", TableProblem::kTooLarge,
       "its sheets claim 16777216 cells, more than the 10000000 a workbook may have here"},
      {"no such file.xls", TableProblem::kDamaged,
       "not a workbook FreeXL can read: it cannot be opened"},
      // What FreeXL would read past its record, or get wrong, in a text,
      // a sheet's size or a date.
      {"format_text_overflow.xls", TableProblem::kDamaged, kTextPastRecord},
      {"label_text_overflow.xls", TableProblem::kDamaged, kTextPastRecord},
      {"sheet_name_overflow.xls", TableProblem::kDamaged, kTextPastRecord},
      {"sst_continue_overflow.xls", TableProblem::kDamaged, kStringTableSplit},
      {"sst_skip_overflow.xls", TableProblem::kDamaged, kStringTableSplit},
      {"dimension_twice.xls", TableProblem::kDamaged,
       "not a workbook FreeXL can read: a sheet gives its size twice"},
      {"sheet_unsized.xls", TableProblem::kDamaged,
       "not a workbook FreeXL can read: a sheet does not give its size"},
      {"cell_twice.xls", TableProblem::kDamaged,
       "not a workbook FreeXL can read: a sheet gives the same cell twice"},
      {"directory_name_overflow.xls", TableProblem::kDamaged,
       "not a workbook FreeXL can read: a name in its directory is longer than its entry"},
      {"empty_stream.xls", TableProblem::kDamaged,
       "not a workbook FreeXL can read: it does not start as a workbook does"},
      {"far_date.xls", TableProblem::kDamaged,
       "not a workbook FreeXL can read: a date in it lies past the year 9999"},
  };
  for (const auto& c : cases) {
    Recorder sink;
    const auto read = Read(Fixture(c.file), sink);
    // Compared by name, so that a failure prints the two problems in words.
    EXPECT_EQ(tables::ProblemName(read.problem), tables::ProblemName(c.problem)) << c.file;
    EXPECT_EQ(read.message, c.message) << c.file;
    EXPECT_TRUE(sink.tables.empty()) << c.file;
  }
}

// A workbook cut anywhere is damaged, never read as a shorter one: FreeXL
// would take a cut at a sector's end for the end of the workbook.
TEST(ReadWorkbook, EveryCutIsDamaged) {
  std::ifstream in(Fixture("values.xls"), std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  // If the fixture could not be read, bytes would be empty, the loop would not run once and the
  // test would pass without checking anything.
  ASSERT_GT(bytes.size(), 4096u);
  const fs::path path = fs::temp_directory_path() / "tessel_workbook_cut.xls";
  // Cuts at 1 byte, then at each multiple of 512 and 97 bytes after it: 1, 512, 609, 1024, 1121,
  // 1536 and so on. From a multiple the step is 97; from elsewhere it leads up to the next
  // multiple. The whole file is left out, since n stays below its size.
  for (std::size_t n = 1; n < bytes.size(); n += n % 512 == 0 ? 97 : 512 - n % 512) {
    {
      // The block closes the stream, and so writes out its buffer, before Read opens the file.
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(bytes.data(), static_cast<std::streamsize>(n));
    }
    Recorder sink;
    const auto read = Read(path.string(), sink);
    EXPECT_FALSE(read.ok()) << "cut at " << n;
    EXPECT_TRUE(sink.tables.empty()) << "cut at " << n;
  }
  // The checks in the loop are not fatal, so this is reached even when a cut fails.
  fs::remove(path);
}

// 60,000 rows reach the sink one at a time. The workbook is made here by the
// fixture maker rather than kept (it is about 1.5 MB).
TEST(ReadWorkbook, LargeSheetComesRowByRow) {
  if (std::system("/usr/bin/python3 -c 'import xlwt' 2>/dev/null") != 0) {
    // The test command installs it: there a missing maker is a failure, not a skip.
    if (std::getenv("TESSEL_REQUIRE_TOOLS")) FAIL() << "python3-xlwt is not installed";
    GTEST_SKIP() << "python3-xlwt is not installed";
  }
  const fs::path path = fs::temp_directory_path() / "tessel_workbook_large.xls";
  const std::string maker =
      std::string(TESSEL_TEST_DATA_DIR) + "/../../tools/table-fixtures/make_workbooks.py";
  // The single quotes keep a path with spaces in it as one argument for the shell.
  ASSERT_EQ(
      std::system(("/usr/bin/python3 '" + maker + "' --large '" + path.string() + "'").c_str()), 0);
  Recorder sink(/*keepRows=*/false);
  const auto read = Read(path.string(), sink);
  // Removed before the first fatal check, so that a failed reading leaves no file behind.
  fs::remove(path);
  ASSERT_TRUE(read.ok()) << read.message;
  ASSERT_EQ(sink.tables.size(), 1u);
  EXPECT_EQ(sink.tables[0].columns, (std::vector<std::string>{"row", "station", "value"}));
  EXPECT_EQ(sink.tables[0].rowsAnnounced, 60000u);
  // Counted by the sink as the rows arrive, apart from the number announced above.
  EXPECT_EQ(sink.rowsSeen, 60000u);
  ASSERT_EQ(sink.last.size(), 3u);
  EXPECT_EQ(sink.last[0].Text(), "60000");
  EXPECT_EQ(sink.last[1].Text(), "S0");
  // The two values checked fit the row number divided by eight: 60000 / 8 is 7500 here, and 2 / 8
  // is 0.25 below.
  EXPECT_EQ(sink.last[2].Text(), "7500");
  // Row index 1 is there because the sink keeps the first three rows even with keepRows false.
  EXPECT_EQ(sink.tables[0].rows[1][2].Text(), "0.25");
}

}  // namespace
