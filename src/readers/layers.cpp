/*
 * Reads shapefile layers, from a folder tree or from memory, into Layer values: geometry as flat
 * arrays, table rows as UTF-8 text, and damage as a list of problems on the layer. Each entry
 * point collects the layer's parts into a Sources map and hands it to a Reader. Reader measures
 * the file headers against the real sizes itself, then lets shapelib parse the content through
 * read-only hooks that find the current layer in thread-local pointers. A HookScope must therefore
 * be alive whenever shapelib runs. The projection is read first, then the shapes, then the table,
 * whose record count is compared with that of the shapes.
 */
#include "readers/layers.h"

#include <shapefil.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <system_error>

#include "host/host.h"

namespace layers {
namespace {

namespace fs = std::filesystem;

// Changes ASCII letters only, whatever the locale, so the bytes of a UTF-8 name pass through
// unharmed. Names that differ only in the case of an accented letter do not match.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Text that is all blanks gives an empty string; the early return also keeps npos out of the
// substr arithmetic.
std::string Trimmed(std::string_view text) {
  const std::size_t a = text.find_first_not_of(" \t\r\n");
  if (a == std::string_view::npos) return {};
  return std::string(text.substr(a, text.find_last_not_of(" \t\r\n") - a + 1));
}

// A shapefile header mixes byte orders: the file code at byte 0 and the length at byte 24 are
// big-endian, the shape type at byte 32 is little-endian. Hence both readers. The caller
// guarantees four readable bytes.
std::uint32_t BigEndian32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         p[3];
}
std::int32_t LittleEndian32(const unsigned char* p) {
  return static_cast<std::int32_t>(std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) |
                                   (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24));
}
void PutBigEndian32(char* p, std::uint32_t v) {
  p[0] = static_cast<char>(v >> 24);
  p[1] = static_cast<char>(v >> 16);
  p[2] = static_cast<char>(v >> 8);
  p[3] = static_cast<char>(v);
}

// --- the layer's files, as shapelib opens them -----------------------------------

// One file of the layer: on disk or in memory.
struct Source {
  bool present = false;
  std::string shown;     // relative to the root, for the problems
  // Opened as it stands by HookOpen and ReadPrefix, so it includes the root, unlike `shown`.
  std::string hostPath;  // read from here unless `bytes` is set
  // Not owned: the caller's MemoryFile must outlive the read.
  const std::string* bytes = nullptr;
  std::uint64_t size = 0;
};

// Keys are lower case with the dot. Get never fails: an extension the layer lacks yields a shared
// empty Source with present false and size 0, so callers test `present` where absence matters.
struct Sources {
  std::map<std::string, Source> byExtension;  // ".shp", ".shx", ...
  // Open handles point into this string, so it must not change between SHPOpenLL and SHPClose.
  // ReadShapes finishes its edits before opening.
  std::string patchedShx;                     // the index as shapelib gets it
  const Source& Get(const std::string& ext) const {
    static const Source kNone;
    const auto it = byExtension.find(ext);
    return it == byExtension.end() ? kNone : it->second;
  }
};

// shapelib's hooks carry no context: the layer being read is set around each
// read, per thread.
thread_local const Sources* tSources = nullptr;
// Points at a string local to the function that runs shapelib; HookError writes there.
thread_local std::string* tError = nullptr;

// What shapelib holds as an SAFile. Either `file` is set, or `bytes` with `pos` as the read
// position; the other hooks branch on `file`.
struct Handle {
  std::FILE* file = nullptr;
  const std::string* bytes = nullptr;
  std::uint64_t pos = 0;
};

// The name shapelib passes is made up ("layer.shp"), so only its last four characters count, in
// either case. Modes that could write are refused, and a null return tells shapelib the file is
// not there.
SAFile HookOpen(const char* name, const char* access) {
  if (!tSources || std::strpbrk(access, "wa+")) return nullptr;
  const std::string_view path(name);
  if (path.size() < 4) return nullptr;
  const std::string ext = Lower(path.substr(path.size() - 4));
  const Source& source = tSources->Get(ext);
  if (!source.present) return nullptr;
  auto handle = std::make_unique<Handle>();
  // The index is served from the corrected copy even when the layer is on disk; shapelib must not
  // see the raw file, whose claimed length may be wrong.
  if (ext == ".shx") {
    handle->bytes = &tSources->patchedShx;
  } else if (source.bytes) {
    handle->bytes = source.bytes;
  } else {
    handle->file = std::fopen(source.hostPath.c_str(), "rb");
    if (!handle->file) return nullptr;
  }
  // Ownership passes to shapelib here and comes back in HookClose, which deletes the Handle.
  return reinterpret_cast<SAFile>(handle.release());
}

