// The photo index reader: tokens, lines, the text-mode file rules and the
// failure of a malformed line, each case read both from memory and from a
// file on disk.

#include "disc/photo_index.h"

#include <gtest/gtest.h>

#include "support/hostile_files.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs the same index texts through ReadText and ReadFile, which turn a load into an Outcome: the
// records read, or nullopt when the load throws. A table of FileCase rows feeds both paths, and
// the tests after it cover single tokens, refused paths, memory use, large files and records
// appended without a file. Many of the texts begin with this header line because the reader takes
// no record from the first line; a text without it would lose its first record.
const char kHeader[] = "FileName;DrillCore;Outcrop;HandSample;Structure;Misc;Caption\n";

using Fields = std::array<std::string, 7>;

// Copies the fields out in index order, so whole loads can be compared with == and order and
// duplicates count.
std::vector<Fields> Records(const PhotoIndex& index) {
  std::vector<Fields> out;
  for (std::size_t i = 0; i < index.Count(); ++i) out.push_back(index.Record(i).field);
  return out;
}

std::string Show(const std::vector<Fields>& records) {
  std::string s;
  for (const Fields& r : records) {
    s += "  [";
    for (std::size_t k = 0; k < r.size(); ++k) s += (k ? "|" : "") + r[k];
    s += "]\n";
  }
  // An empty list prints as "(none)", so a failure message never shows a blank where records were
  // expected.
  return s.empty() ? "  (none)\n" : s;
}

// Owns one file in the temp folder for the life of the object. The random part of the name keeps
// tests that run at the same time from writing to the same file.
class TempFile {
 public:
  explicit TempFile(const std::string& content) {
    std::random_device rd;
    path_ = fs::temp_directory_path() / ("tesselcd-index-" + std::to_string(rd()) + ".txt");
    // Binary mode keeps CR, LF and \x1A as given. The stream is a temporary, so the file is
    // flushed and closed at the end of this statement, before a reader opens it.
    std::ofstream(path_, std::ios::binary) << content;
  }
  ~TempFile() {
    // The error_code overload keeps remove from throwing out of the destructor.
    std::error_code ec;
    fs::remove(path_, ec);
  }
  std::string Path() const { return path_.string(); }

 private:
  fs::path path_;
};

// nullopt: the load fails with "Token not found".
using Outcome = std::optional<std::vector<Fields>>;

// Starts from an empty index, so the Empty() check after a failure proves that records from
// earlier good lines were taken back. An exception of another type is not caught here and fails
// the test.
Outcome ReadText(const std::string& text) {
  PhotoIndex index;
  try {
    ReadPhotoIndex(text, index);
  } catch (const PhotoIndexError& e) {
    EXPECT_STREQ(e.what(), "Token not found");
    EXPECT_TRUE(index.Empty()) << "records read before the bad line are dropped";
    return std::nullopt;
  }
  return Records(index);
}

Outcome ReadFile(const std::string& text) {
  TempFile file(text);
  PhotoIndex index;
  try {
    // The check is not fatal: if the file could not be opened, the failure is recorded and the
    // function still returns an empty record list.
    EXPECT_EQ(LoadPhotoIndexFile(file.Path(), index), PhotoIndexLoad::kLoaded);
  } catch (const PhotoIndexError& e) {
    EXPECT_STREQ(e.what(), "Token not found");
    EXPECT_TRUE(index.Empty());
    return std::nullopt;
  }
  return Records(index);
}

// Flags come out trimmed and upper-cased (" Yes " gives "YES"), while the caption keeps its case
// and its leading blank.
const Fields kDc014 = {"DC_014.JPG", "YES", "NO", "NO", "NO", "NO", " Core box 3, 41.2 m"};

