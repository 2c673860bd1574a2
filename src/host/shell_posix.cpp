// The shell on Linux and macOS: every call starts the desktop's opener
// ("xdg-open" or "open") with one argument, the target, and does not wait for
// it. The opener is run from an argument vector, never through a shell, so a
// target reaches it unchanged whatever characters it holds.

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"
#include "host/shell.h"

namespace shell {
namespace {

#if defined(__APPLE__)
constexpr char kOpener[] = "open";
#else
constexpr char kOpener[] = "xdg-open";
#endif

// Where the opener may be, in PATH order (an empty entry is the current
// folder, as for execvp). Built before forking, because the child may only
// call async-signal-safe functions, which execvp's search is not.
std::vector<std::string> OpenerCandidates() {
  const char* pathVariable = std::getenv("PATH");
  const std::string path = pathVariable != nullptr ? pathVariable : "/usr/local/bin:/usr/bin:/bin";
  std::vector<std::string> candidates;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(path.find(':', start), path.size());
    std::string candidate = end > start ? path.substr(start, end - start) : std::string(".");
    candidate += '/';
    candidate += kOpener;
    candidates.push_back(std::move(candidate));
    if (end == path.size()) break;
    start = end + 1;
  }
  return candidates;
}

// The opener's environment: the program's, without the session bus address
// the program set only for itself (host::AvoidSessionBusAutolaunch). Built
// before forking, like the candidates.
std::vector<char*> OpenerEnvironment() {
  const bool dropBus = host::NoSessionBusSetHere();
  std::vector<char*> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (dropBus && std::strncmp(*entry, "DBUS_SESSION_BUS_ADDRESS=", 25) == 0) continue;
    env.push_back(*entry);
  }
  env.push_back(nullptr);
  return env;
}

class PosixBackend final : public Backend {
 public:
  void Execute(const Call& call) override {
    std::string target = HostTarget(call.file.value_or(""));
    std::string opener = kOpener;
    char* const argv[] = {opener.data(), target.data(), nullptr};
    const std::vector<std::string> candidates = OpenerCandidates();
    const std::vector<char*> env = OpenerEnvironment();
    sigset_t noSignals;
    sigemptyset(&noSignals);

    // Double fork: the child starts the opener and exits at once, so the
    // opener is adopted by init and nothing is left for us to reap later.
    const pid_t child = ::fork();
    if (child < 0) return;
    if (child == 0) {
      if (::fork() == 0) {
        ::sigprocmask(SIG_SETMASK, &noSignals, nullptr);
        for (const std::string& candidate : candidates)
          ::execve(candidate.c_str(), argv, env.data());
        ::_exit(127);
      }
      ::_exit(0);
    }
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
};

}  // namespace

std::string HostTarget(const std::string& file) {
  if (file.empty() || LooksLikeAddress(file)) return file;
  std::string path = host::MapPath(file);
  if (!path.empty() && path.front() == '/') return path;
  std::string base = host::GetCurrentDir();
  if (base.empty() || base.back() != '/') base += '/';
  return base + path;
}

Backend& SystemBackend() {
  static PosixBackend backend;
  return backend;
}

}  // namespace shell
