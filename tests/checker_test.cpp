// The disc checker on small disc trees built in a temporary folder: a clean
// disc and its harmless variants check clean, and each broken disc reports the
// finding it must, with its severity, file and line.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "checker/disc_checks.h"
#include "tools_shared/disc_files.h"
#include "checker/findings.h"
#include "checker/folder_names.h"
#include "tools_shared/parallel.h"
#include "start_page/disc_view.h"
#include "start_page/html.h"
#include "start_page/pages.h"
#include "start_page/small_pictures.h"
#include "start_page/staleness.h"
#include "disc/disc_paths.h"
#include "disc/photo_index.h"
#include "host/host.h"
#include "support/hostile_files.h"
#include "support/temp_tree.h"

namespace fs = std::filesystem;
using checker::Finding;
using checker::Findings;
using checker::Severity;

namespace {

const char kGallery[] = "Bedrock/Publications/Bulletin 15/Figures";
const char kIndex[] = "Bedrock/Publications/Bulletin 15/Figures/photogallery.txt";
const char kHeader[] = "FileName;DrillCore;Outcrop;HandSample;Structure;Misc;Caption";

fs::path TestData(const char* name) { return fs::path(TESSEL_TEST_DATA_DIR) / name; }

// A disc tree in a temporary folder, removed at the end.
class Disc : public TempTree {
 public:
  Disc() : TempTree("tesselcd-check-") {}

