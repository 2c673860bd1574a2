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

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point begin) {
  return std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Starts `argv` with `env` added to this process's environment, in `folder`.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& folder, bool quiet) {
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const std::string& mine : env)
      if (entry.substr(0, entry.find('=') + 1) == mine.substr(0, mine.find('=') + 1))
        replaced = true;
    if (!replaced) environment.push_back(entry);
  }
  environment.insert(environment.end(), env.begin(), env.end());
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (quiet) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

void Stop(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  for (int i = 0; i < 200; ++i) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

// --- the X server and the watcher ------------------------------------------------

struct Server {
  pid_t pid = -1;
  std::string display;
  ~Server() { Stop(pid); }
};

// Starts Xvfb on a display nobody uses; false with a reason when it cannot.
bool StartServer(Server& server, std::string& why) {
  const char* candidates[] = {"/usr/bin/Xvfb", "/usr/local/bin/Xvfb"};
  std::string xvfb;
  for (const char* c : candidates)
    if (Exists(c)) xvfb = c;
  if (xvfb.empty()) {
    why = "Xvfb is not installed";
    return false;
  }
  for (int n = 171; n < 200; ++n) {
    const std::string number = std::to_string(n);
    if (Exists("/tmp/.X11-unix/X" + number) || Exists("/tmp/.X" + number + "-lock")) continue;
    server.display = ":" + number;
    server.pid = Spawn({xvfb, server.display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
                       {}, ".", true);
    if (server.pid <= 0) continue;
    for (int i = 0; i < 100; ++i) {
      if (Display* d = XOpenDisplay(server.display.c_str())) {
        XCloseDisplay(d);
        return true;
      }
      if (::waitpid(server.pid, nullptr, WNOHANG) == server.pid) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    Stop(server.pid);
    server.pid = -1;
  }
  why = "Xvfb did not start on any display from :171 to :199";
  return false;
}

std::string TitleOf(Display* dpy, Window w) {
  char* name = nullptr;
  std::string title;
  if (XFetchName(dpy, w, &name) && name) title = name;
  if (name) XFree(name);
  return title;
}

struct Watcher {
  Display* dpy = nullptr;
  int damageEvent = 0, damageError = 0;

  bool Open(const std::string& display, std::string& why) {
    // Windows come and go while they are watched (a damage object goes with
    // its window): errors about those are expected.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    dpy = XOpenDisplay(display.c_str());
    if (!dpy) {
      why = "cannot connect to " + display;
      return false;
    }
    if (!XDamageQueryExtension(dpy, &damageEvent, &damageError)) {
      why = "the X server has no DAMAGE extension";
      return false;
    }
    XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
    XSync(dpy, False);
    return true;
  }
  ~Watcher() {
    if (dpy) XCloseDisplay(dpy);
  }

  struct Times {
    double mapped = -1, exposed = -1, painted = -1;
  };

  // Starts the program and waits for its first frame; times in ms from the
  // start. painted stays -1 when it did not come within the time allowed.
  Times Run(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& folder, const char* title) {
    struct Tracked {
      Damage damage = 0;
      bool mapped = false, exposed = false;
    };
    std::map<Window, Tracked> windows;
    Times t;
    // Whatever is left from the previous run.
    XSync(dpy, True);
    const Clock::time_point begin = Clock::now();
    const pid_t pid = Spawn(argv, env, folder, true);
    if (pid <= 0) return t;
    const int fd = ConnectionNumber(dpy);
    while (t.painted < 0 && MsSince(begin) < 20000) {
      if (!XPending(dpy)) {
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, 100);
        continue;
      }
      XEvent e;
      XNextEvent(dpy, &e);
      if (e.type == CreateNotify && e.xcreatewindow.parent == DefaultRootWindow(dpy)) {
        const Window w = e.xcreatewindow.window;
        // From creation on, so that no drawing after the map is missed.
        XSelectInput(dpy, w, ExposureMask);
        windows[w].damage = XDamageCreate(dpy, w, XDamageReportRawRectangles);
      } else if (e.type == MapNotify) {
        auto it = windows.find(e.xmap.window);
        if (it != windows.end() && TitleOf(dpy, e.xmap.window) == title) {
          it->second.mapped = true;
          if (t.mapped < 0) t.mapped = MsSince(begin);
        }
      } else if (e.type == Expose) {
        auto it = windows.find(e.xexpose.window);
        if (it != windows.end() && it->second.mapped) {
          it->second.exposed = true;
          if (t.exposed < 0) t.exposed = MsSince(begin);
        }
      } else if (e.type == damageEvent + XDamageNotify) {
        const auto* d = reinterpret_cast<const XDamageNotifyEvent*>(&e);
        auto it = windows.find(d->drawable);
        // The server fills the background before it reports the exposure;
        // the program's own drawing comes after.
        if (it != windows.end() && it->second.exposed) t.painted = MsSince(begin);
      }
    }
    Stop(pid);
    // The program's windows are gone, and their damage objects with them.
    XSync(dpy, True);
    return t;
  }
};

}  // namespace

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
