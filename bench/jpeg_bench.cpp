// JpegDecompressor against a bare libjpeg-turbo decode of the same file.
// Each of our cases reports ratio_to_bare: its CPU time per decode over the
// bare full-size decode's, both measured in this run (absent when the bare
// case was filtered out). CPU time, as the machines running this are shared.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "jpeg-maker/photo_like.h"
#include "jpeg/jpeg_decoder.h"

// jpeglib.h needs size_t and FILE declared before it.
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

namespace {

using Bytes = std::vector<std::uint8_t>;

double CpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

using jpegmaker::PhotoLike;

Bytes HomeOrGenerated() {
  std::ifstream in(TESSEL_DEMO_DISC_DIR "/home.jpg", std::ios::binary);
  if (in) return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return PhotoLike(596, 460);
}

// A small valid file whose frame header claims 65500 x 65500 pixels.
Bytes HugeHeader() { return jpegmaker::WithClaimedSize(PhotoLike(16, 16), 65500, 65500); }

struct Picture {
  const char* name;
  Bytes jpeg;
  // The least time each case runs, whatever --benchmark_min_time says (0:
  // as it says). A ratio needs many decodes of both sides: one decode of the
  // 12 MP photo mostly measures first-touch page faults.
  double minSeconds = 0;
};

std::vector<Picture>& Pictures() {
  static std::vector<Picture> pictures = {{"home", HomeOrGenerated()},
                                          {"photo_12mp", PhotoLike(4000, 3000), 1.0}};
  return pictures;
}

// Mean seconds per bare decode, by picture, from the latest bare run.
std::map<std::string, double>& BareSeconds() {
  static std::map<std::string, double> seconds;
  return seconds;
}

void BM_BareLibjpeg(benchmark::State& state, const Picture* pic) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  Bytes pixels;
  const double begin = CpuSeconds();
  for (auto _ : state) {
    jpeg_mem_src(&cinfo, pic->jpeg.data(), static_cast<unsigned long>(pic->jpeg.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    const std::size_t stride = std::size_t{cinfo.output_width} * 3;
    pixels.resize(stride * cinfo.output_height);
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = pixels.data() + stride * cinfo.output_scanline;
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    benchmark::DoNotOptimize(pixels.data());
  }
  BareSeconds()[pic->name] = (CpuSeconds() - begin) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pixels.size() / 3));
  state.counters["file_kB"] = static_cast<double>(pic->jpeg.size()) / 1024;
  jpeg_destroy_decompress(&cinfo);
}

void BM_JpegDecompressor(benchmark::State& state, const Picture* pic) {
  const int denom = static_cast<int>(state.range(0));
  Bytes pixels;  // reused, as the gallery reuses its buffer
  std::int64_t outputPixels = 0;
  const double begin = CpuSeconds();
  for (auto _ : state) {
    JpegDecompressor jpeg;
    if (!jpeg.Open(pic->jpeg.data(), pic->jpeg.size()).ok() || !jpeg.Start(denom).ok()) {
      state.SkipWithError("decode failed");
      return;
    }
    const std::size_t stride = static_cast<std::size_t>(jpeg.OutputWidth()) * 3;
    const std::size_t size = stride * jpeg.OutputHeight();
    if (pixels.size() < size) pixels.resize(size);
    if (!jpeg.ReadInto(pixels.data(), stride).ok()) {
      state.SkipWithError("decode failed");
      return;
    }
    outputPixels = static_cast<std::int64_t>(size / 3);
    benchmark::DoNotOptimize(pixels.data());
  }
  const double seconds = CpuSeconds() - begin;
  state.SetItemsProcessed(state.iterations() * outputPixels);
  const auto bare = BareSeconds().find(pic->name);
  if (bare != BareSeconds().end() && bare->second > 0) {
    state.counters["ratio_to_bare"] =
        seconds / static_cast<double>(state.iterations()) / bare->second;
  }
}

void BM_HugeHeaderFails(benchmark::State& state) {
  const Bytes file = HugeHeader();
  for (auto _ : state) {
    JpegDecompressor jpeg;
    const JpegStatus status = jpeg.Open(file.data(), file.size());
    if (status.code != JpegTooManyPixelsCode()) {
      state.SkipWithError("the 65500 x 65500 header was not refused");
      return;
    }
    benchmark::DoNotOptimize(status.code);
  }
}

void RegisterAll() {
  for (Picture& pic : Pictures()) {
    const std::string name = pic.name;
    // The bare case first: the ratios read its latest time.
    auto* bare =
        benchmark::RegisterBenchmark(("BM_BareLibjpeg/" + name).c_str(), BM_BareLibjpeg, &pic)
            ->Unit(benchmark::kMillisecond);
    auto* ours = benchmark::RegisterBenchmark(("BM_JpegDecompressor/" + name).c_str(),
                                              BM_JpegDecompressor, &pic)
                     ->ArgName("denom")
                     ->Arg(1)
                     ->Arg(2)
                     ->Arg(4)
                     ->Arg(8)
                     ->Unit(benchmark::kMillisecond);
    if (pic.minSeconds > 0) {
      bare->MinTime(pic.minSeconds);
      ours->MinTime(pic.minSeconds);
    }
  }
  benchmark::RegisterBenchmark("BM_HugeHeaderFails", BM_HugeHeaderFails)
      ->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RegisterAll();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
