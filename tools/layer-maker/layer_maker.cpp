/*
 * Builds map layers in memory and writes them as shapefile sets through shapelib. Functions that
 * fill a LayerContent pair its shapes and table rows by position, and Write turns that content
 * into .shp, .shx and .dbf files, with .cpg and .prj where text is given. WriteDamaged takes the
 * same path, then deletes, cuts or patches one file of a finished set, or hands Write content
 * whose counts already disagree. The byte helpers serve those patches and PackForFuzz, which joins
 * a layer's files into one string.
 */
#include "layer_maker.h"

#include <shapefil.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>

namespace layermaker {
namespace {

// kX0 equals the false easting in UtmPrj, so the area's west edge lies on that zone's central
// meridian. Changing one without the other moves the layers on the map.
constexpr double kX0 = 500000, kY0 = 5200000;  // the survey area's corner, in metres

// A point is a shape with one ring of one vertex, so Write can gather its coordinates in the same
// loop as those of lines and polygons.
Shape Point(double x, double y) { return Shape{{Ring{{x, y}}}}; }

// The record 1-based `record`'s offset in a .shp, from its .shx.
std::uint32_t BigEndian(const std::string& b, std::size_t at) {
  // The cast to unsigned char comes first because a plain char may be signed: 0xF0 would otherwise
  // widen to 0xFFFFFFF0 and spoil the higher bytes.
  return (std::uint32_t(static_cast<unsigned char>(b[at])) << 24) |
         (std::uint32_t(static_cast<unsigned char>(b[at + 1])) << 16) |
         (std::uint32_t(static_cast<unsigned char>(b[at + 2])) << 8) |
         std::uint32_t(static_cast<unsigned char>(b[at + 3]));
}
// Overwrites four bytes in place and never lengthens the string, so at + 3 must lie inside it. The
// .shp and .shx headers mix byte orders: file lengths and record offsets are big-endian, shape
// contents little-endian.
void PutBigEndian(std::string& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (24 - 8 * i));
}
void PutLittleEndian(std::string& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}

// The northings repeat every 13 points while the eastings keep growing, so no two points coincide.
// The sites are named from 1: index 120 is S121.
LayerContent PointsOf(std::size_t n) {
  LayerContent layer;
  layer.shapeType = SHPT_POINT;
  layer.fields = {{"SITE", 'C', 12, 0}};
  for (std::size_t i = 0; i < n; ++i) {
    layer.shapes.push_back(Point(kX0 + 10.0 * static_cast<double>(i), kY0 + 7.0 * static_cast<double>(i % 13)));
    layer.rows.push_back({"S" + std::to_string(i + 1)});
  }
  layer.prj = UtmPrj();
  return layer;
}

}  // namespace

std::string UtmPrj() {
  return "PROJCS[\"NAD_1983_UTM_Zone_15N\",GEOGCS[\"GCS_North_American_1983\","
         "DATUM[\"D_North_American_1983\",SPHEROID[\"GRS_1980\",6378137.0,298.257222101]],"
         "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],"
         "PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\",500000.0],"
         "PARAMETER[\"False_Northing\",0.0],PARAMETER[\"Central_Meridian\",-93.0],"
         "PARAMETER[\"Scale_Factor\",0.9996],PARAMETER[\"Latitude_Of_Origin\",0.0],"
         "UNIT[\"Meter\",1.0]]";
}

std::string GeographicPrj() {
  return "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,"
         "298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";
}

