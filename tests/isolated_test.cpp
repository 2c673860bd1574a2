// A reader run in a process of its own: whatever the work does (finish,
// throw, crash, spin, sleep, swell, talk too much, quit), the caller gets
// one outcome with a reason, the output is whole when the work finished, and
// no child process or descriptor is left behind.

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "readers/isolated.h"

namespace readers {
// Outcomes by name in the test's messages.
void PrintTo(IsolatedResult::Outcome outcome, std::ostream* out) {
  static const char* const kNames[] = {"kDone",     "kFailed",    "kCrashed",     "kOutOfMemory",
                                       "kCpuLimit", "kTimeLimit", "kOutputLimit", "kCannotStart"};
  *out << kNames[static_cast<int>(outcome)];
}
}  // namespace readers

namespace {

using readers::IsolatedResult;
using readers::IsolationLimits;
using readers::OutputSink;
using Outcome = IsolatedResult::Outcome;
using Work = std::function<void(OutputSink&)>;

// Limits for work that ends by itself: roomy, so that a slow machine never
// turns a finished reader into a limit.
IsolationLimits Roomy() {
  IsolationLimits limits;
  limits.memoryBytes = 256u << 20;
  limits.cpuSeconds = 30;
  limits.wallSeconds = 60;
  limits.outputBytes = 64u << 20;
  return limits;
}

// A text of `size` bytes that shows where a byte went missing or moved.
std::string Pattern(std::size_t size) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + (i * 7 + i / 4099) % 26);
  return text;
}

std::size_t OpenDescriptors() {
  std::size_t count = 0;
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return 0;
  while (const dirent* entry = ::readdir(dir))
    if (entry->d_name[0] != '.') ++count;
  ::closedir(dir);
  return count;
}

// Every case ends with no child of the test left, reaped or not.
class Isolated : public ::testing::Test {
 protected:
  void TearDown() override {
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "a child is left behind";
    EXPECT_EQ(errno, ECHILD);
  }
};

