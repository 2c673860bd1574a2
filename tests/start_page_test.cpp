// The disc's start page: what goes into a link and into the text, the lists
// it shows on the demo disc and on small discs, and the failures it reports.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools_shared/disc_files.h"
#include "start_page/disc_view.h"
#include "start_page/html.h"
#include "start_page/pages.h"
#include "start_page/small_pictures.h"
#include "jpeg-maker/jpeg_maker.h"
#include "jpeg/jpeg_decoder.h"
#include "jpeg/jpeg_orientation.h"
#include "support/temp_tree.h"

namespace fs = std::filesystem;

namespace {

// Relative to the disc's root and ending in a slash, so a file name can be appended directly. The
// fixtures write their index and pictures under it, and the demo disc's picture paths are compared
// against it.
const char kGallery[] = "Bedrock/Publications/Bulletin 15/Figures/";

// A disc tree in a temporary folder, named as the start page's reader takes
// its root: with the delimiter at the end.
class Disc : public TempTree {
 public:
  Disc() : TempTree("tesselcd-startpage-") {}
  // The qualified call reaches the base's Root; without the qualifier this method would call
  // itself without end.
  std::string Root() const { return tools::DiscRoot(TempTree::Root()); }
};

// A missing page is recorded as a failure and the test goes on with an empty text. The record
// matters: a check that something is absent, such as the one for "<script", would pass on an empty
// text.
std::string PageOf(const std::vector<startpage::PageFile>& pages, const std::string& path) {
  for (const auto& page : pages)
    if (page.path == path) return page.bytes;
  ADD_FAILURE() << "no page " << path;
  return {};
}

// The result refers into the given view, which must outlive it. With no list to refer to, an
// unknown author and type pair throws, which ends the test as failed.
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
  // Each input is checked in both forms because they guard different places. "50% #2?.pdf" has
  // nothing to escape as text, but in a link a bare # would start a fragment and a bare ? a query,
  // so they become %23 and %3F. PercentEncode works on bytes, so the two UTF-8 bytes of an
  // accented letter give two escapes, and a slash is encoded too.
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
  // The % in "b%c" is part of a name, not the start of an escape, so it becomes %25 and the c
  // stays.
  EXPECT_EQ(startpage::RelativeUrl("a/b%c/d?"), "a/b%25c/d%3F");
}

TEST(StartPageDemoDisc, ShowsTheProgramsLists) {
  const startpage::DiscView disc = startpage::ReadDisc(tools::DiscRoot(TESSEL_DEMO_DISC_DIR));
  EXPECT_EQ(disc.title, "TARSK DATA DISC - DEMONSTRATION EDITION");
  ASSERT_EQ(disc.publications.size(), 8u);
  // Letter case does not order the list; a hidden file and a folder named
  // like a PDF are not in it.
  EXPECT_EQ(ListOf(disc, "Olev Sande", "Open Files").files,
            (std::vector<std::string>{"OF2001-03.PDF", "OF2001-07.pdf", "OF2002-01.Pdf"}));
  EXPECT_EQ(ListOf(disc, "Mara Quist", "Bulletins").files,
            (std::vector<std::string>{"Bulletin 11 - Surficial Geology and Till Geochemistry.pdf",
                                      "Bulletin 11 - Till Sample Sites.PDF"}));
  // No files and no failure text together mean a list that is really empty. A folder that cannot
  // be opened fills the failure text instead.
  EXPECT_TRUE(ListOf(disc, "Mara Quist", "Figures").files.empty());
  EXPECT_TRUE(ListOf(disc, "Mara Quist", "Figures").failure.empty());

  // Fatal, because categories 3 and 4 are indexed below.
  ASSERT_EQ(disc.gallery.categories.size(), 5u);
  const auto& structure = disc.gallery.categories[3];
  EXPECT_EQ(structure.label, "Structure");
  std::vector<std::string> names;
  for (const auto& entry : structure.entries) names.push_back(entry.name);
  EXPECT_EQ(names, (std::vector<std::string>{"OC_007.JPG", "ST_002.JPG", "ST_005.JPG",
                                             "ST_009.JPG"}));
  // The name is ST_002.JPG but the path ends in st_002.jpg. The two fields can differ in letter
  // case, so a link has to be built from the path and not from the name.
  EXPECT_EQ(structure.entries[1].picture, std::string(kGallery) + "st_002.jpg");
  // An entry that cannot be shown keeps its place in the list, as ST_009.JPG does above, and
  // carries its message in place of a picture.
  EXPECT_EQ(structure.entries[3].failure, "Yikes! File does not exist");
  const auto& misc = disc.gallery.categories[4];
  EXPECT_EQ(misc.entries.back().failure, "Ha! Ha! Trying to display PDF -FIG_07.PDF");
  EXPECT_EQ(disc.setupPrograms.size(), 2u);
  // A setup program that is not on the disc is still listed, marked as not present.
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
    // A space here would mean that a path reached a link without being percent-encoded.
    EXPECT_EQ(link.find(' '), std::string::npos) << link;
  }
}

