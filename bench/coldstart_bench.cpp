// Cold start from the disc: how much of the disc's files the program reads
// before its menu window's first frame, and what that would cost on a CD.
//
// Before each start every regular file of the built disc is dropped from the
// page cache (posix_fadvise DONTNEED, file by file: nothing else on the
// machine is touched). The program is then started from the disc root under
// an X server of our own and watched for its first frame as startup_bench
// does. At that frame the benchmark reads the program's /proc/PID/smaps and
// sums the resident bytes of its mappings of disc files ("mapped"), and asks
// mincore() how much of every disc file is now in the page cache ("read"):
// what the start made the system read, readahead included, as a drive would
// have to deliver it. The model of a 48x CD drive: 3 MB/s sustained plus
// 0.1 s of seeking per file read.
//
// Usage: coldstart_bench [--runs=N]   (default 3; other arguments, such as
// --benchmark_*, are ignored). Whenever it cannot measure (no disc, no /proc,
// no Xvfb, files that do not leave the page cache, no first frame) it prints
// "coldstart_bench: skipped: ..." and ends with status 0.

#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "xwatch.h"

using namespace xwatch;
namespace fs = std::filesystem;

namespace {

constexpr double kCdBytesPerSecond = 3e6;
constexpr double kCdSecondsPerFile = 0.1;

struct DiscFile {
  std::string path;  // absolute, links resolved: as /proc/PID/smaps names it
  std::string name;  // relative to the disc root
  off_t size = 0;
};

// Every file of the disc once, by its real path: links (to a file or to a
// folder) are followed, as the program would follow them.
std::vector<DiscFile> DiscFiles(const std::string& disc) {
  std::vector<DiscFile> files;
  std::set<std::string> seen;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(
           disc, fs::directory_options::follow_directory_symlink, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code e;
    if (!it->is_regular_file(e)) continue;
    const std::string real = fs::canonical(it->path(), e).string();
    if (e || !seen.insert(real).second) continue;
    files.push_back({real, it->path().string().substr(disc.size() + 1),
                     static_cast<off_t>(fs::file_size(real, e))});
  }
  return files;
}

// Drops the file from the page cache; false when it cannot be opened. Pages
// not yet written back (a disc just built) stay in the cache: they are
// written first, for this file alone.
bool Drop(const DiscFile& f) {
  const int fd = ::open(f.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ::fdatasync(fd);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
  return true;
}

// Bytes of the file in the page cache (whole pages, at most the file's size);
// -1 when that cannot be told.
long long Cached(const DiscFile& f) {
  if (f.size <= 0) return 0;
  const int fd = ::open(f.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  void* map = ::mmap(nullptr, f.size, PROT_READ, MAP_SHARED, fd, 0);
  ::close(fd);
  if (map == MAP_FAILED) return -1;
  const long page = ::sysconf(_SC_PAGESIZE);
  const std::size_t pages = (f.size + page - 1) / page;
  std::vector<unsigned char> resident(pages);
  long long bytes = -1;
  if (::mincore(map, f.size, resident.data()) == 0) {
    bytes = 0;
    for (std::size_t i = 0; i < pages; ++i)
      if (resident[i] & 1) bytes += std::min<long long>(page, f.size - (long long)i * page);
  }
  ::munmap(map, f.size);
  return bytes;
}

// Resident bytes of the process's mappings of the disc's files, by file.
bool MappedInDisc(pid_t pid, const std::set<std::string>& disc,
                  std::map<std::string, long long>& out) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps");
  if (!in) return false;
  std::string line, current;
  while (std::getline(in, line)) {
    if (line.compare(0, 4, "Rss:") == 0) {
      if (!current.empty()) out[current] += std::atoll(line.c_str() + 4) * 1024;
      continue;
    }
    // A mapping's first line: "start-end perms offset dev inode [path]"; the
    // field lines are "Name: value".
    const std::size_t colon = line.find(':');
    const std::size_t space = line.find(' ');
    if (colon != std::string::npos && colon < space) continue;
    std::istringstream fields(line);
    std::string range, perms, offset, dev, inode;
    fields >> range >> perms >> offset >> dev >> inode;
    std::string path;
    std::getline(fields >> std::ws, path);
    current = disc.count(path) ? path : std::string();
  }
  return true;
}

struct Run {
  double firstFrameMs = -1;
  long long mappedBytes = 0;
  int mappedFiles = 0;
  long long readBytes = 0;
  int readFiles = 0;
  std::vector<std::pair<long long, std::string>> byFile;  // read bytes, path
  double ModelSeconds() const {
    return readBytes / kCdBytesPerSecond + kCdSecondsPerFile * readFiles;
  }
};

double MiB(long long bytes) { return bytes / (1024.0 * 1024.0); }

int Skip(const std::string& why) {
  std::printf("coldstart_bench: skipped: %s\n", why.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 3;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--runs=", 7) == 0) runs = std::max(1, std::atoi(argv[i] + 7));

  std::error_code ec;
  const std::string disc = fs::canonical(TESSEL_DISC_DIR, ec).string();
  const std::string program = disc + "/TesselCD";
  if (ec || !Exists(program)) return Skip("build the disc first (no " TESSEL_DISC_DIR "/TesselCD)");
  if (!Exists("/proc/self/smaps")) return Skip("no /proc/PID/smaps on this system");

  const std::vector<DiscFile> files = DiscFiles(disc);
  std::set<std::string> paths;
  long long discBytes = 0;
  for (const DiscFile& f : files) {
    paths.insert(f.path);
    discBytes += f.size;
  }

  // Whether the files leave the page cache at all (they do not on tmpfs, or
  // while another process maps them).
  for (const DiscFile& f : files)
    if (!Drop(f)) return Skip("cannot open " + f.path);
  long long left = 0;
  for (const DiscFile& f : files) {
    const long long c = Cached(f);
    if (c < 0) return Skip("mincore() does not tell what is cached of " + f.path);
    left += c;
  }
  if (left > (1 << 20))
    return Skip("the disc's files do not leave the page cache (" + std::to_string(left >> 10) +
                " KiB stayed; a file system in memory, or mapped elsewhere)");

  Server server;
  std::string why;
  if (!StartServer(server, why)) return Skip(why);
  Watcher watcher;
  if (!watcher.Open(server.display, why)) return Skip(why);
  const std::vector<std::string> env = {"DISPLAY=" + server.display, "QT_QPA_PLATFORM=xcb"};

  std::vector<Run> done;
  for (int r = 0; r < runs; ++r) {
    for (const DiscFile& f : files) Drop(f);
    Run run;
    bool measured = false;
    const Watcher::Times t =
        watcher.Run({program}, env, disc, "TesselCD", [&](pid_t pid) {
          std::map<std::string, long long> mapped;
          if (!MappedInDisc(pid, paths, mapped)) return;
          for (const auto& [path, bytes] : mapped) {
            run.mappedBytes += bytes;
            if (bytes > 0) ++run.mappedFiles;
          }
          for (const DiscFile& f : files) {
            const long long c = Cached(f);
            if (c <= 0) continue;
            run.readBytes += c;
            ++run.readFiles;
            run.byFile.push_back({c, f.name});
          }
          measured = true;
        });
    if (t.painted < 0 || !measured) continue;
    run.firstFrameMs = t.painted;
    done.push_back(std::move(run));
  }
  for (const DiscFile& f : files) Drop(f);
  if (done.empty()) return Skip("no first frame seen in " + std::to_string(runs) + " runs");

  std::printf("Cold start from the disc (%zu files, %.1f MiB), page cache dropped before "
              "each start, figures at the first frame:\n",
              files.size(), MiB(discBytes));
  std::printf("  run  first frame   mapped (files)     read (files)   48x CD model\n");
  std::vector<double> frame, mapped, read, readFiles, mappedFiles, model;
  for (std::size_t i = 0; i < done.size(); ++i) {
    const Run& r = done[i];
    std::printf("  %3zu  %8.1f ms  %7.2f MiB (%3d)  %7.2f MiB (%3d)  %6.2f s\n", i + 1,
                r.firstFrameMs, MiB(r.mappedBytes), r.mappedFiles, MiB(r.readBytes),
                r.readFiles, r.ModelSeconds());
    frame.push_back(r.firstFrameMs);
    mapped.push_back(MiB(r.mappedBytes));
    mappedFiles.push_back(r.mappedFiles);
    read.push_back(MiB(r.readBytes));
    readFiles.push_back(r.readFiles);
    model.push_back(r.ModelSeconds());
  }
  std::printf("  med  %8.1f ms  %7.2f MiB (%3.0f)  %7.2f MiB (%3.0f)  %6.2f s\n", Median(frame),
              Median(mapped), Median(mappedFiles), Median(read), Median(readFiles),
              Median(model));
  if ((int)done.size() < runs)
    std::printf("  (%d runs showed no frame within 20 s and are left out)\n",
                runs - (int)done.size());

  Run last = done.back();
  std::sort(last.byFile.rbegin(), last.byFile.rend());
  std::printf("Files read most (last run):\n");
  for (std::size_t i = 0; i < last.byFile.size() && i < 10; ++i)
    std::printf("  %8.2f MiB  %s\n", MiB(last.byFile[i].first), last.byFile[i].second.c_str());
  std::printf("cold start on a 48x CD (model: %.0f MB/s + %.1f s a file): %.2f s "
              "(goal <= 2 s); first frame here, cold from local disk: %.0f ms\n",
              kCdBytesPerSecond / 1e6, kCdSecondsPerFile, Median(model), Median(frame));
  return 0;
}