TEST_F(Isolated, EachWayTheWorkEndsIsOneOutcome) {
  const std::string big = Pattern(10'000'000);  // far more than a pipe holds
  const struct {
    const char* what;
    Work work;
    Outcome outcome;
    std::string output;  // whole, for kDone
    const char* reasonHas;
    int signal;
  } cases[] = {
      {"nothing", [](OutputSink&) {}, Outcome::kDone, "", "", 0},
      {"a little",
       [](OutputSink& out) {
         out.Write("north ");
         out.Write("");
         out.Write("field");
       },
       Outcome::kDone, "north field", "", 0},
      {"10 MB in pieces of all sizes",
       [&big](OutputSink& out) {
         std::size_t at = 0;
         for (std::size_t piece = 1; at < big.size(); piece = piece * 3 % 200'003 + 1) {
           const std::size_t size = std::min(piece, big.size() - at);
           out.Write(std::string_view(big).substr(at, size));
           at += size;
         }
       },
       Outcome::kDone, big, "", 0},
      {"throws after some output",
       [](OutputSink& out) {
         out.Write("half");
         throw std::runtime_error("the sheet's table of strings is cut short");
       },
       Outcome::kFailed, "", "the sheet's table of strings is cut short", 0},
      {"throws a non-exception", [](OutputSink&) { throw 42; }, Outcome::kFailed, "",
       "unknown kind", 0},
      {"segfaults", [](OutputSink&) { std::raise(SIGSEGV); }, Outcome::kCrashed, "",
       "crashed (signal 11, SIGSEGV)", SIGSEGV},
      {"aborts after a last word",
       [](OutputSink&) {
         std::fputs("reader: failed to allocate 4096 bytes\n", stderr);
         std::abort();
       },
       Outcome::kCrashed, "", "SIGABRT); it last wrote \"reader: failed to allocate 4096 bytes\"",
       SIGABRT},
      {"calls exit",
       [](OutputSink& out) {
         out.Write("x");
         std::exit(0);
       },
       Outcome::kCrashed, "", "ended its process (exit)", 0},
      {"leaves with _exit(0)", [](OutputSink&) { ::_exit(0); }, Outcome::kCrashed, "",
       "stopped before it finished (exit code 0)", 0},
      {"talks a lot on its standard error",
       [](OutputSink& out) {
         const std::string line = Pattern(99) + '\n';
         for (int i = 0; i < 20'000; ++i) ::write(STDERR_FILENO, line.data(), line.size());
         out.Write("still here");
       },
       Outcome::kDone, "still here", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const IsolatedResult result = readers::RunIsolated(c.work, Roomy());
    EXPECT_EQ(result.outcome, c.outcome) << result.reason;
    if (c.outcome == Outcome::kDone) {
      EXPECT_TRUE(result.output == c.output) << result.output.size() << " bytes";
      EXPECT_EQ(result.reason, "");
      EXPECT_EQ(result.exitCode, 0);
    }
    EXPECT_NE(result.reason.find(c.reasonHas), std::string::npos) << result.reason;
    EXPECT_EQ(result.signal, c.signal);
    EXPECT_LE(result.diagnostics.size(), readers::kMaxDiagnosticsBytes);
  }
}

TEST_F(Isolated, OutputIsKeptUpToItsLimitAndNoFurther) {
  for (const std::size_t written : {std::size_t{1000}, std::size_t{1001}, std::size_t{5'000'000}}) {
    SCOPED_TRACE(written);
    IsolationLimits limits = Roomy();
    limits.outputBytes = 1000;
    const std::string text = Pattern(written);
    const IsolatedResult result = readers::RunIsolated(
        [&text](OutputSink& out) {
          out.Write(text);
          out.Flush();
          if (text.size() > 1000) ::pause();  // the parent must not wait for an end
        },
        limits);
    if (written == 1000) {
      EXPECT_EQ(result.outcome, Outcome::kDone) << result.reason;
      EXPECT_EQ(result.output, text);
    } else {
      EXPECT_EQ(result.outcome, Outcome::kOutputLimit) << result.reason;
      EXPECT_EQ(result.output, text.substr(0, 1000));
      EXPECT_EQ(result.reason, "the reader wrote more than its 1000 bytes of output");
      EXPECT_EQ(result.signal, SIGKILL);
    }
  }
}

TEST_F(Isolated, ProcessorTimeEndsAReaderThatSpins) {
  // The second case ignores SIGXCPU, so the hard limit a second later ends it.
  for (const bool ignoresFirstSignal : {false, true}) {
    SCOPED_TRACE(ignoresFirstSignal);
    IsolationLimits limits = Roomy();
    limits.cpuSeconds = 0.5;  // a whole second, the smallest there is
    const IsolatedResult result = readers::RunIsolated(
        [ignoresFirstSignal](OutputSink&) {
          if (ignoresFirstSignal) std::signal(SIGXCPU, SIG_IGN);
          volatile std::uint64_t turns = 0;
          for (;;) turns = turns + 1;
        },
        limits);
    EXPECT_EQ(result.outcome, Outcome::kCpuLimit) << result.reason;
    EXPECT_EQ(result.signal, ignoresFirstSignal ? SIGKILL : SIGXCPU);
    EXPECT_EQ(result.reason, "the reader used up its 1 s of processor time");
  }
}

TEST_F(Isolated, TheWallClockEndsAReaderThatWaits) {
  // One sleeps (no processor time), one closes its pipes first, so the
  // parent sees them end and must still keep the deadline.
  const Work cases[] = {
      [](OutputSink& out) {
        out.Write("begun");
        out.Flush();
        for (;;) ::pause();
      },
      [](OutputSink&) {
        for (int fd = 0; fd < 1024; ++fd) ::close(fd);
        for (;;) ::pause();
      },
  };
  for (const Work& work : cases) {
    IsolationLimits limits = Roomy();
    limits.wallSeconds = 0.5;
    const IsolatedResult result = readers::RunIsolated(work, limits);
    EXPECT_EQ(result.outcome, Outcome::kTimeLimit) << result.reason;
    EXPECT_EQ(result.reason, "the reader did not finish within its 0.5 s");
    EXPECT_EQ(result.signal, SIGKILL);
  }
}

TEST_F(Isolated, MemoryIsWhatTheWorkAddsToTheProcess) {
  if (!readers::kMemoryLimitEnforced)
    GTEST_SKIP() << "no memory limit under this sanitizer: it reserves terabytes of address space";
  // The caller holds 128 MiB of address space already (a tool with its
  // disc in memory); the work's 64 MiB come on top of it.
  constexpr std::size_t kCallersBytes = 128u << 20;
  void* const callers =
      ::mmap(nullptr, kCallersBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(callers, MAP_FAILED);
  IsolationLimits limits = Roomy();
  limits.memoryBytes = 64u << 20;
  const IsolatedResult fits = readers::RunIsolated(
      [](OutputSink& out) {
        std::vector<char> block(48u << 20, 'x');
        out.Write(std::string_view(block.data(), 2));
      },
      limits);
  EXPECT_EQ(fits.outcome, Outcome::kDone) << fits.reason;
  EXPECT_EQ(fits.output, "xx");

  const IsolatedResult swells = readers::RunIsolated(
      [](OutputSink&) {
        std::vector<std::unique_ptr<char[]>> blocks;
        for (;;) blocks.push_back(std::make_unique<char[]>(1u << 20));
      },
      limits);
  EXPECT_EQ(swells.outcome, Outcome::kOutOfMemory) << swells.reason;
  EXPECT_EQ(swells.reason, "the reader ran out of its 64 MiB of memory");
  ::munmap(callers, kCallersBytes);
}

TEST_F(Isolated, TheChildHasNoneOfTheCallersSignalsNorDescriptors) {
  // The caller handles SIGUSR1 and blocks SIGUSR2; in the child both end it.
  struct sigaction handler {
  }, before{};
  handler.sa_handler = [](int) {};
  sigemptyset(&handler.sa_mask);
  ASSERT_EQ(::sigaction(SIGUSR1, &handler, &before), 0);
  sigset_t usr2, mask;
  sigemptyset(&usr2);
  sigaddset(&usr2, SIGUSR2);
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &usr2, &mask), 0);
  for (const int signal : {SIGUSR1, SIGUSR2}) {
    const IsolatedResult result =
        readers::RunIsolated([signal](OutputSink&) { std::raise(signal); }, Roomy());
    EXPECT_EQ(result.outcome, Outcome::kCrashed) << result.reason;
    EXPECT_EQ(result.signal, signal);
  }
  ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  ::sigaction(SIGUSR1, &before, nullptr);

  // A pipe of the caller's (another reader's, started by another thread) is
  // not open in the child.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const IsolatedResult result = readers::RunIsolated(
      [&fds](OutputSink& out) {
        out.Write(::fcntl(fds[0], F_GETFD) < 0 && ::fcntl(fds[1], F_GETFD) < 0 ? "closed" : "open");
      },
      Roomy());
  ::close(fds[0]);
  ::close(fds[1]);
  EXPECT_EQ(result.output, "closed");
}

