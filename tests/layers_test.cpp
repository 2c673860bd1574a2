// The disc's GIS layers: how their text and projection are read, what each
// damaged kind is reported as, and the pages and drawings made of them.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "checker/disc_checks.h"
#include "tools_shared/disc_files.h"
#include "readers/layers.h"
#include "start_page/layers_page.h"
#include "start_page/disc_view.h"
#include "start_page/html.h"
#include "start_page/pages.h"
#include "layer_maker.h"
#include "support/temp_tree.h"

namespace fs = std::filesystem;
using layers::Encoding;

namespace {

// Builds small disc trees in a temporary folder and checks what the layer reader, the disc checker
// and the start page make of them. A test writes layers with layermaker under a path without
// extension, then passes the root to ReadLayers, CheckLayers or ReadDisc and MakePages, so the
// same bytes are judged at several levels. Find and PageOf pick one result out of those lists and
// record a failure on a miss without stopping the test. Other tests need no disc: they call the
// text functions directly, hand ReadLayer bytes from memory, or draw a layer put together by
// PointLayer.
class Disc : public TempTree {
 public:
  Disc() : TempTree("tesselcd-layers-") {}
  std::string Root() const { return tools::DiscRoot(TempTree::Root()); }
  // The assertion leaves this method and not the calling test, so a failed write is recorded while
  // the test runs on with the layer absent. The parent folders are made first, which lets a test
  // name a nested path such as "GIS/sites" straight away.
  void Layer(const std::string& relativeBase, const layermaker::LayerContent& content) const {
    fs::create_directories(Path(relativeBase).parent_path());
    ASSERT_TRUE(layermaker::Write(Path(relativeBase).string(), content)) << relativeBase;
  }
};

// The result points into the vector passed in, so that vector must outlive it and stay unchanged.
// With two layers of the same name the first one wins. A miss gives null after the failure is
// recorded.
const layers::Layer* Find(const std::vector<layers::Layer>& all, const std::string& name) {
  for (const auto& layer : all)
    if (layer.name == name) return &layer;
  ADD_FAILURE() << "no layer " << name;
  return nullptr;
}

// A miss gives an empty text, so a later search for expected content fails as well instead of
// reading through a null pointer.
std::string PageOf(const std::vector<startpage::PageFile>& pages, const std::string& path) {
  for (const auto& page : pages)
    if (page.path == path) return page.bytes;
  ADD_FAILURE() << "no page " << path;
  return {};
}

TEST(LayerText, EncodingFromCpgThenLanguageDriver) {
  struct Case {
    std::string cpg;
    bool known;
    Encoding encoding;
  };
  // The known rows cover a trailing line end, a leading byte order mark, bare numbers and a
  // prefixed number. In the two unknown rows the encoding is just a filler, because it is compared
  // only when the name was recognized.
  const std::vector<Case> cpgs = {
      {"UTF-8", true, Encoding::kUtf8},         {"utf8\r\n", true, Encoding::kUtf8},
      {"\xEF\xBB\xBFUTF-8", true, Encoding::kUtf8}, {"65001", true, Encoding::kUtf8},
      {"1252", true, Encoding::kCp1252},        {"ANSI 1252", true, Encoding::kCp1252},
      {"windows-1252", true, Encoding::kCp1252}, {"ISO-8859-1", true, Encoding::kLatin1},
      {"88591", true, Encoding::kLatin1},       {"SHIFT_JIS", false, Encoding::kCp1252},
      {"", false, Encoding::kCp1252},
  };
  for (const Case& c : cpgs) {
    Encoding got = Encoding::kCp1252;
    EXPECT_EQ(layers::EncodingOfCpg(c.cpg, got), c.known) << c.cpg;
    if (c.known) {
      EXPECT_EQ(got, c.encoding) << c.cpg;
    }
  }
  // The three recognized bytes all have to give Windows-1252. The others, zero among them, must be
  // refused so that the caller can go on to its own default.
  const struct {
    unsigned char ldid;
    bool known;
  } drivers[] = {{0x57, true}, {0x03, true}, {0x58, true}, {0x00, false}, {0x01, false}, {0xC8, false}};
  for (const auto& d : drivers) {
    // Starting from UTF-8, which no row expects, exposes a function that returns true without
    // setting its result.
    Encoding got = Encoding::kUtf8;
    EXPECT_EQ(layers::EncodingOfLanguageDriver(d.ldid, got), d.known) << int(d.ldid);
    if (d.known) {
      EXPECT_EQ(got, Encoding::kCp1252);
    }
  }
  // The same bytes part ways at 0x96: Windows-1252 has an en dash there (E2 80 93 in UTF-8),
  // Latin-1 the control character U+0096 (C2 96). 0xE4 is the same letter in both.
  EXPECT_EQ(layers::Decode("Br\xE4nn \x96 n", Encoding::kCp1252), "Br\xC3\xA4nn \xE2\x80\x93 n");
  EXPECT_EQ(layers::Decode("Br\xE4nn \x96", Encoding::kLatin1), "Br\xC3\xA4nn \xC2\x96");
  // Input declared as UTF-8 is still checked: the pair C3 A9 passes through, while the lone E9 at
  // the end becomes the replacement character EF BF BD.
  EXPECT_EQ(layers::Decode("\xC3\xA9t\xE9", Encoding::kUtf8), "\xC3\xA9t\xEF\xBF\xBD");
}

TEST(LayerText, ProjectionNameIsTheRootsName) {
  // The root's name is the first quoted text directly inside the outermost bracket. The PROJCRS
  // row has a second name, "WGS 84", further in, which would show up if the wrong level were read.
  // A name without quotes or without its closing quote gives an empty text, not a partial one.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {layermaker::UtmPrj(), "NAD_1983_UTM_Zone_15N"},
      {layermaker::GeographicPrj(), "GCS_WGS_1984"},
      {"PROJCRS[\"WGS 84 / UTM zone 33N\",BASEGEOGCRS[\"WGS 84\"]]", "WGS 84 / UTM zone 33N"},
      {"PROJCS[ \"Spaced\" ,GEOGCS[\"G\"]]", "Spaced"},
      {"PROJCS[Unquoted]", ""},
      {"not WKT at all", ""},
      {"PROJCS[\"cut", ""},
  };
  for (const auto& [wkt, name] : cases) EXPECT_EQ(layers::ProjectionName(wkt), name) << wkt;
}