// `base` is the path without an extension. A false return can leave a partial set behind, since
// nothing written so far is removed.
bool Write(const std::string& base, const LayerContent& layer) {
  {
    // The block closes the .shp and .shx before the table is begun; shapelib completes their
    // headers on closing, so callers can read and patch the files once Write returns.
    std::unique_ptr<SHPInfo, void (*)(SHPHandle)> shp(SHPCreate(base.c_str(), layer.shapeType), SHPClose);
    if (!shp) return false;
    for (const Shape& shape : layer.shapes) {
      std::vector<double> x, y;
      std::vector<int> starts;
      for (const Ring& part : shape.parts) {
        // Each part is noted by the index of its first vertex: parts of 3 and 2 vertices give
        // starts {0, 3} over 5 coordinates.
        starts.push_back(static_cast<int>(x.size()));
        for (const auto& p : part) {
          x.push_back(p[0]);
          y.push_back(p[1]);
        }
      }
      // Points and multipoints have no part list in the format, so their starts are gathered but
      // not passed on.
      const bool parts = layer.shapeType != SHPT_POINT && layer.shapeType != SHPT_MULTIPOINT;
      SHPObject* object = SHPCreateObject(layer.shapeType, -1, parts ? static_cast<int>(starts.size()) : 0,
                                          parts ? starts.data() : nullptr, nullptr,
                                          static_cast<int>(x.size()), x.data(), y.data(), nullptr, nullptr);
      // The -1 appends a new record. The result is kept so that the object is freed before the
      // early return.
      const int written = SHPWriteObject(shp.get(), -1, object);
      SHPDestroyObject(object);
      if (written < 0) return false;
    }
  }
  {
    std::unique_ptr<DBFInfo, void (*)(DBFHandle)> dbf(
        DBFCreateEx(base.c_str(), layer.languageDriver.empty() ? "" : layer.languageDriver.c_str()),
        DBFClose);
    if (!dbf) return false;
    for (const FieldContent& field : layer.fields) {
      if (DBFAddField(dbf.get(), field.name.c_str(), field.type == 'N' ? FTDouble : FTString, field.width,
                      field.decimals) < 0)
        return false;
    }
    // Rows go in ascending order because shapelib accepts only an existing record or the next one.
    // The row count is independent of the shape count, which the count_mismatch case relies on.
    // Cells beyond the fields are ignored.
    for (std::size_t r = 0; r < layer.rows.size(); ++r) {
      for (std::size_t f = 0; f < layer.fields.size() && f < layer.rows[r].size(); ++f) {
        // Numeric cells must hold text that std::stod can parse; it throws on anything else, an
        // empty cell included.
        const int ok = layer.fields[f].type == 'N'
                           ? DBFWriteDoubleAttribute(dbf.get(), static_cast<int>(r), static_cast<int>(f),
                                                     std::stod(layer.rows[r][f]))
                           : DBFWriteStringAttribute(dbf.get(), static_cast<int>(r), static_cast<int>(f),
                                                     layer.rows[r][f].c_str());
        if (!ok) return false;
      }
    }
  }
  // The writer leaves a .cpg of its own when given a code page name.
  std::remove((base + ".cpg").c_str());
  // With an empty cpg no .cpg remains, even from an earlier run, whereas an old .prj stays if prj
  // is empty. The outcome of these two writes does not change the result.
  if (!layer.cpg.empty()) WriteBytes(base + ".cpg", layer.cpg);
  if (!layer.prj.empty()) WriteBytes(base + ".prj", layer.prj);
  return true;
}

LayerContent SamplePoints() {
  LayerContent layer;
  layer.shapeType = SHPT_POINT;
  layer.fields = {{"SITE", 'C', 12, 0}, {"ROCK", 'C', 40, 0}, {"AU_PPB", 'N', 10, 1}};
  const struct {
    double x, y;
    const char *site, *rock, *gold;
  } sites[] = {
      {kX0 + 820, kY0 + 2950, "T-01", "Granodiorite, fresh", "4.5"},
      {kX0 + 1710, kY0 + 2310, "T-02", "Quartz vein <2 cm> & gossan", "212.0"},
      {kX0 + 2480, kY0 + 1280, "T-03", "Mafic volcanic, \xC3\xA9pidote-altered", "18.2"},
      {kX0 + 3300, kY0 + 2620, "T-04", "Till over bedrock \xE2\x80\x94 sampled", "0.8"},
      {kX0 + 1220, kY0 + 760, "T-05", "Sulphide-bearing schist", "96.3"},
  };
  for (const auto& s : sites) {
    layer.shapes.push_back(Point(s.x, s.y));
    layer.rows.push_back({s.site, s.rock, s.gold});
  }
  // Matches the UTF-8 byte sequences in the ROCK texts above; the two have to change together.
  layer.cpg = "UTF-8";
  layer.languageDriver = "";
  layer.prj = UtmPrj();
  return layer;
}

LayerContent SampleLines() {
  LayerContent layer;
  layer.shapeType = SHPT_ARC;
  layer.fields = {{"NAME", 'C', 40, 0}, {"KIND", 'C', 20, 0}};
  const Ring tarsk = {{kX0 + 200, kY0 + 300}, {kX0 + 1400, kY0 + 1500}, {kX0 + 2300, kY0 + 2100},
                     {kX0 + 3700, kY0 + 3300}};
  const Ring shearNorth = {{kX0 + 600, kY0 + 3400}, {kX0 + 1500, kY0 + 2600}, {kX0 + 1900, kY0 + 1400}};
  const Ring shearSouth = {{kX0 + 2600, kY0 + 900}, {kX0 + 3400, kY0 + 400}};
  // The second feature is one record with two separate parts, so two shapes match two rows
  // although there are three lines.
  layer.shapes = {Shape{{tarsk}}, Shape{{shearNorth, shearSouth}}};
  // These are single-byte characters: in Windows-1252, \xE4 is a-umlaut and \x96 an en dash. The
  // function sets neither cpg nor languageDriver, leaving both at LayerContent's defaults.
  layer.rows = {{"Tarsk fault", "normal"}, {"Br\xE4nn shear zone \x96 north", "shear"}};
  layer.prj = UtmPrj();
  return layer;
}