// Like fread, counts whole items, not bytes. In memory, 10 bytes left with size 8 and count 2
// gives 1 item and moves 8 bytes on. A position past the end leaves nothing to read, and size 0 is
// turned away before the division.
SAOffset HookRead(void* p, SAOffset size, SAOffset count, SAFile file) {
  auto* h = reinterpret_cast<Handle*>(file);
  if (h->file) return std::fread(p, size, count, h->file);
  if (size == 0) return 0;
  const std::uint64_t left = h->pos < h->bytes->size() ? h->bytes->size() - h->pos : 0;
  const SAOffset whole = static_cast<SAOffset>(std::min<std::uint64_t>(count, left / size));
  std::memcpy(p, h->bytes->data() + h->pos, whole * size);
  h->pos += whole * size;
  return whole;
}

// Zero items written is how fwrite reports failure.
SAOffset HookWrite(void*, SAOffset, SAOffset, SAFile) { return 0; }

SAOffset HookSeek(SAFile file, SAOffset offset, int whence) {
  auto* h = reinterpret_cast<Handle*>(file);
  if (h->file) return static_cast<SAOffset>(std::fseek(h->file, static_cast<long>(offset), whence));
  std::uint64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? h->pos : h->bytes->size();
  h->pos = base + offset;
  return 0;
}

SAOffset HookTell(SAFile file) {
  auto* h = reinterpret_cast<Handle*>(file);
  if (h->file) return static_cast<SAOffset>(std::ftell(h->file));
  return static_cast<SAOffset>(h->pos);
}

int HookFlush(SAFile) { return 0; }

// Frees the Handle in both cases; memory bytes belong to Sources or the caller and stay.
int HookClose(SAFile file) {
  auto* h = reinterpret_cast<Handle*>(file);
  const int result = h->file ? std::fclose(h->file) : 0;
  delete h;
  return result;
}

int HookRemove(const char*) { return -1; }

void HookError(const char* message) {
  // Keeps the first message, usually nearest the cause. ReadShapes clears the string before each
  // record for this reason; otherwise an old message would be blamed on a later record.
  if (tError && tError->empty()) *tError = message;
}

SAHooks Hooks() {
  SAHooks hooks;
  // Defaults go in first so that hooks not replaced below still hold a valid function.
  SASetupDefaultHooks(&hooks);
  hooks.FOpen = HookOpen;
  hooks.FRead = HookRead;
  hooks.FWrite = HookWrite;
  hooks.FSeek = HookSeek;
  hooks.FTell = HookTell;
  hooks.FFlush = HookFlush;
  hooks.FClose = HookClose;
  hooks.Remove = HookRemove;
  hooks.Error = HookError;
  return hooks;
}

// Sets the thread's hook context for one layer.
class HookScope {
 public:
  // Scopes do not nest: the destructor sets null rather than the previous layer. Both arguments
  // must outlive the scope.
  HookScope(const Sources& sources, std::string& error) {
    tSources = &sources;
    tError = &error;
  }
  ~HookScope() {
    tSources = nullptr;
    tError = nullptr;
  }
  HookScope(const HookScope&) = delete;
  HookScope& operator=(const HookScope&) = delete;
};

// Up to `limit` bytes of a source.
bool ReadPrefix(const Source& source, std::uint64_t limit, std::string& out) {
  // True means all of min(size, limit) was read, so a file shorter than `limit` also succeeds;
  // callers that need a full header check the length as well. On a short read `out` keeps what
  // arrived.
  out.clear();
  const std::uint64_t want = std::min(source.size, limit);
  if (source.bytes) {
    out = source.bytes->substr(0, static_cast<std::size_t>(want));
    return true;
  }
  std::FILE* f = std::fopen(source.hostPath.c_str(), "rb");
  if (!f) return false;
  out.resize(static_cast<std::size_t>(want));
  const std::size_t got = std::fread(out.data(), 1, out.size(), f);
  std::fclose(f);
  out.resize(got);
  return got == want;
}

// --- reading ----------------------------------------------------------------------