// An expected value of nullopt means the load must throw; an empty vector means it must succeed
// with no records. CaseName builds the test name from the letters and digits of name, so two rows
// must differ in more than punctuation.
struct FileCase {
  const char* name;
  std::string content;
  Outcome expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the description in place of the
// raw bytes of the struct.
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

// Holds NUL bytes inside the text, so it must be turned into a string with an explicit length;
// sizeof minus 1 leaves out only the closing NUL.
const char kNulLine[] = "a\0b.jpg;yes;no;no;no;no;c\0d\n";

std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

// A record line of exactly `length` characters (without its line feed).
std::string LineOfLength(std::size_t length) {
  // The prefix is 22 characters long, so LineOfLength(1023) adds 1001 times "c", the caption the
  // table expects. A length below 22 would wrap the unsigned subtraction.
  std::string line = "a.jpg;yes;no;no;no;no;";
  return line + Repeat('c', length - line.size());
}

// A record is six tokens and then the rest as caption. For each token a ";" anywhere in the
// remaining text is the separator; only without one does a blank split. So "ms_004.jpg no no no no
// yes Vein; close-up" gives "ms_004.jpg no no no no yes Vein" as its first token, and the second
// fails because "close-up" holds no separator. In the oc_001 row five tokens use up the
// semicolons, and "no Outcrop at km 12" then splits at its first blank.
const FileCase kFileCases[] = {
    // The worked examples.
    {"semicolons, blanks around tokens, caption keeps its leading blank",
     std::string(kHeader) + "dc_014.jpg; Yes ;no;NO;no ;no; Core box 3, 41.2 m\n",
     std::vector<Fields>{kDc014}},
    {"blank separated line",
     std::string(kHeader) + "ms_003.jpg no no no no yes Vein in hand sample\n",
     std::vector<Fields>{{"MS_003.JPG", "NO", "NO", "NO", "NO", "YES", "Vein in hand sample"}}},
    {"a semicolon in a blank separated caption wins over the blanks",
     std::string(kHeader) + "ms_004.jpg no no no no yes Vein; close-up\n", std::nullopt},
    {"too few tokens", std::string(kHeader) + "hs_020.jpg;no;no;yes\n", std::nullopt},
    {"sixth token split at a blank once no semicolon is left",
     std::string(kHeader) + "oc_001.jpg;no;yes;no;no;no Outcrop at km 12\n",
     std::vector<Fields>{{"OC_001.JPG", "NO", "YES", "NO", "NO", "NO", "Outcrop at km 12"}}},

    // The file.
    {"empty file", "", std::vector<Fields>{}},
    {"header only, no line feed", "FileName;Caption", std::vector<Fields>{}},
    {"header only, with line feed", kHeader, std::vector<Fields>{}},
    {"last record without line feed is dropped",
     std::string(kHeader) +
         "dc_014.jpg; Yes ;no;NO;no ;no; Core box 3, 41.2 m\nb.jpg;no;no;no;no;no;x",
     std::vector<Fields>{kDc014}},
    {"ends with an empty line", std::string(kHeader) + "a.jpg;yes;no;no;no;no;x\n\n", std::nullopt},
    {"line of blanks only", std::string(kHeader) + "   \t \n", std::nullopt},
    {"line of control characters only", std::string(kHeader) + "\x01\x02\x1f\n", std::nullopt},
    {"CR LF line ends give the same records and no caption ends in CR",
     "Header\r\ndc_014.jpg; Yes ;no;NO;no ;no; Core box 3, 41.2 m\r\n",
     std::vector<Fields>{kDc014}},
    {"a carriage return inside a line is dropped too",
     std::string(kHeader) + "a.j\rpg;yes;no;no;no;no;Cap\rtion\n",
     std::vector<Fields>{{"A.JPG", "YES", "NO", "NO", "NO", "NO", "Caption"}}},
    {"Ctrl-Z ends the data",
     std::string(kHeader) + "a.jpg;yes;no;no;no;no;x\n\x1A" + "garbage without tokens\n",
     std::vector<Fields>{{"A.JPG", "YES", "NO", "NO", "NO", "NO", "x"}}},
    {"Ctrl-Z inside a line leaves it without its line feed",
     std::string(kHeader) + "a.jpg;yes;no;no;no;no;x\nb.jpg;no;no;no;no;no;y\x1A\n",
     std::vector<Fields>{{"A.JPG", "YES", "NO", "NO", "NO", "NO", "x"}}},
    {"a record line of 1023 characters is read whole",
     std::string(kHeader) + LineOfLength(1023) + "\n",
     std::vector<Fields>{{"A.JPG", "YES", "NO", "NO", "NO", "NO", Repeat('c', 1023 - 22)}}},
    {"carriage returns do not count toward the 1023",
     std::string(kHeader) + LineOfLength(1023) + "\r\r\n",
     std::vector<Fields>{{"A.JPG", "YES", "NO", "NO", "NO", "NO", Repeat('c', 1023 - 22)}}},
    {"a record line of 1024 characters fails the load",
     std::string(kHeader) + LineOfLength(1024) + "\n", std::nullopt},
    {"a long line fails even where it is the last and lacks its line feed",
     std::string(kHeader) + LineOfLength(1500), std::nullopt},
    {"a last line of 1023 characters without line feed is only dropped",
     std::string(kHeader) + LineOfLength(1023), std::vector<Fields>{}},
    {"a header of 1023 characters is skipped", Repeat('h', 1023) + "\n", std::vector<Fields>{}},
    {"a header of 1024 characters fails even without records", Repeat('h', 1024) + "\n",
     std::nullopt},
    {"records before a malformed line are dropped",
     std::string(kHeader) + "a.jpg;yes;no;no;no;no;x\nbroken\nb.jpg;yes;no;no;no;no;y\n",
     std::nullopt},
    {"two lines with the same name give two records in file order",
     std::string(kHeader) + "dup.jpg;yes;no;no;no;no;first\ndup.jpg;yes;no;no;no;no;second\n",
     std::vector<Fields>{{"DUP.JPG", "YES", "NO", "NO", "NO", "NO", "first"},
                         {"DUP.JPG", "YES", "NO", "NO", "NO", "NO", "second"}}},
    {"a caption holding semicolons reaches field 7 whole",
     std::string(kHeader) + "a.jpg;no;no;no;no;yes;Vein; close-up; 2 cm\n",
     std::vector<Fields>{{"A.JPG", "NO", "NO", "NO", "NO", "YES", "Vein; close-up; 2 cm"}}},
    {"empty fields between semicolons", std::string(kHeader) + "a.jpg;;;yes;;;\n",
     std::vector<Fields>{{"A.JPG", "", "", "YES", "", "", ""}}},
    {"runs of blanks are one separator",
     std::string(kHeader) + "  a.jpg    yes   no no  no no    two  blanks \n",
     std::vector<Fields>{{"A.JPG", "YES", "NO", "NO", "NO", "NO", "   two  blanks "}}},
    {"a tab is trimmed but is no separator", std::string(kHeader) + "a.jpg\tyes;no;no;no;no;x\n",
     std::nullopt},
    {"Windows-1252 letters are upper-cased, the caption keeps its case",
     std::string(kHeader) + "caf\xE9_\x9A\xFF.jpg;yes;no;no;no;no;caf\xE9\n",
     std::vector<Fields>{{"CAF\xC9_\x8A\x9F.JPG", "YES", "NO", "NO", "NO", "NO", "caf\xE9"}}},
    {"NUL bytes are ordinary bytes",
     std::string(kHeader) + std::string(kNulLine, sizeof kNulLine - 1),
     std::vector<Fields>{
         {std::string("A\0B.JPG", 7), "YES", "NO", "NO", "NO", "NO", std::string("c\0d", 3)}}},
};

class PhotoIndexFileTest : public ::testing::TestWithParam<FileCase> {};

TEST_P(PhotoIndexFileTest, FromMemoryAndFromDisk) {
  const FileCase& c = GetParam();
  // Both pairs deduce the same type, a const char* and a function pointer, which the braced list
  // needs; a further reader must have the same signature.
  for (const auto& [source, read] :
       {std::pair{"memory", &ReadText}, std::pair{"file", &ReadFile}}) {
    SCOPED_TRACE(source);
    const Outcome got = read(c.content);
    if (!c.expected) {
      // The streamed text is evaluated only when the check fails, which is when got holds a value,
      // so *got is valid there.
      EXPECT_FALSE(got) << "expected the load to fail, got\n" << Show(*got);
    } else {
      // Must be fatal, as the next line dereferences got.
      ASSERT_TRUE(got) << "the load failed";
      EXPECT_EQ(*got, *c.expected) << "got\n" << Show(*got) << "expected\n" << Show(*c.expected);
    }
  }
}

// The case's description as a test name: "ends with an empty line" ->
// "EndsWithAnEmptyLine".
std::string CaseName(const ::testing::TestParamInfo<FileCase>& info) {
  std::string name;
  // True at the start and after any dropped character, so the next letter begins a new word: "CR
  // LF line ends" becomes "CRLFLineEnds".
  bool upper = true;
  for (const char* p = info.param.name; *p; ++p) {
    // GoogleTest takes no blanks or punctuation in test names. The cast is needed because isalnum
    // is undefined for negative char values.
    if (std::isalnum(static_cast<unsigned char>(*p))) {
      name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*p))) : *p;
      upper = false;
    } else {
      upper = true;
    }
  }
  return name;
}

