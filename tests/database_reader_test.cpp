// The database reader: the tables of small Access databases written by
// tools/table-fixtures/make_databases.py read back against the values the
// maker says they hold (values.expected.json), user tables only and row by
// row, and what is wrong with a damaged, protected, oversized or mistaken
// file named in plain words before a row reaches the sink.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "readers/database.h"

using tables::Cell;
using tables::TableProblem;

namespace {

namespace fs = std::filesystem;

// Builds the path from TESSEL_TEST_DATA_DIR, which the build defines, so the tests find their
// fixtures whatever directory they run from.
std::string Fixture(const std::string& name) {
  return std::string(TESSEL_TEST_DATA_DIR) + "/tables/" + name;
}

// Binary mode keeps each byte as it is in the file. A path that cannot be opened gives an empty
// string, not an error, which is why the patching tests assert a size or a found page before they
// change anything.
std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces whatever the path held before, so a test can write one variant after another to the
// same name. The stream closes on return, and the bytes are on file before the reader opens it.
void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// --- the expected values: just enough JSON -----------------------------------------

struct Json {
  // Tells which of the members below holds the value; the others keep their defaults. Starting at
  // kNull means the parser has nothing to set for a null.
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = Kind::kNull;
  bool boolean = false;
  double number = 0;
  std::string string;
  std::vector<Json> array;
  std::map<std::string, Json> object;

  // Looks up with at(), so a key the expected file lacks throws and fails the test instead of
  // passing for an empty value.
  const Json& operator[](const std::string& key) const { return object.at(key); }
};

// A recursive descent parser: Value() picks the kind from the first character and calls itself for
// elements and members. Malformed input ends in an exception, which gtest reports as a failure of
// the running test.
class JsonParser {
 public:
  // Keeps a view, not a copy: the text has to outlive the parser. The Json it returns owns its
  // strings and does not depend on the text.
  explicit JsonParser(std::string_view text) : text_(text) {}

  // White space may follow the value; anything else after it throws, so a file with two values or
  // leftover text is not half read.
  Json Parse() {
    Json value = Value();
    Space();
    if (pos_ != text_.size()) throw std::runtime_error("trailing bytes");
    return value;
  }

 private:
  void Space() {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
  }
  // Hands out one byte and moves past it. The throw at the end of the text is what stops an
  // unterminated string, array or object, whose loops otherwise wait for a closing character.
  char Next() {
    if (pos_ >= text_.size()) throw std::runtime_error("unexpected end");
    return text_[pos_++];
  }
  // Encodes one code point in one to four bytes, six bits to each continuation byte. For U+20AC,
  // the euro sign, the third branch gives 0xE0 | 2, 0x80 | 0x02 and 0x80 | 0x2C, which is E2 82
  // AC.
  void AppendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  std::uint32_t Hex4() {
    const std::string digits(text_.substr(pos_, 4));
    pos_ += 4;
    return static_cast<std::uint32_t>(std::stoul(digits, nullptr, 16));
  }
  // The opening quote is already consumed by the caller, and the closing one is consumed here.
  // Bytes outside escapes are copied unchanged, so UTF-8 in the file passes straight through.
  std::string String() {
    std::string out;
    for (char c = Next(); c != '"'; c = Next()) {
      if (c != '\\') {
        out += c;
        continue;
      }
      switch (const char e = Next()) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': {
          std::uint32_t u = Hex4();
          if (u >= 0xD800 && u <= 0xDBFF && text_.substr(pos_, 2) == "\\u") {
            pos_ += 2;
            u = 0x10000 + ((u - 0xD800) << 10) + (Hex4() - 0xDC00);
          }
          AppendUtf8(out, u);
          break;
        }
        // The quote, the backslash and the slash stand for themselves after a backslash.
        default: out += e;
      }
    }
    return out;
  }
  // Leaves pos_ just behind the value, without skipping the white space that follows; callers do
  // that before they look for a comma or a bracket.
  Json Value() {
    Space();
    Json v;
    const char c = Next();
    if (c == '"') {
      v.kind = Json::Kind::kString;
      v.string = String();
    } else if (c == '[') {
      v.kind = Json::Kind::kArray;
      Space();
      // The loop below reads a value before it looks for a separator, so an empty array has to be
      // caught first. The bracket is peeked at, then stepped over.
      if (text_[pos_] == ']') return ++pos_, v;
      // Next() takes the character after each element: a comma goes round again, and the closing
      // bracket is consumed as the loop ends.
      do v.array.push_back(Value()), Space(); while (Next() == ',');
    } else if (c == '{') {
      v.kind = Json::Kind::kObject;
      Space();
      if (text_[pos_] == '}') return ++pos_, v;
      do {
        Space();
        if (Next() != '"') throw std::runtime_error("key expected");
        std::string key = String();
        Space();
        if (Next() != ':') throw std::runtime_error("colon expected");
        v.object[key] = Value();
        Space();
      } while (Next() == ',');
    } else if (c == 'n') {
      // The "n" is already consumed; this steps over "ull". The kind is kNull by default.
      pos_ += 3;
    } else if (c == 't' || c == 'f') {
      v.kind = Json::Kind::kBool;
      v.boolean = c == 't';
      // Steps over "rue" or "alse", the first letter being consumed already.
      pos_ += c == 't' ? 3 : 4;
    } else {
      v.kind = Json::Kind::kNumber;
      std::size_t used = 0;
      // The number's first character has been consumed, so the conversion starts one back and the
      // advance is one less than the length used: for "12," pos_ stands on the 2, used is 2, and
      // pos_ moves by 1 to the comma. A character that starts no value also lands here, and stod
      // throws on it.
      v.number = std::stod(std::string(text_.substr(pos_ - 1)), &used);
      pos_ += used - 1;
    }
    return v;
  }

  std::string_view text_;
  // Index of the next unread byte.
  std::size_t pos_ = 0;
};

