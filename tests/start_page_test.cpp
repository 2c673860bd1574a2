// The disc's start page: what goes into a link and into the text, the lists
// it shows on the demo disc and on small discs, and the failures it reports.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "checker/disc_checks.h"
#include "checker/start_page.h"
#include "support/temp_tree.h"

namespace fs = std::filesystem;

namespace {

const char kGallery[] = "Bedrock/Publications/Bulletin 15/Figures/";

// A disc tree in a temporary folder, named as the start page's reader takes
// its root: with the delimiter at the end.
class Disc : public TempTree {
 public:
  Disc() : TempTree("tesselcd-startpage-") {}
  std::string Root() const { return checker::DiscRoot(TempTree::Root()); }
};

std::string PageOf(const std::vector<startpage::PageFile>& pages, const std::string& path) {
  for (const auto& page : pages)
    if (page.path == path) return page.bytes;
  ADD_FAILURE() << "no page " << path;
  return {};
}

const startpage::PublicationList& ListOf(const startpage::DiscView& disc, const char* author,
                                         const char* type) {
  for (const auto& list : disc.publications)
    if (list.author == author && list.type == type) return list;
  throw std::logic_error("no such list");
}

TEST(StartPageText, EscapesAndPercentEncodes) {
  struct Case {
    std::string in, escaped, encoded;
  };
  const std::vector<Case> cases = {
      {"plain-name_1.0~", "plain-name_1.0~", "plain-name_1.0~"},
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;",
       "%3Cscript%3Ealert%281%29%3C%2Fscript%3E"},
      {"a \"b\" & 'c'", "a &quot;b&quot; &amp; &#39;c&#39;", "a%20%22b%22%20%26%20%27c%27"},
      {"50% #2?.pdf", "50% #2?.pdf", "50%25%20%232%3F.pdf"},
      {"R\xC3\xA9sum\xC3\xA9.pdf", "R\xC3\xA9sum\xC3\xA9.pdf", "R%C3%A9sum%C3%A9.pdf"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(startpage::Escape(c.in), c.escaped) << c.in;
    EXPECT_EQ(startpage::PercentEncode(c.in), c.encoded) << c.in;
  }
  // A path keeps its separators, and a Windows-1252 name becomes UTF-8 first.
  EXPECT_EQ(startpage::RelativeUrl("Open Files\\R\xE9sum\xE9 #1.pdf"),
            "Open%20Files/R%C3%A9sum%C3%A9%20%231.pdf");
  EXPECT_EQ(startpage::RelativeUrl("a/b%c/d?"), "a/b%25c/d%3F");
}

TEST(StartPageDemoDisc, ShowsTheProgramsLists) {
  const startpage::DiscView disc = startpage::ReadDisc(checker::DiscRoot(TESSEL_DEMO_DISC_DIR));
  EXPECT_EQ(disc.title, "TARSK DATA DISC - DEMONSTRATION EDITION");
  ASSERT_EQ(disc.publications.size(), 8u);
  // Letter case does not order the list; a hidden file and a folder named
  // like a PDF are not in it.
  EXPECT_EQ(ListOf(disc, "Olev Sande", "Open Files").files,
            (std::vector<std::string>{"OF2001-03.PDF", "OF2001-07.pdf", "OF2002-01.Pdf"}));
  EXPECT_EQ(ListOf(disc, "Mara Quist", "Bulletins").files,
            (std::vector<std::string>{"Bulletin 11 - Surficial Geology and Till Geochemistry.pdf",
                                      "Bulletin 11 - Till Sample Sites.PDF"}));
  EXPECT_TRUE(ListOf(disc, "Mara Quist", "Figures").files.empty());
  EXPECT_TRUE(ListOf(disc, "Mara Quist", "Figures").failure.empty());

  ASSERT_EQ(disc.gallery.categories.size(), 5u);
  const auto& structure = disc.gallery.categories[3];
  EXPECT_EQ(structure.label, "Structure");
  std::vector<std::string> names;
  for (const auto& entry : structure.entries) names.push_back(entry.name);
  EXPECT_EQ(names, (std::vector<std::string>{"OC_007.JPG", "ST_002.JPG", "ST_005.JPG",
                                             "ST_009.JPG"}));
  EXPECT_EQ(structure.entries[1].picture, std::string(kGallery) + "st_002.jpg");
  EXPECT_EQ(structure.entries[3].failure, "Yikes! File does not exist");
  const auto& misc = disc.gallery.categories[4];
  EXPECT_EQ(misc.entries.back().failure, "Ha! Ha! Trying to display PDF -FIG_07.PDF");
  EXPECT_EQ(disc.setupPrograms.size(), 2u);
  EXPECT_FALSE(disc.setupPrograms[0].present);

  const auto pages = startpage::MakePages(disc);
  const std::string viewer = PageOf(pages, "start/viewer.html");
  EXPECT_NE(viewer.find("File Error:</strong> File to open does not exist"), std::string::npos);
  const std::string photos = PageOf(pages, "start/photos.html");
  EXPECT_NE(photos.find("Yikes! File does not exist"), std::string::npos);
  EXPECT_NE(photos.find("loading=\"lazy\""), std::string::npos);
  // Every link stays on the disc or goes to the program's own addresses.
  for (const std::string& link : startpage::LinksOf(pages)) {
    const bool local = link.find("://") == std::string::npos && !link.starts_with("mailto:");
    EXPECT_TRUE(local || link.starts_with("http://veltra.example.org") ||
                link.starts_with("http://tessel.example.org") ||
                link.starts_with("mailto:"))
        << link;
    EXPECT_EQ(link.find(' '), std::string::npos) << link;
  }
}

TEST(StartPageFixture, MarkupInCaptionsAndNamesStaysText) {
  Disc disc;
  const std::string jpeg = Slurp(fs::path(TESSEL_TEST_DATA_DIR) / "baseline_420_75x45.jpg");
  disc.Write("readme.txt", "A <b>bold</b> disc\r\nline two\r\n");
  disc.Write("Bedrock/Publications/Vorn/50% #2 R\xC3\xA9sum\xC3\xA9?.pdf", "%PDF");
  disc.Write(std::string(kGallery) + "photogallery.txt",
             "header\n"
             "a.jpg;yes;no;no;no;no;<script>alert(1)</script>\n"
             "bad.jpg;yes;no;no;no;no;Damaged \"data\"\n");
  disc.Write(std::string(kGallery) + "a.jpg", jpeg);
  disc.Write(std::string(kGallery) + "bad.jpg", "not a picture at all");
  const startpage::DiscView view = startpage::ReadDisc(disc.Root());
  EXPECT_EQ(view.title, "A <b>bold</b> disc");
  const auto& entries = view.gallery.categories[0].entries;
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].caption, "<script>alert(1)</script>");
  EXPECT_EQ(entries[1].failure, startpage::kUndecodableText);
  // A missing folder is the program's error box, not an empty list.
  EXPECT_EQ(ListOf(view, "Olev Sande", "Open Files").failure,
            "Cannot open folder Bedrock/Publications/Open Files.");

  const auto pages = startpage::MakePages(view);
  const std::string photos = PageOf(pages, "start/photos.html");
  EXPECT_EQ(photos.find("<script"), std::string::npos);
  EXPECT_NE(photos.find("alt=\"&lt;script&gt;alert(1)&lt;/script&gt;\""), std::string::npos);
  EXPECT_NE(photos.find(std::string(startpage::kUndecodableText)), std::string::npos);
  EXPECT_EQ(PageOf(pages, "index.html").find("<b>"), std::string::npos);
  const std::string report = PageOf(pages, "start/report.html");
  EXPECT_NE(report.find("href=\"../Bedrock/Publications/Vorn/50%25%20%232%20R%C3%A9sum%C3%A9%3F.pdf\""),
            std::string::npos)
      << report;
  EXPECT_NE(report.find(">50% #2 R\xC3\xA9sum\xC3\xA9?.pdf</a>"), std::string::npos);
}

TEST(StartPageFixture, TheGallerysIndexFailures) {
  Disc disc;
  EXPECT_EQ(startpage::ReadDisc(disc.Root()).gallery.failure,
            "Error opening file photo gallery index file");
  disc.Write(std::string(kGallery) + "photogallery.txt", "header\nno separators here\n");
  const startpage::DiscView view = startpage::ReadDisc(disc.Root());
  EXPECT_EQ(view.gallery.failure, "An unexpected error occurred in the program.");
  EXPECT_TRUE(view.gallery.categories.empty());
  EXPECT_NE(PageOf(startpage::MakePages(view), "start/photos.html")
                .find("An unexpected error occurred in the program."),
            std::string::npos);
}

TEST(StartPageFixture, WritesEveryPage) {
  Disc disc;
  Disc out;
  const auto pages = startpage::MakePages(startpage::ReadDisc(disc.Root()));
  std::string error;
  ASSERT_TRUE(startpage::WritePages(pages, out.Root(), error)) << error;
  for (const auto& page : pages) EXPECT_EQ(Slurp(fs::path(out.Root()) / page.path), page.bytes);
}

}  // namespace
