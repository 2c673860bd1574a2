#pragma once
// The disc as the publisher's tools read it: its root, the relative paths
// they name its files by, and the bounded whole-file read.
//
// A root is the disc folder as the program's ProgramFolder() would be: a host
// path ending in its delimiter (DiscRoot makes one). Program paths are that
// root followed by the disc's relative paths, written with backslashes.

#include <cstddef>
#include <string>
#include <string_view>

#include "host/host.h"

namespace tools {

// The folder with a trailing delimiter; "" stays "" (the current folder).
std::string DiscRoot(std::string_view folder);

// The folder (a host path) with the host's delimiter appended unless it ends
// with one; "" stays "".
std::string WithDelimiter(std::string folder);

// A program path relative to the root, "/"-separated, as the tools show it.
std::string Shown(std::string_view relative);

// The stored form of a mapped host path, relative to the root.
std::string StoredRelative(const std::string& root, std::string hostPath);

// True when every component of the relative program path is stored with
// exactly that name (also on a file system that ignores letter case).
bool StoredExactly(const std::string& root, std::string_view relative);

// Reads a whole regular file of at most `limit` bytes, as the program reads a
// picture.
host::ReadStatus ReadFile(const std::string& hostPath, std::string& out,
                          std::size_t limit = host::kMaxWholeFileSize);

}  // namespace tools
