// The publications file list on a folder of 10,000 PDFs, against a bare read
// of the same folder's names. BM_FileListBox reports ratio_to_bare: its time
// per listing over the bare read's, both measured in this run; the ratio is
// printed again at the end.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/file_list_box.h"
#include "platform/host.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFiles = 10000;

fs::path& Folder() {
  static fs::path folder;
  return folder;
}

void MakeFolder() {
  std::random_device rd;
  Folder() = fs::temp_directory_path() / ("tesselcd-file-list-bench-" + std::to_string(rd()));
  fs::create_directories(Folder());
  const char* extensions[] = {".pdf", ".PDF", ".Pdf"};
  for (int i = 0; i < kFiles; ++i) {
    // Shuffled numbers and mixed case, so the sort has work to do.
    const unsigned n = static_cast<unsigned>(i) * 7919u % kFiles;
    const std::string name =
        std::string(i % 2 ? "report " : "Report ") + std::to_string(n) + extensions[i % 3];
    std::ofstream(Folder() / name) << "%PDF-1.4\n";
  }
}

double& BareSeconds() {
  static double seconds = 0;
  return seconds;
}
double& ListSeconds() {
  static double seconds = 0;
  return seconds;
}

double SecondsSince(Clock::time_point begin) {
  return std::chrono::duration<double>(Clock::now() - begin).count();
}

void BM_BareDirectoryRead(benchmark::State& state) {
  std::vector<std::string> names;
  const auto begin = Clock::now();
  for (auto _ : state) {
    names.clear();
    for (const auto& entry : fs::directory_iterator(Folder()))
      names.push_back(entry.path().filename().string());
    benchmark::DoNotOptimize(names.data());
  }
  BareSeconds() = SecondsSince(begin) / static_cast<double>(state.iterations());
  state.counters["entries"] = static_cast<double>(names.size());
}

// The host listing alone (names, kinds, sorted by bytes), without the list's
// mask, order and display texts.
void BM_HostListDirectory(benchmark::State& state) {
  std::vector<host::DirEntry> entries;
  for (auto _ : state) {
    host::ListDirectory(Folder().string(), entries);
    benchmark::DoNotOptimize(entries.data());
  }
  state.counters["entries"] = static_cast<double>(entries.size());
}

void BM_FileListBox(benchmark::State& state) {
  TFileListBox list;
  list.SetMask("*.pdf");
  const std::string path = Folder().string();
  const auto begin = Clock::now();
  for (auto _ : state) {
    list.SetDirectory(path);
    benchmark::DoNotOptimize(list.Count());
  }
  ListSeconds() = SecondsSince(begin) / static_cast<double>(state.iterations());
  state.counters["entries"] = list.Count();
  if (list.Count() != kFiles) state.SkipWithError("not every PDF was listed");
  if (BareSeconds() > 0) state.counters["ratio_to_bare"] = ListSeconds() / BareSeconds();
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const fs::path savedCwd = fs::current_path();
  MakeFolder();

  // The bare case first: the ratio reads its latest time.
  benchmark::RegisterBenchmark("BM_BareDirectoryRead", BM_BareDirectoryRead)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_HostListDirectory", BM_HostListDirectory)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_FileListBox", BM_FileListBox)->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  if (BareSeconds() > 0 && ListSeconds() > 0) {
    std::printf("file list of %d PDFs: %.2f ms, bare directory read: %.2f ms, ratio %.1f\n", kFiles,
                ListSeconds() * 1e3, BareSeconds() * 1e3, ListSeconds() / BareSeconds());
  }
  std::error_code ec;
  fs::current_path(savedCwd, ec);
  fs::remove_all(Folder(), ec);
  return 0;
}