// GoogleTest stops the run if two cases produce the same name.
INSTANTIATE_TEST_SUITE_P(Lines, PhotoIndexFileTest, ::testing::ValuesIn(kFileCases), CaseName);

TEST(PhotoIndexTokens, NextTokenSplitsTrimsAndUpperCases) {
  // Here restAfter is checked on success and on failure alike.
  struct Case {
    std::string rest;
    bool upper;
    std::optional<std::string> token;  // nullopt: fails
    std::string restAfter;
  };
  // In the first row the leading blanks go, the split at ";" leaves "ab c ", and trimming and
  // upper-casing give "AB C". In "a  b" the split takes only the first blank, so the rest is " b";
  // it is trimmed by the next call, not by this one.
  const Case cases[] = {
      {"  ab c ;d", true, "AB C", "d"},
      {"ab c ;d", false, "ab c", "d"},
      {"ab;", true, "AB", ""},
      {";x", true, "", "x"},
      {"\x01\x1f tab\t;  rest", true, "TAB", "  rest"},
      {"a b;c", true, "A B", "c"},  // ";" anywhere wins over the earlier blank
      {"a  b", true, "A", " b"},
      {"   lonely", true, std::nullopt, "lonely"},  // the rest stays trimmed
      {"", true, std::nullopt, ""},
      {" \x7f\xe0;", true, "\x7f\xc0", ""},  // DEL is no blank; à upper-cases to À
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("rest '" + c.rest + "'");
    std::string rest = c.rest;
    // A marker value that shows a failing call does not write to token.
    std::string token = "unchanged";
    if (c.token) {
      NextToken(rest, token, ";", c.upper);
      EXPECT_EQ(token, *c.token);
    } else {
      EXPECT_THROW(NextToken(rest, token, ";", c.upper), PhotoIndexError);
      EXPECT_EQ(token, "unchanged");
    }
    EXPECT_EQ(rest, c.restAfter);
  }
}