struct TypeInfo {
  int type;
  std::string_view name;
  Geometry geometry;
};
constexpr TypeInfo kTypes[] = {
    {SHPT_NULL, "Null", Geometry::kNone},
    {SHPT_POINT, "Point", Geometry::kPoint},
    {SHPT_ARC, "Polyline", Geometry::kLine},
    {SHPT_POLYGON, "Polygon", Geometry::kPolygon},
    {SHPT_MULTIPOINT, "MultiPoint", Geometry::kPoint},
    {SHPT_POINTZ, "PointZ", Geometry::kPoint},
    {SHPT_ARCZ, "PolylineZ", Geometry::kLine},
    {SHPT_POLYGONZ, "PolygonZ", Geometry::kPolygon},
    {SHPT_MULTIPOINTZ, "MultiPointZ", Geometry::kPoint},
    {SHPT_POINTM, "PointM", Geometry::kPoint},
    {SHPT_ARCM, "PolylineM", Geometry::kLine},
    {SHPT_POLYGONM, "PolygonM", Geometry::kPolygon},
    {SHPT_MULTIPOINTM, "MultiPointM", Geometry::kPoint},
    {SHPT_MULTIPATCH, "MultiPatch", Geometry::kPolygon},
};
// Null for a type number outside the table, which callers report as damage.
const TypeInfo* TypeOf(int type) {
  for (const TypeInfo& info : kTypes)
    if (info.type == type) return &info;
  return nullptr;
}

// Stops listing the same kind of damage after a few records.
constexpr std::size_t kMaxProblemsPerLayer = readers::kMaxLayerProblems;

// One-shot reader for one layer. It holds references, so the layer and sources must outlive it,
// and ReadShapes writes the corrected index back into the sources.
class Reader {
 public:
  Reader(Layer& layer, Sources& sources) : layer_(layer), sources_(sources) {}

  // ReadTable needs the shapes first: it takes their record count and looks at the shapeType that
  // ReadShapes sets.
  void Read() {
    ReadProjection();
    const std::size_t shapes = ReadShapes();
    ReadTable(shapes);
    if (skipped_ > 0)
      Note(sources_.Get(".shp").shown, 0, "layer-damaged",
           "and " + std::to_string(skipped_) + " more damaged records");
  }

 private:
  void Note(const std::string& file, std::size_t record, std::string_view code, std::string message) {
    // At the cap a problem is only counted, so a file with thousands of bad records cannot swell
    // the list.
    if (layer_.problems.size() >= kMaxProblemsPerLayer) {
      ++skipped_;
      return;
    }
    layer_.problems.push_back({file, record, std::string(code), std::move(message)});
  }

  void ReadProjection() {
    const Source& prj = sources_.Get(".prj");
    if (!prj.present) return;
    layer_.hasPrj = true;
    std::string text;
    // The result is not checked: a short or cut text may still hold the name, which stands near
    // the start. The byte order mark is dropped next.
    ReadPrefix(prj, readers::kMaxProjectionBytes, text);
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    layer_.projection = host::ToDisplayUtf8(ProjectionName(text));
  }