  // The index as lines; each ends in a line feed.
  void WriteIndex(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    Write(kIndex, text);
  }
};

std::vector<std::string> CleanIndexLines() {
  return {kHeader,
          "dc_001.jpg;yes;no;no;no;no;Core box 1, 41.2 m",
          "oc_001.jpg;no;yes;no;no;no; Outcrop at km 12",
          "hs_001.jpg;no;no;yes;no;no;Hand sample; fresh surface",
          "st_001.jpg;no;no;no;YES;no;Fold hinge",
          "ms_001.jpg;no;no;no;no;Yes;Camp"};
}

// Everything the program uses, each present and sound.
void BuildCleanDisc(Disc& disc) {
  const std::string jpeg = Slurp(TestData("baseline_420_75x45.jpg"));
  disc.Write("readme.txt", "Read me.\r\n");
  disc.Write("home.jpg", jpeg);
  disc.Write("software/arcexplorer2/ae2setup.exe", "MZ");
  disc.Write("software/acrobat5/ar505enu.exe", "MZ");
  for (const char* folder : {"Bedrock/Publications/Bulletin 15", "Bedrock/Publications/Open Files",
                             "Bedrock/Publications/Vorn", "Bedrock/Publications/Figures",
                             "Surficial/Publications/Bulletin 11",
                             "Surficial/Publications/Open Files", "Surficial/Publications/Vorn"}) {
    disc.Write(std::string(folder) + "/Report 1.pdf", "%PDF-1.4");
  }
  // Two workbooks, two databases: sound ones, which are information only.
  const std::string workbook = Slurp(TestData("tables/values.xls"));
  const std::string database = Slurp(TestData("tables/values.mdb"));
  for (int i = 0; i < 4; ++i) {
    disc.Write(
        "Surficial/Publications/Bulletin 11/Appendices/" + std::string(AppendixFileName(i) + 1),
        i < 2 ? workbook : database);
  }
  disc.WriteIndex(CleanIndexLines());
  for (const char* name : {"dc_001.jpg", "oc_001.jpg", "hs_001.jpg", "st_001.jpg", "ms_001.jpg"})
    disc.Write(std::string(kGallery) + "/" + name, jpeg);
}

std::string Show(const Findings& findings) { return checker::FormatText(findings); }

Findings NotInfo(const Findings& findings) {
  Findings out;
  for (const Finding& f : findings)
    if (f.severity != Severity::kInfo) out.push_back(f);
  return out;
}

bool Has(const Findings& findings, Severity severity, const std::string& code,
         const std::string& file, std::size_t line) {
  for (const Finding& f : findings) {
    if (f.severity == severity && f.code == code && f.file == file && f.line == line) return true;
  }
  return false;
}

// --- a clean disc -------------------------------------------------------------------

TEST(CheckerCleanDisc, ReportsNothingButInformation) {
  Disc disc;
  BuildCleanDisc(disc);
  const Findings findings = checker::CheckDisc(disc.Root());
  EXPECT_EQ(checker::ExitStatus(findings), 0) << Show(findings);
  EXPECT_TRUE(NotInfo(findings).empty()) << Show(findings);
  EXPECT_TRUE(Has(findings, Severity::kInfo, "path-present", "readme.txt", 0));
  EXPECT_TRUE(Has(findings, Severity::kInfo, "publications-count", "Bedrock/Publications/Vorn", 0));
  // The index names its pictures in upper case; the disc stores them in lower case.
  EXPECT_TRUE(Has(findings, Severity::kInfo, "pictures-case-only", kIndex, 0)) << Show(findings);
}

// Harmless variants of the clean disc: each must still check clean.
struct CleanVariant {
  const char* name;
  std::function<void(Disc&)> change;
  bool deep = false;  // every picture decoded (--deep)
};

TEST(CheckerCleanDisc, HarmlessVariantsStayClean) {
  const std::string jpeg = Slurp(TestData("baseline_420_75x45.jpg"));
  const std::string truncated = Slurp(TestData("truncated_half.jpg"));
  const std::vector<CleanVariant> variants = {
      {"CR LF line ends",
       [](Disc& d) {
         std::string text;
         for (const std::string& line : CleanIndexLines()) text += line + "\r\n";
         d.Write(kIndex, text);
       }},
      {"blanks as separators, no ; in the caption",
       [](Disc& d) {
         auto lines = CleanIndexLines();
         lines[5] = "ms_001.jpg no no no no yes Vein in hand sample";
         d.WriteIndex(lines);
       }},
      {"blank as the last separator only",
       [](Disc& d) {
         auto lines = CleanIndexLines();
         lines[2] = "oc_001.jpg;no;yes;no;no;no Outcrop at km 12";
         d.WriteIndex(lines);
       }},
      {"a record line of exactly 1023 characters",
       [&](Disc& d) {
         auto lines = CleanIndexLines();
         std::string line = "pad.jpg;yes;no;no;no;no;";
         line.resize(1023, 'c');
         lines.push_back(line);
         d.WriteIndex(lines);
         d.Write(std::string(kGallery) + "/PAD.JPG", jpeg);
       }},
      {"a Windows program at the root (MZ, PE signature where 0x3c points)",
       [](Disc& d) {
         std::string exe(0x80 + 4, '\0');
         exe[0] = 'M';
         exe[1] = 'Z';
         exe[0x3c] = '\x80';
         exe.replace(0x80, 4, std::string("PE\0\0", 4));
         d.Write("TesselCD.exe", exe + std::string(200, '\0'));
       }},
      {"the same name twice with the same caption",
       [](Disc& d) {
         auto lines = CleanIndexLines();
         lines.push_back("DC_001.JPG;no;yes;no;no;no;Core box 1, 41.2 m");
         d.WriteIndex(lines);
       }},
      {"text after the last line feed that is only blanks",
       [](Disc& d) {
         std::string text;
         for (const std::string& line : CleanIndexLines()) text += line + "\n";
         d.Write(kIndex, text + "   ");
       }},
      {"setup programs left out", [](Disc& d) { d.Remove("software"); }},
      {"readme found only in another letter case",
       [](Disc& d) { d.Rename("readme.txt", "README.TXT"); }},
      {"publication folder found only in another letter case",
       [](Disc& d) { d.Rename("Bedrock/Publications/Vorn", "Bedrock/Publications/VORN"); }},
      {"a 65-character name (long Joliet names hold it)",
       [](Disc& d) {
         d.Write("Bedrock/Publications/Vorn/" + std::string(61, 'v') + ".pdf", "%PDF");
       }},
      {"damaged picture data, headers only",
       [&](Disc& d) { d.Write(std::string(kGallery) + "/oc_001.jpg", truncated); }},
      {"print pictures: home.jpg in CMYK, gallery pictures in CMYK and YCCK, decoded in full",
       [](Disc& d) {
         d.Write("home.jpg", Slurp(TestData("cmyk_adobe_32x32.jpg")));
         d.Write(std::string(kGallery) + "/oc_001.jpg", Slurp(TestData("ycck_adobe_32x32.jpg")));
         d.Write(std::string(kGallery) + "/hs_001.jpg", Slurp(TestData("cmyk_plain_32x32.jpg")));
       },
       true},
  };
  for (const CleanVariant& variant : variants) {
    SCOPED_TRACE(variant.name);
    Disc disc;
    BuildCleanDisc(disc);
    variant.change(disc);
    checker::CheckOptions options;
    options.deepDecode = variant.deep;
    const Findings findings = checker::CheckDisc(disc.Root(), options);
    EXPECT_EQ(checker::ExitStatus(findings), 0) << Show(NotInfo(findings));
  }
}

// --- broken discs ----------------------------------------------------------------------

struct Broken {
  const char* name;
  std::function<void(Disc&)> breakIt;
  Severity severity;
  const char* code;
  std::string file;
  std::size_t line;
  bool deep = false;
};

void ReplaceIndexLine(Disc& disc, std::size_t lineNumber, const std::string& text) {
  auto lines = CleanIndexLines();
  lines[lineNumber - 1] = text;
  disc.WriteIndex(lines);
}

void AppendIndexLines(Disc& disc, const std::vector<std::string>& more) {
  auto lines = CleanIndexLines();
  lines.insert(lines.end(), more.begin(), more.end());
  disc.WriteIndex(lines);
}

std::string Picture(const char* name) { return std::string(kGallery) + "/" + name; }

const std::string kTable2 =
    "Surficial/Publications/Bulletin 11/Appendices/" + std::string(AppendixFileName(2) + 1);

std::vector<Broken> BrokenDiscs() {
  return {
      // The fixed paths.
      {"readme missing", [](Disc& d) { d.Remove("readme.txt"); }, Severity::kError, "path-missing",
       "readme.txt", 0},
      {"readme is a folder",
       [](Disc& d) {
         d.Remove("readme.txt");
         d.Write("readme.txt/x", "");
       },
       Severity::kError, "path-missing", "readme.txt", 0},
      {"a setup program missing", [](Disc& d) { d.Remove("software/acrobat5/ar505enu.exe"); },
       Severity::kInfo, "path-missing", "software/acrobat5/ar505enu.exe", 0},
      {"publication folder missing", [](Disc& d) { d.Remove("Bedrock/Publications/Vorn"); },
       Severity::kError, "path-missing", "Bedrock/Publications/Vorn", 0},
      {"appendix table missing", [](Disc& d) { d.Remove(kTable2); }, Severity::kError,
       "path-missing", kTable2, 0},
      {"appendices folder missing",
       [](Disc& d) { d.Remove("Surficial/Publications/Bulletin 11/Appendices"); }, Severity::kError,
       "path-missing", "Surficial/Publications/Bulletin 11/Appendices", 0},
      {"photo index missing", [](Disc& d) { d.Remove(kIndex); }, Severity::kError, "path-missing",
       kIndex, 0},
      {"photo index larger than any index (sparse)",
       [](Disc& d) { fs::resize_file(d.Path(kIndex), kMaxPhotoIndexFileSize + 1); },
       Severity::kError, "index-too-large", kIndex, 0},
      {"home.jpg missing", [](Disc& d) { d.Remove("home.jpg"); }, Severity::kError, "path-missing",
       "home.jpg", 0},
      {"home.jpg not a JPEG", [](Disc& d) { d.Write("home.jpg", "GIF89a"); }, Severity::kError,
       "picture-undecodable", "home.jpg", 0},
      {"home.jpg damaged",
       [](Disc& d) { d.Write("home.jpg", Slurp(TestData("truncated_half.jpg"))); },
       Severity::kError, "picture-undecodable", "home.jpg", 0},
      // The publication lists.
      {"publication folder without PDFs",
       [](Disc& d) {
         const std::string f = "Surficial/Publications/Open Files/";
         d.Remove(f + "Report 1.pdf");
         d.Write(f + "notes.txt", "");
         d.Write(f + ".hidden.pdf", "");
         d.Write(f + "Maps.pdf/inside.pdf", "");
       },
       Severity::kWarning, "publications-empty", "Surficial/Publications/Open Files", 0},
      // Lines that stop the gallery.
      {"too few separators", [](Disc& d) { ReplaceIndexLine(d, 3, "oc_001.jpg;no;yes;no"); },
       Severity::kError, "index-malformed", kIndex, 3},
      {"an empty line", [](Disc& d) { ReplaceIndexLine(d, 4, ""); }, Severity::kError,
       "index-malformed", kIndex, 4},
      {"a line of blanks", [](Disc& d) { ReplaceIndexLine(d, 2, " \t "); }, Severity::kError,
       "index-malformed", kIndex, 2},
      {"an empty line at the end", [](Disc& d) { AppendIndexLines(d, {""}); }, Severity::kError,
       "index-malformed", kIndex, 7},
      {"a record line of 1024 characters",
       [](Disc& d) {
         std::string line = "dc_001.jpg;yes;no;no;no;no;";
         line.resize(1024, 'c');
         ReplaceIndexLine(d, 5, line);
       },
       Severity::kError, "index-line-too-long", kIndex, 5},
      {"a header of 1100 characters",
       [](Disc& d) { ReplaceIndexLine(d, 1, std::string(1100, 'h')); }, Severity::kError,
       "index-line-too-long", kIndex, 1},
      // Lines that are lost or misread.
      {"last line without a line feed",
       [](Disc& d) {
         std::string text;
         for (const std::string& line : CleanIndexLines()) text += line + "\n";
         d.Write(kIndex, text + "dc_002.jpg;yes;no;no;no;no;Core box 2");
       },
       Severity::kWarning, "index-last-line-dropped", kIndex, 7},
      {"data after a Ctrl-Z byte",
       [](Disc& d) {
         std::string text;
         for (const std::string& line : CleanIndexLines()) text += line + "\n";
         d.Write(kIndex, text + "\x1A" + "dc_002.jpg;yes;no;no;no;no;Core box 2\n");
       },
       Severity::kWarning, "index-after-ctrl-z", kIndex, 7},
      {"a header that reads like a record",
       [](Disc& d) { ReplaceIndexLine(d, 1, "dc_000.jpg;yes;no;no;no;no;First core box"); },
       Severity::kWarning, "index-header-record", kIndex, 1},
      {"; in a blank-separated caption",
       [](Disc& d) { ReplaceIndexLine(d, 6, "ms_001.jpg no no no no yes Vein; close-up"); },
       Severity::kError, "caption-semicolon", kIndex, 6},
      {"; in the caption after a blank separator",
       [](Disc& d) { ReplaceIndexLine(d, 3, "oc_001.jpg;no;yes;no;no;yes Outcrop; km 12"); },
       Severity::kError, "caption-semicolon", kIndex, 3},
      {"a name twice with different captions",
       [](Disc& d) { AppendIndexLines(d, {"dc_001.jpg;no;no;no;no;yes;Another caption"}); },
       Severity::kWarning, "picture-duplicate-caption", kIndex, 7},
      // Categories.
      {"a category without pictures",
       [](Disc& d) { ReplaceIndexLine(d, 5, "st_001.jpg;yes;no;no;no;no;Fold hinge"); },
       Severity::kWarning, "category-empty", kIndex, 0},
      {"a record in no category",
       [](Disc& d) { AppendIndexLines(d, {"dc_009.jpg;no;no;no;n;y;Never listed"}); },
       Severity::kWarning, "record-uncategorised", kIndex, 7},
      {"an index without records", [](Disc& d) { d.WriteIndex({kHeader}); }, Severity::kWarning,
       "index-no-records", kIndex, 0},
      // The pictures the gallery lists.
      {"a name that is not .JPG",
       [](Disc& d) { AppendIndexLines(d, {"fig_07.pdf;no;yes;no;no;no;Map"}); }, Severity::kError,
       "picture-not-jpg", kIndex, 7},
      {"a .JPEG name", [](Disc& d) { AppendIndexLines(d, {"dc_014.jpeg;yes;no;no;no;no;Core"}); },
       Severity::kError, "picture-not-jpg", kIndex, 7},
      {"a picture missing", [](Disc& d) { d.Remove(Picture("hs_001.jpg")); }, Severity::kError,
       "picture-missing", kIndex, 4},
      {"a picture name that is a folder",
       [](Disc& d) {
         d.Remove(Picture("hs_001.jpg"));
         d.Write(Picture("hs_001.jpg") + "/x", "");
       },
       Severity::kError, "picture-missing", kIndex, 4},
      {"a name that leaves the gallery folder",
       [](Disc& d) { AppendIndexLines(d, {"..\\..\\..\\..\\home.jpg;yes;no;no;no;no;Home"}); },
       Severity::kError, "picture-outside-folder", kIndex, 7},
      {"an absolute name",
       [](Disc& d) { AppendIndexLines(d, {"\\home.jpg;yes;no;no;no;no;Home"}); }, Severity::kError,
       "picture-outside-folder", kIndex, 7},
      {"a picture that is no JPEG",
       [](Disc& d) { d.Write(Picture("st_001.jpg"), Slurp(TestData("not_a_jpeg.jpg"))); },
       Severity::kError, "picture-undecodable", Picture("st_001.jpg"), 0},
      {"a picture cut short in its header",
       [](Disc& d) { d.Write(Picture("st_001.jpg"), Slurp(TestData("truncated_in_header.jpg"))); },
       Severity::kError, "picture-undecodable", Picture("st_001.jpg"), 0},
      {"damaged picture data, decoded in full",
       [](Disc& d) { d.Write(Picture("oc_001.jpg"), Slurp(TestData("truncated_half.jpg"))); },
       Severity::kError, "picture-undecodable", Picture("oc_001.jpg"), 0, true},
      // Names that break elsewhere.
      {"a name over 103 characters",
       [](Disc& d) { d.Write("Bedrock/Publications/Vorn/" + std::string(100, 'v') + ".pdf", ""); },
       Severity::kWarning, "name-too-long",
       "Bedrock/Publications/Vorn/" + std::string(100, 'v') + ".pdf", 0},
      {"a name over 64 characters",
       [](Disc& d) { d.Write("Bedrock/" + std::string(61, 'x') + ".txt", ""); }, Severity::kInfo,
       "name-too-long", "Bedrock/" + std::string(61, 'x') + ".txt", 0},
      {"names that differ only in case",
       [](Disc& d) { d.Write("Bedrock/Publications/Vorn/REPORT 1.PDF", "%PDF"); },
       Severity::kWarning, "name-case-clash", "Bedrock/Publications/Vorn/Report 1.pdf", 0},
      {"a character Windows refuses", [](Disc& d) { d.Write("Bedrock/what?.txt", ""); },
       Severity::kWarning, "name-windows-chars", "Bedrock/what?.txt", 0},
      {"a dot at the end of a name", [](Disc& d) { d.Write("Bedrock/notes.", ""); },
       Severity::kWarning, "name-windows-chars", "Bedrock/notes.", 0},
      {"a device name", [](Disc& d) { d.Write("Surficial/aux.txt", ""); }, Severity::kWarning,
       "name-windows-reserved", "Surficial/aux.txt", 0},
      {"a name that is not UTF-8", [](Disc& d) { d.Write("Bedrock/caf\xE9.txt", ""); },
       Severity::kWarning, "name-not-utf8", "Bedrock/caf\xE9.txt", 0},
      // The program.
      {"the program without execute permission",
       [](Disc& d) {
         d.Write("TesselCD",
                 "\x7F"
                 "ELF");
         fs::permissions(d.Path("TesselCD"), fs::perms::owner_read | fs::perms::owner_write);
       },
       Severity::kWarning, "program-not-executable", "TesselCD", 0},
      {"a Windows program that is not one",
       [](Disc& d) { d.Write("TesselCD.exe", "MZ but no PE header follows"); },
       Severity::kWarning, "program-not-windows", "TesselCD.exe", 0},
  };
}

class CheckerBrokenDisc : public testing::TestWithParam<Broken> {};

TEST_P(CheckerBrokenDisc, ReportsTheFinding) {
  const Broken& broken = GetParam();
  Disc disc;
  BuildCleanDisc(disc);
  broken.breakIt(disc);
  checker::CheckOptions options;
  options.deepDecode = broken.deep;
  const Findings findings = checker::CheckDisc(disc.Root(), options);
  EXPECT_TRUE(Has(findings, broken.severity, broken.code, broken.file, broken.line))
      << "expected " << checker::SeverityName(broken.severity) << " " << broken.code << " at "
      << broken.file << ":" << broken.line << "\ngot:\n"
      << Show(findings);
  const int status = broken.severity == Severity::kError     ? 2
                     : broken.severity == Severity::kWarning ? 1
                                                             : 0;
  EXPECT_EQ(checker::ExitStatus(findings), status) << Show(NotInfo(findings));
}

template <typename Case>
std::string CaseName(const testing::TestParamInfo<Case>& info) {
  std::string name;
  for (const char c : std::string(info.param.name))
    name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Table, CheckerBrokenDisc, testing::ValuesIn(BrokenDiscs()),
                         CaseName<Broken>);

// --- the photo index in detail ------------------------------------------------------------

TEST(CheckerPhotoIndex, ReportsTheFirstStoppingLineAndLaterOnes) {
  Disc disc;
  BuildCleanDisc(disc);
  auto lines = CleanIndexLines();
  lines[2] = "oc_001.jpg;no;yes";
  lines[4] = "";
  disc.WriteIndex(lines);
  const Findings findings = checker::CheckPhotoIndex(tools::DiscRoot(disc.Root()));
  std::vector<std::pair<std::size_t, std::string>> malformed;
  for (const Finding& f : findings)
    if (f.code == "index-malformed") malformed.emplace_back(f.line, f.message);
  ASSERT_EQ(malformed.size(), 2u) << Show(findings);
  EXPECT_EQ(malformed[0].first, 3u);
  EXPECT_NE(malformed[0].second.find("the gallery would not open"), std::string::npos);
  EXPECT_NE(malformed[0].second.find("2 separators"), std::string::npos) << malformed[0].second;
  EXPECT_EQ(malformed[1].first, 5u);
  EXPECT_NE(malformed[1].second.find("empty"), std::string::npos) << malformed[1].second;
  // The lines around them are still read: their pictures are checked.
  EXPECT_TRUE(Has(findings, Severity::kInfo, "category-count", kIndex, 0));
}

TEST(CheckerPhotoIndex, CountsEachCategoryAsTheGalleryListsIt) {
  Disc disc;
  BuildCleanDisc(disc);
  AppendIndexLines(
      disc, {"dc_002.jpg; Yes ;no;no;no;yes;Two categories", "dc_003.jpg;Y;no;no;no;no;Not a yes"});
  disc.Write(Picture("dc_002.jpg"), Slurp(TestData("baseline_420_75x45.jpg")));
  const Findings findings = checker::CheckPhotoIndex(tools::DiscRoot(disc.Root()));
  std::vector<std::string> counts;
  for (const Finding& f : findings)
    if (f.code == "category-count") counts.push_back(f.message);
  const std::vector<std::string> expected = {"Drill Core: 2 pictures", "Outcrop: 1 picture",
                                             "Hand Sample: 1 picture", "Structure: 1 picture",
                                             "Miscellaneous: 2 pictures"};
  EXPECT_EQ(counts, expected);
  EXPECT_TRUE(Has(findings, Severity::kWarning, "record-uncategorised", kIndex, 8));
}

TEST(CheckerPhotoIndex, ReportsProgressUpToTheEnd) {
  Disc disc;
  BuildCleanDisc(disc);
  std::vector<std::pair<std::size_t, std::size_t>> pictures;
  checker::CheckOptions options;
  options.progress = [&](std::string_view phase, std::size_t done, std::size_t total) {
    if (phase == "pictures") pictures.emplace_back(done, total);
  };
  checker::CheckDisc(disc.Root(), options);
  ASSERT_FALSE(pictures.empty());
  EXPECT_EQ(pictures.back(), std::make_pair(std::size_t{5}, std::size_t{5}));
}

// The line visitor the checker reads the index with sees the records the
// loader loads, line by line, whatever the line ends, Ctrl-Z or last line.
TEST(CheckerPhotoIndex, LineVisitorAgreesWithTheLoader) {
  const std::string record = "a.jpg;yes;no;no;no;no;Caption";
  const std::string longHeader(1023, 'h');
  const std::vector<std::string> files = {
      "",
      "Header only",
      "Header\n",
      "Header\r\n" + record + "\r\n" + record + "\r\n",
      "Header\n" + record + "\n" + record,
      "Header\n" + record + "\n\x1A" + record + "\n",
      longHeader + "\n" + record + "\n",
      "Header\n" + std::string(1100, 'x') + "\n" + record + "\n",
      std::string(1100, 'h') + "\n",
      "Header\n" + record + "\n\n",
  };
  for (const std::string& bytes : files) {
    SCOPED_TRACE(testing::PrintToString(bytes.substr(0, 60)));
    PhotoIndex loaded;
    bool loaderFails = false;
    try {
      ReadPhotoIndex(bytes, loaded);
    } catch (const PhotoIndexError&) {
      loaderFails = true;
    }
    PhotoIndex visited;
    bool overlong = false, malformed = false;
    std::size_t lastNumber = 0;
    VisitPhotoIndexLines(bytes, [&](const PhotoIndexLine& line) {
      EXPECT_EQ(line.number, lastNumber + 1);
      lastNumber = line.number;
      overlong = overlong || line.overlong;
      if (line.kind != PhotoIndexLine::Kind::kRecord || line.overlong) return true;
      try {
        visited.Append(ParsePhotoIndexLine(line.text));
      } catch (const PhotoIndexError&) {
        malformed = true;
      }
      return true;
    });
    EXPECT_EQ(loaderFails, overlong || malformed);
    if (!loaderFails) {
      ASSERT_EQ(visited.Count(), loaded.Count());
      for (std::size_t i = 0; i < loaded.Count(); ++i)
        EXPECT_EQ(visited.Record(i), loaded.Record(i));
    }
  }
}

// --- what a disc image can carry: named pipes, devices, link loops ------------------------

// Every file the program reads, made a named pipe or a link to an endless
// device: each is a finding, at once, and nothing is read from it.
TEST(CheckerHostileFiles, FilesThatAreNotRegularAreFindingsNotReads) {
  for (const bool deep : {false, true}) {
    SCOPED_TRACE(deep ? "--deep" : "default");
    Disc disc;
    BuildCleanDisc(disc);
    auto lines = CleanIndexLines();
    lines.push_back("zz_001.jpg;yes;no;no;no;no;Endless noise");
    lines.push_back("zz_002.jpg;yes;no;no;no;no;A link to itself");
    disc.WriteIndex(lines);
    disc.Remove("home.jpg");
    MakeFifo(disc.Path("home.jpg"));
    disc.Remove(std::string(kGallery) + "/dc_001.jpg");
    MakeFifo(disc.Path(std::string(kGallery) + "/dc_001.jpg"));
    disc.Remove(std::string(kGallery) + "/oc_001.jpg");
    MakeLink("/dev/zero", disc.Path(std::string(kGallery) + "/oc_001.jpg"));
    MakeLink("/dev/urandom", disc.Path(std::string(kGallery) + "/zz_001.jpg"));
    MakeLink("zz_002.jpg", disc.Path(std::string(kGallery) + "/zz_002.jpg"));
    MakeFifo(disc.Path(std::string(checker::kAcceptFileName)));
    checker::CheckOptions options;
    options.deepDecode = deep;
    const HangGuard guard(60);
    const Findings findings = checker::CheckDisc(disc.Root(), options);
    const std::string gallery = std::string(kGallery) + "/";
    for (const std::string& file :
         {std::string("home.jpg"), gallery + "dc_001.jpg", gallery + "oc_001.jpg",
          gallery + "zz_001.jpg", std::string(checker::kAcceptFileName)})
      EXPECT_TRUE(Has(findings, Severity::kError, "not-regular-file", file, 0)) << file << "\n"
                                                                                << Show(findings);
    // A link loop is what the gallery's existence test calls missing.
    bool loop = false;
    for (const Finding& f : findings)
      loop = loop || (f.code == "picture-missing" && f.line == 8 &&
                      f.message.find("Yikes! File does not exist") != std::string::npos);
    EXPECT_TRUE(loop) << Show(findings);
    EXPECT_EQ(checker::ExitStatus(findings), 2);
  }
  // The index itself.
  for (const bool pipe : {true, false}) {
    Disc disc;
    BuildCleanDisc(disc);
    disc.Remove(kIndex);
    if (pipe) {
      MakeFifo(disc.Path(kIndex));
    } else {
      MakeLink("/dev/zero", disc.Path(kIndex));
    }
    const HangGuard guard(60);
    const Findings findings = checker::CheckDisc(disc.Root());
    EXPECT_TRUE(Has(findings, Severity::kError, "not-regular-file", kIndex, 0)) << Show(findings);
  }
}

// --- accepted findings -------------------------------------------------------------------

const char kAcceptName[] = "tesselcd-check.accept";
// Stands for the path of the file given in place of the disc's own.
const char kGiven[] = "<given>";

struct Expected {
  Severity severity;
  const char* code;
  std::string file;
  std::size_t line;
  bool accepted;
};

struct AcceptCase {
  const char* name;
  std::function<void(Disc&)> change;  // to the clean disc
  std::string accept;                 // the disc's own accept file; none when empty
  std::string given;                  // the file given in its place; none when empty
  int status;
  std::vector<Expected> expected;
};

std::string IndexAt(std::size_t line) { return std::string(kIndex) + ":" + std::to_string(line); }

void RemovePicture(Disc& d) { d.Remove(Picture("hs_001.jpg")); }  // index line 4

std::vector<AcceptCase> AcceptCases() {
  const std::string missing4 = "picture-missing " + IndexAt(4) + "\n";
  return {
      {"an accepted error",
       RemovePicture,
       missing4,
       "",
       0,
       {{Severity::kError, "picture-missing", kIndex, 4, true}}},
      {"an accepted warning",
       [](Disc& d) { d.Write("Bedrock/what?.txt", ""); },
       "name-windows-chars Bedrock/what?.txt\n",
       "",
       0,
       {{Severity::kWarning, "name-windows-chars", "Bedrock/what?.txt", 0, true}}},
      {"no line number accepts every line",
       [](Disc& d) {
         RemovePicture(d);
         d.Remove(Picture("st_001.jpg"));
       },
       "picture-missing " + std::string(kIndex) + "\n",
       "",
       0,
       {{Severity::kError, "picture-missing", kIndex, 4, true},
        {Severity::kError, "picture-missing", kIndex, 5, true}}},
      {"comments, blank lines, a tab, CR LF and a byte order mark",
       RemovePicture,
       "\xEF\xBB\xBF# deliberate\r\n\r\n  picture-missing\t" + IndexAt(4) + "  # line 4\r\n",
       "",
       0,
       {{Severity::kError, "picture-missing", kIndex, 4, true}}},
      {"the accept file in another letter case",
       [missing4](Disc& d) {
         RemovePicture(d);
         d.Write("TesselCD-Check.accept", missing4);
       },
       "",
       "",
       0,
       {{Severity::kError, "picture-missing", kIndex, 4, true}}},
      {"a stale entry",
       [](Disc&) {},
       "# kept from the last disc\n" + missing4,
       "",
       1,
       {{Severity::kWarning, "accept-stale", kAcceptName, 2, false}}},
      {"another line is not accepted",
       RemovePicture,
       "picture-missing " + IndexAt(5) + "\n",
       "",
       2,
       {{Severity::kError, "picture-missing", kIndex, 4, false},
        {Severity::kWarning, "accept-stale", kAcceptName, 1, false}}},
      {"another code is not accepted",
       RemovePicture,
       "picture-not-jpg " + IndexAt(4) + "\n",
       "",
       2,
       {{Severity::kError, "picture-missing", kIndex, 4, false}}},
      {"no file",
       RemovePicture,
       missing4 + "picture-missing\n",
       "",
       2,
       {{Severity::kError, "picture-missing", kIndex, 4, true},
        {Severity::kError, "accept-malformed", kAcceptName, 2, false}}},
      {"line number 0",
       [](Disc&) {},
       "picture-missing " + IndexAt(0) + "\n",
       "",
       2,
       {{Severity::kError, "accept-malformed", kAcceptName, 1, false}}},
      {"no line number after the colon",
       [](Disc&) {},
       "picture-missing " + std::string(kIndex) + ":\n",
       "",
       2,
       {{Severity::kError, "accept-malformed", kAcceptName, 1, false}}},
      {"file and code swapped",
       [](Disc&) {},
       IndexAt(4) + " picture-missing\n",
       "",
       2,
       {{Severity::kError, "accept-malformed", kAcceptName, 1, false}}},
      {"a given file replaces the disc's own",
       RemovePicture,
       "program-absent nothing.txt\n",
       missing4,
       0,
       {{Severity::kError, "picture-missing", kIndex, 4, true}}},
      {"stale and malformed lines of a given file name it",
       [](Disc&) {},
       "",
       missing4 + "x\n",
       2,
       {{Severity::kWarning, "accept-stale", kGiven, 1, false},
        {Severity::kError, "accept-malformed", kGiven, 2, false}}},
  };
}

void PrintTo(const AcceptCase& c, std::ostream* os) { *os << c.name; }

class CheckerAccept : public testing::TestWithParam<AcceptCase> {};

TEST_P(CheckerAccept, MarksCountsAndReports) {
  const AcceptCase& c = GetParam();
  Disc disc;
  BuildCleanDisc(disc);
  c.change(disc);
  if (!c.accept.empty()) disc.Write(kAcceptName, c.accept);
  Disc publisher;
  checker::CheckOptions options;
  if (!c.given.empty()) {
    publisher.Write("list.accept", c.given);
    options.acceptFile = publisher.Path("list.accept").string();
  }
  const Findings findings = checker::CheckDisc(disc.Root(), options);
  for (Expected e : c.expected) {
    if (e.file == kGiven) e.file = options.acceptFile;
    const bool found = std::any_of(findings.begin(), findings.end(), [&](const Finding& f) {
      return f.severity == e.severity && f.code == e.code && f.file == e.file && f.line == e.line &&
             f.accepted == e.accepted;
    });
    EXPECT_TRUE(found) << "expected " << (e.accepted ? "accepted " : "")
                       << checker::SeverityName(e.severity) << " " << e.code << " at " << e.file
                       << ":" << e.line << "\ngot:\n"
                       << Show(findings);
  }
  EXPECT_EQ(checker::ExitStatus(findings), c.status) << Show(NotInfo(findings));
}

INSTANTIATE_TEST_SUITE_P(Table, CheckerAccept, testing::ValuesIn(AcceptCases()),
                         CaseName<AcceptCase>);

TEST(CheckerAccept, AGivenFileThatCannotBeReadIsAnError) {
  Disc disc;
  BuildCleanDisc(disc);
  disc.Write(kAcceptName, "name-windows-chars Bedrock/what?.txt\n");
  disc.Write("Bedrock/what?.txt", "");
  checker::CheckOptions options;
  options.acceptFile = disc.Path("no such.accept").string();
  const Findings findings = checker::CheckDisc(disc.Root(), options);
  EXPECT_TRUE(Has(findings, Severity::kError, "accept-unreadable", options.acceptFile, 0))
      << Show(findings);
  // The disc's own file is not read in its place.
  EXPECT_TRUE(Has(findings, Severity::kWarning, "name-windows-chars", "Bedrock/what?.txt", 0));
  EXPECT_EQ(checker::ExitStatus(findings), 2);
}

// --- the folder lookup agrees with the program's path mapping ----------------------------------

TEST(CheckerFolderNames, ResolvesLikeThePathMapping) {
  Disc disc;
  for (const char* name :
       {"abc.jpg", "ABC.JPG", "Abd.jpg", "caf\xC3\xA9.jpg", "NA\xC3\xAFVE.JPG", "x.jpg"})
    disc.Write(name, "");
  disc.Write("sub/y.jpg", "");
  checker::FolderNames folder;
  ASSERT_TRUE(folder.Load(disc.Root()));
  const std::string root = disc.Root() + "/";
  for (const char* name :
       {"abc.jpg", "ABC.JPG", "aBc.JpG", "ABD.JPG", "CAF\xC9.JPG", "caf\xE9.jpg", "CAF\xC3\x89.JPG",
        "na\xEFve.jpg", "X.JPG", "SUB", "missing.jpg", "ab"}) {
    SCOPED_TRACE(host::ToDisplayUtf8(name));
    const host::DirEntry* entry = folder.Resolve(name);
    const std::string mapped = host::MapPath(root + name);
    if (fs::exists(mapped)) {
      ASSERT_NE(entry, nullptr);
      EXPECT_EQ(root + entry->name, mapped);
    } else {
      EXPECT_EQ(entry, nullptr) << entry->name;
    }
  }
}

// --- output ------------------------------------------------------------------------------

TEST(CheckerOutput, ExitStatusFollowsTheWorstSeverity) {
  const struct {
    std::vector<Severity> severities;
    int status;
  } cases[] = {{{}, 0},
               {{Severity::kInfo, Severity::kInfo}, 0},
               {{Severity::kInfo, Severity::kWarning}, 1},
               {{Severity::kWarning, Severity::kError, Severity::kInfo}, 2}};
  for (const auto& c : cases) {
    Findings findings;
    for (const Severity s : c.severities) findings.push_back({s, "f", 0, "c", "m"});
    EXPECT_EQ(checker::ExitStatus(findings), c.status) << Show(findings);
  }
}

TEST(CheckerOutput, TextAndJsonNameFileLineAndCode) {
  const Findings findings = {{Severity::kError, "Bedrock/photogallery.txt", 12, "index-malformed",
                              "a \"quoted\" \\ tab\t"},
                             {Severity::kWarning, "Bedrock/caf\xE9.txt", 0, "name-not-utf8", "m"},
                             {Severity::kInfo, "", 0, "program-absent", "ctl\x01"}};
  EXPECT_EQ(checker::FormatText(findings),
            "Bedrock/photogallery.txt:12: error: a \"quoted\" \\ tab\t [index-malformed]\n"
            "Bedrock/caf\xC3\xA9.txt: warning: m [name-not-utf8]\n"
            ".: info: ctl\x01 [program-absent]\n"
            "1 error(s), 1 warning(s), 1 note(s)\n");
  EXPECT_EQ(checker::FormatJson("/media/disc", findings),
            "{\n"
            "  \"disc\": \"/media/disc\",\n"
            "  \"findings\": [\n"
            "    {\"severity\": \"error\", \"file\": \"Bedrock/photogallery.txt\", \"line\": 12, "
            "\"code\": \"index-malformed\", \"message\": \"a \\\"quoted\\\" \\\\ tab\\t\"},\n"
            "    {\"severity\": \"warning\", \"file\": \"Bedrock/caf\xC3\xA9.txt\", \"line\": 0, "
            "\"code\": \"name-not-utf8\", \"message\": \"m\"},\n"
            "    {\"severity\": \"info\", \"file\": \"\", \"line\": 0, \"code\": "
            "\"program-absent\", \"message\": \"ctl\\u0001\"}\n"
            "  ],\n"
            "  \"status\": 2,\n"
            "  \"errors\": 1,\n"
            "  \"warnings\": 1,\n"
            "  \"info\": 1,\n"
            "  \"accepted\": 0\n"
            "}\n");
  EXPECT_EQ(checker::FormatJson("d", {}),
            "{\n  \"disc\": \"d\",\n  \"findings\": [],\n  \"status\": 0,\n  \"errors\": 0,\n"
            "  \"warnings\": 0,\n  \"info\": 0,\n  \"accepted\": 0\n}\n");
}

TEST(CheckerOutput, AcceptedFindingsAreShownButNotCounted) {
  Findings findings = {{Severity::kError, "a.txt", 3, "picture-missing", "m"},
                       {Severity::kWarning, "", 0, "name-case-clash", "n"},
                       {Severity::kWarning, "b.txt", 0, "name-too-long", "o"}};
  findings[0].accepted = true;
  findings[1].accepted = true;
  EXPECT_EQ(checker::ExitStatus(findings), 1);
  EXPECT_EQ(checker::FormatText(findings),
            "a.txt:3: accepted (error): m [picture-missing]\n"
            ".: accepted (warning): n [name-case-clash]\n"
            "b.txt: warning: o [name-too-long]\n"
            "0 error(s), 1 warning(s), 0 note(s), 2 accepted\n");
  const std::string json = checker::FormatJson("d", findings);
  EXPECT_NE(json.find("\"status\": 1,\n  \"errors\": 0,\n  \"warnings\": 1,\n  \"info\": 0,\n"
                      "  \"accepted\": 2\n}"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"message\": \"m\", \"accepted\": true}"), std::string::npos) << json;
  EXPECT_NE(json.find("\"message\": \"o\"}"), std::string::npos) << json;
}

// The picture checks' loop: every item once, progress from the calling thread,
// and an exception from an item or from the progress report comes back out
// after the threads are joined, stopping the items not yet begun.
TEST(CheckerParallel, EveryItemOnceAndFailuresComeBack) {
  constexpr std::size_t kCount = 5000;
  std::vector<std::atomic<int>> runs(kCount);
  std::size_t lastProgress = 0;
  tools::ForEachParallel(
      kCount, 100, [&](std::size_t i) { ++runs[i]; },
      [&](std::size_t done) { lastProgress = done; });
  EXPECT_TRUE(std::all_of(runs.begin(), runs.end(), [](const auto& n) { return n == 1; }));
  EXPECT_GT(lastProgress, 0u);

  std::atomic<std::size_t> started{0};
  EXPECT_THROW(tools::ForEachParallel(
                   kCount, 100,
                   [&](std::size_t i) {
                     ++started;
                     if (i == 10) throw std::runtime_error("item 10");
                     std::this_thread::sleep_for(std::chrono::microseconds(50));
                   },
                   nullptr),
               std::runtime_error);
  EXPECT_LT(started.load(), kCount);

  EXPECT_THROW(tools::ForEachParallel(
                   kCount, 100, [](std::size_t) {},
                   [](std::size_t) { throw std::length_error("progress"); }),
               std::length_error);
}

TEST(CheckerOutput, TextRepeatsOneCodeAtMostTwentyTimesJsonKeepsAll) {
  Findings findings;
  for (int i = 1; i <= 25; ++i)
    findings.push_back({Severity::kWarning, "i.txt", static_cast<std::size_t>(i), "same", "m"});
  findings.push_back({Severity::kError, "other.txt", 0, "other", "o"});
  for (int i = 26; i <= 28; ++i)
    findings.push_back({Severity::kWarning, "i.txt", static_cast<std::size_t>(i), "same", "m"});
  const std::string text = checker::FormatText(findings);
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 20u + 1 + 1 + 1 + 1) << text;
  EXPECT_EQ(lines[19], "i.txt:20: warning: m [same]");
  EXPECT_EQ(lines[20], "and 5 more like this [same]");
  EXPECT_EQ(lines[21], "other.txt: error: o [other]");
  EXPECT_EQ(lines[22], "and 3 more like this [same]");
  EXPECT_EQ(lines[23], "1 error(s), 28 warning(s), 0 note(s)") << "all of them counted";
  const std::string json = checker::FormatJson("d", findings);
  std::size_t entries = 0;
  for (std::size_t at = 0; (at = json.find("\"code\": ", at)) != std::string::npos; ++at) ++entries;
  EXPECT_EQ(entries, 29u);
}

