#pragma once
// What a file was at one moment, to tell whether it changed since: the
// read-ahead and the start-up helper hand out a picture only while its file
// still has the stamp it had when it was read.

#include <cstdint>
#include <string>

// What a file was at one moment: a regular file of this size, changed last
// at this time.
struct FileStamp {
  bool regular = false;
  std::uintmax_t size = 0;
  std::int64_t modified = 0;  // the file clock's ticks
  bool operator==(const FileStamp&) const = default;
};
// The stamp of a file the program names (mapped to the host); not regular
// when there is no such file.
FileStamp StampOf(const std::string& fileName);