TEST(PhotoIndexTokens, FlagsSelectWhenTheyReadYes) {
  PhotoIndex index;
  ReadPhotoIndex(std::string(kHeader) +
                     "a.jpg;yes; Yes ;YES;Y;TRUE;x\n"
                     "b.jpg no no no no no y\n",
                 index);
  ASSERT_EQ(index.Count(), 2u);
  // One entry per category, in the order of the five flags on the first line; it must grow with
  // kCategoryCount, which bounds the loop. "Y" and "TRUE" are not "YES" and do not select.
  const bool expected[] = {true, true, true, false, false};
  for (int k = 0; k < kCategoryCount; ++k) {
    EXPECT_EQ(index.FieldEqualsUpper(0, CategoryField(k), "YES"), expected[k]) << "category " << k;
    EXPECT_FALSE(index.FieldEqualsUpper(1, CategoryField(k), "YES"));
  }
  // Records added by other means are compared upper-cased too.
  index.Append(tagGEOSTRING{{"c.jpg", "yEs", "", "", "", "", ""}});
  EXPECT_TRUE(index.FieldEqualsUpper(2, CategoryField(0), "YES"));
}

TEST(PhotoIndexFile, CannotBeOpenedLeavesTheIndexAsItWas) {
  PhotoIndex index;
  // This record is the witness: a refused load must neither clear the index nor add to it.
  index.Append(tagGEOSTRING{{"KEEP.JPG", "YES", "NO", "NO", "NO", "NO", "kept"}});
  const fs::path folder = fs::temp_directory_path() / "tesselcd-index-folder";
  fs::create_directories(folder);
  // One path does not exist and the other is a directory; both must give the same result.
  for (const std::string& path :
       {std::string("/nonexistent/tesselcd/photogallery.txt"), folder.string()}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(LoadPhotoIndexFile(path, index), PhotoIndexLoad::kCannotOpen);
    EXPECT_EQ(index.Count(), 1u);
  }
  fs::remove(folder);
}

