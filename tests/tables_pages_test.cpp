// The start page's field-data tables: the Database page lists every table
// file with its sheets or tables (a damaged one named with what is wrong, a
// missing one of the menu's as before), each sheet or table has a page with
// its exact values and a CSV file of every row, and the staleness check
// finds on a freshly written start page the links it would make itself.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "disc/disc_paths.h"
#include "readers/table_file.h"
#include "start_page/disc_view.h"
#include "start_page/html.h"
#include "start_page/pages.h"
#include "start_page/staleness.h"
#include "start_page/tables_pages.h"
#include "support/temp_tree.h"
#include "tools_shared/disc_files.h"

namespace fs = std::filesystem;

namespace {

std::string Fixture(const std::string& name) {
  return Slurp(fs::path(TESSEL_TEST_DATA_DIR) / "tables" / name);
}

// The menu's i-th table file, relative to the root, "/"-separated.
std::string MenuPath(int i) {
  return tools::Shown(std::string(kAppendicesFolder) + AppendixFileName(i));
}

class Disc : public TempTree {
 public:
  Disc() : TempTree("tesselcd-tables-") {}
  std::string Root() const { return tools::DiscRoot(TempTree::Root()); }
};

// The menu's first file a workbook, its second missing, its third a sound
// database, its fourth a damaged one; and beside them a workbook named in
// capitals, a damaged one, one whose name is markup, and one in the start
// page's own folder, which is not the disc's.
void WriteTables(const Disc& disc) {
  disc.Write(MenuPath(0), Fixture("values.xls"));
  disc.Write(MenuPath(2), Fixture("values.mdb"));
  disc.Write(MenuPath(3), Fixture("cut.mdb"));
  disc.Write("Field data/Sheets.XLS", Fixture("sheets.xls"));
  disc.Write("Field data/broken.xls", Fixture("truncated.xls"));
  disc.Write("Field data/a <b>&amp;.Mdb", Fixture("xls_named_mdb.mdb"));
  disc.Write("start/tables/old.xls", Fixture("values.xls"));
}

std::string PageOf(const std::vector<startpage::PageFile>& pages, const std::string& path) {
  for (const auto& page : pages)
    if (page.path == path) return page.bytes;
  ADD_FAILURE() << "no page " << path;
  return {};
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// What the fixture's reads say is wrong, as the reader says it.
std::string MessageOf(const std::string& path) {
  struct None : tables::TableSink {
    void BeginTable(const std::string&, const std::vector<tables::Column>&, std::size_t) override {}
    void Row(const std::vector<tables::Cell>&) override {}
    void EndTable() override {}
  } none;
  return tables::ReadTableFile(path, none).message;
}

TEST(TablesPages, TheDatabasePageListsEveryFileAndWhatIsWrong) {
  Disc disc;
  WriteTables(disc);
  const startpage::DiscView view = startpage::ReadDisc(disc.Root());
  ASSERT_EQ(view.tableFiles.size(), 4u + 3u) << "the menu's four, then the others; start/ left out";
  EXPECT_EQ(view.tableFiles[4].path, "Field data/Sheets.XLS");
  EXPECT_EQ(view.tableFiles[5].path, "Field data/a <b>&amp;.Mdb");
  EXPECT_EQ(view.tableFiles[6].path, "Field data/broken.xls");

  const auto pages = startpage::MakePages(view);
  const std::string page = PageOf(pages, "start/database.html");
  // The introduction stays, and the CSV files' note follows it.
  EXPECT_TRUE(Has(page, "The field data: spreadsheet tables (.xls) and databases (.mdb)"));
  EXPECT_TRUE(Has(page, "read.csv(file, fileEncoding = \"UTF-8-BOM\")"));
  EXPECT_TRUE(Has(page, "pandas.read_csv(file, encoding=\"utf-8-sig\")"));

  // The menu's files by their titles, a missing one as before.
  EXPECT_TRUE(Has(page, "<h2 id=\"file-1\">1998 Tarsk case study geochemistry</h2>"));
  EXPECT_TRUE(Has(page, "Excel workbook (BIFF 8)"));
  EXPECT_TRUE(Has(page, "<a href=\"table-1-1.html\">Values</a>: 25 rows, 2 columns (<a href=\"tables/1-1.csv\">CSV file</a>"))
      << page;
  EXPECT_TRUE(Has(page, "href=\"../" + startpage::RelativeUrl(MenuPath(0)) + "\""));
  EXPECT_TRUE(Has(page, "(not on this disc: " + startpage::Escape(MenuPath(1)) + ")"));
  EXPECT_TRUE(Has(page, "Access database (Jet 4)"));
  EXPECT_TRUE(Has(page, "<a href=\"table-3-1.html\">Samples</a>")) << page;
  // Damaged files are named with what is wrong, and linked all the same.
  const std::string cut = MessageOf(disc.Root() + MenuPath(3));
  ASSERT_NE(cut, "");
  EXPECT_TRUE(Has(page, "This file cannot be shown here: " + startpage::Escape(cut) + ".")) << page;
  EXPECT_TRUE(Has(page, "href=\"../" + startpage::RelativeUrl(MenuPath(3)) + "\""));
  EXPECT_TRUE(Has(page, "This file cannot be shown here: the workbook ends in the middle."));
  EXPECT_FALSE(Has(page, "table-4-1.html"));
  EXPECT_FALSE(Has(page, "table-7-1.html"));
  // The others by their names: four sheets, and the markup as text.
  for (const char* sheet : {"table-5-1.html\">Stations", "table-5-2.html\">Samples",
                            "table-5-3.html\">Raw", "table-5-4.html\">Notes"})
    EXPECT_TRUE(Has(page, sheet)) << sheet;
  EXPECT_TRUE(Has(page, ">a &lt;b&gt;&amp;amp;.Mdb</h2>")) << page;
  EXPECT_TRUE(Has(page, "href=\"../Field%20data/a%20%3Cb%3E%26amp%3B.Mdb\""));
  EXPECT_FALSE(Has(page, "old.xls"));

  // A page and a CSV file for each sheet or table of the sound files, and
  // none for the others.
  std::vector<std::string> made;
  for (const auto& file : pages)
    if (file.path.starts_with("start/table")) made.push_back(file.path);
  EXPECT_EQ(made, (std::vector<std::string>{
                      "start/table-1-1.html", "start/tables/1-1.csv", "start/table-3-1.html",
                      "start/tables/3-1.csv", "start/table-3-2.html", "start/tables/3-2.csv",
                      "start/table-5-1.html", "start/tables/5-1.csv",
                      "start/table-5-2.html", "start/tables/5-2.csv", "start/table-5-3.html",
                      "start/tables/5-3.csv", "start/table-5-4.html", "start/tables/5-4.csv"}));
}

TEST(TablesPages, ASheetsPageShowsItsValuesExactly) {
  Disc disc;
  WriteTables(disc);
  const auto pages = startpage::MakePages(startpage::ReadDisc(disc.Root()));
  const std::string page = PageOf(pages, "start/table-1-1.html");
  EXPECT_TRUE(Has(page, "<h1>Values</h1>"));
  EXPECT_TRUE(Has(page, "<a href=\"database.html\" aria-current=\"page\">Database</a>"));
  EXPECT_TRUE(Has(page, "<a href=\"tables/1-1.csv\">"));
  // The columns: the kinds a worksheet's cells hold, the numbers' figures
  // with the text values counted apart.
  EXPECT_TRUE(Has(page, "<tr><th scope=\"row\">case</th><td>text</td><td class=\"num\"></td>"
                        "<td class=\"num\"></td><td class=\"num\">0</td>"))
      << page;
  EXPECT_TRUE(Has(page, "<tr><th scope=\"row\">value</th><td>mixed: number, text, date, date and "
                        "time, time, yes/no</td><td class=\"num\">7</td><td class=\"num\">8</td>"
                        "<td class=\"num\">1</td><td class=\"num\">-3</td><td class=\"num\">1.5e+21</td>"))
      << page;
  // The rows: numbered, every value as the CSV writes it, markup as text.
  EXPECT_TRUE(Has(page, "<caption id=\"rows-caption\">Values: 25 rows</caption>"));
  EXPECT_TRUE(Has(page, "<th scope=\"col\">Row</th><th scope=\"col\">case</th><th scope=\"col\">value</th>"));
  for (const char* row :
       {"<tr><th scope=\"row\">1</th><td>integer</td><td class=\"num\">412001</td></tr>",
        "<td>less than</td><td class=\"num\">&lt;5</td>",
        "<td>markup</td><td class=\"num\">&lt;b&gt;bold&lt;/b&gt; &amp; &lt;i&gt;</td>",
        "<td class=\"num\">say &quot;hi&quot;</td>", "<td class=\"num long\">line 1\nline 2</td>",
        "<td class=\"num\">Gewässer ö €</td>", "<td class=\"num\">1998-07-15</td>",
        "<td class=\"num\">1998-07-15T08:30:00</td>", "<td class=\"num\">08:30:00</td>",
        "<tr><th scope=\"row\">25</th><td>first of March 1900</td><td class=\"num\">1900-03-01</td>"})
    EXPECT_TRUE(Has(page, row)) << row;
  EXPECT_FALSE(Has(page, "<b>bold"));
  EXPECT_FALSE(Has(page, "more rows"));
  EXPECT_TRUE(Has(page, "role=\"region\" aria-labelledby=\"rows-caption\""));

  // A database table's columns have the types the database declares.
  const std::string samples = PageOf(pages, "start/table-3-1.html");
  for (const char* column :
       {"<th scope=\"row\">ID</th><td>Long Integer</td>", "<th scope=\"row\">Label</th><td>Text</td>",
        "<th scope=\"row\">Sampled</th><td>Date/Time</td>",
        // Currency to the ten-thousandth, beyond what a double holds.
        "<th scope=\"row\">Cost</th><td>Currency</td><td class=\"num\">6</td><td class=\"num\">0</td>"
        "<td class=\"num\">2</td><td class=\"num\">-922337203685477.5808</td>"
        "<td class=\"num\">922337203685477.5807</td>"})
    EXPECT_TRUE(Has(samples, column)) << column << "\n" << samples;
  EXPECT_TRUE(Has(samples, "<td>&lt;5</td>"));
  // A sheet with no cells says so.
  EXPECT_TRUE(Has(PageOf(pages, "start/table-5-4.html"), "The sheet is empty."));
}

TEST(TablesPages, TheCsvFileHasEveryRowQuotedWhereItMust) {
  Disc disc;
  WriteTables(disc);
  const auto pages = startpage::MakePages(startpage::ReadDisc(disc.Root()));
  const std::string csv = PageOf(pages, "start/tables/1-1.csv");
  EXPECT_TRUE(csv.starts_with("\xEF\xBB\xBF" "case,value\r\ninteger,412001\r\n")) << csv;
  for (const char* record :
       {"\r\nless than,<5\r\n", "\r\nmarkup,<b>bold</b> & <i>\r\n", "\r\nquotes,\"say \"\"hi\"\"\"\r\n",
        "\r\ncomma,\"a, b\"\r\n", "\r\nline break,\"line 1\nline 2\"\r\n", "\r\nempty,\r\n",
        "\r\ndate time,1998-07-15T08:30:00\r\n", "\r\nlarge,1.5e+21\r\n"})
    EXPECT_TRUE(Has(csv, record)) << record;
  EXPECT_TRUE(csv.ends_with("\r\nfirst of March 1900,1900-03-01\r\n"));
  std::size_t records = 0;
  for (std::size_t at = csv.find("\r\n"); at != std::string::npos; at = csv.find("\r\n", at + 2)) ++records;
  EXPECT_EQ(records, 1u + 25u);
  // The database's values: currency exactly, UTF-8, booleans as words.
  const std::string samples = PageOf(pages, "start/tables/3-1.csv");
  EXPECT_TRUE(samples.starts_with("\xEF\xBB\xBF" "ID,Label,Count,Small,Reading,Ratio,Sampled,Checked,Cost,Remark,Notes,Scan\r\n"))
      << samples.substr(0, 200);
  EXPECT_TRUE(Has(samples, "\r\n1,integer and decimals,412,7,0.1,0.5,1998-07-15,true,12.3456,<5,"));
  EXPECT_TRUE(Has(samples, ",false,-0.0001,Gewässer ö € 花崗岩,\"Line 00001"));
}

// Every page carries the site's policy; none has a script or an inline
// style, and each table sits in a box of its own that can take the focus.
TEST(TablesPages, NoPageHasAScript) {
  Disc disc;
  WriteTables(disc);
  const auto pages = startpage::MakePages(startpage::ReadDisc(disc.Root()));
  const std::string policy = "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
                             std::string(startpage::kContentPolicy) + "\">";
  int tablePages = 0;
  for (const auto& page : pages) {
    if (!page.path.ends_with(".html")) continue;
    EXPECT_TRUE(Has(page.bytes, policy)) << page.path;
    EXPECT_FALSE(Has(page.bytes, "<script")) << page.path;
    EXPECT_FALSE(Has(page.bytes, " style=\"")) << page.path;
    if (!page.path.starts_with("start/table-")) continue;
    ++tablePages;
    const auto count = [&](const std::string& part) {
      std::size_t n = 0;
      for (std::size_t at = page.bytes.find(part); at != std::string::npos; at = page.bytes.find(part, at + 1)) ++n;
      return n;
    };
    EXPECT_EQ(count("<div class=\"table-scroll\" tabindex=\"0\" role=\"region\" aria-labelledby=\""),
              count("<table>"))
        << page.path;
    EXPECT_EQ(count("<caption id="), count("<table>")) << page.path;
  }
  EXPECT_EQ(tablePages, 7);
  EXPECT_TRUE(Has(PageOf(pages, "start/style.css"), ".table-scroll { overflow: auto;"));
}

// 60,000 rows: the page shows the first 200 and points to the CSV file,
// which has them all. The workbook is made here by the fixture maker.
TEST(TablesPages, ALargeSheetsPageShowsTheFirstRowsAndItsCsvFileAll) {
  if (std::system("/usr/bin/python3 -c 'import xlwt' 2>/dev/null") != 0) {
    if (std::getenv("TESSEL_REQUIRE_TOOLS")) FAIL() << "python3-xlwt is not installed";
    GTEST_SKIP() << "python3-xlwt is not installed";
  }
  Disc disc;
  fs::create_directories(disc.Path("Field data"));
  const std::string maker =
      std::string(TESSEL_TEST_DATA_DIR) + "/../../tools/table-fixtures/make_workbooks.py";
  ASSERT_EQ(std::system(("/usr/bin/python3 '" + maker + "' --large '" +
                         disc.Path("Field data/large.xls").string() + "'")
                            .c_str()),
            0);
  const auto start = std::chrono::steady_clock::now();
  const auto pages = startpage::MakePages(startpage::ReadDisc(disc.Root()));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::string page = PageOf(pages, "start/table-5-1.html");
  const std::string csv = PageOf(pages, "start/tables/5-1.csv");
  std::printf("60,000 rows: the page %zu bytes, the CSV file %zu bytes, read and made in %.2f s\n",
              page.size(), csv.size(), seconds);
  EXPECT_TRUE(Has(page, "<caption id=\"rows-caption\">Sheet1: the first 200 rows of 60,000</caption>") ||
              Has(page, ": the first 200 rows of 60,000</caption>"))
      << page.substr(0, 3000);
  EXPECT_TRUE(Has(page, "<tr><th scope=\"row\">200</th>"));
  EXPECT_FALSE(Has(page, "<tr><th scope=\"row\">201</th>"));
  EXPECT_TRUE(Has(page, "59,800 more rows are in the <a href=\"tables/5-1.csv\">CSV file</a>."));
  EXPECT_LT(page.size(), 100u * 1024);
  EXPECT_TRUE(csv.starts_with("\xEF\xBB\xBF" "row,station,value\r\n"));
  EXPECT_TRUE(csv.ends_with("\r\n60000,S0,7500\r\n"));
  std::size_t records = 0;
  for (const char c : csv) records += c == '\n';
  EXPECT_EQ(records, 60001u);
  EXPECT_TRUE(Has(PageOf(pages, "start/database.html"), ": 60,000 rows, 3 columns"));
}

// The staleness check reads the tables for their links alone, or takes the
// reads the checker has made: either way a start page just written is fresh,
// and a sheet more is a link it lacks.
TEST(TablesPages, AFreshStartPageIsNotStale) {
  Disc disc;
  WriteTables(disc);
  const std::string root = disc.Root();
  const auto htmlLinks = [](const std::vector<startpage::PageFile>& pages) {
    return startpage::LinksOf(pages);
  };
  const auto full = htmlLinks(startpage::MakePages(startpage::ReadDisc(root)));
  EXPECT_EQ(htmlLinks(startpage::MakePages(startpage::ReadDisc(root, startpage::TableDetail::kLinks))),
            full);
  startpage::KnownTableReads known;
  for (const std::string& path : tables::FindTableFiles(root, "start")) {
    struct None : tables::TableSink {
      void BeginTable(const std::string&, const std::vector<tables::Column>&, std::size_t) override {}
      void Row(const std::vector<tables::Cell>&) override {}
      void EndTable() override {}
    } none;
    known[path] = tables::ReadTableFile(root + path, none);
  }
  EXPECT_EQ(known.size(), 6u);
  EXPECT_EQ(htmlLinks(startpage::MakePages(
                startpage::ReadDisc(root, startpage::TableDetail::kLinks, &known))),
            full);

  std::string error;
  ASSERT_TRUE(startpage::WritePages(startpage::MakePages(startpage::ReadDisc(root)), root, error)) << error;
  const startpage::KnownTableReads* const none = nullptr;
  for (const startpage::KnownTableReads* reads : {none, static_cast<const startpage::KnownTableReads*>(&known)}) {
    const startpage::Staleness fresh = startpage::CompareWithDisc(root, reads);
    EXPECT_TRUE(fresh.present);
    EXPECT_TRUE(fresh.gone.empty()) << fresh.gone.front();
    EXPECT_TRUE(fresh.added.empty()) << fresh.added.front();
  }
  // The pages' own CSV files are no tables of the disc.
  EXPECT_EQ(tables::FindTableFiles(root, "start").size(), 6u);

  disc.Write(MenuPath(0), Fixture("sheets.xls"));
  const startpage::Staleness stale = startpage::CompareWithDisc(root);
  EXPECT_EQ(stale.added,
            (std::vector<std::string>{"start/table-1-2.html", "start/table-1-2.html#main",
                                      "start/table-1-3.html", "start/table-1-3.html#main",
                                      "start/table-1-4.html", "start/table-1-4.html#main",
                                      "start/tables/1-2.csv", "start/tables/1-3.csv",
                                      "start/tables/1-4.csv"}));
  EXPECT_TRUE(stale.gone.empty());
}

}  // namespace
