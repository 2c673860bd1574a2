// RunIsolated on POSIX: fork, limits set in the child with setrlimit, three
// pipes (the output, the child's status record, its standard output and
// error) read by the parent with poll() under the wall clock. The Linux
// extras (close_range, PR_SET_PDEATHSIG) are marked where they are used.

#include "readers/isolated.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <exception>
#include <new>
#include <system_error>
#include <thread>

namespace readers {
namespace {

using Clock = std::chrono::steady_clock;

// --- the child's status record -----------------------------------------------

// The child's last word, on a pipe of its own: a kind byte, then a message.
// It is written with one write(2) of at most PIPE_BUF bytes (POSIX grants 512
// at least) into an empty pipe, so it never blocks and never arrives split.
constexpr char kStatusDone = 'D';
constexpr char kStatusFailed = 'F';       // the work threw; the message is what()
constexpr char kStatusOutOfMemory = 'M';  // the work threw std::bad_alloc
constexpr char kStatusNoLimits = 'L';     // a limit could not be set; the message names it
constexpr char kStatusExitCalled = 'X';   // something in the work called exit()
constexpr std::size_t kMaxStatusBytes = 512;

// The child's exit code when it could not even set up its descriptors (no
// status record can be trusted to arrive then).
constexpr int kSetUpFailedExit = 125;

// --- the child: async-signal-safe until the work starts ------------------------

// Writes all of `data`, through partial writes and interruptions. False when
// the pipe is gone (EPIPE: SIGPIPE is ignored in the child) or broken.
bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// Copies a C string into `out` (kMaxStatusBytes - 1 bytes of room after the
// kind), cut before a UTF-8 sequence rather than inside it.
std::size_t CopyMessage(char* out, const char* message) {
  std::size_t size = std::strlen(message);
  if (size > kMaxStatusBytes - 1) {
    size = kMaxStatusBytes - 1;
    while (size > 0 && (static_cast<unsigned char>(message[size]) & 0xC0) == 0x80) --size;
  }
  std::memcpy(out, message, size);
  return size;
}

void WriteStatus(int fd, char kind, const char* message) {
  char record[kMaxStatusBytes];
  record[0] = kind;
  const std::size_t size = 1 + CopyMessage(record + 1, message);
  WriteAll(fd, record, size);
}

// The child's status descriptor, for the exit handler (set in the child only).
int childStatusFd = -1;

// Registered in the child before the work, so it runs before every handler
// and static destructor the caller registered: exit() in the child ends here.
void EndChildOnExit() {
  WriteStatus(childStatusFd, kStatusExitCalled, "");
  ::_exit(1);
}

// Every signal back to its default action and unblocked; SIGPIPE and SIGXFSZ
// ignored, so that a write the parent no longer reads, or one to a file,
// fails with an error instead of ending the child.
void ResetSignals() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = SIG_DFL;
  for (int signal = 1; signal < NSIG; ++signal) {
    if (signal == SIGKILL || signal == SIGSTOP) continue;
    ::sigaction(signal, &action, nullptr);  // fails for the few the C library keeps
  }
  action.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &action, nullptr);
  ::sigaction(SIGXFSZ, &action, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// `fd` moved above the standard descriptors, which are about to be replaced
// (a caller that closed its own standard error gets a pipe there).
int AboveStandard(int fd) {
  return fd > STDERR_FILENO ? fd : ::fcntl(fd, F_DUPFD, STDERR_FILENO + 1);
}

// Closes the descriptors from `first` to `last`.
void CloseRange(unsigned first, unsigned last) {
  if (first > last) return;
#if defined(__linux__)
  // Linux 5.9 and glibc 2.34; the loop below is for the systems without.
  if (::close_range(first, last, 0) == 0) return;
#endif
  rlimit files{};
  unsigned end = 1u << 16;
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY)
    end = static_cast<unsigned>(std::min<rlim_t>(files.rlim_cur, 1u << 20));
  for (unsigned fd = first; fd <= last && fd < end; ++fd) ::close(static_cast<int>(fd));
}

// Closes every descriptor above the standard ones except `a` and `b`.
void CloseAllBut(int a, int b) {
  const unsigned low = static_cast<unsigned>(std::min(a, b));
  const unsigned high = static_cast<unsigned>(std::max(a, b));
  CloseRange(STDERR_FILENO + 1, low - 1);
  CloseRange(low + 1, high - 1);
  CloseRange(high + 1, ~0u);
}

// The address space the child starts with, from /proc (0 where there is
// none: the memory limit is then the work's alone, which is stricter).
std::uint64_t AddressSpaceBytes(long pageSize) {
  const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[64];
  ssize_t size;
  do { size = ::read(fd, text, sizeof text); } while (size < 0 && errno == EINTR);
  ::close(fd);
  std::uint64_t pages = 0;
  for (ssize_t i = 0; i < size && text[i] >= '0' && text[i] <= '9'; ++i)
    pages = pages * 10 + static_cast<std::uint64_t>(text[i] - '0');
  return pageSize > 0 ? pages * static_cast<std::uint64_t>(pageSize) : 0;
}

// Sets a limit, kept within the hard limit the child inherited (which it
// cannot raise).
bool SetLimit(int resource, rlim_t soft, rlim_t hard) {
  rlimit current{};
  if (::getrlimit(resource, &current) == 0 && current.rlim_max != RLIM_INFINITY) {
    hard = std::min(hard, current.rlim_max);
    soft = std::min(soft, hard);
  }
  const rlimit wanted{soft, hard};
  return ::setrlimit(resource, &wanted) == 0;
}

// What the child needs from the parent, worked out before the fork.
struct ChildSetup {
  pid_t parent;
  long pageSize;
  std::uint64_t memoryBytes;
  rlim_t cpuSeconds;                      // whole seconds, the soft limit
  int outputFd, statusFd, diagnosticsFd;  // the pipes' write ends
};

// Cuts the child off from the caller and sets its limits. Returns the status
// descriptor and puts the output's in `outputFd`; does not return when the
// child cannot be set up.
int SetUpChild(const ChildSetup& setup, int& outputFd) {
#if defined(__linux__)
  // Killed with the thread that forked it (which waits for it throughout);
  // if that thread is already gone, there is nobody to read the result.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != setup.parent) ::_exit(kSetUpFailedExit);
#endif
  ResetSignals();

  outputFd = AboveStandard(setup.outputFd);
  const int statusFd = AboveStandard(setup.statusFd);
  const int diagnosticsFd = AboveStandard(setup.diagnosticsFd);
  if (outputFd < 0 || statusFd < 0 || diagnosticsFd < 0) ::_exit(kSetUpFailedExit);
  const int null = ::open("/dev/null", O_RDONLY);
  if (null >= 0) ::dup2(null, STDIN_FILENO);
  if (::dup2(diagnosticsFd, STDOUT_FILENO) < 0 || ::dup2(diagnosticsFd, STDERR_FILENO) < 0)
    ::_exit(kSetUpFailedExit);
  CloseAllBut(outputFd, statusFd);

  const auto refuse = [statusFd](const char* which) {
    WriteStatus(statusFd, kStatusNoLimits, which);
    ::_exit(1);
  };
  if (!SetLimit(RLIMIT_CORE, 0, 0)) refuse("core dumps");
  if (!SetLimit(RLIMIT_FSIZE, 0, 0)) refuse("file size");
  if (!SetLimit(RLIMIT_CPU, setup.cpuSeconds, setup.cpuSeconds + 1)) refuse("processor time");
  if constexpr (kMemoryLimitEnforced) {
    const std::uint64_t start = AddressSpaceBytes(setup.pageSize);
    const std::uint64_t most = RLIM_INFINITY - 1;
    const std::uint64_t bytes = setup.memoryBytes > most - start ? most : start + setup.memoryBytes;
    if (!SetLimit(RLIMIT_AS, static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)))
      refuse("memory");
  }
  return statusFd;
}

