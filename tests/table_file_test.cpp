// A table file read by its name's reader, in this process and in a child of
// its own: the child's tables reach the sink exactly as the reader handed
// them on (every number to the bit), a damaged file is the same problem
// either way, a child that ends badly hands on nothing, and the stream the
// child answers with is read as carefully as a hostile file.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "readers/table_file.h"
#include "readers/table_stream.h"

using tables::Cell;
using tables::Column;
using tables::TableFileKind;
using tables::TableFileRead;
using tables::TableProblem;

namespace {

std::string Fixture(const std::string& name) {
  return std::string(TESSEL_TEST_DATA_DIR) + "/tables/" + name;
}

// Every call as it came, cells and all.
struct Call {
  char what;  // 'B', 'R', 'E'
  std::string name;
  std::vector<Column> columns;
  std::size_t rows = 0;
  std::vector<Cell> cells;
};

class Recorder : public tables::TableSink {
 public:
  void BeginTable(const std::string& name, const std::vector<Column>& columns,
                  std::size_t rows) override {
    calls.push_back({'B', name, columns, rows, {}});
  }
  void Row(const std::vector<Cell>& cells) override { calls.push_back({'R', {}, {}, 0, cells}); }
  void EndTable() override { calls.push_back({'E', {}, {}, 0, {}}); }

  std::vector<Call> calls;
};

std::uint64_t Bits(double d) {
  std::uint64_t u;
  std::memcpy(&u, &d, sizeof u);
  return u;
}

// The two recordings call for call, cell for cell; numbers by their bits.
void ExpectSameCalls(const std::vector<Call>& want, const std::vector<Call>& got) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    const Call& a = want[i];
    const Call& b = got[i];
    ASSERT_EQ(b.what, a.what) << "call " << i;
    EXPECT_EQ(b.name, a.name) << "call " << i;
    EXPECT_EQ(b.columns, a.columns) << "call " << i;
    EXPECT_EQ(b.rows, a.rows) << "call " << i;
    ASSERT_EQ(b.cells.size(), a.cells.size()) << "call " << i;
    for (std::size_t c = 0; c < a.cells.size(); ++c) {
      EXPECT_EQ(b.cells[c].kind, a.cells[c].kind) << "call " << i << " cell " << c;
      EXPECT_EQ(b.cells[c].integer, a.cells[c].integer) << "call " << i << " cell " << c;
      EXPECT_EQ(Bits(b.cells[c].number), Bits(a.cells[c].number)) << "call " << i << " cell " << c;
      EXPECT_EQ(b.cells[c].text, a.cells[c].text) << "call " << i << " cell " << c;
    }
  }
}

void ExpectSameRead(const TableFileRead& want, const TableFileRead& got, const std::string& what) {
  EXPECT_EQ(tables::ProblemName(got.problem), tables::ProblemName(want.problem)) << what;
  EXPECT_EQ(got.message, want.message) << what;
  EXPECT_EQ(got.kind, want.kind) << what;
  EXPECT_EQ(got.format, want.format) << what;
  ASSERT_EQ(got.tables.size(), want.tables.size()) << what;
  for (std::size_t i = 0; i < want.tables.size(); ++i) {
    EXPECT_EQ(got.tables[i].name, want.tables[i].name) << what;
    EXPECT_EQ(got.tables[i].columns, want.tables[i].columns) << what;
    EXPECT_EQ(got.tables[i].rows, want.tables[i].rows) << what;
  }
}

// Limits for files that read well: roomy, so a slow machine passes.
readers::IsolationLimits Roomy() {
  readers::IsolationLimits limits;
  limits.memoryBytes = 256u << 20;
  limits.cpuSeconds = 30;
  limits.wallSeconds = 60;
  limits.outputBytes = 64u << 20;
  return limits;
}

// Every case ends with no child left behind.
class TableFile : public ::testing::Test {
 protected:
  void TearDown() override {
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "a child is left behind";
    EXPECT_EQ(errno, ECHILD);
  }
};

