#pragma once
// Files a disc image can carry that are not regular files: named pipes and
// links to devices. Made by the tests in their own temporary folders; the
// guard makes a read that blocks fail the test instead of hanging it.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

// A named pipe at `path` (no writer ever opens it).
inline void MakeFifo(const std::filesystem::path& path) {
  ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
}

// A symbolic link at `path` to `target` (e.g. "/dev/zero").
inline void MakeLink(const std::string& target, const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::create_symlink(target, path, ec);
  ASSERT_FALSE(ec) << path << ": " << ec.message();
}

// Ends the whole test process with SIGALRM when the guarded steps take longer
// than `seconds`: a read that blocks then fails the run rather than hanging it.
class HangGuard {
 public:
  explicit HangGuard(unsigned seconds = 20) { ::alarm(seconds); }
  ~HangGuard() { ::alarm(0); }
  HangGuard(const HangGuard&) = delete;
  HangGuard& operator=(const HangGuard&) = delete;
};
