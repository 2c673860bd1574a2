// The disc checker on a disc of 100,000 photographs: an index of 100,000
// lines and as many small pictures in the gallery folder, stored in lower case
// as a disc mastered on Windows is (the index names them in upper case). The
// disc is made once per run in a temporary folder and removed at the end.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "checker/disc_checks.h"
#include "tools_shared/disc_files.h"
#include "disc/disc_paths.h"
#include "jpeg-maker/jpeg_maker.h"

namespace fs = std::filesystem;

namespace {

// Sets the number of index lines, the number of pictures and the photos/s rate together. The %06d
// names keep one width up to 1,000,000 photos.
constexpr int kPhotos = 100'000;

std::string SmallJpeg() {
  jpegmaker::Picture pic{64, 48, 3, jpegmaker::Bytes(64 * 48 * 3)};
  for (unsigned y = 0; y < 48; ++y) {
    for (unsigned x = 0; x < 64; ++x) {
      // Rows follow one another with three bytes a pixel: x = 1, y = 1 starts at (64 + 1) * 3 =
      // 195.
      unsigned char* px = &pic.samples[(y * 64 + x) * 3];
      // The factors keep each channel within a byte: at most 63 * 4 = 252, 47 * 5 = 235 and 63 * 3
      // = 189.
      px[0] = static_cast<unsigned char>(x * 4);
      px[1] = static_cast<unsigned char>(y * 5);
      px[2] = static_cast<unsigned char>((x ^ y) * 3);
    }
  }
  return jpegmaker::AsString(jpegmaker::Compress(pic, 80));
}

void Write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

class LargeDisc {
 public:
  LargeDisc() {
    std::random_device rd;
    // The random suffix gives each run a folder of its own, so the removal at the end does not
    // touch another run's disc.
    root_ = fs::temp_directory_path() / ("tesselcd-check-bench-" + std::to_string(rd()));
    const std::string jpeg = SmallJpeg();
    Write(root_ / "readme.txt", "Read me.\n");
    Write(root_ / "home.jpg", jpeg);
    for (const char* folder :
         {"Bedrock/Publications/Bulletin 15", "Bedrock/Publications/Open Files",
          "Bedrock/Publications/Vorn", "Bedrock/Publications/Figures",
          "Surficial/Publications/Bulletin 11", "Surficial/Publications/Open Files",
          "Surficial/Publications/Vorn"}) {
      Write(root_ / folder / "Report.pdf", "%PDF-1.4\n");
    }
    for (int i = 0; i < 4; ++i) {
      // The + 1 skips the first character of the name. With fs::path, a right-hand side that began
      // with a slash would replace the folders on its left.
      Write(root_ / "Surficial/Publications/Bulletin 11/Appendices" / (AppendixFileName(i) + 1),
            "table");
    }
    const fs::path gallery = root_ / "Bedrock/Publications/Bulletin 15/Figures";
    // Needed before the loop, because fopen creates no folders and Write runs for this folder only
    // after the pictures.
    fs::create_directories(gallery);
    std::string index = "FileName;DrillCore;Outcrop;HandSample;Structure;Misc;Caption\r\n";
    char name[32];
    for (int i = 0; i < kPhotos; ++i) {
      std::snprintf(name, sizeof name, "p%06d.jpg", i);
      index += name;
      // Exactly one category is yes: photo 7 gives 7 % 5 = 2, so its line starts
      // "p000007.jpg;no;no;yes;no;no", which is HandSample.
      for (int k = 0; k < 5; ++k) index += (i % 5 == k) ? ";yes" : ";no";
      index += ";Photograph " + std::to_string(i) + ", core box " + std::to_string(i / 40) +
               " at " + std::to_string(i % 400) + ".5 m\r\n";
      std::FILE* f = std::fopen((gallery / name).c_str(), "wb");
      if (f) {
        std::fwrite(jpeg.data(), 1, jpeg.size(), f);
        std::fclose(f);
      }
    }
    Write(gallery / "photogallery.txt", index);
  }
  ~LargeDisc() {
    // With an error code remove_all reports a failure there instead of throwing out of the
    // destructor.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  std::string Root() const { return root_.string(); }

 private:
  fs::path root_;
};

// Built on the first call and shared by all the benchmarks, which must therefore only read it.
// Callers fetch it before their timing loop, so making the disc is not measured. It is destroyed
// when the program exits normally.
const LargeDisc& Disc() {
  static const LargeDisc disc;
  return disc;
}

void Check(benchmark::State& state, bool deep) {
  const std::string root = Disc().Root();
  checker::CheckOptions options;
  options.deepDecode = deep;
  std::size_t findings = 0;
  for (auto _ : state) {
    const checker::Findings result = checker::CheckDisc(root, options);
    findings = result.size();
    benchmark::DoNotOptimize(result.data());
  }
  state.counters["findings"] = static_cast<double>(findings);
  // kIsRate divides by the elapsed time, which is wall time under UseRealTime: 5 iterations in 2 s
  // give 500,000 / 2 = 250,000 photos/s.
  state.counters["photos/s"] =
      benchmark::Counter(static_cast<double>(kPhotos) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}

void BM_CheckDisc100kPhotosHeaders(benchmark::State& state) { Check(state, false); }
void BM_CheckDisc100kPhotosDeep(benchmark::State& state) { Check(state, true); }

// The index and its pictures only, without the walk over every name.
void BM_CheckPhotoIndex100kPhotos(benchmark::State& state) {
  // The root is resolved once, outside the timed loop, so only the check itself is measured.
  const std::string root = tools::DiscRoot(Disc().Root());
  for (auto _ : state) benchmark::DoNotOptimize(checker::CheckPhotoIndex(root).size());
}

void BM_CheckNames100kFiles(benchmark::State& state) {
  const std::string root = tools::DiscRoot(Disc().Root());
  for (auto _ : state) benchmark::DoNotOptimize(checker::CheckNames(root).size());
}

}  // namespace

BENCHMARK(BM_CheckDisc100kPhotosHeaders)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CheckDisc100kPhotosDeep)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CheckPhotoIndex100kPhotos)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CheckNames100kFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