  // The shapes; returns how many records the index holds.
  std::size_t ReadShapes() {
    const Source& shp = sources_.Get(".shp");
    const Source& shx = sources_.Get(".shx");
    std::string header;
    if (shp.size > kMaxFileBytes) {
      Note(shp.shown, 0, "layer-too-large", "the file is larger than 2 GiB and is not read");
      return 0;
    }
    // The length test is needed besides ReadPrefix's result, since a 60-byte file reads "fully" as
    // 60 bytes. It guards the fixed offsets used below.
    if (!ReadPrefix(shp, 100, header) || header.size() < 100 ||
        BigEndian32(reinterpret_cast<const unsigned char*>(header.data())) != 9994) {
      Note(shp.shown, 0, "layer-damaged", "it is not a shapefile: its header is damaged or cut short");
      return 0;
    }
    const int type = LittleEndian32(reinterpret_cast<const unsigned char*>(header.data()) + 32);
    const TypeInfo* info = TypeOf(type);
    if (!info) {
      Note(shp.shown, 0, "layer-damaged",
           "its header names an unknown shape type (" + std::to_string(type) + ")");
      return 0;
    }
    // Set before the index is looked at, so a layer without a usable .shx still shows its type. On
    // the early returns partStart and featureStart stay empty, without even their leading 0.
    layer_.shapeType = std::string(info->name);
    layer_.geometry = info->geometry;
    if (!shx.present) {
      Note(layer_.shp.substr(0, layer_.shp.size() - 4) + ".shx", 0, "layer-file-missing",
           "its index file .shx is missing");
      return 0;
    }
    // The index: held against its real size before shapelib sees it.
    const std::uint64_t maxShx = 100 + 8ull * kMaxVertices;
    if (!ReadPrefix(shx, maxShx, sources_.patchedShx) || sources_.patchedShx.size() < 100 ||
        BigEndian32(reinterpret_cast<const unsigned char*>(sources_.patchedShx.data())) != 9994) {
      Note(shx.shown, 0, "layer-damaged", "its index file is not a shapefile index: its header is damaged or cut short");
      return 0;
    }
    std::string& index = sources_.patchedShx;
    // The header gives the length in 16-bit words. A value of 74 means 148 bytes: the 100-byte
    // header and 48 bytes of 8-byte entries, so 6 records. The 64-bit factor keeps the doubling
    // from overflowing.
    const std::uint64_t claimedBytes =
        2ull * BigEndian32(reinterpret_cast<const unsigned char*>(index.data()) + 24);
    const std::uint64_t claimed = claimedBytes > 100 ? (claimedBytes - 100) / 8 : 0;
    // Cannot go below zero: the check above made sure of at least 100 bytes.
    const std::uint64_t whole = (std::min<std::uint64_t>(shx.size, maxShx) - 100) / 8;
    std::uint64_t records = std::min(claimed, whole);
    const bool partial = (std::min<std::uint64_t>(shx.size, maxShx) - 100) % 8 != 0;
    if (claimed > whole && shx.size <= maxShx) {
      // With 145 bytes, 45 follow the header: 5 whole entries and 5 bytes over. A claim of 6 is
      // then a file cut inside record 6; a claim of 9, or of 6 with nothing over, is a wrong
      // header.
      if (claimed == whole + 1 && partial) {
        Note(shx.shown, whole + 1, "layer-truncated",
             "the file ends in the middle of record " + std::to_string(whole + 1));
      } else {
        Note(shx.shown, 0, "layer-damaged",
             "its index claims " + std::to_string(claimed) + " records but holds " +
                 std::to_string(whole));
      }
    } else if (claimed > whole || (claimed == whole && shx.size > maxShx)) {
      Note(shx.shown, 0, "layer-too-large",
           "the layer has more than " + std::to_string(kMaxVertices) + " records; the rest is left out");
    }
    // Rewrites the length, again in words, to what is really there: 5 records give 70 words, 140
    // bytes. shapelib takes its record count, and the size of its arrays, from this field.
    PutBigEndian32(index.data() + 24, static_cast<std::uint32_t>(50 + 4 * records));
    // The .shp's shape type replaces the index's own, so the two headers agree on it.
    index[32] = header[32];
    index[33] = header[33];
    index[34] = header[34];
    index[35] = header[35];

    SAHooks hooks = Hooks();
    std::string error;
    // Declared after `error` and before `closer`: on return the handle closes first, while the
    // hooks still have their context, and `error` goes last.
    HookScope scope(sources_, error);
    SHPHandle handle = SHPOpenLL("layer.shp", "rb", &hooks);
    if (!handle) {
      Note(shp.shown, 0, "layer-damaged", "shapelib cannot open it" + (error.empty() ? std::string() : ": " + error));
      return 0;
    }
    std::unique_ptr<SHPInfo, void (*)(SHPHandle)> closer(handle, SHPClose);
    // In fast mode the object returned uses buffers owned by the handle, so only one may exist at
    // a time. The loop destroys each before the next read, and Take copies the coordinates out.
    SHPSetFastModeReadObject(handle, 1);
    // From here on the count is shapelib's own, which is the bound of its offset and size arrays.
    records = static_cast<std::uint64_t>(std::max(handle->nRecords, 0));
    // At most 16 bytes a vertex in the file: room for them all at once.
    layer_.xy.reserve(2 * static_cast<std::size_t>(std::min<std::uint64_t>(shp.size / 16, kMaxVertices)));
    // Both arrays hold one entry more than they have items. Part p covers vertices partStart[p] up
    // to partStart[p + 1], and feature f covers parts featureStart[f] up to featureStart[f + 1].
    layer_.partStart.push_back(0);
    layer_.featureStart.push_back(0);
    bool cut = false;
    for (std::size_t i = 0; i < records; ++i) {
      const std::uint64_t offset = handle->panRecOffset[i];
      const std::uint64_t size = handle->panRecSize[i];
      const std::size_t number = i + 1;
      // The 8 bytes are the record's own header. In a 1000-byte file, a record at 900 with 200
      // bytes of content would end at 1108: it starts inside, so the file was cut. Later records
      // beyond the end then follow from that and are not listed again. Sums are 64-bit and cannot
      // wrap.
      if (offset + 8 + size > shp.size) {
        if (cut) continue;  // after the end already reported
        if (offset < shp.size) {
          cut = true;
          Note(shp.shown, number, "layer-truncated",
               "the file ends in the middle of record " + std::to_string(number));
        } else {
          Note(shx.shown, number, "layer-damaged",
               "record " + std::to_string(number) + " lies past the end of the .shp file");
        }
        continue;
      }
      error.clear();
      std::unique_ptr<SHPObject, void (*)(SHPObject*)> object(SHPReadObject(handle, static_cast<int>(i)),
                                                              SHPDestroyObject);
      if (!object) {
        Note(shp.shown, number, "layer-damaged",
             "record " + std::to_string(number) + " cannot be read" +
                 (error.empty() ? std::string() : " (" + Trimmed(error) + ")"));
        continue;
      }
      if (!Take(*object, info->geometry, shp.shown, number)) break;
    }
    // Skipped records are not in this count, so it can be lower than the number of records
    // returned.
    layer_.featureCount = layer_.featureStart.size() - 1;
    return static_cast<std::size_t>(records);
  }