// --- the command line --------------------------------------------------------------------

struct CheckRun {
  int status = -1;
  std::string out;
};

CheckRun RunChecker(const std::string& arguments, const std::string& prefix = "") {
  CheckRun run;
  const std::string command = prefix + "\"" + TESSEL_CHECK_EXE + "\" " + arguments + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  std::size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, got);
  const int raw = pclose(pipe);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

TEST(CheckerCommandLine, ExitStatusAndJson) {
  Disc disc;
  BuildCleanDisc(disc);
  const std::string folder = "\"" + disc.Root() + "\"";
  EXPECT_EQ(RunChecker(folder).status, 0);

  disc.Write("Bedrock/what?.txt", "");
  EXPECT_EQ(RunChecker(folder).status, 1);

  disc.Remove("readme.txt");
  const CheckRun json = RunChecker("--json " + folder);
  EXPECT_EQ(json.status, 2);
  EXPECT_EQ(json.out.rfind("{\n", 0), 0u) << json.out;
  EXPECT_NE(json.out.find("\"status\": 2"), std::string::npos);
  EXPECT_NE(json.out.find("\"file\": \"readme.txt\", \"line\": 0, \"code\": \"path-missing\""),
            std::string::npos)
      << json.out;

  const CheckRun text = RunChecker("--deep " + folder);
  EXPECT_EQ(text.status, 2);
  EXPECT_NE(text.out.find("readme.txt: error: is missing"), std::string::npos) << text.out;

  EXPECT_EQ(RunChecker("\"" + disc.Root() + "/no such folder\"").status, 2);
  EXPECT_EQ(RunChecker("--no-such-option").status, 2);
}

