// Cold start from the disc: how much of the disc's files the program reads
// before its menu window's first frame, and what that would cost on a CD.
//
// The disc is the built image (build/TesselCD-demo.iso), mounted read-only
// through a loop device afresh for every start, so nothing of it is in the
// page cache, and its loop device is given a CD drive's readahead (128 KiB,
// the kernel's default for a drive), so the system reads ahead from it as it
// does from a CD. A kernel that
// cannot read ISO 9660 gets the disc folder's files in a plain ext2 image
// (mke2fs -d), loop-mounted in the same way. Where the image
// cannot be mounted (not root, no image, --folder) it is the built disc
// folder (build/disc), every regular file of which is dropped from the page
// cache before each start (posix_fadvise DONTNEED, file by file: nothing
// else on the machine is touched); the folder's own device then decides the
// readahead, which the benchmark prints. The program is started from the
// disc root under an X server of our own and watched for its first frame as
// startup_bench does. At that frame the benchmark reads the program's
// /proc/PID/smaps and sums the resident bytes of its mappings of disc files
// ("mapped"), and asks mincore() how much of every disc file is now in the
// page cache ("read"): what the start made the system read, readahead
// included, as a drive would have to deliver it. The model of a 48x CD
// drive: 3 MB/s sustained plus 0.1 s of seeking per file read.
//
// Usage: coldstart_bench [--runs=N] [--folder]   (default 3 runs; other
// arguments, such as --benchmark_*, are ignored). Whenever it cannot measure
// (no disc, no /proc, no Xvfb, files that do not leave the page cache, no
// first frame) it prints "coldstart_bench: skipped: ..." and ends with
// status 0.

#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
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

// A CD drive's readahead: the kernel's default for a block device whose
// driver asks for no other (the sr driver does not).
constexpr long kCdReadaheadKiB = 128;

// The sysfs file of the readahead of the block device that holds `path`.
std::string ReadaheadFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  const std::string file = "/sys/dev/block/" + std::to_string(major(st.st_dev)) + ":" +
                           std::to_string(minor(st.st_dev)) + "/queue/read_ahead_kb";
  return Exists(file) ? file : std::string();
}

// Gives the loop device that holds `path` a CD drive's readahead.
void UseCdReadahead(const std::string& path) {
  const std::string file = ReadaheadFile(path);
  if (file.empty()) return;
  std::ofstream out(file);
  out << kCdReadaheadKiB << "\n";
}