  // Adds one shape; false when the vertex budget is spent.
  bool Take(const SHPObject& object, Geometry geometry, const std::string& shown, std::size_t number) {
    if (object.nSHPType == SHPT_NULL || object.nVertices == 0) {
      // An empty shape still becomes a feature, one with no parts: its start equals its end.
      layer_.featureStart.push_back(static_cast<std::uint32_t>(layer_.partStart.size() - 1));
      return true;
    }
    const TypeInfo* info = TypeOf(object.nSHPType);
    // Compares the geometry class, not the exact type, so a PolygonZ record in a Polygon layer is
    // taken.
    if (!info || info->geometry != geometry) {
      Note(shown, number, "layer-damaged",
           "record " + std::to_string(number) + " is of another shape type (" +
               std::to_string(object.nSHPType) + ") than the layer");
      return true;
    }
    const std::size_t n = static_cast<std::size_t>(object.nVertices);
    // xy interleaves x and y, hence the halving. The whole shape must fit; none is cut at the
    // limit.
    if (layer_.xy.size() / 2 + n > kMaxVertices) {
      Note(shown, number, "layer-too-large",
           "the layer has more than " + std::to_string(kMaxVertices) +
               " vertices; the shapes from record " + std::to_string(number) + " on are left out");
      return false;
    }
    double xmin = object.padfX[0], xmax = xmin, ymin = object.padfY[0], ymax = ymin;
    bool finite = true;
    for (std::size_t v = 0; v < n; ++v) {
      const double x = object.padfX[v], y = object.padfY[v];
      finite &= std::isfinite(x) && std::isfinite(y);
      xmin = std::min(xmin, x);
      xmax = std::max(xmax, x);
      ymin = std::min(ymin, y);
      ymax = std::max(ymax, y);
    }
    if (!finite) {
      Note(shown, number, "layer-damaged",
           "record " + std::to_string(number) + " has a coordinate that is not a number");
      return true;
    }
    // Parts: points and multipoints are one part each vertex's run.
    std::vector<std::uint32_t> starts;
    // Point shapes ignore any part list: a multipoint of 20 points is one part of 20 vertices.
    if (geometry == Geometry::kPoint || object.nParts <= 0) {
      starts.push_back(0);
    } else {
      for (int p = 0; p < object.nParts; ++p) {
        const int s = object.panPartStart[p];
        // Starts must begin at 0 and rise strictly, staying below n. No part is then empty and
        // every vertex belongs to exactly one.
        if (s < 0 || static_cast<std::size_t>(s) >= n || (p == 0 && s != 0) ||
            (p > 0 && s <= static_cast<int>(starts.back()))) {
          Note(shown, number, "layer-damaged",
               "record " + std::to_string(number) + " has parts that do not fit its vertices");
          return true;
        }
        starts.push_back(static_cast<std::uint32_t>(s));
      }
    }
    const auto base = static_cast<std::uint32_t>(layer_.xy.size() / 2);
    // Drops the closing entry, which equals `base`, as the first new start puts it back. After {0,
    // 4, 9}, a shape with one part of 5 vertices gives {0, 4, 9, 14}.
    layer_.partStart.pop_back();
    for (const std::uint32_t s : starts) layer_.partStart.push_back(base + s);
    layer_.partStart.push_back(base + static_cast<std::uint32_t>(n));
    for (std::size_t v = 0; v < n; ++v) {
      layer_.xy.push_back(object.padfX[v]);
      layer_.xy.push_back(object.padfY[v]);
    }
    // Two opposite corners are enough to widen the extent by the shape's whole box.
    layer_.extent.Add(xmin, ymin);
    layer_.extent.Add(xmax, ymax);
    layer_.featureStart.push_back(static_cast<std::uint32_t>(layer_.partStart.size() - 1));
    return true;
  }