// A file larger than any index (sparse here) is one that cannot be opened,
// refused by its size; at the bound it is read as any other.
TEST(PhotoIndexFile, AFileLargerThanAnyIndexCannotBeOpened) {
  PhotoIndex index;
  index.Append(tagGEOSTRING{{"KEEP.JPG", "YES", "NO", "NO", "NO", "NO", "kept"}});
  TempFile file("");
  // Growing the file fills it with zero bytes without writing them out.
  fs::resize_file(file.Path(), kMaxPhotoIndexFileSize + 1);
  EXPECT_EQ(LoadPhotoIndexFile(file.Path(), index), PhotoIndexLoad::kCannotOpen);
  EXPECT_EQ(index.Count(), 1u);
  fs::resize_file(file.Path(), kMaxPhotoIndexFileSize);
  // NUL bytes are ordinary characters and no line feed follows, so the first line runs past 1023
  // characters and the load throws where one byte more was refused unread.
  EXPECT_THROW(LoadPhotoIndexFile(file.Path(), index), PhotoIndexError) << "zeros are no index";
  EXPECT_EQ(index.Count(), 1u);
}

// A named pipe or a device where the index should be is as good as a
// missing file, at once; a link to a real index is followed.
TEST(PhotoIndexFile, OnlyARegularFileIsRead) {
  // The process id keeps test processes that run side by side out of each other's folder.
  const fs::path folder = fs::temp_directory_path() / ("tesselcd-index-" + std::to_string(getpid()));
  fs::create_directories(folder);
  TempFile real(std::string(kHeader) + "a.jpg;yes;no;no;no;no;x\n");
  MakeFifo(folder / "pipe.txt");
  MakeLink("/dev/zero", folder / "zero.txt");
  MakeLink(real.Path(), folder / "link.txt");
  // Created before the first read, since opening a pipe that has no writer can block and /dev/zero
  // never ends.
  const HangGuard guard;
  for (const char* name : {"pipe.txt", "zero.txt"}) {
    PhotoIndex index;
    EXPECT_EQ(LoadPhotoIndexFile((folder / name).string(), index), PhotoIndexLoad::kCannotOpen)
        << name;
    // LoadPhotoIndexFile reports only kCannotOpen, so the visitor is used to check the reason for
    // the refusal.
    EXPECT_EQ(VisitPhotoIndexFile((folder / name).string(), [](const PhotoIndexLine&) {
                return true;
              }).code,
              host::ReadStatus::Code::kNotRegular)
        << name;
  }
  PhotoIndex index;
  EXPECT_EQ(LoadPhotoIndexFile((folder / "link.txt").string(), index), PhotoIndexLoad::kLoaded);
  EXPECT_EQ(index.Count(), 1u);
  // Removes the links and not their targets; the file behind link.txt is deleted by the destructor
  // of real.
  fs::remove_all(folder);
}

// The records take 12 bytes each beside the file's own bytes: an index of
// typical lines stays within 1.3 times its file's size.
TEST(PhotoIndexFile, MemoryStaysCloseToTheFileSize) {
  std::string text = kHeader;
  // With a six-digit i a line is 54 bytes, so 12 more per record make about 1.22 times the file
  // size, under the limit of 1.3.
  for (int i = 0; i < 200000; ++i)
    text += "dc_" + std::to_string(i) + ".jpg;yes;no;no;no;no;Core box " + std::to_string(i) +
            ", 41.2 m\n";
  TempFile file(text);
  PhotoIndex index;
  ASSERT_EQ(LoadPhotoIndexFile(file.Path(), index), PhotoIndexLoad::kLoaded);
  ASSERT_EQ(index.Count(), 200000u);
  EXPECT_LE(static_cast<double>(index.MemoryUsed()), 1.3 * static_cast<double>(text.size()))
      << index.MemoryUsed() << " bytes for a file of " << text.size();
  EXPECT_EQ(index.Field(199999, 7), "Core box 199999, 41.2 m");
  // Record 65536 is the first whose number does not fit in 16 bits. Records count from 0, fields
  // from 1.
  EXPECT_EQ(index.Field(65536, 1), "DC_65536.JPG");
}

