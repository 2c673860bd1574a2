// The start page's small pictures (start_page/small_pictures.h), each beside a bare
// baseline measured in the same run:
//
//   Small    a 12 megapixel photograph made into the small picture the
//            photos page embeds (the scaled decode, the average down to at
//            most 720 x 540, the turn by its Exif orientation, the JPEG
//            written), beside a full-size decode of the same bytes by the
//            program's decoder. Making the page for 1,000 such photos costs
//            1,000 times either. Goal: ratio <= 0.25. BM_Decode/denom:8, the
//            smallest decode there is, shows the floor: the entropy-coded
//            data is read whole at every scale.
//   Page     the small pictures of a disc with 24 photographs of 6 megapixels
//            (tesselcd-startpage's MakeSmallPictures, on every core): their
//            bytes together and the largest. Goal: each <= 200 KB, all <= 4 MB.
//   Demo     the same for the demo disc (demo-disc/): its photos' bytes, and
//            their small pictures' together, the smallest, the median and
//            the largest.
//
// The photographs are generated at start-up into memory and, for the page, a
// temporary folder removed at the end.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tools_shared/disc_files.h"
#include "start_page/disc_view.h"
#include "start_page/html.h"
#include "start_page/pages.h"
#include "start_page/small_pictures.h"
#include "jpeg-maker/photo_like.h"
#include "jpeg/jpeg_decoder.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

using jpegmaker::PhotoLike;

std::map<std::string, double>& Baseline() {
  static std::map<std::string, double> seconds;
  return seconds;
}

// A 12 MP photograph stored as 4000 x 3000 pixels: with orientation 6 a
// portrait (3000 x 4000 upright) stored on its side, so that every
// orientation decodes the same amount as the baseline.
const Bytes& Photo12(int orientation) {
  static std::map<int, Bytes> photos;
  auto it = photos.find(orientation);
  if (it == photos.end()) {
    const bool side = orientation >= 5;
    const Bytes photo =
        PhotoLike(side ? 3000 : 4000, side ? 4000 : 3000, {.seed = 7, .orientation = orientation});
    it = photos.emplace(orientation, photo).first;
  }
  return it->second;
}

// range(0): the scale denominator; 1 is the baseline, 8 the floor of any
// decode (the entropy-coded data is read whole at every scale).
void BM_Decode(benchmark::State& state) {
  const Bytes& jpeg = Photo12(1);
  const int denom = static_cast<int>(state.range(0));
  Bytes pixels;
  const double begin = Now();
  for (auto _ : state) {
    JpegDecompressor decoder;
    decoder.Open(jpeg.data(), jpeg.size());
    decoder.Start(denom);
    const std::size_t stride = static_cast<std::size_t>(decoder.OutputWidth()) * 3;
    pixels.resize(stride * static_cast<std::size_t>(decoder.OutputHeight()));
    decoder.ReadInto(pixels.data(), stride);
    benchmark::DoNotOptimize(pixels.data());
  }
  const double seconds = (Now() - begin) / static_cast<double>(state.iterations());
  if (denom == 1) Baseline()["full"] = seconds;
  else if (Baseline().count("full")) state.counters["ratio"] = seconds / Baseline()["full"];
}

// range(0): the photo's Exif orientation (1, or 6: stored on its side).
void BM_SmallPicture(benchmark::State& state) {
  const Bytes& jpeg = Photo12(static_cast<int>(state.range(0)));
  startpage::SmallPicture small;
  const double begin = Now();
  for (auto _ : state) {
    if (!startpage::MakeSmallPicture(jpeg.data(), jpeg.size(), small)) {
      state.SkipWithError("the photo did not decode");
      return;
    }
    benchmark::DoNotOptimize(small.bytes.data());
  }
  const double seconds = (Now() - begin) / static_cast<double>(state.iterations());
  if (Baseline().count("full")) state.counters["ratio"] = seconds / Baseline()["full"];
  state.counters["small_KB"] = static_cast<double>(small.bytes.size()) / 1024;
  state.counters["width"] = small.width;
  state.counters["height"] = small.height;
}

