// The start page's layer pages for a layer of 1,000,000 vertices (1,000 wavy
// lines of 1,000 vertices, and a table of 1,000 records), against reading its
// files with shapelib alone: every shape and every attribute, nothing kept.
// The layer is written once per run in a temporary folder, removed at the end.

#include <benchmark/benchmark.h>
#include <shapefil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "readers/layers.h"
#include "start_page/layers_page.h"
#include "layer_maker.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kVertices = 1'000'000;

class BigLayer {
 public:
  BigLayer() {
    std::random_device rd;
    root_ = fs::temp_directory_path() / ("tesselcd-layer-bench-" + std::to_string(rd()));
    fs::create_directories(root_ / "GIS");
    layermaker::Write((root_ / "GIS" / "contours").string(), layermaker::ManyLines(kVertices, 1000));
  }
  ~BigLayer() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  std::string Root() const { return root_.string() + "/"; }
  std::string Base() const { return (root_ / "GIS" / "contours").string(); }

 private:
  fs::path root_;
};

const BigLayer& Layer() {
  static const BigLayer layer;
  return layer;
}

// Reading the files: what any program that shows the layer has to do.
std::size_t ReadFiles() {
  std::size_t n = 0;
  SHPHandle shp = SHPOpen(Layer().Base().c_str(), "rb");
  for (int i = 0; i < shp->nRecords; ++i) {
    SHPObject* object = SHPReadObject(shp, i);
    n += static_cast<std::size_t>(object->nVertices);
    SHPDestroyObject(object);
  }
  SHPClose(shp);
  DBFHandle dbf = DBFOpen(Layer().Base().c_str(), "rb");
  for (int r = 0; r < DBFGetRecordCount(dbf); ++r)
    for (int f = 0; f < DBFGetFieldCount(dbf); ++f) n += std::char_traits<char>::length(DBFReadStringAttribute(dbf, r, f));
  DBFClose(dbf);
  return n;
}

std::size_t MakePages() {
  startpage::DiscView disc;
  disc.title = "Bench";
  disc.layers = layers::ReadLayers(Layer().Root());
  std::size_t bytes = 0;
  for (const auto& page : startpage::LayerPages(disc)) bytes += page.bytes.size();
  return bytes;
}

std::size_t ReadLayerOnly() { return layers::ReadLayers(Layer().Root()).size(); }

void BM_ReadLayerFiles(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ReadFiles());
}
void BM_MakeLayerPages(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) benchmark::DoNotOptimize(bytes = MakePages());
  state.counters["page bytes"] = static_cast<double>(bytes);
}

double Seconds(std::size_t (*work)()) {
  const auto t0 = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(work());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

BENCHMARK(BM_ReadLayerFiles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MakeLayerPages)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // The ratio: medians of 9 alternated runs, warm page cache for both.
  std::vector<double> read, pages, layer;
  for (int i = 0; i < 9; ++i) {
    read.push_back(Seconds(ReadFiles));
    pages.push_back(Seconds(MakePages));
    layer.push_back(Seconds(ReadLayerOnly));
  }
  for (auto* v : {&read, &pages, &layer}) std::sort(v->begin(), v->end());
  const double r = read[read.size() / 2], p = pages[pages.size() / 2], l = layer[layer.size() / 2];
  std::printf("layer pages of %zu vertices: %.1f ms (reading the layer %.1f ms), reading the files: "
              "%.1f ms, ratio %.2fx (goal <= 3x)\n",
              kVertices, p * 1e3, l * 1e3, r * 1e3, p / r);
  benchmark::Shutdown();
  return 0;
}