// Runs a command to its end, its output discarded; true when it succeeded.
bool RunQuietly(const std::vector<std::string>& argv) {
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    const int devnull = ::open("/dev/null", O_WRONLY);
    if (devnull >= 0) {
      ::dup2(devnull, 1);
      ::dup2(devnull, 2);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The image mounted read-only on a loop device of its own, for one start.
class MountedImage {
 public:
  MountedImage(const std::string& image, const std::string& type, const std::string& where)
      : where_(where) {
    mounted_ = RunQuietly({"mount", "-o", "loop,ro", "-t", type, image, where});
    if (mounted_) UseCdReadahead(where);
  }
  ~MountedImage() {
    if (mounted_) RunQuietly({"umount", "-d", where_});
  }
  MountedImage(const MountedImage&) = delete;
  MountedImage& operator=(const MountedImage&) = delete;
  bool Mounted() const { return mounted_; }

 private:
  std::string where_;
  bool mounted_ = false;
};

// The readahead of the block device that holds `path`, in KiB (-1: unknown).
long ReadaheadKiB(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -1;
  const std::string sys = "/sys/dev/block/" + std::to_string(major(st.st_dev)) + ":" +
                          std::to_string(minor(st.st_dev));
  for (const std::string& file : {sys + "/queue/read_ahead_kb", sys + "/../queue/read_ahead_kb",
                                  sys + "/bdi/read_ahead_kb"}) {
    std::ifstream in(file);
    long kib = -1;
    if (in >> kib) return kib;
  }
  return -1;
}

int Skip(const std::string& why) {
  std::printf("coldstart_bench: skipped: %s\n", why.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 3;
  bool folderOnly = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--runs=", 7) == 0) runs = std::max(1, std::atoi(argv[i] + 7));
    if (std::strcmp(argv[i], "--folder") == 0) folderOnly = true;
  }

  std::error_code ec;
  const std::string folder = fs::canonical(TESSEL_DISC_DIR, ec).string();
  if (ec || !Exists(folder + "/TesselCD"))
    return Skip("build the disc first (no " TESSEL_DISC_DIR "/TesselCD)");
  if (!Exists("/proc/self/smaps")) return Skip("no /proc/PID/smaps on this system");

  // The image, when it can be mounted here. A kernel without ISO 9660 gets
  // the same files in a plain ext2 image instead (mke2fs -d), read through a
  // loop device all the same. Else the folder.
  std::string image = TESSEL_DISC_IMAGE, type = "iso9660", mountPoint, scratchImage;
  if (!folderOnly && ::geteuid() == 0 && Exists(image)) {
    char pattern[] = "/tmp/tesselcd-coldstart.XXXXXX";
    if (::mkdtemp(pattern) != nullptr) {
      bool mounts = MountedImage(image, type, pattern).Mounted();
      if (!mounts) {
        long long bytes = 0;
        for (const DiscFile& f : DiscFiles(folder)) bytes += f.size;
        scratchImage = std::string(pattern) + ".ext2";
        image = scratchImage;
        type = "ext2";
        mounts = RunQuietly({"mke2fs", "-q", "-F", "-t", "ext2", "-b", "4096", "-d", folder, image,
                             std::to_string(bytes / 1024 * 5 / 4 + 8192) + "k"}) &&
                 MountedImage(image, type, pattern).Mounted();
      }
      if (mounts) mountPoint = pattern;
      else ::rmdir(pattern);
    }
  }
  const bool fromImage = !mountPoint.empty();
  const std::string disc = fromImage ? mountPoint : folder;
  std::string where;
  {
    std::unique_ptr<MountedImage> mounted;
    if (fromImage) mounted = std::make_unique<MountedImage>(image, type, mountPoint);
    where = fromImage ? "the " + type + " image " + image + ", loop-mounted (readahead " +
                            std::to_string(ReadaheadKiB(disc + "/TesselCD")) + " KiB)"
                      : "the folder " + folder + " (readahead of its device " +
                            std::to_string(ReadaheadKiB(folder + "/TesselCD")) + " KiB)";
  }

  // In the folder: whether its files leave the page cache at all (they do not
  // on tmpfs, or while another process maps them).
  if (!fromImage) {
    const std::vector<DiscFile> files = DiscFiles(folder);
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
  }

  Server server;
  std::string why;
  if (!StartServer(server, why)) return Skip(why);
  Watcher watcher;
  if (!watcher.Open(server.display, why)) return Skip(why);
  const std::vector<std::string> env = {"DISPLAY=" + server.display, "QT_QPA_PLATFORM=xcb"};
  const std::string program = disc + "/TesselCD";

  std::size_t discFiles = 0;
  long long discBytes = 0;
  std::vector<Run> done;
  for (int r = 0; r < runs; ++r) {
    std::unique_ptr<MountedImage> mounted;
    if (fromImage) {
      mounted = std::make_unique<MountedImage>(image, type, mountPoint);
      if (!mounted->Mounted()) continue;
    }
    const std::vector<DiscFile> files = DiscFiles(disc);
    std::set<std::string> paths;
    discFiles = files.size();
    discBytes = 0;
    for (const DiscFile& f : files) {
      paths.insert(f.path);
      discBytes += f.size;
    }
    if (!fromImage)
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
    if (!fromImage)
      for (const DiscFile& f : files) Drop(f);
    if (t.painted < 0 || !measured) continue;
    run.firstFrameMs = t.painted;
    done.push_back(std::move(run));
  }
  if (fromImage) ::rmdir(mountPoint.c_str());
  if (!scratchImage.empty()) ::unlink(scratchImage.c_str());
  if (done.empty()) return Skip("no first frame seen in " + std::to_string(runs) + " runs");

  std::printf("Cold start from %s: %zu files, %.1f MiB, nothing of it cached before each "
              "start; figures at the first frame:\n",
              where.c_str(), discFiles, MiB(discBytes));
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
              "(goal <= 2.5 s), %.2f MiB from %.0f files read (goal <= 6 MiB from <= 3 files); "
              "first frame here, cold from local disk: %.0f ms\n",
              kCdBytesPerSecond / 1e6, kCdSecondsPerFile, Median(model), Median(read),
              Median(readFiles), Median(frame));
  return 0;
}