TEST(LayerRead, SoundLayersAreReadWhole) {
  Disc disc;
  disc.Layer("GIS/sites", layermaker::SamplePoints());
  disc.Layer("GIS/faults", layermaker::SampleLines());
  disc.Layer("GIS/geology", layermaker::SamplePolygons());
  // With projection, .cpg and language driver all taken away, the reader has nothing left to tell
  // the encoding from and must fall back to its assumption.
  auto unprojected = layermaker::SamplePoints();
  unprojected.prj.clear();
  unprojected.cpg.clear();
  unprojected.languageDriver.clear();
  disc.Layer("Loose", unprojected);
  disc.Layer("start/ignored", layermaker::SamplePoints());  // the start page's own folder
  const auto all = layers::ReadLayers(disc.Root());
  // Five layers were written and four come back, as the one under start/ is skipped. The count has
  // to stop the test on a mismatch, because all[3] is read next. The order is by path, so the GIS
  // folder comes before "Loose.shp".
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0].shp, "GIS/faults.shp");
  EXPECT_EQ(all[3].shp, "Loose.shp");
  // The message after the check is evaluated only when the check fails, which is when problems[0]
  // exists.
  for (const auto& layer : all) EXPECT_TRUE(layer.problems.empty()) << layer.name << ": " << layer.problems[0].message;

  const layers::Layer& sites = *Find(all, "sites");
  EXPECT_EQ(sites.folder, "GIS");
  EXPECT_EQ(sites.shapeType, "Point");
  EXPECT_EQ(sites.featureCount, 5u);
  EXPECT_EQ(sites.projection, "NAD_1983_UTM_Zone_15N");
  EXPECT_EQ(sites.encoding, Encoding::kUtf8);
  EXPECT_EQ(sites.encodingSource, "its .cpg file");
  ASSERT_EQ(sites.fields.size(), 3u);
  EXPECT_EQ(sites.fields[2].name, "AU_PPB");
  // Rows are indexed by record, then by field, both from zero: this is the third record's second
  // field.
  EXPECT_EQ(sites.rows[2][1], "Mafic volcanic, \xC3\xA9pidote-altered");
  EXPECT_EQ(sites.rows[1][1], "Quartz vein <2 cm> & gossan");
  EXPECT_EQ(sites.extent.xmin, 500820);
  EXPECT_EQ(sites.extent.ymax, 5202950);
  // The paths are relative to the disc's root and sorted, which puts the extensions in
  // alphabetical order.
  EXPECT_EQ(sites.files, (std::vector<std::string>{"GIS/sites.cpg", "GIS/sites.dbf", "GIS/sites.prj",
                                                    "GIS/sites.shp", "GIS/sites.shx"}));

  const layers::Layer& faults = *Find(all, "faults");
  EXPECT_EQ(faults.geometry, layers::Geometry::kLine);
  // partStart holds one closing entry beyond the last part, so three parts make four entries and
  // the count is the size less one.
  EXPECT_EQ(faults.partStart.size() - 1, 3u);  // three parts in two features
  EXPECT_EQ(faults.encodingSource, "the table's language driver byte");
  EXPECT_EQ(faults.rows[1][0], "Br\xC3\xA4nn shear zone \xE2\x80\x93 north");

  const layers::Layer& geology = *Find(all, "geology");
  EXPECT_EQ(geology.shapeType, "Polygon");
  // featureStart holds indexes into partStart. A 2 for the second feature means that the first one
  // owns parts 0 and 1.
  EXPECT_EQ(geology.featureStart[1], 2u);  // the first unit: outer ring and hole

  const layers::Layer& loose = *Find(all, "Loose");
  EXPECT_FALSE(loose.hasPrj);
  EXPECT_EQ(loose.encoding, Encoding::kCp1252);
  EXPECT_EQ(loose.encodingSource, "no code page given; assumed");
  // The two bytes C3 A9 are taken as two separate characters, which become C3 83 and C2 A9. The
  // text comes out garbled but still valid UTF-8, and that is what the assumed code page has to
  // give here.
  EXPECT_EQ(loose.rows[2][1], "Mafic volcanic, \xC3\x83\xC2\xA9pidote-altered");  // UTF-8 read as 1252
}

