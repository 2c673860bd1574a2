// Host file services on Windows: program paths are already host paths, and
// the ANSI entry points take the disc's Windows-1252 bytes as they are.

#include "platform/host.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <string>
#include <utility>

namespace host {
namespace {

DWORD AttributesOf(std::string_view path) {
  return ::GetFileAttributesA(std::string(path).c_str());
}

}  // namespace

std::string ExtractFilePath(std::string_view path) {
  return detail::UpToLastDelimiter(path, "\\:");
}

std::string ExtractFilePathWindows(std::string_view path) {
  return detail::UpToLastDelimiter(path, "\\:");
}

std::string MapPath(std::string_view programPath) { return std::string(programPath); }

bool FileExists(std::string_view programPath) {
  const DWORD attributes = AttributesOf(programPath);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool DirectoryExists(std::string_view programPath) {
  const DWORD attributes = AttributesOf(programPath);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::string GetCurrentDir() {
  const DWORD needed = ::GetCurrentDirectoryA(0, nullptr);
  if (needed == 0) return std::string();
  std::string buffer(needed, '\0');
  const DWORD length = ::GetCurrentDirectoryA(needed, buffer.data());
  if (length == 0 || length >= needed) return std::string();
  buffer.resize(length);
  return buffer;
}

bool SetCurrentDir(std::string_view programPath) {
  return ::SetCurrentDirectoryA(MapPath(programPath).c_str()) != 0;
}

std::string ExeName() {
  std::string buffer(MAX_PATH, '\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::string();
    if (length < buffer.size()) {
      buffer.resize(length);
      return buffer;
    }
    buffer.resize(buffer.size() * 2);  // truncated
  }
}

bool ListDirectory(std::string_view hostPath, std::vector<DirEntry>& out) {
  out.clear();
  std::string pattern(hostPath);
  if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/' &&
      pattern.back() != ':') {
    pattern += '\\';
  }
  pattern += '*';
  WIN32_FIND_DATAA data;
  const HANDLE find = ::FindFirstFileA(pattern.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  do {
    const std::string_view name = data.cFileName;
    if (name == "." || name == "..") continue;
    DirEntry item;
    item.name = std::string(name);
    item.isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    item.isHidden = (data.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
    out.push_back(std::move(item));
  } while (::FindNextFileA(find, &data));
  ::FindClose(find);
  std::sort(out.begin(), out.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return true;
}

}  // namespace host