LayerContent SamplePolygons() {
  LayerContent layer;
  layer.shapeType = SHPT_POLYGON;
  layer.fields = {{"UNIT", 'C', 12, 0}, {"LITHOLOGY", 'C', 60, 0}};
  // Outer rings clockwise; the hole runs clockwise too, as some writers leave it.
  const Ring outer = {{kX0 + 100, kY0 + 100}, {kX0 + 100, kY0 + 3500}, {kX0 + 2000, kY0 + 3600},
                      {kX0 + 2100, kY0 + 100}, {kX0 + 100, kY0 + 100}};
  const Ring hole = {{kX0 + 700, kY0 + 1200}, {kX0 + 700, kY0 + 2000}, {kX0 + 1400, kY0 + 2000},
                     {kX0 + 1400, kY0 + 1200}, {kX0 + 700, kY0 + 1200}};
  const Ring east = {{kX0 + 2100, kY0 + 100}, {kX0 + 2000, kY0 + 3600}, {kX0 + 3900, kY0 + 3500},
                     {kX0 + 3800, kY0 + 200}, {kX0 + 2100, kY0 + 100}};
  // Lies inside the hole with a 20 m gap on every side, so a point there belongs to this feature
  // only if the reader leaves the hole out of the first one.
  const Ring island = {{kX0 + 720, kY0 + 1220}, {kX0 + 720, kY0 + 1980}, {kX0 + 1380, kY0 + 1980},
                       {kX0 + 1380, kY0 + 1220}, {kX0 + 720, kY0 + 1220}};
  layer.shapes = {Shape{{outer, hole}}, Shape{{east}}, Shape{{island}}};
  layer.rows = {{"Ag", "Granodiorite <massive>"}, {"Mv", "Mafic volcanics & tuff"}, {"Qv", "Quartz stockwork"}};
  layer.prj = UtmPrj();
  return layer;
}

// `vertices` counts the closing vertex and must be at least 2. With 5, the loop makes four
// vertices a quarter turn apart and the first is then repeated to close the ring.
LayerContent Outline(std::size_t vertices) {
  LayerContent layer;
  layer.shapeType = SHPT_POLYGON;
  layer.fields = {{"NAME", 'C', 30, 0}};
  Ring ring;
  const double pi = std::acos(-1.0);
  for (std::size_t i = 0; i + 1 < vertices; ++i) {
    const double t = 2 * pi * static_cast<double>(i) / static_cast<double>(vertices - 1);
    // Clockwise, with waves of many lengths so that little of it is straight.
    const double r = 1800 + 220 * std::sin(7 * t) + 90 * std::sin(53 * t) + 25 * std::sin(611 * t) +
                     6 * std::sin(4999 * t);
    ring.push_back({kX0 + 2000 + r * std::cos(-t), kY0 + 2000 + r * std::sin(-t)});
  }
  ring.push_back(ring.front());
  layer.shapes = {Shape{{ring}}};
  layer.rows = {{"Survey boundary"}};
  layer.prj = UtmPrj();
  return layer;
}

LayerContent ManyLines(std::size_t vertices, std::size_t features) {
  LayerContent layer;
  layer.shapeType = SHPT_ARC;
  layer.fields = {{"ID", 'N', 10, 0}};
  // `features` must not be zero. The division drops the remainder: 1000 vertices over 300 features
  // give 3 each, 900 in all.
  const std::size_t per = vertices / features;
  for (std::size_t f = 0; f < features; ++f) {
    Ring line;
    for (std::size_t i = 0; i < per; ++i) {
      const double t = static_cast<double>(i) / static_cast<double>(per);
      // Lines stand 40 m apart and swing 15 m either way, so neighbours stay at least 10 m from
      // each other.
      line.push_back({kX0 + 4000 * t, kY0 + 40.0 * static_cast<double>(f) + 15 * std::sin(900 * t + static_cast<double>(f))});
    }
    layer.shapes.push_back(Shape{{line}});
    layer.rows.push_back({std::to_string(f + 1)});
  }
  layer.prj = UtmPrj();
  return layer;
}