// Runs the work and ends the child with its status record.
[[noreturn]] void RunWork(const std::function<void(OutputSink&)>& work, OutputSink& sink,
                          int statusFd) {
  childStatusFd = statusFd;
  std::atexit(EndChildOnExit);
  char kind = kStatusDone;
  char message[kMaxStatusBytes] = "";
  try {
    work(sink);
  } catch (const std::bad_alloc&) {
    kind = kStatusOutOfMemory;
  } catch (const std::exception& error) {
    kind = kStatusFailed;
    message[CopyMessage(message, error.what())] = '\0';
  } catch (...) {
    kind = kStatusFailed;
    message[CopyMessage(message, "the reader failed with an exception of an unknown kind")] = '\0';
  }
  sink.Flush();
  WriteStatus(statusFd, kind, message);
  ::_exit(kind == kStatusDone ? 0 : 1);
}

// --- the parent ----------------------------------------------------------------

// A descriptor the parent owns, closed whatever happens.
class Fd {
 public:
  Fd() = default;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { Close(); }
  void Reset(int fd) {
    Close();
    fd_ = fd;
  }
  int get() const { return fd_; }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

struct Pipe {
  Fd read, write;
};

// Both ends close on exec, so that a program another thread starts holds
// neither (pipe2: Linux, the BSDs and POSIX 2024).
bool MakePipe(Pipe& pipe) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  pipe.read.Reset(fds[0]);
  pipe.write.Reset(fds[1]);
  return true;
}