TEST(StartPageFixture, MarkupInCaptionsAndNamesStaysText) {
  Disc disc;
  const std::string jpeg = Slurp(fs::path(TESSEL_TEST_DATA_DIR) / "baseline_420_75x45.jpg");
  disc.Write("readme.txt", "A <b>bold</b> disc\r\nline two\r\n");
  disc.Write("Bedrock/Publications/Vorn/50% #2 R\xC3\xA9sum\xC3\xA9?.pdf", "%PDF");
  // The first line is a header and gives no entry. Each further line holds a file name, five
  // yes/no columns and a caption, separated by semicolons. Both pictures say yes in the first
  // column only, so both land in category 0.
  disc.Write(std::string(kGallery) + "photogallery.txt",
             "header\n"
             "a.jpg;yes;no;no;no;no;<script>alert(1)</script>\n"
             "bad.jpg;yes;no;no;no;no;Damaged \"data\"\n");
  disc.Write(std::string(kGallery) + "a.jpg", jpeg);
  // The file exists under a picture's name but holds plain text, so the failure must come from
  // decoding and not from a missing file.
  disc.Write(std::string(kGallery) + "bad.jpg", "not a picture at all");
  const startpage::DiscView view = startpage::ReadDisc(disc.Root());
  // The title is the first line of readme.txt without its line end, and the view holds it
  // unescaped; escaping happens when the pages are made.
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
  // This check and the next belong together: the raw tag must be absent and its escaped form
  // present, so a caption that was simply dropped would not pass.
  EXPECT_EQ(photos.find("<script"), std::string::npos);
  EXPECT_NE(photos.find("alt=\"&lt;script&gt;alert(1)&lt;/script&gt;\""), std::string::npos);
  EXPECT_NE(photos.find(std::string(startpage::kUndecodableText)), std::string::npos);
  // This holds only while the index page's own markup uses no <b> tag.
  EXPECT_EQ(PageOf(pages, "index.html").find("<b>"), std::string::npos);
  const std::string report = PageOf(pages, "start/report.html");
  // The page lies in the start folder, so the link first climbs out with "../". Slashes between
  // folders stay, while the %, #, ? and spaces in the file name are encoded.
  EXPECT_NE(report.find("href=\"../Bedrock/Publications/Vorn/50%25%20%232%20R%C3%A9sum%C3%A9%3F.pdf\""),
            std::string::npos)
      << report;
  // The visible text is escaped for HTML only, and this name has no markup characters, so it
  // appears unchanged.
  EXPECT_NE(report.find(">50% #2 R\xC3\xA9sum\xC3\xA9?.pdf</a>"), std::string::npos);
}

TEST(StartPageFixture, TheGallerysIndexFailures) {
  Disc disc;
  EXPECT_EQ(startpage::ReadDisc(disc.Root()).gallery.failure,
            "Error opening file photo gallery index file");
  // Here the index opens but its only entry line has no semicolon. That gives a different message
  // from a missing index, and the gallery is left without categories.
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
  // The pages go to a second tree, apart from the disc they were read from. That disc is empty, so
  // reading it and making the pages must work without a single file.
  Disc out;
  const auto pages = startpage::MakePages(startpage::ReadDisc(disc.Root()));
  std::string error;
  ASSERT_TRUE(startpage::WritePages(pages, out.Root(), error)) << error;
  for (const auto& page : pages) EXPECT_EQ(Slurp(fs::path(out.Root()) / page.path), page.bytes);
}