// Set in the child only, before it calls exit(): the caller's exit handler
// must not run there.
bool exitingChild = false;

TEST_F(Isolated, ExitInTheChildRunsNoneOfTheCallersExitHandlers) {
  static const bool registered = [] {
    return std::atexit([] {
             if (exitingChild) std::fputs("the caller's exit handler ran\n", stderr);
           }) == 0;
  }();
  ASSERT_TRUE(registered);
  const IsolatedResult result = readers::RunIsolated(
      [](OutputSink&) {
        exitingChild = true;
        std::exit(3);
      },
      Roomy());
  EXPECT_EQ(result.outcome, Outcome::kCrashed) << result.reason;
  EXPECT_EQ(result.diagnostics.find("exit handler ran"), std::string::npos) << result.diagnostics;
}

TEST_F(Isolated, InvalidLimitsStartNothing) {
  IsolationLimits noMemory = Roomy(), noTime = Roomy(), endless = Roomy();
  noMemory.memoryBytes = 0;
  noTime.cpuSeconds = 0;
  endless.wallSeconds = std::numeric_limits<double>::infinity();
  for (const IsolationLimits& limits : {noMemory, noTime, endless}) {
    const IsolatedResult result = readers::RunIsolated([](OutputSink&) {}, limits);
    EXPECT_EQ(result.outcome, Outcome::kCannotStart);
    EXPECT_EQ(result.reason, "the reader could not be started: its limits are not valid");
  }
}

TEST_F(Isolated, HundredsOfRunsLeaveNoDescriptorOpen) {
  const std::size_t before = OpenDescriptors();
  ASSERT_GT(before, 0u);
  IsolationLimits limits = Roomy();
  limits.outputBytes = 100;
  const Work works[] = {
      [](OutputSink& out) { out.Write("row"); },
      [](OutputSink&) { throw std::runtime_error("bad"); },
      [](OutputSink&) { std::raise(SIGSEGV); },
      [](OutputSink& out) {
        out.Write(std::string(1000, 'x'));
        out.Flush();
        ::pause();
      },
  };
  const Outcome outcomes[] = {Outcome::kDone, Outcome::kFailed, Outcome::kCrashed,
                              Outcome::kOutputLimit};
  for (int run = 0; run < 200; ++run)
    ASSERT_EQ(readers::RunIsolated(works[run % 4], limits).outcome, outcomes[run % 4]) << run;
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(Isolated, ThreadsRunReadersSideBySide) {
  // As ForEachParallel would: each thread gets its own child's output.
  std::vector<std::thread> threads;
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &wrong] {
      for (int run = 0; run < 25; ++run) {
        const std::string expected = Pattern(100'000 + t * 1000 + run);
        const IsolatedResult result =
            readers::RunIsolated([&expected](OutputSink& out) { out.Write(expected); }, Roomy());
        if (!result.done() || result.output != expected) ++wrong[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

}  // namespace