// A gallery of 24 photographs of 6 MP (3000 x 2000), four of them stored on
// their side, made into the page's small pictures.
void BM_PageOf24Photos(benchmark::State& state) {
  const fs::path root = fs::temp_directory_path() /
                        ("tesselcd-startpage-bench-" + std::to_string(std::random_device()()));
  const fs::path figures = root / "Bedrock/Publications/Bulletin 15/Figures";
  fs::create_directories(figures);
  std::string index = "FileName;DrillCore;Outcrop;HandSample;Structure;Misc;Caption\r\n";
  std::map<int, Bytes> kinds;
  for (int i = 0; i < 24; ++i) {
    const int kind = i % 6;  // six different photographs, the last on its side
    if (!kinds.count(kind)) {
      const std::uint32_t seed = 11 + static_cast<std::uint32_t>(kind);
      kinds[kind] = kind == 5 ? PhotoLike(2000, 3000, {.seed = seed, .orientation = 6})
                              : PhotoLike(3000, 2000, {.seed = seed});
    }
    const std::string name = "ph_" + std::to_string(i) + ".jpg";
    std::ofstream(figures / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(kinds[kind].data()),
               static_cast<std::streamsize>(kinds[kind].size()));
    index += name + ";yes;no;no;no;no;Photograph " + std::to_string(i) + "\r\n";
  }
  std::ofstream(figures / "photogallery.txt", std::ios::binary) << index;
  std::size_t total = 0, largest = 0, count = 0;
  for (auto _ : state) {
    startpage::DiscView disc = startpage::ReadDisc(tools::DiscRoot(root.string()));
    const std::vector<startpage::PageFile> files = startpage::MakeSmallPictures(tools::DiscRoot(root.string()), disc);
    total = largest = 0;
    count = files.size();
    for (const auto& file : files) {
      total += file.bytes.size();
      largest = std::max(largest, file.bytes.size());
    }
  }
  state.counters["pictures"] = static_cast<double>(count);
  state.counters["total_KB"] = static_cast<double>(total) / 1024;
  state.counters["largest_KB"] = static_cast<double>(largest) / 1024;
  std::error_code ec;
  fs::remove_all(root, ec);
}

// The demo disc's photos made into the page's small pictures.
void BM_DemoDiscPictures(benchmark::State& state) {
  const std::string root = tools::DiscRoot(TESSEL_DEMO_DISC_DIR);
  std::vector<std::size_t> sizes;
  std::size_t total = 0;
  std::uintmax_t photos = 0;
  for (auto _ : state) {
    startpage::DiscView disc = startpage::ReadDisc(root);
    const std::vector<startpage::PageFile> files = startpage::MakeSmallPictures(root, disc);
    sizes.clear();
    total = 0;
    for (const auto& file : files) {
      sizes.push_back(file.bytes.size());
      total += file.bytes.size();
    }
    std::set<std::string> originals;
    for (const auto& category : disc.gallery.categories)
      for (const auto& entry : category.entries)
        if (!entry.picture.empty()) originals.insert(entry.picture);
    photos = 0;
    for (const auto& picture : originals) photos += fs::file_size(fs::path(root) / picture);
  }
  if (sizes.empty()) {
    state.SkipWithError("no small pictures: is demo-disc/ there?");
    return;
  }
  std::sort(sizes.begin(), sizes.end());
  const std::size_t n = sizes.size();
  const double median = (static_cast<double>(sizes[(n - 1) / 2]) + sizes[n / 2]) / 2;
  state.counters["pictures"] = static_cast<double>(n);
  state.counters["photos_MB"] = static_cast<double>(photos) / (1024 * 1024);
  state.counters["total_KB"] = static_cast<double>(total) / 1024;
  state.counters["smallest_KB"] = static_cast<double>(sizes.front()) / 1024;
  state.counters["median_KB"] = median / 1024;
  state.counters["largest_KB"] = static_cast<double>(sizes.back()) / 1024;
}

}  // namespace

// Ratios need many iterations of both sides whatever --benchmark_min_time says.
BENCHMARK(BM_Decode)->ArgName("denom")->Arg(1)->Arg(8)->UseRealTime()->MinTime(1.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallPicture)
    ->ArgName("orientation")
    ->Arg(1)
    ->Arg(6)
    ->UseRealTime()
    ->MinTime(1.0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageOf24Photos)->UseRealTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DemoDiscPictures)->UseRealTime()->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