TEST(LayerRead, FilesInAnyLetterCase) {
  Disc disc;
  disc.Layer("Maps/Geology", layermaker::SamplePolygons());
  for (const char* ext : {".shp", ".shx", ".dbf"}) {
    std::string upper = ext;
    for (char& c : upper) c = static_cast<char>(std::toupper(c));
    disc.Rename(std::string("Maps/Geology") + ext, std::string("Maps/Geology") + upper);
  }
  // Here the base name changes case as well as the extension, so the projection found below shows
  // that both are matched without regard to case.
  disc.Rename("Maps/Geology.prj", "Maps/geology.Prj");
  const auto all = layers::ReadLayers(disc.Root());
  ASSERT_EQ(all.size(), 1u);
  EXPECT_TRUE(all[0].problems.empty());
  EXPECT_EQ(all[0].featureCount, 3u);
  EXPECT_EQ(all[0].projection, "NAD_1983_UTM_Zone_15N");
  EXPECT_EQ(all[0].rows.size(), 3u);
}

// Each damaged kind: what the page and the checker say, and where.
TEST(LayerRead, DamagedKindsAreNamed) {
  Disc disc;
  const auto names = layermaker::WriteDamaged(disc.Root());
  // The last column is the number of features kept in spite of the damage. Shapes survive a
  // missing table (5) but not a missing index (0), and a file cut inside record 121 still gives
  // the 120 before it.
  const struct {
    std::string layer, file, code, message;
    std::size_t features;
  } cases[] = {
      {"no_shx", "no_shx.shx", "layer-file-missing", "its index file .shx is missing", 0},
      {"no_dbf", "no_dbf.dbf", "layer-file-missing", "its table file .dbf is missing", 5},
      {"truncated_record", "truncated_record.shp", "layer-truncated",
       "the file ends in the middle of record 121", 120},
      {"count_mismatch", "count_mismatch.dbf", "layer-count-mismatch",
       "the table has 250 records, the shapes 121", 121},
      {"huge_record_count", "huge_record_count.shx", "layer-damaged",
       "its index claims 536870895 records but holds 3", 3},
      {"huge_vertex_count", "huge_vertex_count.shp", "layer-damaged", "record 1 cannot be read", 0},
      {"offset_past_end", "offset_past_end.shx", "layer-damaged",
       "record 3 lies past the end of the .shp file", 3},
      {"table_cut", "table_cut.dbf", "layer-truncated", "the table file ends in the middle of record 10", 10},
      {"table_huge_count", "table_huge_count.dbf", "layer-damaged",
       "the table claims 2000000000 records but holds 3", 3},
  };
  // Ties the table to the generator: a damaged kind added to WriteDamaged without a row here fails
  // the test.
  EXPECT_EQ(names.size(), std::size(cases));
  const auto all = layers::ReadLayers(disc.Root());
  const checker::Findings findings = checker::CheckLayers(disc.Root());
  for (const auto& c : cases) {
    const layers::Layer* layer = Find(all, c.layer);
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->problems.size(), 1u) << c.layer << ": " << layer->problems.back().message;
    EXPECT_EQ(layer->problems[0].file, c.file);
    EXPECT_EQ(layer->problems[0].code, c.code);
    // Only the beginning is compared, so the reader may add detail after the expected words.
    EXPECT_EQ(layer->problems[0].message.substr(0, c.message.size()), c.message);
    EXPECT_EQ(layer->featureCount, c.features) << c.layer;
    int found = 0;
    // The checker has to pass on the same file and code as an error, exactly once. The message is
    // searched for anywhere, which leaves room for words around it.
    for (const auto& f : findings) {
      if (f.file == c.file && f.code == c.code && f.severity == checker::Severity::kError &&
          f.message.find(c.message) != std::string::npos)
        ++found;
    }
    EXPECT_EQ(found, 1) << c.layer;
  }
  // Every damaged layer has its projection file: no other finding.
  EXPECT_EQ(findings.size(), std::size(cases));
}