TEST_F(TableFile, KindFollowsTheNameInAnyLetterCase) {
  const struct {
    const char* name;
    TableFileKind kind;
  } cases[] = {
      {"a.xls", TableFileKind::kWorkbook},      {"dir/B.XLS", TableFileKind::kWorkbook},
      {"c.Mdb", TableFileKind::kDatabase},      {"Appendix 1 .mdb", TableFileKind::kDatabase},
      {"d.xlsx", TableFileKind::kNone},         {"e.mdb.txt", TableFileKind::kNone},
      {"xls", TableFileKind::kNone},            {"f.accdb", TableFileKind::kNone},
      {"", TableFileKind::kNone},
  };
  for (const auto& c : cases) EXPECT_EQ(tables::TableFileKindOf(c.name), c.kind) << c.name;
}

// The isolated read hands on what the reader in this process hands on.
TEST_F(TableFile, TheChildHandsOnExactlyWhatTheReaderDoes) {
  const struct {
    const char* file;
    const char* format;
  } files[] = {
      {"values.xls", "Excel workbook (BIFF 8)"},
      {"sheets.xls", "Excel workbook (BIFF 8)"},
      {"dates_1904.xls", "Excel workbook (BIFF 8)"},
      {"values.mdb", "Access database (Jet 4)"},
      {"many_pages.mdb", "Access database (Jet 4)"},
  };
  for (const auto& [file, format] : files) {
    Recorder here, there;
    const TableFileRead inProcess = tables::ReadTableFile(Fixture(file), here);
    const TableFileRead isolated = tables::ReadTableFileIsolated(Fixture(file), there, Roomy());
    ASSERT_TRUE(inProcess.ok()) << file << ": " << inProcess.message;
    ASSERT_TRUE(isolated.ok()) << file << ": " << isolated.message;
    EXPECT_EQ(isolated.format, format) << file;
    ExpectSameRead(inProcess, isolated, file);
    ExpectSameCalls(here.calls, there.calls);
  }
  // The summary counts what the sink got.
  Recorder sink;
  const TableFileRead read = tables::ReadTableFileIsolated(Fixture("values.xls"), sink, Roomy());
  ASSERT_EQ(read.tables.size(), 1u);
  EXPECT_EQ(read.tables[0].name, "Values");
  EXPECT_EQ(read.tables[0].rows, 25u);
  EXPECT_EQ(read.tables[0].columns, (std::vector<Column>{{"case", ""}, {"value", ""}}));
  EXPECT_EQ(read.kind, TableFileKind::kWorkbook);
}

TEST_F(TableFile, WhatIsWrongIsTheSameEitherWay) {
  for (const char* file : {"truncated.xls", "stream_cut.xls", "empty.xls", "encrypted.xls",
                           "huge_claim.xls", "access_named_xls.xls", "no such file.xls",
                           "cut.mdb", "catalog_zeros.mdb", "huge_rows.mdb", "wrong_magic.mdb",
                           "xls_named_mdb.mdb", "empty.mdb"}) {
    Recorder here, there;
    const TableFileRead inProcess = tables::ReadTableFile(Fixture(file), here);
    const TableFileRead isolated = tables::ReadTableFileIsolated(Fixture(file), there, Roomy());
    EXPECT_FALSE(inProcess.ok()) << file;
    EXPECT_NE(inProcess.message, "") << file;
    ExpectSameRead(inProcess, isolated, file);
    // A database damaged further in has handed on the tables before it.
    ExpectSameCalls(here.calls, there.calls);
  }
}