  void ReadTable(std::size_t shapes) {
    const Source& dbf = sources_.Get(".dbf");
    if (!dbf.present) {
      Note(layer_.shp.substr(0, layer_.shp.size() - 4) + ".dbf", 0, "layer-file-missing",
           "its table file .dbf is missing");
      return;
    }
    if (dbf.size > kMaxFileBytes) {
      Note(dbf.shown, 0, "layer-too-large", "the file is larger than 2 GiB and is not read");
      return;
    }
    SAHooks hooks = Hooks();
    std::string error;
    HookScope scope(sources_, error);
    DBFHandle handle = DBFOpenLL("layer.dbf", "rb", &hooks);
    if (!handle) {
      Note(dbf.shown, 0, "layer-damaged",
           "the table cannot be read" + (error.empty() ? std::string() : " (" + Trimmed(error) + ")"));
      return;
    }
    std::unique_ptr<DBFInfo, void (*)(DBFHandle)> closer(handle, DBFClose);
    layer_.hasTable = true;
    // Must come before the field names and values are read, since both are decoded with the
    // result.
    ChooseEncoding(static_cast<unsigned char>(handle->iLanguageDriver));
    // The cast turns a negative count into a huge one, which then fails the comparison with the
    // real size.
    const std::uint64_t claimed = static_cast<std::uint32_t>(handle->nRecords);
    // At least 1, as it divides below.
    const std::uint64_t length = static_cast<std::uint64_t>(std::max(handle->nRecordLength, 1));
    const std::uint64_t headerLength = static_cast<std::uint64_t>(std::max(handle->nHeaderLength, 0));
    // With a 97-byte header, 20-byte records and 307 bytes in all, 210 remain: 10 whole records
    // and a half. A claim of 11 is a cut file, a claim of 15 a wrong count. Spare bytes behind a
    // fully present table are not reported.
    const std::uint64_t whole = dbf.size > headerLength ? (dbf.size - headerLength) / length : 0;
    const bool partial = dbf.size > headerLength && (dbf.size - headerLength) % length != 0;
    if (claimed > whole && (claimed > whole + 1 || !partial)) {
      Note(dbf.shown, 0, "layer-damaged",
           "the table claims " + std::to_string(claimed) + " records but holds " + std::to_string(whole));
    } else if (claimed > whole) {
      Note(dbf.shown, whole + 1, "layer-truncated",
           "the table file ends in the middle of record " + std::to_string(whole + 1));
    }
    layer_.recordCount = static_cast<std::size_t>(std::min(claimed, whole));
    // Left out when the table is short, which was just reported, and when the shapes had no known
    // type or no index: `shapes` is 0 then and would say nothing new.
    if (claimed <= whole && claimed != shapes && !layer_.shapeType.empty() && sources_.Get(".shx").present) {
      Note(dbf.shown, 0, "layer-count-mismatch",
           "the table has " + std::to_string(claimed) + " records, the shapes " +
               std::to_string(shapes));
    }
    const int fieldCount = DBFGetFieldCount(handle);
    for (int f = 0; f < fieldCount; ++f) {
      // One byte more than the longest name shapelib returns, for the terminator.
      char name[XBASE_FLDNAME_LEN_READ + 1] = {};
      int width = 0, decimals = 0;
      DBFGetFieldInfo(handle, f, name, &width, &decimals);
      layer_.fields.push_back({Decode(name, layer_.encoding), DBFGetNativeFieldType(handle, f), width,
                               decimals});
    }
    // Limits the rows kept, not recordCount, which still tells the table's real size.
    const std::size_t rows = std::min(layer_.recordCount, kMaxRows);
    for (std::size_t r = 0; r < rows; ++r) {
      std::vector<std::string> row;
      for (int f = 0; f < fieldCount; ++f) {
        // The text lives in a buffer of the handle that the next read reuses, so it is decoded
        // into a string at once.
        const char* value = DBFReadStringAttribute(handle, static_cast<int>(r), f);
        row.push_back(value ? Trimmed(Decode(value, layer_.encoding)) : std::string());
      }
      layer_.rows.push_back(std::move(row));
    }
  }