// A small picture decoded back: its size and pixels.
struct Decoded {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  std::array<int, 3> At(int x, int y) const {
    // Rows follow each other without padding, three bytes to a pixel: in a picture 48 wide, (6, 4)
    // starts at (4 * 48 + 6) * 3 = 594. The point must lie inside the picture, as the index is not
    // checked.
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
  bool Red(int x, int y) const {
    const auto c = At(x, y);
    // The limits are wide because JPEG is lossy and a pure red does not come back exactly.
    return c[0] > 170 && c[1] < 90 && c[2] < 90;
  }
};
// The sizes are read after Start, and the buffer is sized from them before ReadInto fills it. The
// checks are EXPECT and not ASSERT because a fatal assertion cannot be used in a function that
// returns a value.
Decoded DecodeBack(const std::string& bytes) {
  Decoded d;
  JpegDecompressor jpeg;
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  EXPECT_TRUE(jpeg.Open(data, bytes.size()).ok());
  EXPECT_TRUE(jpeg.Start().ok());
  d.width = jpeg.OutputWidth();
  d.height = jpeg.OutputHeight();
  d.rgb.resize(static_cast<std::size_t>(d.width) * d.height * 3);
  EXPECT_TRUE(jpeg.ReadInto(d.rgb.data(), static_cast<std::size_t>(d.width) * 3).ok());
  // The pixels are already turned upright, so a tag left in the file would make a viewer turn them
  // a second time.
  EXPECT_EQ(JpegOrientation(data, bytes.size()), 1);
  EXPECT_EQ(bytes.find("Exif"), std::string::npos) << "no orientation tag is left in it";
  return d;
}

TEST(StartPagePictures, StandUprightWithTheMarkWhereItBelongs) {
  for (int orientation = 1; orientation <= 8; ++orientation) {
    SCOPED_TRACE("orientation " + std::to_string(orientation));
    // Orientations 5 to 8 swap width and height, so those fixtures are stored as 32 x 48 and the
    // others as 48 x 32.
    const std::string file = Slurp(fs::path(TESSEL_TEST_DATA_DIR) /
                                   ("orientation_" + std::to_string(orientation) +
                                    (orientation >= 5 ? "_32x48.jpg" : "_48x32.jpg")));
    startpage::SmallPicture small;
    // Not enlarged in the page's box; halved in a box of 24 x 24.
    for (const auto& [box, want] : {std::pair{std::array{720, 540}, std::array{48, 32}},
                                    std::pair{std::array{24, 24}, std::array{24, 16}}}) {
      ASSERT_TRUE(startpage::MakeSmallPicture(reinterpret_cast<const std::uint8_t*>(file.data()),
                                              file.size(), small, box[0], box[1]));
      // In the small box the width decides: 24 / 48 = 0.5 is tighter than 24 / 32 = 0.75, which
      // gives 24 x 16.
      EXPECT_EQ(small.width, want[0]);
      EXPECT_EQ(small.height, want[1]);
      const Decoded d = DecodeBack(small.bytes);
      // The size checks are fatal because the samples below index the pixels by these sizes.
      ASSERT_EQ(d.width, want[0]);
      ASSERT_EQ(d.height, want[1]);
      // The samples lie an eighth of each side in from the corners: (6, 4) and (41, 27) at 48 x
      // 32, (3, 2) and (20, 13) at 24 x 16.
      EXPECT_TRUE(d.Red(d.width / 8, d.height / 8)) << "top left";
      EXPECT_FALSE(d.Red(d.width - 1 - d.width / 8, d.height / 8)) << "top right";
      EXPECT_FALSE(d.Red(d.width / 8, d.height - 1 - d.height / 8)) << "bottom left";
      EXPECT_FALSE(d.Red(d.width - 1 - d.width / 8, d.height - 1 - d.height / 8)) << "bottom right";
    }
  }
}

TEST(StartPagePictures, APhotoOnItsSideFitsTheBoxUpright) {
  // 1200 x 800 as stored, orientation 6: a portrait of 800 x 1200.
  jpegmaker::Picture pic{1200, 800, 3, std::vector<std::uint8_t>(1200u * 800 * 3, 90)};
  const jpegmaker::Bytes jpeg =
      jpegmaker::Compress(pic, 90, {.jfif = false, .markers = {jpegmaker::ExifOrientation(6, true)}});
  startpage::SmallPicture small;
  ASSERT_TRUE(startpage::MakeSmallPicture(jpeg.data(), jpeg.size(), small));
  // The height decides: 540 / 1200 = 0.45, and 800 * 0.45 = 360. Fitting the stored sides, 1200 x
  // 800, into 720 x 540 would give 720 x 480 instead.
  EXPECT_EQ(small.width, 360);
  EXPECT_EQ(small.height, 540);
  EXPECT_LE(small.bytes.size(), startpage::kSmallMaxBytes);
  EXPECT_EQ(DecodeBack(small.bytes).height, 540);
}

TEST(StartPagePictures, ThePhotosPageEmbedsThemAndLinksTheOriginals) {
  Disc disc;
  const fs::path data(TESSEL_TEST_DATA_DIR);
  // Category 0 gets side.jpg and cut.jpg from the first yes/no column; category 1 gets cut.jpg and
  // then side.jpg again from the second. So side.jpg is listed twice under different captions.
  disc.Write(std::string(kGallery) + "photogallery.txt",
             "header\n"
             "side.jpg;yes;no;no;no;no;On its side\n"
             "cut.jpg;yes;yes;no;no;no;Cut short\n"
             "side.jpg;no;yes;no;no;no;Again\n");
  disc.Write(std::string(kGallery) + "side.jpg", Slurp(data / "orientation_6_32x48.jpg"));
  disc.Write(std::string(kGallery) + "cut.jpg", Slurp(data / "truncated_half.jpg"));
  startpage::DiscView view = startpage::ReadDisc(disc.Root());
  const auto& drill = view.gallery.categories[0].entries;
  ASSERT_EQ(drill.size(), 2u);
  // ReadDisc already hands out these names, numbered by first appearance. cut.jpg gets number 2
  // although no small picture can be made from it later.
  EXPECT_EQ(drill[0].small, "start/pictures/1.jpg");
  EXPECT_EQ(drill[1].small, "start/pictures/2.jpg");
  EXPECT_EQ(view.gallery.categories[1].entries[1].small, "start/pictures/1.jpg")
      << "one small picture for each picture, however often it is listed";

  // The checker's view: named, not yet made, so no sizes.
  EXPECT_NE(PageOf(startpage::MakePages(view), "start/photos.html")
                .find("<img src=\"pictures/1.jpg\" alt=\"On its side\" loading=\"lazy\">"),
            std::string::npos);

  // This call also updates the view, so the pages have to be made again after it. Only then does
  // side.jpg have its width and height, and cut.jpg show its original.
  const auto files = startpage::MakeSmallPictures(disc.Root(), view);
  ASSERT_EQ(files.size(), 1u) << "the picture whose data is cut short has none";
  EXPECT_EQ(files[0].path, "start/pictures/1.jpg");
  const std::string photos = PageOf(startpage::MakePages(view), "start/photos.html");
  EXPECT_NE(photos.find("<a href=\"../Bedrock/Publications/Bulletin%2015/Figures/side.jpg\">"
                        "<img src=\"pictures/1.jpg\" alt=\"On its side\" width=\"48\" "
                        "height=\"32\" loading=\"lazy\"></a>"),
            std::string::npos)
      << photos;
  // The picture that decodes only as far as its header keeps the original,
  // as the page showed it before.
  EXPECT_NE(photos.find("<a href=\"../Bedrock/Publications/Bulletin%2015/Figures/cut.jpg\">"
                        "<img src=\"../Bedrock/Publications/Bulletin%2015/Figures/cut.jpg\""),
            std::string::npos)
      << photos;
}

TEST(StartPageDemoDisc, EveryPageForbidsScripts) {
  const startpage::DiscView disc = startpage::ReadDisc(tools::DiscRoot(TESSEL_DEMO_DISC_DIR));
  const auto pages = startpage::MakePages(disc);
  // The whole tag is compared letter for letter, so a change in its attributes or their order must
  // be made here too.
  const std::string policy = "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
                             std::string(startpage::kContentPolicy) + "\">";
  EXPECT_NE(startpage::kContentPolicy.find("default-src 'none'"), std::string_view::npos);
  EXPECT_EQ(startpage::kContentPolicy.find("script-src"), std::string_view::npos)
      << "scripts fall back to default-src 'none'";
  int html = 0;
  for (const auto& page : pages) {
    if (!page.path.ends_with(".html")) continue;
    ++html;
    const std::size_t head = page.bytes.find("</head>");
    // One comparison checks presence and place. A missing policy gives npos, the largest value,
    // which is never below head, and a policy in the body comes after it.
    EXPECT_LT(page.bytes.find(policy), head) << page.path;
    EXPECT_EQ(page.bytes.find("<script"), std::string::npos) << page.path;
    EXPECT_EQ(page.bytes.find(" style=\""), std::string::npos) << page.path << ": inline styles";
  }
  // The seven pages of the site, the layers' page, one for each of the demo
  // disc's three layers and one for each sheet or table of its table files.
  std::size_t tables = 0;
  for (const auto& file : disc.tableFiles) tables += file.tables.size();
  // Without this, a disc read with no tables at all would still satisfy the sum below.
  EXPECT_GT(tables, 0u);
  // Eleven pages are fixed and the rest follow the disc's tables, so a new page or demo layer
  // means changing this sum.
  EXPECT_EQ(html, static_cast<int>(7 + 1 + 3 + tables));
}

}  // namespace
