#pragma once
// A folder tree made by a test in the system's temporary folder and removed
// with everything in it when the test ends; files are written with the
// folders they need. No Qt: the checker's and the start page's tests use it.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

class TempTree {
 public:
  // The folder is <temp>/<prefix>XXXXXX, made afresh (mkdtemp).
  explicit TempTree(const std::string& prefix = "tesselcd-tree-") {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("cannot make a temporary folder from " + pattern);
    root_ = pattern;
  }
  ~TempTree() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  // The folder, without a delimiter at the end.
  std::string Root() const { return root_.string(); }
  std::filesystem::path Path(const std::string& relative) const { return root_ / relative; }

  void Write(const std::string& relative, const std::string& bytes) const {
    std::filesystem::create_directories(Path(relative).parent_path());
    std::ofstream(Path(relative), std::ios::binary) << bytes;
  }
  void Remove(const std::string& relative) const { std::filesystem::remove_all(Path(relative)); }
  void Rename(const std::string& from, const std::string& to) const {
    std::filesystem::rename(Path(from), Path(to));
  }

 private:
  std::filesystem::path root_;
};

// A file's bytes; empty when it cannot be read.
inline std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