TEST(LayerRead, BytesOfAnyKindStayBounded) {
  // A record whose parts point past its vertices, a record of a foreign type,
  // a coordinate that is not a number; read from memory as the fuzz target does.
  Disc disc;
  disc.Layer("l", layermaker::SampleLines());
  std::string shp = layermaker::ReadBytes(disc.Path("l.shp").string());
  const std::string shx = layermaker::ReadBytes(disc.Path("l.shx").string());
  const std::string dbf = layermaker::ReadBytes(disc.Path("l.dbf").string());
  std::string parts = shp;
  // A .shp file has a 100-byte header, and each record an 8-byte header. In a line record the
  // shape type (4), the box (32), the part count (4) and the point count (4) come first, so the
  // part indexes begin at 44. Integers in the record's content are little-endian, so setting the
  // low byte is enough.
  parts[100 + 8 + 44] = 2;  // record 1's one part starts at its third vertex
  std::string foreign = shp;
  foreign[100 + 8] = 1;  // record 1 says it is a point
  std::string nan = shp;
  // With one part index of 4 bytes the vertices begin at 44 + 4 = 48. Eight FF bytes are a NaN in
  // either byte order.
  for (int i = 0; i < 8; ++i) nan[100 + 8 + 48 + i] = '\xFF';  // x of the first vertex: a NaN
  for (const std::string* bytes : {&parts, &foreign, &nan}) {
    // The damage must cost one record and not the layer: one problem, numbered from 1, and the
    // other of the two features still counted.
    const layers::Layer layer = layers::ReadLayer("l", {{".shp", *bytes}, {".shx", shx}, {".dbf", dbf}});
    ASSERT_EQ(layer.problems.size(), 1u);
    EXPECT_EQ(layer.problems[0].code, "layer-damaged");
    EXPECT_EQ(layer.problems[0].record, 1u);
    EXPECT_EQ(layer.featureCount, 1u);  // record 2 still read
  }
  // Nothing at all, and a header only.
  EXPECT_FALSE(layers::ReadLayer("e", {{".shp", ""}}).problems.empty());
  // The header was copied from the whole file, so the length it states goes beyond the 100 bytes
  // given.
  EXPECT_FALSE(layers::ReadLayer("h", {{".shp", shp.substr(0, 100)}, {".shx", shx.substr(0, 100)}})
                   .problems.empty());
}