TEST_F(TableFile, ANameOfNoTableKindIsTheWrongKind) {
  for (const char* name : {"values.csv", "values.xlsx"}) {
    Recorder here, there;
    const TableFileRead inProcess = tables::ReadTableFile(Fixture(name), here);
    const TableFileRead isolated = tables::ReadTableFileIsolated(Fixture(name), there, Roomy());
    EXPECT_EQ(inProcess.problem, TableProblem::kWrongKind) << name;
    EXPECT_EQ(inProcess.kind, TableFileKind::kNone) << name;
    EXPECT_EQ(inProcess.message, "not a table file: its name ends in neither .xls nor .mdb");
    ExpectSameRead(inProcess, isolated, name);
    EXPECT_TRUE(here.calls.empty());
    EXPECT_TRUE(there.calls.empty());
  }
}

// A child that runs into a limit or does not start is the file's problem,
// and the sink hears nothing of what it may have written.
TEST_F(TableFile, AChildThatEndsBadlyHandsOnNothing) {
  struct Case {
    const char* what;
    readers::IsolationLimits limits;
    const char* reason;  // the start of what follows "could not be read: "
  };
  std::vector<Case> cases;
  readers::IsolationLimits limits = Roomy();
  limits.outputBytes = 1;
  cases.push_back({"one byte of output", limits, "the reader wrote more than"});
  limits = Roomy();
  limits.outputBytes = 600;  // the table's start gets through, its end does not
  cases.push_back({"a table's worth of output", limits, "the reader wrote more than"});
  limits = Roomy();
  limits.cpuSeconds = 0;
  cases.push_back({"invalid limits", limits, ""});
  for (const Case& c : cases) {
    Recorder sink;
    const TableFileRead read = tables::ReadTableFileIsolated(Fixture("values.xls"), sink, c.limits);
    EXPECT_EQ(read.problem, TableProblem::kUnreadable) << c.what;
    EXPECT_EQ(read.message.rfind(std::string("could not be read: ") + c.reason, 0), 0u)
        << c.what << ": " << read.message;
    EXPECT_GT(read.message.size(), std::string("could not be read: ").size()) << c.what;
    EXPECT_EQ(read.kind, TableFileKind::kWorkbook) << c.what;
    EXPECT_TRUE(read.tables.empty()) << c.what;
    EXPECT_TRUE(sink.calls.empty()) << c.what;
  }
}

// FreeXL holds a whole workbook in memory: 60,000 rows do not fit in 1 MiB,
// and the sink hears nothing of a read that ran out of it.
TEST_F(TableFile, AChildOutOfMemoryHandsOnNothing) {
  if (!readers::kMemoryLimitEnforced)
    GTEST_SKIP() << "no memory limit under this sanitizer: it reserves terabytes of address space";
  if (std::system("/usr/bin/python3 -c 'import xlwt' 2>/dev/null") != 0) {
    if (std::getenv("TESSEL_REQUIRE_TOOLS")) FAIL() << "python3-xlwt is not installed";
    GTEST_SKIP() << "python3-xlwt is not installed";
  }
  const std::string path = (std::filesystem::temp_directory_path() / "tessel_table_file_large.xls").string();
  const std::string maker =
      std::string(TESSEL_TEST_DATA_DIR) + "/../../tools/table-fixtures/make_workbooks.py";
  ASSERT_EQ(std::system(("/usr/bin/python3 '" + maker + "' --large '" + path + "'").c_str()), 0);
  // The tight one first: memory this process has freed is the child's too.
  readers::IsolationLimits limits = Roomy();
  limits.memoryBytes = 1u << 20;
  Recorder sink;
  const TableFileRead read = tables::ReadTableFileIsolated(path, sink, limits);
  Recorder roomy;
  const TableFileRead fits = tables::ReadTableFileIsolated(path, roomy, Roomy());
  std::filesystem::remove(path);
  ASSERT_TRUE(fits.ok()) << fits.message;
  EXPECT_EQ(fits.tables.at(0).rows, 60000u);
  // An allocation that fails in ours ends the child (kUnreadable); one
  // that fails in FreeXL is a FreeXL error, which FreeXL may name as a
  // broken record (the workbook reader's kDamaged).
  EXPECT_FALSE(read.ok());
  EXPECT_NE(read.message, "");
  EXPECT_TRUE(read.tables.empty());
  EXPECT_TRUE(sink.calls.empty());
}

