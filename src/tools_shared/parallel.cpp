#include "tools_shared/parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace tools {
namespace {

// Joins its threads when it goes, also when an exception passes.
class JoinedThreads {
 public:
  JoinedThreads() = default;
  ~JoinedThreads() {
    for (std::thread& t : threads_)
      if (t.joinable()) t.join();
  }
  JoinedThreads(const JoinedThreads&) = delete;
  JoinedThreads& operator=(const JoinedThreads&) = delete;

  // False when the system cannot start another thread.
  template <class F>
  bool Start(F&& f) {
    try {
      threads_.emplace_back(std::forward<F>(f));
      return true;
    } catch (const std::system_error&) { return false; }
  }

 private:
  std::vector<std::thread> threads_;
};

}  // namespace

void ForEachParallel(std::size_t count, std::size_t progressEvery,
                     const std::function<void(std::size_t)>& work,
                     const std::function<void(std::size_t done)>& progress) {
  std::atomic<std::size_t> next{0}, finished{0};
  std::exception_ptr failure;
  std::mutex failureLock;
  auto fail = [&] {
    const std::lock_guard<std::mutex> lock(failureLock);
    if (!failure) failure = std::current_exception();
    next = count;
  };
  std::size_t reported = 0;  // by the calling thread, the one that reports
  auto run = [&](bool reports) {
    for (std::size_t i; (i = next++) < count;) {
      try {
        work(i);
      } catch (...) { fail(); }
      const std::size_t done = ++finished;
      if (reports && progress && done - reported >= progressEvery) {
        reported = done;
        try {
          progress(done);
        } catch (...) { fail(); }
      }
    }
  };
  {
    JoinedThreads helpers;
    const unsigned cores = std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
    for (unsigned k = 1; k < cores && count > progressEvery / 16; ++k)
      if (!helpers.Start([&run] { run(false); })) break;
    run(true);
  }
  if (failure) std::rethrow_exception(failure);
  // On a busy machine the other threads may take every item before the
  // calling thread gets one: the end is always reported.
  if (progress && count > 0 && reported != count) progress(count);
}

}  // namespace tools