  // A .cpg that is recognised wins over the table's driver byte; one that is not falls through to
  // it. Windows-1252 is the last resort, and encodingSource tells the user how the choice was
  // made.
  void ChooseEncoding(unsigned char languageDriver) {
    const Source& cpg = sources_.Get(".cpg");
    std::string text;
    if (cpg.present && ReadPrefix(cpg, readers::kMaxCodePageBytes, text)) {
      if (EncodingOfCpg(text, layer_.encoding)) {
        layer_.encodingSource = "its .cpg file";
        return;
      }
    }
    if (EncodingOfLanguageDriver(languageDriver, layer_.encoding)) {
      layer_.encodingSource = "the table's language driver byte";
      return;
    }
    layer_.encoding = Encoding::kCp1252;
    layer_.encodingSource = cpg.present ? "its .cpg file names a code page not read here; assumed"
                                        : "no code page given; assumed";
  }

  Layer& layer_;
  Sources& sources_;
  std::size_t skipped_ = 0;
};

// Expects '/' as the separator, which FindLayers ensures with generic_string.
std::string FolderOf(const std::string& relative) {
  const std::size_t slash = relative.rfind('/');
  return slash == std::string::npos ? std::string() : relative.substr(0, slash);
}

// Relies on a four-character extension: "roads/Main.shp" gives "Main".
std::string StemOf(const std::string& relative) {
  const std::size_t slash = relative.rfind('/');
  const std::string name = slash == std::string::npos ? relative : relative.substr(slash + 1);
  return name.substr(0, name.size() - 4);
}

}  // namespace

void Extent::Add(double x, double y) {
  // The first point sets all four bounds; the initial values never take part in a comparison.
  if (empty) {
    xmin = xmax = x;
    ymin = ymax = y;
    empty = false;
    return;
  }
  xmin = std::min(xmin, x);
  xmax = std::max(xmax, x);
  ymin = std::min(ymin, y);
  ymax = std::max(ymax, y);
}

// Paths come back relative to the root and sorted, as directory order is unspecified. An error
// that stops the walk leaves the layers found so far.
std::vector<std::string> FindLayers(const std::string& root) {
  std::vector<std::string> found;
  const fs::path base = root.empty() ? fs::path(".") : fs::path(root);
  std::error_code ec;
  fs::recursive_directory_iterator it(base, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::path& path = it->path();
    const std::string name = path.filename().string();
    std::error_code typeError;
    // A folder named "start", in any case, is passed over at the top level only; deeper ones are
    // searched.
    if (it.depth() == 0 && Lower(name) == "start" && it->is_directory(typeError)) {
      it.disable_recursion_pending();
      continue;
    }
    // Longer than 4, so a file called just ".shp" is no layer.
    if (name.size() > 4 && Lower(name.substr(name.size() - 4)) == ".shp" &&
        it->is_regular_file(typeError)) {
      found.push_back(path.lexically_relative(base).generic_string());
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

// Lists the folder instead of building the names, so ROADS.DBF is found for Roads.shp on a
// case-sensitive file system too.
Layer ReadLayer(const std::string& root, const std::string& shp) {
  Layer layer;
  layer.shp = shp;
  layer.folder = FolderOf(shp);
  layer.name = StemOf(shp);
  Sources sources;
  const fs::path base = root.empty() ? fs::path(".") : fs::path(root);
  const fs::path folder = base / layer.folder;
  const std::string stem = Lower(layer.name);
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code typeError;
    if (!it->is_regular_file(typeError)) continue;
    // Splits at the last dot: "roads.shp.xml" has the stem "roads.shp" and does not belong to the
    // layer "roads".
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || Lower(name.substr(0, dot)) != stem) continue;
    const std::string relative = layer.folder.empty() ? name : layer.folder + "/" + name;
    // Lists every file with the layer's stem, including kinds the Reader never opens.
    layer.files.push_back(relative);
    const std::string ext = Lower(name.substr(dot));
    Source& source = sources.byExtension[ext];
    // Of two spellings, the one with the .shp's own letter case.
    if (source.present && name.substr(0, dot) != layer.name) continue;
    source.present = true;
    source.shown = relative;
    source.hostPath = it->path().string();
    source.size = it->file_size(typeError);
  }
  std::sort(layer.files.begin(), layer.files.end());
  Reader(layer, sources).Read();
  return layer;
}

// Extensions must be lower case with the dot (".shp"), as they are used as keys unchanged. The
// bytes are not copied. If an extension comes twice, the later file is read.
Layer ReadLayer(std::string_view name, const std::vector<MemoryFile>& files) {
  Layer layer;
  layer.name = std::string(name);
  layer.shp = layer.name + ".shp";
  Sources sources;
  for (const MemoryFile& file : files) {
    Source& source = sources.byExtension[file.extension];
    source.present = true;
    source.shown = layer.name + file.extension;
    source.bytes = &file.bytes;
    source.size = file.bytes.size();
    layer.files.push_back(source.shown);
  }
  Reader(layer, sources).Read();
  return layer;
}

std::vector<Layer> ReadLayers(const std::string& root) {
  std::vector<Layer> all;
  for (const std::string& shp : FindLayers(root)) all.push_back(ReadLayer(root, shp));
  return all;
}

// Takes the quoted name after whichever keyword stands first, because a projected system contains
// a geographic one: PROJCS["A",GEOGCS["B"... gives A. Empty when no keyword or no complete quoted
// name follows.
std::string ProjectionName(std::string_view wkt) {
  std::size_t best = std::string_view::npos;
  for (const std::string_view key : {"PROJCS[", "GEOGCS[", "PROJCRS[", "GEOGCRS["}) {
    const std::size_t at = wkt.find(key);
    if (at != std::string_view::npos && (best == std::string_view::npos || at < best)) best = at;
  }
  if (best == std::string_view::npos) return {};
  const std::size_t open = wkt.find('[', best);
  std::size_t q = wkt.find_first_not_of(" \t\r\n", open + 1);
  if (q == std::string_view::npos || wkt[q] != '"') return {};
  const std::size_t end = wkt.find('"', q + 1);
  if (end == std::string_view::npos) return {};
  return std::string(wkt.substr(q + 1, end - q - 1));
}

// Only the first line counts, and case, hyphens, underscores and spaces are dropped: "ISO-8859-1"
// becomes "iso88591". When it returns false, `out` is untouched, so the caller can try the next
// source.
bool EncodingOfCpg(std::string_view cpg, Encoding& out) {
  std::string text = Lower(Trimmed(cpg.substr(0, cpg.find_first_of("\r\n"))));
  if (text.starts_with("\xef\xbb\xbf")) text.erase(0, 3);
  text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '-' || c == '_' || c == ' '; }),
             text.end());
  if (text == "utf8" || text == "65001") {
    out = Encoding::kUtf8;
  } else if (text == "1252" || text == "ansi1252" || text == "windows1252" || text == "cp1252") {
    out = Encoding::kCp1252;
  } else if (text == "88591" || text == "iso88591" || text == "latin1" || text == "28591") {
    out = Encoding::kLatin1;
  } else {
    return false;
  }
  return true;
}

