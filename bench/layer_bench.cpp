// The start page's layer pages for a layer of 1,000,000 vertices (1,000 wavy
// lines of 1,000 vertices, and a table of 1,000 records), against reading its
// files with shapelib alone: every shape and every attribute, nothing kept.
// BM_VertexHeavyDiscPages: the bytes of the whole start page (every page, the
// style sheet and the logo) of a disc whose only content is a 200,000-vertex
// polygon and two small layers, and of the polygon's page and the layers'
// page; the drawings are simplified to their pixels, so they stay small
// whatever the vertex count. The layers are written once per run in
// temporary folders, removed at the end.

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
#include "start_page/disc_view.h"
#include "start_page/layers_page.h"
#include "start_page/pages.h"
#include "tools_shared/disc_files.h"
#include "layer_maker.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kVertices = 1'000'000;

// A disc folder with layers in GIS/, removed at the end.
class TempDisc {
 public:
  explicit TempDisc(const std::string& name) {
    std::random_device rd;
    root_ = fs::temp_directory_path() / ("tesselcd-" + name + "-" + std::to_string(rd()));
    fs::create_directories(root_ / "GIS");
  }
  ~TempDisc() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  TempDisc(const TempDisc&) = delete;
  TempDisc& operator=(const TempDisc&) = delete;
  std::string Root() const { return tools::DiscRoot(root_.string()); }
  std::string Base(const std::string& layer) const { return (root_ / "GIS" / layer).string(); }
  bool Write(const std::string& layer, const layermaker::LayerContent& content) const {
    return layermaker::Write(Base(layer), content);
  }

 private:
  fs::path root_;
};

class BigLayer : public TempDisc {
 public:
  BigLayer() : TempDisc("layer-bench") {
    Write("contours", layermaker::ManyLines(kVertices, 1000));
  }
  std::string Base() const { return TempDisc::Base("contours"); }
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

// The disc of a 200,000-vertex outline, sample sites and geology units.
void BM_VertexHeavyDiscPages(benchmark::State& state) {
  const TempDisc disc("layer-bench-outline");
  if (!disc.Write("boundary", layermaker::Outline(200000)) ||
      !disc.Write("sites", layermaker::SamplePoints()) ||
      !disc.Write("geology", layermaker::SamplePolygons())) {
    state.SkipWithError("the layers could not be written");
    return;
  }
  std::size_t total = 0, outline = 0, layersPage = 0;
  for (auto _ : state) {
    const startpage::DiscView view = startpage::ReadDisc(disc.Root());
    const std::vector<startpage::PageFile> pages = startpage::MakePages(view);
    total = 0;
    for (const auto& page : pages) {
      total += page.bytes.size();
      const std::string name = page.path.substr(page.path.rfind('/') + 1);
      if (name == startpage::kLayersPage) layersPage = page.bytes.size();
      for (std::size_t i = 0; i < view.layers.size(); ++i)
        if (view.layers[i].name == "boundary" && name == startpage::LayerPageName(i))
          outline = page.bytes.size();
    }
  }
  if (outline == 0 || layersPage == 0) state.SkipWithError("no page of the outline or the layers");
  state.counters["pages_MB"] = static_cast<double>(total) / 1e6;
  state.counters["outline_page_kB"] = static_cast<double>(outline) / 1e3;
  state.counters["layers_page_kB"] = static_cast<double>(layersPage) / 1e3;
}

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
BENCHMARK(BM_VertexHeavyDiscPages)->Unit(benchmark::kMillisecond)->UseRealTime();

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
