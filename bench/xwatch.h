// The pieces the start-up benchmarks share: starting a program as a child
// process, an X server of their own (Xvfb, no window manager), and a small X
// client that watches it for a program's first frame. startup_bench.cpp says
// how the first frame is taken.

#pragma once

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
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace xwatch {

using Clock = std::chrono::steady_clock;

inline double MsSince(Clock::time_point begin) {
  return std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

inline bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Starts `argv` with `env` added to this process's environment, in `folder`.
inline pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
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

inline void Stop(pid_t pid) {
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
inline bool StartServer(Server& server, std::string& why) {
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
        // Ours, not another server that took the number first (ours then
        // ends at once).
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (::waitpid(server.pid, nullptr, WNOHANG) == server.pid) break;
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

inline std::string TitleOf(Display* dpy, Window w) {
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
  // atFirstFrame, when given, is called with the program's process id at
  // its first frame, before the program is ended.
  Times Run(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& folder, const char* title,
            const std::function<void(pid_t)>& atFirstFrame = {}) {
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
    if (t.painted >= 0 && atFirstFrame) atFirstFrame(pid);
    Stop(pid);
    // The program's windows are gone, and their damage objects with them.
    XSync(dpy, True);
    return t;
  }
};

}  // namespace xwatch