TEST(LayerPages, DrawTablesAndLinks) {
  Disc disc;
  disc.Layer("GIS/sites", layermaker::SamplePoints());
  disc.Layer("GIS/faults", layermaker::SampleLines());
  disc.Layer("GIS/geology", layermaker::SamplePolygons());
  // Removing the table leaves the shapes, so this layer is both damaged and able to be drawn in
  // the overview with the other two.
  std::remove(disc.Path("GIS/faults.dbf").c_str());
  const startpage::DiscView view = startpage::ReadDisc(disc.Root());
  const auto pages = startpage::MakePages(view);
  const std::string index = PageOf(pages, "start/layers.html");
  const std::string viewer = PageOf(pages, "start/viewer.html");
  EXPECT_NE(viewer.find("href=\"layers.html\""), std::string::npos);
  // The damaged layer is named, the others are not.
  EXPECT_NE(index.find("its table file .dbf is missing"), std::string::npos);
  // Equal first and last positions mean that the mark does not occur twice.
  EXPECT_EQ(index.find("(damaged)"), index.rfind("(damaged)"));
  // One overview of the three, polygons first, points last, with a legend.
  EXPECT_NE(index.find("Overview: NAD_1983_UTM_Zone_15N"), std::string::npos);
  const std::size_t legendGeology = index.find(">geology</a> (polygons)");
  const std::size_t legendSites = index.find(">sites</a> (points)");
  EXPECT_LT(legendGeology, legendSites);

  // Pages are numbered from 1 in the reader's order: faults, geology, sites.
  const std::string geology = PageOf(pages, "start/layer-2.html");
  EXPECT_NE(geology.find("<svg class=\"map\""), std::string::npos);
  // Under the even-odd rule a hole stays unfilled whichever way its ring runs.
  EXPECT_NE(geology.find("fill-rule=\"evenodd\""), std::string::npos);
  EXPECT_NE(geology.find("<title id=\"layer-title\">Drawing of the layer geology</title>"), std::string::npos);
  EXPECT_NE(geology.find("<td>Granodiorite &lt;massive&gt;</td>"), std::string::npos);
  // The pages stand in start/, so a link to the data first climbs one level.
  EXPECT_NE(geology.find("href=\"../GIS/geology.shx\""), std::string::npos);
  const std::string sites = PageOf(pages, "start/layer-3.html");
  EXPECT_NE(sites.find("<td>Quartz vein &lt;2 cm&gt; &amp; gossan</td>"), std::string::npos);
  for (const auto& page : pages) {
    // Covers the index and the single layer pages; viewer.html has no "layer" in its path and is
    // passed over.
    if (!page.path.ends_with(".html") || page.path.find("layer") == std::string::npos) continue;
    EXPECT_NE(page.bytes.find("Content-Security-Policy"), std::string::npos) << page.path;
    EXPECT_EQ(page.bytes.find("<script"), std::string::npos) << page.path;
    EXPECT_EQ(page.bytes.find("<massive>"), std::string::npos) << page.path;
  }
}