TEST(PhotoIndexFile, AppendsToWhatIsThereAndKeepsItOnFailure) {
  PhotoIndex index;
  index.Append(tagGEOSTRING{{"KEEP.JPG", "YES", "NO", "NO", "NO", "NO", "kept"}});
  TempFile good(std::string(kHeader) + "a.jpg;yes;no;no;no;no;x\n");
  EXPECT_EQ(LoadPhotoIndexFile(good.Path(), index), PhotoIndexLoad::kLoaded);
  ASSERT_EQ(index.Count(), 2u);
  EXPECT_EQ(index.Field(0, 1), "KEEP.JPG");
  EXPECT_EQ(index.Field(1, 1), "A.JPG");

  // The good line before the broken one matters: its record must be taken back while the two
  // already in the index stay.
  TempFile bad(std::string(kHeader) + "a.jpg;yes;no;no;no;no;x\nbroken\n");
  EXPECT_THROW(LoadPhotoIndexFile(bad.Path(), index), PhotoIndexError);
  EXPECT_EQ(index.Count(), 2u);
}

// Lines of every length around the reader's chunk boundaries, CR LF ends
// split across them, and many records.
TEST(PhotoIndexFile, LargeFileReadsEveryRecord) {
  std::string text = "Header\r\n";
  std::vector<Fields> expected;
  // The fixed seed gives the same text on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  for (int i = 0; i < 40000; ++i) {
    // Lengths run from 0 to 89, so line ends fall at shifting offsets and a caption may be empty.
    const std::string caption(rng() % 90, static_cast<char>('a' + i % 26));
    const std::string name = "p" + std::to_string(i) + ".jpg";
    text += name + ";" + (i % 5 == 0 ? "yes" : "no") + ";no;no;no;no;" + caption + "\r\n";
    expected.push_back({"P" + std::to_string(i) + ".JPG", i % 5 == 0 ? "YES" : "NO", "NO", "NO",
                        "NO", "NO", caption});
  }
  // A text of 786,432 bytes or less would cross too few chunk boundaries to test them.
  ASSERT_GT(text.size(), 3u * 256 * 1024);
  for (const auto& read : {&ReadText, &ReadFile}) {
    const Outcome got = read(text);
    ASSERT_TRUE(got);
    // Must come before the loop, which indexes got by the size of expected.
    ASSERT_EQ(got->size(), expected.size());
    // A fatal check stops at the first wrong record instead of reporting up to 40000 of them.
    for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_EQ((*got)[i], expected[i]) << i;
  }
}

TEST(PhotoIndexRecords, FieldsByPositionAndParsedLines) {
  // Takes a single line, with neither header nor line feed.
  const tagGEOSTRING r = ParsePhotoIndexLine("dc_014.jpg; Yes ;no;NO;no ;no; Core box 3, 41.2 m");
  EXPECT_EQ(r.Field(kFileNameField), "DC_014.JPG");
  EXPECT_EQ(r.Field(CategoryField(0)), "YES");
  EXPECT_EQ(r.Field(kCaptionField), " Core box 3, 41.2 m");
  EXPECT_THROW(ParsePhotoIndexLine("hs_020.jpg;no;no;yes"), PhotoIndexError);

  PhotoIndex index;
  index.Append(r);
  // The limit of 1023 characters belongs to lines read from a text; Append takes a longer caption.
  index.Append(tagGEOSTRING{{"", "", "", "", "", "", std::string(5000, 'x')}});
  EXPECT_EQ(index.Record(0), r);
  EXPECT_EQ(index.Field(1, 7).size(), 5000u);
  EXPECT_EQ(index.Field(1, 1), "");
  // Tokens are kept as tokens: trimmed; ";" in them and line feeds in the
  // caption change nothing.
  index.Append(tagGEOSTRING{{" a;b ", "\tYES", "", "", "", "", " two\nlines "}});
  EXPECT_EQ(index.Field(2, 1), "a;b");
  EXPECT_EQ(index.Field(2, 2), "YES");
  EXPECT_EQ(index.Field(2, 7), " two\nlines ");
  EXPECT_EQ(index.Record(1).Field(7).size(), 5000u);
  // The name is bounded although the caption above was not: 1018 characters throw, and the count
  // below shows that nothing was added.
  EXPECT_THROW(index.Append(tagGEOSTRING{{std::string(1018, 'n'), "", "", "", "", "", ""}}),
               std::length_error);
  EXPECT_EQ(index.Count(), 3u);
}

}  // namespace
