#pragma once
// A library that was not written for hostile files, run in a process of its
// own: RunIsolated forks (no exec) and runs the work in the child, which
// hands its result back through a pipe. The child has limits on its memory,
// its processor time and its output, and the parent a wall clock; a crash, a
// hang or a limit ends that one child and becomes a plain reason ("the
// reader crashed (signal 11, SIGSEGV)"), and the tool goes on with the next
// file. Nothing here knows a file format: the table readers bring the work.
//
// POSIX only (fork, pipes, setrlimit), with a few Linux extras named where
// they are used; the publisher's tools are not built for Windows.
//
// What the child is:
// - A copy of the calling process made by fork(). Only the calling thread
//   goes on in it, so a lock another thread held at that moment stays held
//   there for good. glibc resets the locks of malloc and stdio in the child,
//   so those are usable; anything else the work needs (a mutex of ours, a
//   library's own lock) must not be held by another thread when RunIsolated
//   is called. Call it from the main thread between parallel steps, or make
//   sure the work needs nothing a worker may hold. A child that deadlocks all
//   the same is ended by the wall clock like any other hang: the file is not
//   read, the tool is not stuck. Keep the work simple: open the file, run the
//   library, write the result.
// - Cut off from the caller: its signal handlers are back to the defaults,
//   no signal is blocked, SIGPIPE and SIGXFSZ are ignored (a write that
//   cannot be done fails instead of ending the child). Standard input is
//   /dev/null; standard output and error go to a pipe of their own, whose
//   last bytes come back as IsolatedResult::diagnostics (a library's
//   warnings, a sanitizer's report). Every other descriptor is closed, so
//   the work opens what it reads itself, and children that other threads
//   start at the same time hold none of each other's pipes. On Linux the
//   child is killed when the calling thread ends (PR_SET_PDEATHSIG), so a
//   tool that dies leaves no reader behind.
// - Ended with _exit(), never exit() or a return into the caller's stack: the
//   caller's atexit handlers, static destructors and stdio buffers are its
//   own. A library that calls exit() itself reaches a handler the child put
//   first, which ends it with _exit() too (reported as a crash: the work did
//   not finish).
//
// The limits (setrlimit in the child, the wall clock in the parent):
// - Memory: RLIMIT_AS, set to the address space the child starts with (the
//   caller's, copied by fork) plus memoryBytes, so memoryBytes is what the
//   work may add whatever the tool's own size. An allocation beyond it fails:
//   operator new throws std::bad_alloc, which the child catches and reports
//   as out of memory. malloc returns null instead, and a library that then
//   aborts (libmdb through glib does) is reported as a crash with SIGABRT:
//   an abort does not say why, and guessing from the memory in use would be
//   wrong as often as right. The library's last words ("failed to allocate
//   ...") are in the reason, from the diagnostics. Under AddressSanitizer,
//   ThreadSanitizer or MemorySanitizer no memory limit is set
//   (kMemoryLimitEnforced is false): they reserve terabytes of address space
//   for their shadow memory, which any RLIMIT_AS would forbid.
// - Processor time: RLIMIT_CPU, in whole seconds (cpuSeconds rounded up),
//   with the hard limit a second later: SIGXCPU at the first, SIGKILL at the
//   second if the work ignores the first. Either is reported as the CPU
//   limit.
// - Core dumps (RLIMIT_CORE) and files written (RLIMIT_FSIZE) are 0: the
//   child writes nothing but its pipes.
// - Wall clock: the parent waits on the pipes with poll() until the deadline,
//   then kills the child (SIGKILL) and reaps it.
// - Output: the parent keeps at most outputBytes; when the work writes more,
//   the parent stops reading and kills the child.
//
// The parent only reads from its pipes, so SIGPIPE never concerns it. It
// always reaps the child, also when its own code throws (an allocation for
// the output), and closes every descriptor it opened: RunIsolated can be
// called for hundreds of files in a row, and from several threads at once.
// SIGCHLD must not be ignored (SIG_IGN) in the calling process, nor taken by
// a handler that reaps every child: the child's exit status would be lost.
// The tools leave it alone.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "readers/bounds.h"

namespace readers {

// False in builds under a sanitizer that reserves a huge address space: the
// memory limit is not set there (see above).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kMemoryLimitEnforced = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
inline constexpr bool kMemoryLimitEnforced = false;
#else
inline constexpr bool kMemoryLimitEnforced = true;
#endif
#else
inline constexpr bool kMemoryLimitEnforced = true;
#endif

// What one child may use. Every value must be above 0 (outputBytes may be 0)
// and the times finite; the defaults are the table readers' (bounds.h).
struct IsolationLimits {
  std::uint64_t memoryBytes = kTableReaderMemoryBytes;  // added to the child's start
  double cpuSeconds = kTableReaderCpuSeconds;           // rounded up to whole seconds
  double wallSeconds = kTableReaderWallSeconds;         // from the start to the reaping
  std::uint64_t outputBytes = kTableReaderOutputBytes;  // through the sink
};

// How a child ended, and what it handed back.
struct IsolatedResult {
  enum class Outcome {
    kDone,         // the work returned; output is complete
    kFailed,       // the work threw an exception: reason is its message
    kCrashed,      // a signal, or an end the work did not make (exit(), _exit())
    kOutOfMemory,  // an allocation failed (std::bad_alloc)
    kCpuLimit,     // the processor time ran out
    kTimeLimit,    // the wall clock ran out
    kOutputLimit,  // the work wrote more than outputBytes
    kCannotStart,  // no child: invalid limits, no pipe, no fork, no limits set
  };
  Outcome outcome = Outcome::kCannotStart;
  int exitCode = -1;  // the child's exit code when it exited, else -1
  int signal = 0;     // the signal that ended it (SIGKILL when a limit did), else 0
  // What the work wrote, at most outputBytes; only kDone's is complete.
  std::string output;
  // The last bytes (at most kMaxDiagnosticsBytes) the child wrote on its
  // standard output and error.
  std::string diagnostics;
  // Plain words for the publisher, "" for kDone: "the reader crashed (signal
  // 11, SIGSEGV)", "the reader ran out of its 512 MiB of memory".
  std::string reason;

  bool done() const { return outcome == Outcome::kDone; }
};

inline constexpr std::size_t kMaxDiagnosticsBytes = 16 * 1024;

// The work's way back to the parent, made by RunIsolated in the child. It
// gathers writes up to 64 KiB and hands them on with write(2); what is
// gathered goes when the work returns or throws, or at Flush.
class OutputSink {
 public:
  OutputSink(const OutputSink&) = delete;
  OutputSink& operator=(const OutputSink&) = delete;

  // Adds bytes to the output. False once the parent takes no more (it has
  // stopped reading); the work may stop then, and what it writes is dropped.
  bool Write(std::string_view bytes);
  // Hands on what is gathered now (the child does at the end; the work need
  // not). False as for Write.
  bool Flush();

 private:
  friend IsolatedResult RunIsolated(const std::function<void(OutputSink&)>& work,
                                    const IsolationLimits& limits);
  explicit OutputSink(int fd) : fd_(fd) {}

  int fd_;
  bool open_ = true;
  std::size_t used_ = 0;
  char buffer_[64 * 1024];
};

// Runs work(sink) in a child process under `limits` and reports how it
// ended. The work writes its result through the sink and returns; to fail
// it throws (std::exception's what() becomes the reason). Blocks until the
// child has ended and been reaped, at most limits.wallSeconds and the time
// to reap a killed process.
IsolatedResult RunIsolated(const std::function<void(OutputSink&)>& work,
                           const IsolationLimits& limits);

}  // namespace readers
