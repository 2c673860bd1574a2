// The publications file list on a folder of 10,000 PDFs, against a bare
// read of the same folder's names with opendir/readdir. The two are timed in
// alternation, one listing each, for a number of rounds; BM_FileListBox
// reports the median of each and ratio_to_bare, the median listing over the
// median bare read (goal: <= 2). Alternating, pausing before each timing
// and taking medians keeps a busy moment of a shared machine from tilting
// the ratio. The same medians
// of the thread's CPU time (user and system) are reported beside them
// (cpu_ratio): on a machine so loaded that either is often preempted, the
// wall-clock medians measure the waits for a core as well.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <time.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "host/host.h"
#include "widgets/file_list_box.h"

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

double SecondsSince(Clock::time_point begin) {
  return std::chrono::duration<double>(Clock::now() - begin).count();
}

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The least any listing must do: every name of the folder read once.
void BareRead(const std::string& folder, std::vector<std::string>& names) {
  names.clear();
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
  ::closedir(dir);
}

constexpr int kRounds = 15;

struct Figures {
  double bareMs = 0, listMs = 0, bareCpuMs = 0, listCpuMs = 0;
};
Figures& Latest() {
  static Figures figures;
  return figures;
}

void BM_FileListBox(benchmark::State& state) {
  TFileListBox list;
  list.SetMask("*.pdf");
  const std::string path = Folder().string();
  std::vector<std::string> names;
  list.SetDirectory(path);  // first touch of the folder and the list's memory
  BareRead(path, names);
  std::vector<double> bare, listed, bareCpu, listedCpu;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      // Each timing starts after a pause: run back to back, the second one
      // would run into the end of the time slice the first began, and on a
      // loaded machine be the one that waits for a core.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      double cpu = ThreadCpuSeconds();
      auto begin = Clock::now();
      BareRead(path, names);
      benchmark::DoNotOptimize(names.data());
      bare.push_back(SecondsSince(begin));
      bareCpu.push_back(ThreadCpuSeconds() - cpu);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      cpu = ThreadCpuSeconds();
      begin = Clock::now();
      list.SetDirectory(path);
      benchmark::DoNotOptimize(list.Count());
      listed.push_back(SecondsSince(begin));
      listedCpu.push_back(ThreadCpuSeconds() - cpu);
    }
  }
  if (list.Count() != kFiles) state.SkipWithError("not every PDF was listed");
  Latest() = {Median(bare) * 1e3, Median(listed) * 1e3, Median(bareCpu) * 1e3,
              Median(listedCpu) * 1e3};
  state.counters["entries"] = list.Count();
  state.counters["bare_ms"] = Latest().bareMs;
  state.counters["list_ms"] = Latest().listMs;
  state.counters["ratio_to_bare"] = Latest().listMs / Latest().bareMs;
  state.counters["cpu_ratio"] = Latest().listCpuMs / Latest().bareCpuMs;
}

// The host listing alone (names, kinds, sorted by bytes), without the list's
// mask and order.
void BM_HostListDirectory(benchmark::State& state) {
  std::vector<host::DirEntry> entries;
  for (auto _ : state) {
    host::ListDirectory(Folder().string(), entries);
    benchmark::DoNotOptimize(entries.data());
  }
  state.counters["entries"] = static_cast<double>(entries.size());
}

// The order alone: masks, collation keys where needed and the sort, of the
// entries as the system lists them (as the list reads them).
void BM_SelectFiles(benchmark::State& state) {
  std::vector<host::DirEntry> entries;
  host::ListDirectory(Folder().string(), entries, host::ListOrder::kAsListed);
  for (auto _ : state) {
    auto listed = filelist::SelectFiles(entries, "*.pdf");
    benchmark::DoNotOptimize(listed.data());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const fs::path savedCwd = fs::current_path();
  MakeFolder();

  // Rounds of alternated timings, however short --benchmark_min_time is.
  benchmark::RegisterBenchmark("BM_FileListBox", BM_FileListBox)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_HostListDirectory", BM_HostListDirectory)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_SelectFiles", BM_SelectFiles)->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  if (Latest().bareMs > 0) {
    std::printf(
        "file list of %d PDFs: median %.2f ms, bare opendir/readdir: median %.2f ms "
        "(%d alternated rounds), ratio %.2f (goal <= 2); CPU time: median %.2f ms against "
        "%.2f ms, ratio %.2f\n",
        kFiles, Latest().listMs, Latest().bareMs, kRounds, Latest().listMs / Latest().bareMs,
        Latest().listCpuMs, Latest().bareCpuMs, Latest().listCpuMs / Latest().bareCpuMs);
  }
  std::error_code ec;
  fs::current_path(savedCwd, ec);
  fs::remove_all(Folder(), ec);
  return 0;
}