// A disc of links to endless devices and of many repeated findings: the
// checker ends within its time, within 600 MB of address space, with the
// text capped and the JSON complete.
TEST(CheckerCommandLine, HostileDiscEndsInTimeAndMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space: the address-space "
                  "limit of this test cannot apply to a sanitizer build";
#endif
  Disc disc;
  BuildCleanDisc(disc);
  auto lines = CleanIndexLines();
  for (int i = 0; i < 30; ++i)
    lines.push_back("DC_001.JPG;yes;no;no;no;no;Caption " + std::to_string(i));
  disc.WriteIndex(lines);
  disc.Remove("home.jpg");
  MakeLink("/dev/zero", disc.Path("home.jpg"));
  disc.Remove(std::string(kGallery) + "/oc_001.jpg");
  MakeLink("/dev/zero", disc.Path(std::string(kGallery) + "/oc_001.jpg"));
  disc.Remove(std::string(kGallery) + "/hs_001.jpg");
  MakeFifo(disc.Path(std::string(kGallery) + "/hs_001.jpg"));
  const std::string limits = "ulimit -v 614400; exec timeout 60 ";
  const std::string folder = " \"" + disc.Root() + "\"";
  for (const char* mode : {"", "--deep "}) {
    SCOPED_TRACE(mode);
    const CheckRun text = RunChecker(mode + folder, limits);
    EXPECT_EQ(text.status, 2) << text.out;
    EXPECT_NE(text.out.find("home.jpg: error: not a regular file"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("and 10 more like this [picture-duplicate-caption]"), std::string::npos)
        << text.out;
  }
  const CheckRun json = RunChecker(std::string("--json") + folder, limits);
  EXPECT_EQ(json.status, 2);
  std::size_t duplicates = 0;
  for (std::size_t at = 0;
       (at = json.out.find("picture-duplicate-caption", at)) != std::string::npos; ++at)
    ++duplicates;
  EXPECT_EQ(duplicates, 30u);
  EXPECT_NE(json.out.find("\"status\": 2"), std::string::npos);
}

TEST(CheckerCommandLine, AcceptOption) {
  Disc disc;
  BuildCleanDisc(disc);
  disc.Remove(Picture("hs_001.jpg"));
  disc.Write(kAcceptName, "picture-missing " + IndexAt(5) + "\n");
  const std::string folder = "\"" + disc.Root() + "\"";
  EXPECT_EQ(RunChecker(folder).status, 2);

  Disc publisher;
  publisher.Write("list.accept", "picture-missing " + IndexAt(4) + "\n");
  const std::string given = "--accept \"" + publisher.Path("list.accept").string() + "\" ";
  const CheckRun text = RunChecker(given + folder);
  EXPECT_EQ(text.status, 0) << text.out;
  EXPECT_NE(text.out.find(IndexAt(4) + ": accepted (error): "), std::string::npos) << text.out;
  EXPECT_EQ(text.out.find(kAcceptName), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("0 error(s), 0 warning(s), "), std::string::npos) << text.out;

  const CheckRun json = RunChecker("--json " + given + folder);
  EXPECT_EQ(json.status, 0);
  EXPECT_NE(json.out.find("\"code\": \"picture-missing\""), std::string::npos) << json.out;
  EXPECT_NE(json.out.find(", \"accepted\": true}"), std::string::npos) << json.out;

  EXPECT_EQ(RunChecker(folder + " --accept").status, 2);
}

// A start page is no finding when absent or fresh, a warning of its own
// when the content has changed since it was made, in text and JSON.
TEST(CheckerPictures, AnOrientationOtherThanOneIsInformation) {
  Disc disc;
  BuildCleanDisc(disc);
  disc.Write(std::string(kGallery) + "/oc_001.jpg", Slurp(TestData("orientation_6_32x48.jpg")));
  disc.Write(std::string(kGallery) + "/hs_001.jpg", Slurp(TestData("orientation_1_48x32.jpg")));
  disc.Write(std::string(kGallery) + "/st_001.jpg", Slurp(TestData("orientation_3_48x32.jpg")));
  for (const bool deep : {false, true}) {
    checker::CheckOptions options;
    options.deepDecode = deep;
    const Findings findings = checker::CheckDisc(disc.Root(), options);
    EXPECT_EQ(checker::ExitStatus(findings), 0) << Show(findings);
    const std::string gallery = std::string(kGallery) + "/";
    EXPECT_TRUE(Has(findings, Severity::kInfo, "picture-oriented", gallery + "oc_001.jpg", 0))
        << Show(findings);
    EXPECT_TRUE(Has(findings, Severity::kInfo, "picture-oriented", gallery + "st_001.jpg", 0));
    int oriented = 0;
    for (const Finding& f : findings) {
      if (f.code != "picture-oriented") continue;
      ++oriented;
      if (f.file == gallery + "oc_001.jpg") {
        EXPECT_NE(f.message.find("orientation 6 (stored on its side, turned a quarter clockwise; "
                                 "index line 3)"),
                  std::string::npos)
            << f.message;
      }
    }
    EXPECT_EQ(oriented, 2) << "orientation 1 and none are not listed";
  }
}

// The staleness check with the start page's own comparison, as tesselcd-check
// joins them.
Findings StartPageFindings(const std::string& root) {
  return checker::CheckStartPage(root, [](const std::string& at, const checker::TableReads* tables) {
    startpage::Staleness staleness = startpage::CompareWithDisc(at, tables);
    return checker::StartPageDrift{staleness.present, std::string(startpage::kIndexPage),
                                   std::move(staleness.gone), std::move(staleness.added)};
  });
}

// The whole check reads each table file once: the start page's comparison
// gets the table checks' reads, and with them a fresh page stays fresh and a
// page made before a sheet was added is stale.
TEST(CheckerStartPage, TakesTheTableChecksReads) {
  Disc disc;
  BuildCleanDisc(disc);
  std::string error;
  ASSERT_TRUE(startpage::WritePages(
      startpage::MakePages(startpage::ReadDisc(tools::DiscRoot(disc.Root()))), disc.Root(),
      error))
      << error;
  std::vector<std::string> handed;
  checker::CheckOptions options;
  options.startPageDrift = [&handed](const std::string& root, const checker::TableReads* tables) {
    if (tables)
      for (const auto& [path, read] : *tables) handed.push_back(path);
    startpage::Staleness staleness = startpage::CompareWithDisc(root, tables);
    return checker::StartPageDrift{staleness.present, std::string(startpage::kIndexPage),
                                   std::move(staleness.gone), std::move(staleness.added)};
  };
  EXPECT_EQ(checker::ExitStatus(checker::CheckDisc(disc.Root(), options)), 0);
  EXPECT_EQ(handed.size(), 4u) << "the four appendices, read by the table checks";

  // Another workbook: its sheet's page and CSV file are missing from the page.
  disc.Write("Surficial/More/extra.XLS", Slurp(TestData("tables/values.xls")));
  const Findings findings = checker::CheckDisc(disc.Root(), options);
  EXPECT_TRUE(Has(findings, Severity::kWarning, "start-page-stale", "index.html", 0))
      << Show(findings);
}

TEST(CheckerStartPage, AFreshPageIsCleanAStaleOneAWarning) {
  Disc disc;
  BuildCleanDisc(disc);
  EXPECT_TRUE(StartPageFindings(disc.Root()).empty());
  std::string error;
  ASSERT_TRUE(startpage::WritePages(
      startpage::MakePages(startpage::ReadDisc(tools::DiscRoot(disc.Root()))), disc.Root(),
      error))
      << error;
  EXPECT_TRUE(StartPageFindings(tools::DiscRoot(disc.Root())).empty())
      << Show(StartPageFindings(tools::DiscRoot(disc.Root())));
  EXPECT_EQ(checker::ExitStatus(checker::CheckDisc(disc.Root())), 0);
  {
    // With its small pictures made, one of them the photo itself because its
    // data is cut short: as fresh.
    disc.Write(std::string(kGallery) + "/ms_001.jpg", Slurp(TestData("truncated_half.jpg")));
    startpage::DiscView view = startpage::ReadDisc(tools::DiscRoot(disc.Root()));
    std::vector<startpage::PageFile> pages =
        startpage::MakeSmallPictures(tools::DiscRoot(disc.Root()), view);
    EXPECT_EQ(pages.size(), 4u);
    for (auto& page : startpage::MakePages(view)) pages.push_back(std::move(page));
    ASSERT_TRUE(startpage::WritePages(pages, disc.Root(), error)) << error;
    EXPECT_TRUE(StartPageFindings(tools::DiscRoot(disc.Root())).empty())
        << Show(StartPageFindings(tools::DiscRoot(disc.Root())));
  }

  disc.Rename("Bedrock/Publications/Vorn/Report 1.pdf", "Bedrock/Publications/Vorn/Report 2.pdf");
  const Findings findings = StartPageFindings(tools::DiscRoot(disc.Root()));
  ASSERT_EQ(findings.size(), 1u) << Show(findings);
  EXPECT_TRUE(Has(findings, Severity::kWarning, "start-page-stale", "index.html", 0));
  EXPECT_NE(findings[0].message.find("Report%201.pdf"), std::string::npos) << findings[0].message;

  const std::string folder = "\"" + disc.Root() + "\"";
  const CheckRun text = RunChecker(folder);
  EXPECT_EQ(text.status, 1);
  EXPECT_NE(text.out.find("index.html: warning: the start page's links no longer match"),
            std::string::npos)
      << text.out;
  const CheckRun json = RunChecker("--json " + folder);
  EXPECT_NE(json.out.find("\"file\": \"index.html\", \"line\": 0, \"code\": \"start-page-stale\""),
            std::string::npos)
      << json.out;

  // A page of the start folder gone is stale too.
  disc.Rename("Bedrock/Publications/Vorn/Report 2.pdf", "Bedrock/Publications/Vorn/Report 1.pdf");
  disc.Remove("start/photos.html");
  EXPECT_TRUE(Has(StartPageFindings(tools::DiscRoot(disc.Root())), Severity::kWarning,
                  "start-page-stale", "index.html", 0));
}

// --- the field-data tables ----------------------------------------------------------

// A table file of tests/data/tables on the disc, and what the checker says of it.
struct TableCase {
  const char* fixture;
  const char* file;  // on the disc
  Severity severity;
  const char* code;
  const char* message;  // a part of it
};

const char kFieldData[] = "Surficial/Field data/";

std::vector<TableCase> TableCases() {
  return {
      {"values.xls", "values.xls", Severity::kInfo, "table-contents", "1 sheet: Values (25 rows)"},
      {"sheets.xls", "Sheets.XLS", Severity::kInfo, "table-contents",
       "4 sheets: Stations (2 rows), Samples (1 row), Raw (2 rows), Notes (0 rows)"},
      // Protected against editing only: read as any other.
      {"sheet_protected.xls", "locked.xls", Severity::kInfo, "table-contents",
       "1 sheet: Locked (1 row)"},
      {"values.mdb", "values.mdb", Severity::kInfo, "table-contents",
       "2 tables: Samples (8 rows), Notes (5 rows)"},
      {"many_pages.mdb", "Readings.MDB", Severity::kInfo, "table-contents",
       "1 table: Readings (2000 rows)"},
      {"truncated.xls", "truncated.xls", Severity::kError, "table-damaged",
       "damaged (the workbook ends in the middle)"},
      {"stream_cut.xls", "stream_cut.xls", Severity::kError, "table-damaged",
       "damaged (the workbook ends in the middle)"},
      {"cut.mdb", "cut.mdb", Severity::kError, "table-damaged", "damaged ("},
      {"catalog_zeros.mdb", "catalog_zeros.mdb", Severity::kError, "table-damaged", "damaged ("},
      {"huge_rows.mdb", "huge_rows.mdb", Severity::kError, "table-damaged",
       "table \"Claims\" claims 2000000000 rows"},
      {"encrypted.xls", "encrypted.xls", Severity::kError, "table-protected",
       "protected by a password: every user is kept out of the workbook; the publisher must save "
       "it without one"},
      {"huge_claim.xls", "huge_claim.xls", Severity::kWarning, "table-too-large",
       "too large for the publisher's tools"},
      {"xlsx_named_xls.xls", "xlsx_named_xls.xls", Severity::kWarning, "table-wrong-kind",
       "is an Excel 2007 or later workbook (.xlsx) named .xls"},
      {"text_named_xls.xls", "text_named_xls.Xls", Severity::kWarning, "table-wrong-kind",
       "is a text file"},
      {"xls_named_mdb.mdb", "xls_named_mdb.mdb", Severity::kWarning, "table-wrong-kind",
       ".mdb: a user's database program"},
      {"empty.mdb", "empty.mdb", Severity::kWarning, "table-wrong-kind", "is an empty file"},
  };
}

// One disc holding every case beside the clean disc's sound tables: each file
// has its one finding, whatever the others hold.
TEST(CheckerTables, EachFileHasItsOneFinding) {
  Disc disc;
  BuildCleanDisc(disc);
  const std::vector<TableCase> cases = TableCases();
  for (const TableCase& c : cases)
    disc.Write(kFieldData + std::string(c.file),
               Slurp(TestData(("tables/" + std::string(c.fixture)).c_str())));
  // The start page's folder is not the disc's content; other names are not tables.
  disc.Write("start/tables/damaged.xls", Slurp(TestData("tables/truncated.xls")));
  disc.Write(std::string(kFieldData) + "values.xls.bak", Slurp(TestData("tables/truncated.xls")));
  disc.Write(std::string(kFieldData) + "folder.xls/inside.txt", "");

  const Findings findings = checker::CheckDisc(disc.Root());
  EXPECT_EQ(checker::ExitStatus(findings), 2);
  for (const TableCase& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string file = kFieldData + std::string(c.file);
    std::vector<Finding> found;
    for (const Finding& f : findings)
      if (f.file == file && f.code.starts_with("table-")) found.push_back(f);
    ASSERT_EQ(found.size(), 1u) << Show(found);
    EXPECT_EQ(found[0].severity, c.severity) << Show(found);
    EXPECT_EQ(found[0].code, c.code) << Show(found);
    EXPECT_EQ(found[0].line, 0u);
    EXPECT_NE(found[0].message.find(c.message), std::string::npos) << found[0].message;
  }
  std::size_t tableFindings = 0;
  for (const Finding& f : findings) tableFindings += f.code.starts_with("table-");
  EXPECT_EQ(tableFindings, cases.size() + 4) << "the four appendices and the cases, no other\n"
                                             << Show(findings);
  const std::string appendix =
      "Surficial/Publications/Bulletin 11/Appendices/" + std::string(AppendixFileName(2) + 1);
  EXPECT_TRUE(Has(findings, Severity::kInfo, "table-contents", appendix, 0)) << Show(findings);
}

// Every table file is read in a process of its own, one after the other;
// the phase is reported up to its end.
TEST(CheckerTables, ReportsProgressUpToTheEnd) {
  Disc disc;
  BuildCleanDisc(disc);
  std::size_t last = 0, total = 0;
  checker::CheckOptions options;
  options.progress = [&](std::string_view phase, std::size_t done, std::size_t of) {
    if (phase != "field-data tables") return;
    last = done;
    total = of;
  };
  EXPECT_TRUE(NotInfo(checker::CheckTables(tools::DiscRoot(disc.Root()), options)).empty());
  EXPECT_EQ(total, 4u);
  EXPECT_EQ(last, 4u);
}

TEST(CheckerDemoDisc, ChecksClean) {
  const Findings findings = checker::CheckDisc(TESSEL_DEMO_DISC_DIR);
  EXPECT_EQ(checker::ExitStatus(findings), 0) << Show(NotInfo(findings));
  // Its four field-data tables read as sound ones.
  std::size_t tables = 0;
  for (const Finding& f : findings) tables += f.code == "table-contents";
  EXPECT_EQ(tables, 4u) << Show(findings);
  EXPECT_TRUE(Has(findings, Severity::kInfo, "table-contents",
                  "Surficial/Publications/Bulletin 11/Appendices/Appendix 1 - 1998 Tarsk case "
                  "study geochemistry .xls",
                  0))
      << Show(findings);
}

}  // namespace