enum class ChildState { kRunning, kEnded, kLost };

// The child, killed and reaped when the parent leaves early (an exception):
// no zombie is left behind whatever happens.
class ChildProcess {
 public:
  explicit ChildProcess(pid_t pid) : pid_(pid) {}
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() {
    if (pid_ <= 0) return;
    Kill();
    int status;
    rusage usage;
    Wait(0, status, usage);
  }

  void Kill() const { ::kill(pid_, SIGKILL); }

  // waitpid with the child's resource use; kLost when the child's status was
  // taken elsewhere (SIGCHLD ignored, a handler that reaps every child).
  ChildState Wait(int options, int& status, rusage& usage) {
    for (;;) {
      const pid_t got = ::wait4(pid_, &status, options, &usage);
      if (got == pid_) {
        pid_ = 0;
        return ChildState::kEnded;
      }
      if (got == 0) return ChildState::kRunning;
      if (errno == EINTR) continue;
      pid_ = 0;
      return ChildState::kLost;
    }
  }

 private:
  pid_t pid_;
};

// Milliseconds for poll() until the deadline, rounded up; -1 once it is past.
int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = deadline - Clock::now();
  if (left <= Clock::duration::zero()) return -1;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<int>(std::min<decltype(ms)>(ms, INT_MAX));
}

// Waits for a child whose pipes are all closed: it has ended or is about to,
// unless it closed them itself and goes on.
ChildState WaitUntil(ChildProcess& child, Clock::time_point deadline, int& status, rusage& usage) {
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    const ChildState state = child.Wait(WNOHANG, status, usage);
    if (state != ChildState::kRunning) return state;
    const int left = MillisecondsLeft(deadline);
    if (left < 0) return ChildState::kRunning;
    std::this_thread::sleep_for(std::min(pause, std::chrono::milliseconds(left)));
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}

// --- reasons -------------------------------------------------------------------

