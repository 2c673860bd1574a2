#pragma once
// Small shapefile layers of our own, written with shapelib's writer, for the
// tests, the benchmark, the fuzz seeds and the demo disc; and the damaged
// kinds a publisher's disc may carry.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace layermaker {

using Ring = std::vector<std::array<double, 2>>;

struct Shape {
  std::vector<Ring> parts;  // one vertex per part for a point
};

struct FieldContent {
  std::string name;  // at most 10 characters
  char type = 'C';   // 'C' text, 'N' number
  int width = 40;
  int decimals = 0;
};

struct LayerContent {
  int shapeType = 1;  // shapelib's SHPT_* (1 point, 3 line, 5 polygon)
  std::vector<Shape> shapes;
  std::vector<FieldContent> fields;
  std::vector<std::vector<std::string>> rows;  // the table's bytes, one row per shape
  std::string cpg;                     // the .cpg's text; "" writes none
  std::string languageDriver = "LDID/87";  // the table's code page mark; "" writes byte 0
  std::string prj;                     // the .prj's text; "" writes none
};

// A projected system (UTM zone 15 north on NAD 1983, ESRI's WKT).
std::string UtmPrj();
// Geographic WGS 84.
std::string GeographicPrj();

// Writes `base`.shp, .shx, .dbf (and .cpg, .prj when given); false when
// shapelib cannot create them.
bool Write(const std::string& base, const LayerContent& layer);

// Ready-made layers, in UTM coordinates of one small survey area.
LayerContent SamplePoints();    // sample sites, UTF-8 text with a .cpg
LayerContent SampleLines();     // faults, Windows-1252 text, no .cpg (language driver 87)
LayerContent SamplePolygons();  // geology units, one with a hole (clockwise, against the rule)
// One polygon of `vertices` vertices, a wavy outline.
LayerContent Outline(std::size_t vertices);
// A line layer of `vertices` vertices in `features` lines.
LayerContent ManyLines(std::size_t vertices, std::size_t features);

// The damaged kinds, each a layer folder `folder/NAME.*` (folder made by the
// caller). Returns the names written.
std::vector<std::string> WriteDamaged(const std::string& folder);

// A layer's files packed as the layer fuzz target reads its input: four
// little-endian 32-bit lengths (.shp, .shx, .dbf, .cpg), those files, and the
// .prj as the rest.
std::string PackForFuzz(const std::string& shp, const std::string& shx, const std::string& dbf,
                        const std::string& cpg, const std::string& prj);

// Reads and writes whole files (tests and tools).
std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, std::string_view bytes);

}  // namespace layermaker