// Makes each point a feature with one part. Both start lists begin with 0 and gain an end entry
// per point: after the second point xy holds 4 numbers, partStart ends in 4 / 2 = 2, and
// featureStart ends in 3 - 1 = 2.
layers::Layer PointLayer(const std::vector<std::pair<double, double>>& points) {
  layers::Layer layer;
  layer.geometry = layers::Geometry::kPoint;
  layer.partStart.push_back(0);
  layer.featureStart.push_back(0);
  for (const auto& [x, y] : points) {
    layer.xy.insert(layer.xy.end(), {x, y});
    layer.partStart.push_back(static_cast<std::uint32_t>(layer.xy.size() / 2));
    layer.featureStart.push_back(static_cast<std::uint32_t>(layer.partStart.size() - 1));
    layer.extent.Add(x, y);
  }
  return layer;
}

TEST(LayerPages, DrawingKeepsScaleAndNorth) {
  // 4000 m wide and 1000 m tall: the drawing is four times as wide as tall,
  // and the northern point is drawn at the top.
  const layers::Layer layer = PointLayer({{0, 0}, {4000, 0}, {2000, 1000}});
  // The points span 800 units inside a margin of 6 on each side, so 4000 m give 0.2 units a metre.
  // The height is then 1000 * 0.2 + 12 = 212, and the northern point lies at x = 6 + 2000 * 0.2 =
  // 406, y = 6.
  const std::string svg = startpage::Drawing({{&layer, "none", "#000"}}, "t", "T", "D", 812, 812);
  EXPECT_NE(svg.find("viewBox=\"0 0 812 212\""), std::string::npos) << svg;
  EXPECT_NE(svg.find("M406 6h0"), std::string::npos) << svg;   // the northern point, at the top
  EXPECT_NE(svg.find("M6 206h0"), std::string::npos) << svg;   // south-west, at the bottom left
  // One point, and points at the ends of the doubles' range, stay inside.
  const struct {
    std::vector<std::pair<double, double>> points;
    std::string viewBox;
  } cases[] = {
      {{{5, 5}}, "viewBox=\"0 0 812 812\""},
      {{{-1.7e308, -1.7e308}, {1.7e308, 1.7e308}}, "viewBox=\"0 0 812 812\""},
      {{{0, 0}, {1e-300, 0}}, "viewBox=\"0 0 812 812\""},  // too small to see: a square
  };
  for (const auto& c : cases) {
    // A single point has no width to divide by, and 1.7e308 - (-1.7e308) overflows a double to
    // infinity. A scale taken from the plain difference would put infinities or NaNs into the
    // drawing.
    const layers::Layer odd = PointLayer(c.points);
    const std::string drawn = startpage::Drawing({{&odd, "none", "#000"}}, "t", "T", "D", 812, 812);
    EXPECT_NE(drawn.find(c.viewBox), std::string::npos) << drawn;
  }
}

TEST(LayerPages, AVertexHeavyDiscStaysSmall) {
  Disc disc;
  disc.Layer("GIS/boundary", layermaker::Outline(200000));
  disc.Layer("GIS/sites", layermaker::SamplePoints());
  disc.Layer("GIS/geology", layermaker::SamplePolygons());
  const auto pages = startpage::MakePages(startpage::ReadDisc(disc.Root()));
  std::size_t total = 0;
  for (const auto& page : pages) total += page.bytes.size();
  // The limit of 1.5 million bytes covers all pages together, so the heavy layer must stay small
  // in the overview as well as on its own page.
  EXPECT_LT(total, 1500u * 1000);
  const std::string boundary = PageOf(pages, "start/layer-1.html");
  EXPECT_NE(boundary.find("<path d=\"M"), std::string::npos);
  // An outline asked for with 200000 vertices has to fit in fewer than 200,000 bytes, less than
  // one byte a vertex, so the path cannot list them all.
  EXPECT_LT(boundary.size(), 200u * 1000);
}

}  // namespace