// The string from Bytes() is a temporary that lives to the end of this full expression, long
// enough for Parse() to finish. Holding the parser in a variable would leave its view dangling.
Json ExpectedOf(const std::string& name) {
  return JsonParser(Bytes(Fixture(name))).Parse();
}

// --- what the reader hands on ---------------------------------------------------------

struct Table {
  std::string name;
  std::vector<tables::Column> columns;
  // The count given to BeginTable(), kept apart from rows.size() so that a test can compare the
  // promise with what arrived.
  std::size_t rowsAnnounced = 0;
  // Stays empty when the Recorder was told not to keep rows.
  std::vector<std::vector<Cell>> rows;
  bool ended = false;
};

// Keeps what it is handed, and checks that it is handed it in order.
class Recorder : public tables::TableSink {
 public:
  explicit Recorder(bool keepRows = true) : keepRows_(keepRows) {}

  void BeginTable(const std::string& name, const std::vector<tables::Column>& columns,
                  std::size_t rows) override {
    // The reader has to close one table before it opens the next; a second BeginTable() without an
    // EndTable() between them fails here.
    EXPECT_TRUE(tables.empty() || tables.back().ended) << "a table began inside " << name;
    tables.push_back({name, columns, rows, {}, false});
  }
  void Row(const std::vector<Cell>& cells) override {
    // A row before any table would make back() undefined, so this assertion is fatal and leaves
    // the method.
    ASSERT_FALSE(tables.empty());
    Table& t = tables.back();
    EXPECT_FALSE(t.ended);
    // ExpectTables() indexes cells by column number, so a row has to be as wide as its table.
    EXPECT_EQ(cells.size(), t.columns.size()) << t.name;
    ++rowsSeen;
    if (keepRows_) t.rows.push_back(cells);
    // Kept whether or not the rows are, so a test over a large table can still look at its final
    // row.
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

// The maker writes currency with its trailing zeros dropped ("5", "0.5").
std::string Trimmed(std::string currency) {
  // Without a point the zeros are digits that count: "100" has to stay "100". With one, the point
  // also stops the loop below: "5.0000" becomes "5." and then "5", while "0.5000" stops at "0.5".
  if (currency.find('.') == std::string::npos) return currency;
  while (currency.back() == '0') currency.pop_back();
  if (currency.back() == '.') currency.pop_back();
  return currency;
}

// One cell against the maker's text of it (see make_databases.py).
void ExpectCell(const Cell& cell, const std::string& type, const Json& want,
                const std::string& where) {
  using K = Cell::Kind;
  // A null is tested before the column's type, since any column may hold one and it must come out
  // as kEmpty whatever the type.
  if (want.kind == Json::Kind::kNull) {
    EXPECT_EQ(cell.kind, K::kEmpty) << where << ": " << cell.Text();
    return;
  }
  if (want.kind == Json::Kind::kObject) {  // an OLE value: its size, the bytes are not kept
    EXPECT_EQ(cell.kind, K::kBinary) << where;
    EXPECT_EQ(cell.integer, static_cast<std::int64_t>(want["binary"].number)) << where;
    return;
  }
  const std::string& text = want.string;
  if (type == "Long Integer" || type == "Integer" || type == "Byte") {
    EXPECT_EQ(cell.kind, K::kInteger) << where;
    EXPECT_EQ(cell.Text(), text) << where;
  } else if (type == "Double" || type == "Single") {
    EXPECT_EQ(cell.kind, K::kNumber) << where;
    // Exact equality is meant: the reader's number has to be the very double the maker's text
    // parses to. That holds for Single as well, where a widened 0.1f would differ from 0.1.
    EXPECT_EQ(cell.number, std::strtod(text.c_str(), nullptr)) << where << ": " << text;
  } else if (type == "Date/Time") {
    // The expected text decides the kind: "1850-03-01" has to be a date, "1899-12-29T06:00:00" a
    // date with a time.
    EXPECT_EQ(cell.kind, text.find('T') == std::string::npos ? K::kDate : K::kDateTime) << where;
    EXPECT_EQ(cell.Text(), text) << where;
  } else if (type == "Yes/No") {
    EXPECT_EQ(cell.kind, K::kBoolean) << where;
    EXPECT_EQ(cell.Text(), text) << where;
  } else if (type == "Currency") {
    EXPECT_EQ(cell.kind, K::kCurrency) << where;
    EXPECT_EQ(Trimmed(cell.Text()), text) << where;
  } else {
    // Column types not named above are all expected as text, and the comparison is with the raw
    // text field, not Text().
    EXPECT_EQ(cell.kind, K::kText) << where;
    EXPECT_EQ(cell.text, text) << where;
  }
}

// The user tables of `database` against `expected`, in order, every cell.
void ExpectTables(const std::string& database, const std::string& expected, int jetVersion = 4) {
  Recorder sink;
  const auto read = tables::ReadDatabase(Fixture(database), sink);
  // A fatal assertion leaves this helper, not the calling test; the ones further down guard the
  // indexing that follows them.
  ASSERT_TRUE(read.ok()) << read.message;
  EXPECT_EQ(read.jetVersion, jetVersion);
  const Json want = ExpectedOf(expected);
  const auto& wantTables = want["tables"].array;
  ASSERT_EQ(sink.tables.size(), wantTables.size());
  EXPECT_EQ(read.tables, wantTables.size());
  for (std::size_t t = 0; t < wantTables.size(); ++t) {
    const Table& got = sink.tables[t];
    const Json& w = wantTables[t];
    EXPECT_EQ(got.name, w["name"].string);
    EXPECT_TRUE(got.ended) << got.name;
    ASSERT_EQ(got.columns.size(), w["columns"].array.size()) << got.name;
    std::vector<std::string> types;
    for (std::size_t c = 0; c < got.columns.size(); ++c) {
      const Json& column = w["columns"].array[c];
      // The maker calls Access's Yes/No type by its Jet name.
      const std::string type =
          column["type"].string == "Boolean" ? "Yes/No" : column["type"].string;
      EXPECT_EQ(got.columns[c].name, column["name"].string);
      EXPECT_EQ(got.columns[c].type, type) << got.columns[c].name;
      types.push_back(type);
    }
    const auto& rows = w["rows"].array;
    // Both the announced count and the rows delivered have to match, so neither a wrong promise
    // nor a lost row goes unseen.
    EXPECT_EQ(got.rowsAnnounced, rows.size()) << got.name;
    ASSERT_EQ(got.rows.size(), rows.size()) << got.name;
    for (std::size_t r = 0; r < rows.size(); ++r)
      for (std::size_t c = 0; c < types.size(); ++c)
        ExpectCell(got.rows[r][c], types[c], rows[r].array[c],
                   got.name + " row " + std::to_string(r + 1) + " " + got.columns[c].name);
  }
  // The expected file also lists the system and linked tables in the database; none of them may
  // have reached the sink.
  for (const Json& name : want["system_tables"].array)
    for (const Table& t : sink.tables) EXPECT_NE(t.name, name.string);
  for (const Json& name : want["linked_tables"].array)
    for (const Table& t : sink.tables) EXPECT_NE(t.name, name.string);
}

TEST(ReadDatabase, ValuesReadBackAsTheMakerWroteThem) {
  ExpectTables("values.mdb", "values.expected.json");
}

TEST(ReadDatabase, RowsOverManyDataPages) {
  ExpectTables("many_pages.mdb", "many_pages.expected.json");
}

// An Access 97 file: 2 KB pages, Jet 3's definitions and rows, text and
// memos as bytes of the code page its header names (1252), read as UTF-8
// whatever libmdb's environment says.
TEST(ReadDatabase, Jet3ValuesReadFromTheirCodePage) {
  ExpectTables("values_jet3.mdb", "values_jet3.expected.json", 3);
  ::setenv("MDB_JET3_CHARSET", "KOI8-R", 1);
  // The second reading has the variable naming another code page. The byte 0xDF, ß in 1252, is a
  // Cyrillic letter in KOI8-R, so the texts below would differ if the variable were obeyed.
  Recorder sink;
  const auto read = tables::ReadDatabase(Fixture("values_jet3.mdb"), sink);
  ::unsetenv("MDB_JET3_CHARSET");
  // Asserted after the variable is unset, so a failure here cannot leave it set for the tests that
  // follow in this process.
  ASSERT_TRUE(read.ok()) << read.message;
  ASSERT_EQ(sink.tables.size(), 1u);
  ASSERT_EQ(sink.tables[0].rows.size(), 5u);
  EXPECT_EQ(sink.tables[0].rows[0][5].text, "Gießen");
  EXPECT_EQ(sink.tables[0].rows[1][5].text, "€ 12");
  EXPECT_EQ(sink.tables[0].rows[1][6].text, "naïve ‰ «»");
}

// What the expected file says in general, here in particular.
TEST(ReadDatabase, EdgeCasesOfTheValues) {
  Recorder sink;
  const auto read = tables::ReadDatabase(Fixture("values.mdb"), sink);
  ASSERT_TRUE(read.ok()) << read.message;
  ASSERT_GE(sink.tables.size(), 1u);
  const Table& samples = sink.tables[0];
  ASSERT_EQ(samples.rows.size(), 8u);
  // An unknown name is recorded as a failure and column 0 is returned, so the test goes on and
  // reports the rest. The size_t{0} matches the type of the other return, as deduction requires.
  const auto column = [&](const std::string& name) {
    for (std::size_t c = 0; c < samples.columns.size(); ++c)
      if (samples.columns[c].name == name) return c;
    ADD_FAILURE() << "no column " << name;
    return std::size_t{0};
  };
  // The explicit return type keeps this a reference into the sink; a deduced one would copy the
  // cell, memo and all, on each call.
  const auto cell = [&](std::size_t row, const std::string& name) -> const Cell& {
    return samples.rows[row][column(name)];
  };
  // The 100,000-character memo over a chain of long-value pages, whole.
  const std::string& memo = cell(1, "Notes").text;
  std::size_t characters = 0;
  // Counts characters, not bytes: a UTF-8 continuation byte has 10 as its top two bits and is
  // passed over, so "€" with three bytes counts once.
  for (const char c : memo) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  EXPECT_EQ(characters, 100000u);
  EXPECT_EQ(memo.substr(0, 11), "Line 00001 ");
  EXPECT_NE(memo.find("\nLine 01723 of the field notes"), std::string::npos);
  // The memo breaks off inside a line number, so a few characters lost or added at the end would
  // show.
  EXPECT_EQ(memo.substr(memo.size() - 9), "\nLine 017");
  // Dates before 1900, and before the day the count starts from.
  EXPECT_EQ(cell(2, "Sampled").Text(), "1850-03-01");
  EXPECT_EQ(cell(3, "Sampled").Text(), "1899-12-29T06:00:00");
  // Before the zero day, 1899-12-30, the whole part counts days back but the fraction still counts
  // forward within the day: -1.25 is the 29th at 06:00. Treating it as a plain offset would give
  // the 28th at 18:00.
  EXPECT_DOUBLE_EQ(cell(3, "Sampled").number, -1.25);
  // Currency exactly, at both ends of its range.
  EXPECT_EQ(cell(2, "Cost").Text(), "922337203685477.5807");
  // Currency is a 64-bit integer of ten-thousandths. A double cannot hold all these digits, and
  // the lowest value has no positive counterpart in 64 bits, so formatting by negating it would
  // overflow.
  EXPECT_EQ(cell(3, "Cost").Text(), "-922337203685477.5808");
  // Text that looks like something else stays text.
  EXPECT_EQ(cell(0, "Remark").kind, Cell::Kind::kText);
  EXPECT_EQ(cell(0, "Remark").Text(), "<5");
  // OLE: the size only.
  EXPECT_EQ(cell(1, "Scan").kind, Cell::Kind::kBinary);
  EXPECT_EQ(cell(1, "Scan").Text(), "binary data, 3000 bytes");
  // An empty text is not a NULL.
  EXPECT_EQ(cell(4, "Remark").kind, Cell::Kind::kText);
  EXPECT_EQ(cell(5, "Remark").kind, Cell::Kind::kEmpty);
}

// libmdb takes the names' encoding and a Jet 3 file's code page from the
// environment; the reader does not.
TEST(ReadDatabase, TheEnvironmentChangesNothing) {
  ::setenv("MDBICONV", "UTF-16", 1);
  ::setenv("MDB_JET3_CHARSET", "KOI8-R", 1);
  Recorder sink;
  const auto read = tables::ReadDatabase(Fixture("values.mdb"), sink);
  ::unsetenv("MDBICONV");
  ::unsetenv("MDB_JET3_CHARSET");
  ASSERT_TRUE(read.ok()) << read.message;
  ASSERT_EQ(sink.tables.size(), 2u);
  // Table and column names are what MDBICONV would have re-encoded; as UTF-16 they would not equal
  // these strings.
  EXPECT_EQ(sink.tables[0].name, "Samples");
  EXPECT_EQ(sink.tables[0].columns[1].name, "Label");
  EXPECT_EQ(sink.tables[1].rows[1][2].text, "Gewässer trüb, Kosten 12 € je Probe");
}

// Every one of these is stopped before a row is handed on, so the sink
// hears nothing.
TEST(ReadDatabase, WhatIsWrongHasAKindAndPlainWords) {
  const struct {
    const char* file;
    TableProblem problem;
    const char* message;
  } cases[] = {
      {"catalog_zeros.mdb", TableProblem::kDamaged, "the database's catalog is missing"},
      {"cut.mdb", TableProblem::kDamaged, "the database ends in the middle"},
      {"empty.mdb", TableProblem::kWrongKind, "an empty file named .mdb"},
      {"wrong_magic.mdb", TableProblem::kDamaged,
       "not an Access database: its first bytes are none of an Access database's"},
      {"huge_rows.mdb", TableProblem::kDamaged,
       "table \"Claims\" claims 2000000000 rows, more than the file can hold"},
      {"xls_named_mdb.mdb", TableProblem::kWrongKind, "an Excel workbook (.xls) named .mdb"},
      {"access_named_xls.xls", TableProblem::kDamaged, "the database ends in the middle"},
      {"xlsx_named_xls.xls", TableProblem::kWrongKind,
       "an Excel 2007 or later workbook (.xlsx) named .mdb"},
      {"pdf_named_xls.xls", TableProblem::kWrongKind, "a PDF document named .mdb"},
      {"text_named_xls.xls", TableProblem::kWrongKind,
       "a text file (CSV or the like) named .mdb"},
      {"no such file.mdb", TableProblem::kDamaged,
       "not a database libmdb can read: it cannot be opened"},
  };
  for (const auto& c : cases) {
    Recorder sink;
    const auto read = tables::ReadDatabase(Fixture(c.file), sink);
    // Compared by name so that a failure prints a readable word and not an enumerator's number.
    EXPECT_EQ(tables::ProblemName(read.problem), tables::ProblemName(c.problem)) << c.file;
    // The whole message has to match. Its wording does not follow the file's own extension:
    // workbooks and documents ending in .xls are also reported as "named .mdb".
    EXPECT_EQ(read.message, c.message) << c.file;
    EXPECT_TRUE(sink.tables.empty()) << c.file;
  }
}

// values.mdb with bytes of its header or of a table definition changed.
// The header from 0x18 on is masked by XOR with a key stream, so a byte
// XORed there changes the unmasked byte by the same bits.
TEST(ReadDatabase, HeaderAndDefinitionClaims) {
  const std::string values = Bytes(Fixture("values.mdb"));
  ASSERT_GT(values.size(), 8u * 4096);
  // Changes a copy, so each case below starts from the unharmed file and differs from it in a
  // single byte.
  const auto patched = [&](std::size_t offset, unsigned char bits) {
    std::string bytes = values;
    bytes[offset] = static_cast<char>(bytes[offset] ^ bits);
    return bytes;
  };
  // The first table definition after the catalog's (page 2): Samples'.
  std::size_t samples = 0;
  // A page's first byte tells its type, 0x02 for a table definition. The result is a byte offset,
  // and 0 can mean "not found" because the search starts at page 3.
  for (std::size_t page = 3; page * 4096 < values.size() && !samples; ++page)
    if (values[page * 4096] == 0x02) samples = page * 4096;
  ASSERT_NE(samples, 0u);
  // Numbers are little-endian, so the cases flip bits in a high byte to make a large claim. At
  // samples + 45 + 1 that adds 256 to the 12 columns, hence 268 in the message; at samples + 4 + 3
  // it sends the continuation to a page far past the end. Flipping 0x03 turns version 1 into 2.
  // The file with a page gone still has a size divisible by 4096, so looking at the remainder
  // alone would not find it.
  const struct {
    const char* what;
    std::string bytes;
    TableProblem problem;
    const char* message;
    // The version is reported even when the file is refused as protected or damaged; it is 0 for
    // the .accdb case.
    int jetVersion;
  } cases[] = {
      {"password", patched(0x42, 0x55), TableProblem::kProtected, "protected by a password", 4},
      {"password's last byte", patched(0x42 + 39, 0x01), TableProblem::kProtected,
       "protected by a password", 4},
      {"encryption key", patched(0x3E, 0x01), TableProblem::kProtected,
       "protected: the database is encrypted", 4},
      {"version 2", patched(0x14, 0x03), TableProblem::kWrongKind,
       "an Access 2007 or later database (.accdb) named .mdb", 0},
      {"half a page more", values + std::string(2048, '\0'), TableProblem::kDamaged,
       "the database ends in the middle", 4},
      {"a page gone", values.substr(0, values.size() - 4096), TableProblem::kDamaged,
       "the database ends in the middle", 4},
      {"256 columns", patched(samples + 45 + 1, 0x01), TableProblem::kDamaged,
       "table \"Samples\" claims 268 columns, more than an Access table can have", 4},
      {"definition continued past the end", patched(samples + 4 + 3, 0x40),
       TableProblem::kDamaged, "the definition of table \"Samples\" ends in the middle", 4},
  };
  const fs::path path = fs::temp_directory_path() / "tessel_database_patched.mdb";
  for (const auto& c : cases) {
    Write(path, c.bytes);
    Recorder sink;
    const auto read = tables::ReadDatabase(path.string(), sink);
    EXPECT_EQ(tables::ProblemName(read.problem), tables::ProblemName(c.problem)) << c.what;
    EXPECT_EQ(read.message, c.message) << c.what;
    EXPECT_EQ(read.jetVersion, c.jetVersion) << c.what;
    EXPECT_TRUE(sink.tables.empty()) << c.what;
  }
  fs::remove(path);
}

// A row marked deleted in its page's row table is no row of the table.
TEST(ReadDatabase, DeletedRowsAreLeftOut) {
  std::string bytes = Bytes(Fixture("values.mdb"));
  std::size_t samples = 0, data = 0;
  // Here samples is a page number, not a byte offset as in the test above, because data pages name
  // their owner by page number.
  for (std::size_t page = 3; page * 4096 < bytes.size() && !samples; ++page)
    if (bytes[page * 4096] == 0x02) samples = page;
  ASSERT_NE(samples, 0u);
  for (std::size_t page = 3; page * 4096 < bytes.size() && !data; ++page) {
    // Through plain char, bytes from 0x80 up could turn negative and spoil the owner number put
    // together below.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + page * 4096);
    // The owner is the 32-bit little-endian number at bytes 4 to 7. The top byte is widened first,
    // since shifting it by 24 as an int could overflow.
    const std::size_t owner = p[4] | p[5] << 8 | p[6] << 16 | std::size_t{p[7]} << 24;
    if (p[0] == 0x01 && owner == samples) data = page;
  }
  ASSERT_NE(data, 0u);
  // The row table starts at byte 14 with two bytes for each row, low byte first, so + 1 is the
  // high byte of the first entry and 0x80 sets that entry's top bit, the deleted mark.
  bytes[data * 4096 + 14 + 1] = static_cast<char>(bytes[data * 4096 + 14 + 1] | 0x80);  // row 1
  const fs::path path = fs::temp_directory_path() / "tessel_database_deleted.mdb";
  Write(path, bytes);
  Recorder sink;
  const auto read = tables::ReadDatabase(path.string(), sink);
  fs::remove(path);
  ASSERT_TRUE(read.ok()) << read.message;
  ASSERT_EQ(sink.tables.size(), 2u);
  // The definition's own row count was not touched, so the 7 announced, of 8 in the fixture, shows
  // that the reader counts the rows that are left and does not repeat the claim.
  EXPECT_EQ(sink.tables[0].rowsAnnounced, 7u);
  ASSERT_EQ(sink.tables[0].rows.size(), 7u);
  // The first row is the one that went, so the table now starts with the second.
  EXPECT_EQ(sink.tables[0].rows[0][0].Text(), "2");
}

// A table whose rows times columns pass the bound is too large, once the
// file has the pages to hold the rows it claims: many_pages.mdb with empty
// pages added and Readings' row count raised.
TEST(ReadDatabase, RealTablesBeyondTheCellBoundAreTooLarge) {
  std::string bytes = Bytes(Fixture("many_pages.mdb"));
  std::size_t readings = 0;
  for (std::size_t page = 3; page * 4096 < bytes.size() && !readings; ++page)
    if (bytes[page * 4096] == 0x02) readings = page * 4096;
  ASSERT_NE(readings, 0u);
  // One row more than the bound allows: 2,000,000 rows of five columns would make exactly
  // 10,000,000 cells.
  const std::uint32_t rows = 2'000'001;  // five columns: 10,000,005 cells
  // Stores the count low byte first at offset 16 of the definition: 2,000,001 is 0x1E8481, written
  // as 81 84 1E 00.
  for (int i = 0; i < 4; ++i) bytes[readings + 16 + i] = static_cast<char>(rows >> (8 * i));
  const fs::path path = fs::temp_directory_path() / "tessel_database_cells.mdb";
  // 2,000,001 rows of at least five bytes: 2,452 pages of 816 rows.
  Write(path, bytes + std::string(2500 * 4096, '\0'));
  Recorder sink;
  auto read = tables::ReadDatabase(path.string(), sink);
  EXPECT_EQ(read.problem, TableProblem::kTooLarge);
  EXPECT_EQ(read.message,
            "its tables claim 10000005 cells, more than the 10000000 a database may have here");
  EXPECT_TRUE(sink.tables.empty());
  // Without the pages, the same claim is damage.
  Write(path, bytes);
  read = tables::ReadDatabase(path.string(), sink);
  // The row count still passes the cell bound, yet the answer is damage: what the file can hold
  // has to be checked before the bound.
  EXPECT_EQ(read.problem, TableProblem::kDamaged);
  EXPECT_EQ(read.message, "table \"Readings\" claims 2000001 rows, more than the file can hold");
  fs::remove(path);
}

// A database cut anywhere is damaged, never read as a shorter one.
TEST(ReadDatabase, EveryCutIsDamaged) {
  const std::string bytes = Bytes(Fixture("values.mdb"));
  const fs::path path = fs::temp_directory_path() / "tessel_database_cut.mdb";
  // Alternates between cuts on a page boundary and cuts inside a page: 1, 4096, 5207, 8192, 9303
  // and so on. From a multiple of 4096 it steps 1111 bytes, otherwise up to the next multiple. The
  // full size is left out, as that is the valid file.
  for (std::size_t n = 1; n < bytes.size(); n += n % 4096 == 0 ? 1111 : 4096 - n % 4096) {
    Write(path, bytes.substr(0, n));
    Recorder sink;
    const auto read = tables::ReadDatabase(path.string(), sink);
    EXPECT_FALSE(read.ok()) << "cut at " << n;
    EXPECT_TRUE(sink.tables.empty()) << "cut at " << n << ": " << read.message;
  }
  fs::remove(path);
}

// Databases made here by the fixture maker's writer (python3, its standard
// library only).
bool MakeDatabase(const fs::path& path, const std::string& python) {
  const std::string folder = std::string(TESSEL_TEST_DATA_DIR) + "/../../tools/table-fixtures";
  const fs::path script = fs::temp_directory_path() / "tessel_make_database.py";
  // The python argument is an expression pasted in as the argument of database_bytes(); it can use
  // the maker's module as m, and datetime. The target path comes in as argv[1].
  Write(script, "import sys\nsys.path.insert(0, '" + folder +
                    "')\nimport make_databases as m\nimport datetime\n"
                    "open(sys.argv[1], 'wb').write(m.database_bytes(" +
                    python + "))\n");
  const int status =
      std::system(("/usr/bin/python3 '" + script.string() + "' '" + path.string() + "'").c_str());
  // Removed whether or not the script worked; the exit status is already held.
  fs::remove(script);
  return status == 0;
}

// A Single is the shortest decimal that reads back to the same float.
TEST(ReadDatabase, SinglesReadAsTheirShortestDecimal) {
  const fs::path path = fs::temp_directory_path() / "tessel_database_single.mdb";
  // Fails the test at once when python3 is missing or the script throws, before the reader is
  // given a file that was never made.
  ASSERT_TRUE(MakeDatabase(path,
                           "[m.Table('T', [m.Column('R', m.SINGLE)], "
                           "[[0.1], [1.5e-7], [3.4028234663852886e38], [-0.0]])]"));
  Recorder sink;
  const auto read = tables::ReadDatabase(path.string(), sink);
  fs::remove(path);
  ASSERT_TRUE(read.ok()) << read.message;
  ASSERT_EQ(sink.tables.size(), 1u);
  const auto& rows = sink.tables[0].rows;
  ASSERT_EQ(rows.size(), 4u);
  // The nearest float to 0.1 is about 0.100000001490116 when widened to a double; printing that
  // would show the extra digits.
  EXPECT_EQ(rows[0][0].Text(), "0.1");
  EXPECT_EQ(rows[1][0].Text(), "1.5e-7");
  // The largest finite float, for which eight significant digits are enough to read back the same
  // value.
  EXPECT_EQ(rows[2][0].Text(), "3.4028235e+38");
  // Negative zero is shown without its sign.
  EXPECT_EQ(rows[3][0].Text(), "0");
}

// 30,000 rows reach the sink one at a time.
TEST(ReadDatabase, LargeTableComesRowByRow) {
  const fs::path path = fs::temp_directory_path() / "tessel_database_large.mdb";
  const std::string maker =
      std::string(TESSEL_TEST_DATA_DIR) + "/../../tools/table-fixtures/make_databases.py";
  ASSERT_EQ(std::system(("/usr/bin/python3 '" + maker + "' --large '" + path.string() + "' 30000")
                            .c_str()),
            0);
  // With rows not kept, the sink holds a count and the latest row, so memory does not grow with
  // the 30,000 rows.
  Recorder sink(/*keepRows=*/false);
  const auto read = tables::ReadDatabase(path.string(), sink);
  fs::remove(path);
  ASSERT_TRUE(read.ok()) << read.message;
  ASSERT_EQ(sink.tables.size(), 1u);
  EXPECT_EQ(sink.tables[0].name, "Large");
  EXPECT_EQ(sink.tables[0].rowsAnnounced, 30000u);
  // Counts the calls to Row(), whereas the line above checks the number announced beforehand.
  EXPECT_EQ(sink.rowsSeen, 30000u);
  // Fatal, because the lines below index into the row.
  ASSERT_EQ(sink.last.size(), 7u);
  EXPECT_EQ(sink.last[0].Text(), "30000");
  EXPECT_EQ(sink.last[1].Text(), "S0");
  EXPECT_EQ(sink.last[2].Text(), "3750");
  EXPECT_EQ(sink.last[4].Text(), "30000.00");
  EXPECT_EQ(sink.last[5].Text(), "true");
  EXPECT_EQ(sink.last[6].Text(), "sample 30000");
}

}  // namespace