std::string NumberText(double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

std::string BytesText(std::uint64_t bytes) {
  static constexpr struct {
    std::uint64_t size;
    const char* name;
  } kUnits[] = {{1ull << 40, "TiB"}, {1ull << 30, "GiB"}, {1ull << 20, "MiB"}, {1ull << 10, "KiB"}};
  for (const auto& unit : kUnits) {
    if (bytes < unit.size) continue;
    if (bytes % unit.size == 0) return std::to_string(bytes / unit.size) + ' ' + unit.name;
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text,
                                   static_cast<double>(bytes) / static_cast<double>(unit.size),
                                   std::chars_format::fixed, 1)
                         .ptr;
    return std::string(text, end) + ' ' + unit.name;
  }
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

std::string SignalText(int signal) {
  static constexpr struct {
    int number;
    const char* name;
  } kNames[] = {
      {SIGSEGV, "SIGSEGV"}, {SIGABRT, "SIGABRT"}, {SIGBUS, "SIGBUS"},   {SIGFPE, "SIGFPE"},
      {SIGILL, "SIGILL"},   {SIGTRAP, "SIGTRAP"}, {SIGSYS, "SIGSYS"},   {SIGKILL, "SIGKILL"},
      {SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"},   {SIGHUP, "SIGHUP"},   {SIGQUIT, "SIGQUIT"},
      {SIGALRM, "SIGALRM"}, {SIGUSR1, "SIGUSR1"}, {SIGUSR2, "SIGUSR2"}, {SIGXCPU, "SIGXCPU"},
      {SIGXFSZ, "SIGXFSZ"}, {SIGPIPE, "SIGPIPE"},
  };
  std::string text = "signal " + std::to_string(signal);
  for (const auto& name : kNames)
    if (name.number == signal) return text + ", " + name.name;
  return text;
}

// The last line the child wrote on its standard output or error, in
// printable ASCII and at most 200 bytes, for a reason: a library's last
// words before it aborts. "" when there is none.
std::string LastLine(const std::string& diagnostics) {
  std::size_t end = diagnostics.size();
  while (end > 0 && (diagnostics[end - 1] == '\n' || diagnostics[end - 1] == '\r' ||
                     diagnostics[end - 1] == ' '))
    --end;
  const std::size_t newline = diagnostics.rfind('\n', end == 0 ? 0 : end - 1);
  std::size_t start = newline == std::string::npos || end == 0 ? 0 : newline + 1;
  start = std::max(start, end > 200 ? end - 200 : 0);
  std::string line = diagnostics.substr(start, end - start);
  for (char& c : line)
    if (c < 0x20 || c > 0x7E) c = '?';
  return line;
}

std::string WithLastLine(std::string reason, const std::string& diagnostics) {
  const std::string line = LastLine(diagnostics);
  if (!line.empty()) reason += "; it last wrote \"" + line + '"';
  return reason;
}

bool ValidLimits(const IsolationLimits& limits) {
  return limits.memoryBytes > 0 && std::isfinite(limits.cpuSeconds) && limits.cpuSeconds > 0 &&
         std::isfinite(limits.wallSeconds) && limits.wallSeconds > 0;
}

IsolatedResult CannotStart(const std::string& what, int error) {
  IsolatedResult result;
  result.outcome = IsolatedResult::Outcome::kCannotStart;
  result.reason = "the reader could not be started: " + what;
  if (error != 0) result.reason += " (" + std::generic_category().message(error) + ')';
  return result;
}

}  // namespace

// --- the sink ------------------------------------------------------------------

bool OutputSink::Write(std::string_view bytes) {
  if (!open_) return false;
  if (bytes.empty()) return true;
  if (bytes.size() > sizeof buffer_ - used_) {
    if (!Flush()) return false;
    if (bytes.size() >= sizeof buffer_) {
      open_ = WriteAll(fd_, bytes.data(), bytes.size());
      return open_;
    }
  }
  std::memcpy(buffer_ + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
  return true;
}

bool OutputSink::Flush() {
  if (!open_) return false;
  const std::size_t size = used_;
  used_ = 0;
  if (size > 0 && !WriteAll(fd_, buffer_, size)) open_ = false;
  return open_;
}

// --- RunIsolated ---------------------------------------------------------------

IsolatedResult RunIsolated(const std::function<void(OutputSink&)>& work,
                           const IsolationLimits& limits) {
  using Outcome = IsolatedResult::Outcome;
  if (!ValidLimits(limits)) return CannotStart("its limits are not valid", 0);

  Pipe output, status, diagnostics;
  if (!MakePipe(output) || !MakePipe(status) || !MakePipe(diagnostics))
    return CannotStart("no pipe", errno);

  // A year is as long as any wall clock needs to be, and keeps the
  // arithmetic below in range.
  const double wallSeconds = std::min(limits.wallSeconds, 365.0 * 24 * 3600);
  const rlim_t cpuSeconds =
      static_cast<rlim_t>(std::ceil(std::min(limits.cpuSeconds, 365.0 * 24 * 3600)));
  const ChildSetup setup{.parent = ::getpid(),
                         .pageSize = ::sysconf(_SC_PAGESIZE),
                         .memoryBytes = limits.memoryBytes,
                         .cpuSeconds = cpuSeconds,
                         .outputFd = output.write.get(),
                         .statusFd = status.write.get(),
                         .diagnosticsFd = diagnostics.write.get()};
  const Clock::time_point deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                        std::chrono::duration<double>(wallSeconds));

  const pid_t pid = ::fork();
  if (pid < 0) return CannotStart("no new process", errno);
  if (pid == 0) {
    int outputFd = -1;
    const int statusFd = SetUpChild(setup, outputFd);
    OutputSink sink(outputFd);
    RunWork(work, sink, statusFd);
  }

  ChildProcess child(pid);
  output.write.Close();
  status.write.Close();
  diagnostics.write.Close();

  IsolatedResult result;
  std::string record;
  bool overLimit = false;
  bool timedOut = false;
  pollfd watched[3] = {{output.read.get(), POLLIN, 0},
                       {status.read.get(), POLLIN, 0},
                       {diagnostics.read.get(), POLLIN, 0}};
  char buffer[64 * 1024];
  while (!overLimit && (watched[0].fd >= 0 || watched[1].fd >= 0 || watched[2].fd >= 0)) {
    const int left = MillisecondsLeft(deadline);
    if (left < 0) {
      timedOut = true;
      break;
    }
    const int ready = ::poll(watched, 3, left);
    if (ready < 0 && errno != EINTR) {
      // Out of kernel memory for the moment: try again, the deadline still holds.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    if (ready <= 0) continue;
    for (int i = 0; i < 3 && !overLimit; ++i) {
      pollfd& watch = watched[i];
      if (watch.fd < 0 || watch.revents == 0) continue;
      const ssize_t size = ::read(watch.fd, buffer, sizeof buffer);
      if (size < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (size <= 0) {
        watch.fd = -1;  // the end (or a broken pipe); poll() passes over it from now on
        continue;
      }
      const auto got = static_cast<std::size_t>(size);
      if (i == 0) {
        const std::uint64_t room = limits.outputBytes - result.output.size();
        if (got > room) {
          result.output.append(buffer, static_cast<std::size_t>(room));
          overLimit = true;
        } else {
          result.output.append(buffer, got);
        }
      } else if (i == 1) {
        record.append(buffer,
                      std::min(got, kMaxStatusBytes - std::min(record.size(), kMaxStatusBytes)));
      } else {
        result.diagnostics.append(buffer, got);
        if (result.diagnostics.size() > 2 * kMaxDiagnosticsBytes)
          result.diagnostics.erase(0, result.diagnostics.size() - kMaxDiagnosticsBytes);
      }
    }
  }
  if (result.diagnostics.size() > kMaxDiagnosticsBytes)
    result.diagnostics.erase(0, result.diagnostics.size() - kMaxDiagnosticsBytes);

  int waitStatus = 0;
  rusage usage{};
  ChildState state = ChildState::kRunning;
  if (!overLimit && !timedOut) {
    state = WaitUntil(child, deadline, waitStatus, usage);
    timedOut = state == ChildState::kRunning;
  }
  if (state == ChildState::kRunning) {
    child.Kill();
    state = child.Wait(0, waitStatus, usage);
  }

  const bool ended = state == ChildState::kEnded;
  if (ended && WIFEXITED(waitStatus)) result.exitCode = WEXITSTATUS(waitStatus);
  if (ended && WIFSIGNALED(waitStatus)) result.signal = WTERMSIG(waitStatus);
  const double cpuUsed = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;

  if (overLimit) {
    result.outcome = Outcome::kOutputLimit;
    result.reason =
        "the reader wrote more than its " + BytesText(limits.outputBytes) + " of output";
  } else if (timedOut) {
    result.outcome = Outcome::kTimeLimit;
    result.reason = "the reader did not finish within its " + NumberText(wallSeconds) + " s";
  } else if (result.signal == SIGXCPU ||
             (result.signal == SIGKILL && cpuUsed >= static_cast<double>(cpuSeconds))) {
    result.outcome = Outcome::kCpuLimit;
    result.reason = "the reader used up its " + std::to_string(cpuSeconds) + " s of processor time";
  } else if (result.signal != 0) {
    result.outcome = Outcome::kCrashed;
    result.reason =
        WithLastLine("the reader crashed (" + SignalText(result.signal) + ')', result.diagnostics);
  } else {
    const char kind = record.empty() ? '\0' : record[0];
    const std::string message = record.empty() ? std::string() : record.substr(1);
    switch (kind) {
      case kStatusDone: result.outcome = Outcome::kDone; break;
      case kStatusFailed:
        result.outcome = Outcome::kFailed;
        result.reason = message.empty() ? "the reader failed without saying why" : message;
        break;
      case kStatusOutOfMemory:
        result.outcome = Outcome::kOutOfMemory;
        result.reason = kMemoryLimitEnforced ? "the reader ran out of its " +
                                                   BytesText(limits.memoryBytes) + " of memory"
                                             : "the reader ran out of memory";
        break;
      case kStatusNoLimits:
        result.outcome = Outcome::kCannotStart;
        result.reason =
            "the reader could not be started: its limit on " + message + " could not be set";
        break;
      case kStatusExitCalled:
        result.outcome = Outcome::kCrashed;
        result.reason = WithLastLine("the reader ended its process (exit) before it finished",
                                     result.diagnostics);
        break;
      default:
        if (result.exitCode == kSetUpFailedExit) {
          result.outcome = Outcome::kCannotStart;
          result.reason = "the reader could not be started: its process could not be set up";
        } else if (ended) {
          result.outcome = Outcome::kCrashed;
          result.reason = WithLastLine("the reader stopped before it finished (exit code " +
                                           std::to_string(result.exitCode) + ')',
                                       result.diagnostics);
        } else {
          result.outcome = Outcome::kCrashed;
          result.reason =
              "the reader ended without a word, and how is not known (its exit status "
              "was taken elsewhere)";
        }
        break;
    }
  }
  return result;
}

}  // namespace readers