// The folder must already exist, as nothing here creates it. The returned names have neither
// folder nor extension.
std::vector<std::string> WriteDamaged(const std::string& folder) {
  const std::string d = folder + "/";
  std::vector<std::string> names;
  const auto make = [&](const std::string& name, const LayerContent& content) {
    Write(d + name, content);
    names.push_back(name);
    return d + name;
  };
  // A missing index, a missing table.
  std::remove((make("no_shx", PointsOf(5)) + ".shx").c_str());
  std::remove((make("no_dbf", PointsOf(5)) + ".dbf").c_str());
  // The .shp cut in the middle of record 121 of 130.
  {
    const std::string base = make("truncated_record", PointsOf(130));
    const std::string shx = ReadBytes(base + ".shx");
    const std::string shp = ReadBytes(base + ".shp");
    // The index has a 100-byte header and 8 bytes a record, its offsets counted in 16-bit words,
    // hence the doubling. A point record takes 28 bytes, so record 121 starts at 100 + 120 * 28 =
    // 3460. Keeping 12 bytes more leaves its 8-byte header and the shape type but no coordinates.
    const std::uint32_t offset = 2 * BigEndian(shx, 100 + 8 * 120);
    WriteBytes(base + ".shp", std::string_view(shp).substr(0, offset + 12));
  }
  // 121 shapes, 250 table records.
  {
    LayerContent content = PointsOf(121);
    for (std::size_t i = 121; i < 250; ++i) content.rows.push_back({"X" + std::to_string(i)});
    make("count_mismatch", content);
  }
  // An index whose header claims about two billion records.
  {
    const std::string base = make("huge_record_count", PointsOf(3));
    std::string shx = ReadBytes(base + ".shx");
    // Byte 24 holds the file's length in 16-bit words; the index stores no record count of its
    // own, so readers derive it from this length.
    PutBigEndian(shx, 24, 0x7FFFFFF0u);
    WriteBytes(base + ".shx", shx);
  }
  // A record that claims a hundred million vertices.
  {
    LayerContent content = PointsOf(0);
    content.shapeType = SHPT_ARC;
    content.shapes = {Shape{{Ring{{kX0, kY0}, {kX0 + 100, kY0 + 100}}}}};
    content.rows = {{"L1"}};
    const std::string base = make("huge_vertex_count", content);
    std::string shp = ReadBytes(base + ".shp");
    PutLittleEndian(shp, 100 + 8 + 40, 100000000u);  // after type and box: parts, then points
    WriteBytes(base + ".shp", shp);
  }
  // An index entry past the end of the .shp.
  {
    const std::string base = make("offset_past_end", PointsOf(4));
    std::string shx = ReadBytes(base + ".shx");
    // Replaces the third record's offset and leaves its length alone. Counted in words, the value
    // points 512 MiB in, while four points make a .shp of 212 bytes.
    PutBigEndian(shx, 100 + 8 * 2, 0x10000000u);
    WriteBytes(base + ".shx", shx);
  }
  // The table cut short.
  {
    const std::string base = make("table_cut", PointsOf(10));
    const std::string dbf = ReadBytes(base + ".dbf");
    // A table record here is 13 bytes, a deletion flag and the 12-character SITE, so losing 10
    // bytes cuts into the last record, not a whole one.
    WriteBytes(base + ".dbf", std::string_view(dbf).substr(0, dbf.size() - 10));
  }
  // A table whose header claims two billion records.
  {
    const std::string base = make("table_huge_count", PointsOf(3));
    std::string dbf = ReadBytes(base + ".dbf");
    // Bytes 4 to 7 of a .dbf header are the record count, little-endian.
    PutLittleEndian(dbf, 4, 2000000000u);
    WriteBytes(base + ".dbf", dbf);
  }
  return names;
}

// The layout is four little-endian sizes, then the five files in argument order. The .prj needs no
// size because it is whatever follows the other four; a reader must split the string by the same
// rule.
std::string PackForFuzz(const std::string& shp, const std::string& shx, const std::string& dbf,
                        const std::string& cpg, const std::string& prj) {
  std::string out(16, '\0');
  const std::string* parts[] = {&shp, &shx, &dbf, &cpg};
  for (int i = 0; i < 4; ++i) PutLittleEndian(out, 4 * static_cast<std::size_t>(i), static_cast<std::uint32_t>(parts[i]->size()));
  for (const std::string* p : parts) out += *p;
  return out + prj;
}

// Gives an empty string when the file cannot be opened. Binary mode here and in WriteBytes keeps
// Windows from translating line ends, which would shift the offsets patched above.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace layermaker
