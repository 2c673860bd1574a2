#pragma once
// The disc's GIS layers: every .shp on the disc (any letter case, outside the
// start page's own folder) with the files of the same name beside it, read
// with shapelib. Nothing shapelib reads from a header is trusted before it is
// held against the real file sizes: a layer whose files lie gets its
// problems listed and shows what can be read of it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "readers/bounds.h"

namespace layers {

enum class Geometry { kNone, kPoint, kLine, kPolygon };

// How the table's text is decoded, and where that came from.
enum class Encoding { kUtf8, kCp1252, kLatin1 };

struct Field {
  std::string name;  // UTF-8
  char type = 'C';   // the table's field type letter (C, N, F, D, L ...)
  int width = 0;
  int decimals = 0;
};

// What is wrong with a layer: the file it is in (relative to the root) and,
// for a record, its 1-based number.
struct Problem {
  std::string file;
  std::size_t record = 0;
  std::string code;  // the checker's finding code
  std::string message;
};

struct Extent {
  double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  bool empty = true;
  void Add(double x, double y);
};

struct Layer {
  std::string name;                // the .shp's name without extension, as stored
  std::string folder;              // relative to the root, "/"-separated; "" for the root
  std::string shp;                 // the .shp, relative to the root
  std::vector<std::string> files;  // every file of the layer, relative, sorted
  std::string shapeType;           // "Polygon", "PointZ", ... ("" when not read)
  Geometry geometry = Geometry::kNone;
  std::size_t featureCount = 0;  // the shapes read
  Extent extent;                 // of the vertices read
  bool hasPrj = false;
  std::string projection;        // the .prj's first PROJCS/GEOGCS name, UTF-8
  Encoding encoding = Encoding::kCp1252;
  std::string encodingSource;    // "its .cpg file", "the table's language driver byte", ...
  bool hasTable = false;
  std::vector<Field> fields;
  std::size_t recordCount = 0;              // the table's records that can be read
  std::vector<std::vector<std::string>> rows;  // UTF-8, the first kMaxRows
  // The shapes: each feature a run of parts, each part a run of vertices.
  std::vector<double> xy;                   // x0, y0, x1, y1, ...
  std::vector<std::uint32_t> partStart;     // first vertex of each part, then the end
  std::vector<std::uint32_t> featureStart;  // first part of each feature, then the end
  std::vector<Problem> problems;            // damage found; empty for a sound layer
};

// Bounds that keep hostile files cheap (all of them in bounds.h).
inline constexpr std::size_t kMaxRows = readers::kMaxLayerRows;
inline constexpr std::size_t kMaxVertices = readers::kMaxLayerVertices;
inline constexpr std::uint64_t kMaxFileBytes = readers::kMaxLayerFileBytes;

// The .shp files under `root` (a host path ending in its delimiter, or ""),
// relative to it and "/"-separated, sorted; the start page's folder is left
// out.
std::vector<std::string> FindLayers(const std::string& root);

// One layer's files as bytes (tests and fuzzing): the extension (".shp",
// ".shx", ".dbf", ".prj", ".cpg", lower case) and its content.
struct MemoryFile {
  std::string extension;
  std::string bytes;
};

// Reads the layer of `shp` (relative to `root`).
Layer ReadLayer(const std::string& root, const std::string& shp);
// Reads a layer from bytes; `name` is its name, files are shown as name + ext.
Layer ReadLayer(std::string_view name, const std::vector<MemoryFile>& files);

// Every layer of the disc, in FindLayers' order.
std::vector<Layer> ReadLayers(const std::string& root);

// The projection's name in a .prj's WKT: the first quoted name after the
// first PROJCS, GEOGCS, PROJCRS or GEOGCRS; "" when there is none.
std::string ProjectionName(std::string_view wkt);

// The encoding of a .cpg's text (false when it names none we read), and of
// a table's language driver byte (false for 0 and the ones we do not read).
bool EncodingOfCpg(std::string_view cpg, Encoding& out);
bool EncodingOfLanguageDriver(unsigned char ldid, Encoding& out);

// Table text as UTF-8 (invalid UTF-8 bytes become U+FFFD).
std::string Decode(std::string_view bytes, Encoding encoding);

std::string_view EncodingName(Encoding encoding);

}  // namespace layers
