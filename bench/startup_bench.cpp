// Start-up as the user waits for it: from starting the program to its menu
// window's first frame on the screen, beside a bare Qt Widgets program that
// shows the same "home.jpg" in a window of the same size.
//
// The benchmark starts its own X server (Xvfb, no window manager) and
// watches it as a small X client: it sees every top-level window created
// (SubstructureNotify on the root window), follows each with the DAMAGE
// extension and Expose events from its creation on, and takes the first
// frame of a program as the first drawing into the window titled "TesselCD"
// after that window was mapped and exposed: what a person sees appear. Each
// program is started as a process from the disc root and ended once its
// frame is there; the two take turns, run after run, and the medians and
// their ratio are printed (goal: ratio <= 1.15).
//
// Usage: startup_bench [--runs=N]   (other arguments, such as the
// --benchmark_* ones the test script passes to every benchmark, are ignored)
// Without Xvfb, or when the server does not come up, it says so and ends
// with status 0.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "xwatch.h"

using namespace xwatch;

int main(int argc, char** argv) {
  int runs = 21;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--runs=", 7) == 0) runs = std::max(1, std::atoi(argv[i] + 7));

  const std::string disc = TESSEL_DISC_DIR;
  const std::string program = disc + "/TesselCD";
  const std::string bare = TESSEL_BARE_WINDOW;
  if (!Exists(program) || !Exists(disc + "/home.jpg") || !Exists(bare)) {
    std::printf("startup_bench: skipped: build the disc and startup_bare_window first\n");
    return 0;
  }
  Server server;
  std::string why;
  if (!StartServer(server, why)) {
    std::printf("startup_bench: skipped: %s\n", why.c_str());
    return 0;
  }
  Watcher watcher;
  if (!watcher.Open(server.display, why)) {
    std::printf("startup_bench: skipped: %s\n", why.c_str());
    return 0;
  }
  const std::vector<std::string> env = {"DISPLAY=" + server.display, "QT_QPA_PLATFORM=xcb"};

  struct Series {
    const char* name;
    std::string path;
    std::vector<double> mapped, painted;
  };
  Series series[] = {{"TesselCD", program, {}, {}}, {"bare Qt window", bare, {}, {}}};
  // One unmeasured start of each: the files in the page cache, as after a
  // first start from the disc.
  for (Series& s : series) watcher.Run({s.path}, env, disc, "TesselCD");
  int failed = 0;
  for (int run = 0; run < runs; ++run) {
    for (Series& s : series) {
      const Watcher::Times t = watcher.Run({s.path}, env, disc, "TesselCD");
      if (t.painted < 0) {
        ++failed;
        continue;
      }
      s.mapped.push_back(t.mapped);
      s.painted.push_back(t.painted);
    }
  }
  if (series[0].painted.empty() || series[1].painted.empty()) {
    std::printf("startup_bench: no first frame seen (%d runs failed)\n", failed);
    return 1;
  }
  std::printf("Start-up to the first frame, under Xvfb without a window manager, "
              "%d alternated runs each (median ms):\n", runs);
  for (const Series& s : series)
    std::printf("  %-16s mapped %7.1f   first frame %7.1f\n", s.name, Median(s.mapped),
                Median(s.painted));
  if (failed) std::printf("  (%d runs showed no frame within 20 s and are left out)\n", failed);
  const double ratio = Median(series[0].painted) / Median(series[1].painted);
  std::printf("start-up to first frame: TesselCD / bare Qt window = %.2fx (goal <= 1.15)\n",
              ratio);
  return 0;
}
