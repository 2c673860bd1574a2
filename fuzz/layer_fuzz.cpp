// Feeds arbitrary bytes to the layer reader as one layer's files: four
// little-endian 32-bit lengths (.shp, .shx, .dbf, .cpg), those files, and the
// .prj as the rest (tools/layer-maker packs the seeds so). Whatever the
// headers claim, what is read must hold together.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "readers/layers.h"
#include "host/host.h"

namespace {
void Check(bool condition) {
  if (!condition) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (bytes.size() < 16) return 0;
  std::size_t lengths[4];
  for (int i = 0; i < 4; ++i) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + 4 * i;
    lengths[i] = std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
                 (std::uint32_t{p[3]} << 24);
  }
  bytes.remove_prefix(16);
  static const char* const kExtensions[] = {".shp", ".shx", ".dbf", ".cpg"};
  std::vector<layers::MemoryFile> files;
  for (int i = 0; i < 4; ++i) {
    const std::size_t n = std::min(lengths[i], bytes.size());
    // A length of 0xFFFFFFFF leaves the file out.
    if (lengths[i] != 0xFFFFFFFFu) files.push_back({kExtensions[i], std::string(bytes.substr(0, n))});
    bytes.remove_prefix(n);
  }
  if (!bytes.empty()) files.push_back({".prj", std::string(bytes)});

  const layers::Layer layer = layers::ReadLayer("fuzz", files);
  Check(layer.xy.size() % 2 == 0);
  Check(layer.xy.size() / 2 <= layers::kMaxVertices);
  Check(!layer.partStart.empty() || layer.featureStart.empty());
  for (std::size_t i = 0; i + 1 < layer.partStart.size(); ++i)
    Check(layer.partStart[i] < layer.partStart[i + 1]);
  if (!layer.partStart.empty()) Check(layer.partStart.back() == layer.xy.size() / 2);
  for (std::size_t i = 0; i + 1 < layer.featureStart.size(); ++i)
    Check(layer.featureStart[i] <= layer.featureStart[i + 1]);
  if (!layer.featureStart.empty()) {
    Check(layer.featureStart.back() + 1 == layer.partStart.size());
    Check(layer.featureCount + 1 == layer.featureStart.size());
  }
  for (std::size_t v = 0; v < layer.xy.size(); v += 2) {
    Check(layer.xy[v] >= layer.extent.xmin && layer.xy[v] <= layer.extent.xmax);
    Check(layer.xy[v + 1] >= layer.extent.ymin && layer.xy[v + 1] <= layer.extent.ymax);
  }
  Check(layer.rows.size() <= layers::kMaxRows && layer.rows.size() <= layer.recordCount);
  for (const auto& row : layer.rows) {
    Check(row.size() == layer.fields.size());
    for (const std::string& value : row) Check(host::IsValidUtf8(value));
  }
  for (const auto& field : layer.fields) Check(host::IsValidUtf8(field.name));
  Check(host::IsValidUtf8(layer.projection) || !layer.projection.empty());
  return 0;
}