// A full sheet of dates (65,536 rows, the most a BIFF 8 sheet has) is read
// within the table readers' own limits; the same sheet with 9999-12-31 in
// every cell, which FreeXL counts out a day at a time, is stopped by the
// processor limit (one second here; the tools' is a minute) as a file that
// could not be read.
TEST_F(TableFile, AFullSheetOfDatesFitsAndFarDatesAreStopped) {
  if (std::system("/usr/bin/python3 -c 'import xlwt' 2>/dev/null") != 0) {
    if (std::getenv("TESSEL_REQUIRE_TOOLS")) FAIL() << "python3-xlwt is not installed";
    GTEST_SKIP() << "python3-xlwt is not installed";
  }
  const std::string maker =
      std::string(TESSEL_TEST_DATA_DIR) + "/../../tools/table-fixtures/make_date_sheet.py";
  const auto folder = std::filesystem::temp_directory_path();
  const std::string ordinary = (folder / "tessel_table_file_dates.xls").string();
  const std::string far = (folder / "tessel_table_file_far_dates.xls").string();
  ASSERT_EQ(std::system(("/usr/bin/python3 '" + maker + "' '" + ordinary + "'").c_str()), 0);
  ASSERT_EQ(
      std::system(("/usr/bin/python3 '" + maker + "' '" + far + "' 65536 9999-12-31").c_str()), 0);

  Recorder sink;
  const TableFileRead read = tables::ReadTableFileIsolated(ordinary, sink);
  ASSERT_TRUE(read.ok()) << read.message;
  ASSERT_EQ(read.tables.size(), 1u);
  EXPECT_EQ(read.tables[0].rows, 65536u);

  readers::IsolationLimits oneSecond;
  oneSecond.cpuSeconds = 1;
  oneSecond.wallSeconds = 60;
  Recorder farSink;
  const TableFileRead stopped = tables::ReadTableFileIsolated(far, farSink, oneSecond);
  std::filesystem::remove(ordinary);
  std::filesystem::remove(far);
  EXPECT_EQ(stopped.problem, TableProblem::kUnreadable) << stopped.message;
  EXPECT_NE(stopped.message.find("processor"), std::string::npos) << stopped.message;
  EXPECT_TRUE(farSink.calls.empty());
}

// --- the stream itself ------------------------------------------------------------------

std::string StreamOf(const std::string& file, TableFileRead& read) {
  std::string stream;
  tables::TableStreamWriter writer([&stream](std::string_view bytes) { stream.append(bytes); });
  read = tables::ReadTableFile(Fixture(file), writer);
  writer.Final({read.problem, read.message, read.format});
  return stream;
}