bool EncodingOfLanguageDriver(unsigned char ldid, Encoding& out) {
  switch (ldid) {
    case 0x03:  // Windows ANSI
    case 0x57:  // the writer's current ANSI page, 1252 on the systems such discs were made on
    case 0x58:
    case 0x59:
      out = Encoding::kCp1252;
      return true;
    default:
      return false;
  }
}

std::string Decode(std::string_view bytes, Encoding encoding) {
  switch (encoding) {
    case Encoding::kCp1252:
      return host::Cp1252ToUtf8(bytes);
    case Encoding::kLatin1: {
      std::string out;
      for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x80) {
          out += c;
        } else {
          // Latin-1 bytes equal their code points, so two UTF-8 bytes suffice: 0xE9 becomes 0xC3
          // 0xA9.
          out += static_cast<char>(0xC0 | (u >> 6));
          out += static_cast<char>(0x80 | (u & 0x3F));
        }
      }
      return out;
    }
    case Encoding::kUtf8:
      break;
  }
  if (host::IsValidUtf8(bytes)) return std::string(bytes);
  // Keep the valid sequences, replace each stray byte.
  std::string out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto u = static_cast<unsigned char>(bytes[i]);
    // The lead byte's high bits give the sequence length; 0 marks a byte that cannot start one.
    const std::size_t len = u < 0x80 ? 1 : (u >> 5) == 6 ? 2 : (u >> 4) == 14 ? 3 : (u >> 3) == 30 ? 4 : 0;
    if (len > 0 && i + len <= bytes.size() && host::IsValidUtf8(bytes.substr(i, len))) {
      out.append(bytes.substr(i, len));
      i += len;
    } else {
      // Writes U+FFFD and moves one byte only, so a good character after a broken lead byte
      // survives. In 41 E9 42, E9 asks for three bytes where two are left: the result is A,
      // U+FFFD, B.
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

std::string_view EncodingName(Encoding encoding) {
  switch (encoding) {
    case Encoding::kUtf8: return "UTF-8";
    case Encoding::kCp1252: return "Windows-1252";
    case Encoding::kLatin1: return "ISO-8859-1";
  }
  return "";
}

}  // namespace layers
