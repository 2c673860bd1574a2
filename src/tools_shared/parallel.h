#pragma once
// A loop over independent items on every core.

#include <cstddef>
#include <functional>

namespace tools {

// Runs work(0 .. count-1), spread over up to 16 threads when there are more
// than a few dozen items; the calling thread takes part and calls
// progress(done) about every `progressEvery` items, and progress(count) at
// the end when it has not just reported that. Every thread started is
// joined before this returns, whatever happens. The first exception that
// work or progress raises stops the items not yet begun and is raised again
// here. When no further thread can be started, the threads there are do the
// work.
void ForEachParallel(std::size_t count, std::size_t progressEvery,
                     const std::function<void(std::size_t)>& work,
                     const std::function<void(std::size_t done)>& progress);

}  // namespace tools