TEST(TableStream, CellsOfEveryKindGoThroughUnchanged) {
  std::vector<Cell> cells;
  const auto cell = [](Cell::Kind kind, std::int64_t integer, double number, std::string text) {
    Cell c;
    c.kind = kind;
    c.integer = integer;
    c.number = number;
    c.text = std::move(text);
    return c;
  };
  cells.push_back(cell(Cell::Kind::kEmpty, 0, 0, ""));
  cells.push_back(cell(Cell::Kind::kInteger, INT64_MIN, 0, ""));
  cells.push_back(cell(Cell::Kind::kInteger, INT64_MAX, 0, ""));
  cells.push_back(cell(Cell::Kind::kNumber, 0, -0.0, ""));
  cells.push_back(cell(Cell::Kind::kNumber, 0, 0.1, ""));
  cells.push_back(cell(Cell::Kind::kNumber, 0, std::numeric_limits<double>::quiet_NaN(), ""));
  cells.push_back(cell(Cell::Kind::kNumber, 0, -std::numeric_limits<double>::infinity(), ""));
  cells.push_back(cell(Cell::Kind::kNumber, 0, std::numeric_limits<double>::denorm_min(), ""));
  cells.push_back(cell(Cell::Kind::kText, 0, 0, std::string("a\0b\xff", 4)));
  cells.push_back(cell(Cell::Kind::kDateTime, 0, 36000.5, "1998-07-25T12:00:00"));
  cells.push_back(cell(Cell::Kind::kBoolean, 1, 0, ""));
  cells.push_back(cell(Cell::Kind::kCurrency, -1, -0.0001, ""));
  cells.push_back(cell(Cell::Kind::kBinary, 3000, 0, ""));
  std::vector<Column> columns(cells.size(), Column{"c", "Text"});
  columns[0] = {"", ""};

  Recorder direct;
  std::string stream;
  tables::TableStreamWriter writer([&stream](std::string_view bytes) { stream.append(bytes); });
  for (tables::TableSink* sink : {static_cast<tables::TableSink*>(&direct),
                                  static_cast<tables::TableSink*>(&writer)}) {
    sink->BeginTable("T \"1\"", columns, 2);
    sink->Row(cells);
    sink->Row(cells);
    sink->EndTable();
    sink->BeginTable("", {}, 0);
    sink->EndTable();
  }
  const tables::TableStreamEnd final{TableProblem::kDamaged, "the workbook ends in the middle",
                                     "Excel workbook (BIFF 8)"};
  writer.Final(final);

  Recorder replayed;
  tables::TableStreamEnd read;
  ASSERT_TRUE(tables::ReplayTableStream(stream, &replayed, read));
  ExpectSameCalls(direct.calls, replayed.calls);
  EXPECT_EQ(read.problem, TableProblem::kDamaged);
  EXPECT_EQ(read.message, final.message);
  EXPECT_EQ(read.format, final.format);
}

// Cut anywhere, the stream is refused; changed anywhere, it is refused or
// read within its bounds (the sanitizer builds see to the second).
TEST(TableStream, ACutOrGarbledStreamIsRefused) {
  TableFileRead read;
  const std::string stream = StreamOf("sheets.xls", read);
  ASSERT_TRUE(read.ok());
  tables::TableStreamEnd end;
  ASSERT_TRUE(tables::ReplayTableStream(stream, nullptr, end));
  EXPECT_EQ(end.problem, TableProblem::kNone);
  for (std::size_t n = 0; n < stream.size(); ++n) {
    tables::TableStreamEnd cut;
    EXPECT_FALSE(tables::ReplayTableStream(std::string_view(stream).substr(0, n), nullptr, cut))
        << "cut at " << n;
  }
  EXPECT_FALSE(tables::ReplayTableStream(stream + "E", nullptr, end)) << "a record after the last";
  EXPECT_FALSE(tables::ReplayTableStream(stream + stream, nullptr, end)) << "two last records";
  for (std::size_t i = 0; i < stream.size(); ++i) {
    for (const unsigned char value : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
      std::string changed = stream;
      changed[i] = static_cast<char>(value);
      Recorder sink;
      tables::TableStreamEnd garbled;
      if (tables::ReplayTableStream(changed, nullptr, garbled)) {
        EXPECT_TRUE(tables::ReplayTableStream(changed, &sink, garbled));
      }
    }
  }
  // Counts that claim more than the stream holds allocate nothing for them.
  for (const std::string& claim :
       {std::string("B\x01T\xff\xff\xff\xff\x0f", 8), std::string("B\x01T\x01\x01" "a\x00\x01R\xff\x01", 12),
        std::string("B\x00\x00\x00R\x00E F\x06\x00\x00", 12),
        std::string("F\x00\xff\xff\xff\xff\xff\xff\xff\xff\xff\x01\x00", 13)}) {
    tables::TableStreamEnd bad;
    EXPECT_FALSE(tables::ReplayTableStream(claim, nullptr, bad));
  }
}

}  // namespace
