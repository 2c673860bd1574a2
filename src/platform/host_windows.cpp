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

#include <io.h>

#include <algorithm>
#include <string>
#include <utility>

namespace host {
namespace {

// The copy supplies the terminating null that a string_view need not have. A path that cannot be
// queried gives INVALID_FILE_ATTRIBUTES, which the callers must test for.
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
  // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too, so without the first test a
  // missing path would pass for a directory.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::string GetCurrentDir() {
  // Without a buffer the call returns the size needed, terminating null included: 8 for C:\DATA.
  // The second call returns the length without it, 7, and the string is cut to that.
  const DWORD needed = ::GetCurrentDirectoryA(0, nullptr);
  if (needed == 0) return std::string();
  std::string buffer(needed, '\0');
  const DWORD length = ::GetCurrentDirectoryA(needed, buffer.data());
  // The current folder can change between the two calls. If the new path does not fit, the result
  // is the size it needs, not a length.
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
    // A path that does not fit is cut and the result equals the buffer size, so only a smaller
    // value proves the path whole. The buffer grows from 260 to 520, then 1040, until it fits.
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
  // An empty path becomes "*", the current folder. C: becomes C:*, the current folder of that
  // drive; a backslash after the colon would list its root instead.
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
    // In a do-while loop, continue jumps to the condition, so FindNextFileA still moves on past
    // the skipped entry.
    if (name == "." || name == "..") continue;
    DirEntry item;
    item.name = std::string(name);
    item.isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    item.isHidden = (data.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
    out.push_back(std::move(item));
  } while (::FindNextFileA(find, &data));
  ::FindClose(find);
  // FindNextFileA promises no order of its own. This one goes by bytes, so "Z" comes ahead of "a".
  std::sort(out.begin(), out.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return true;
}

// --- reading files ------------------------------------------------------------

std::string SystemErrorText(int systemError) {
  if (systemError == 0) return std::string();
  char text[512] = {};
  const DWORD n =
      ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       static_cast<DWORD>(systemError), 0, text, sizeof text, nullptr);
  // When no text is found n is 0 and the message stays empty. Otherwise the loop strips the
  // ending, so "Access is denied.\r\n" becomes "Access is denied".
  std::string message(text, n);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == '.' || message.back() == ' '))
    message.pop_back();
  return message;
}

char PathDelimiter() { return '\\'; }

bool ProgramPathCanName(std::string_view) { return true; }

bool HasExecutePermission(const std::string&) { return true; }

bool IsTerminal(std::FILE* stream) { return ::_isatty(::_fileno(stream)) != 0; }

RegularFile::~RegularFile() { Close(); }

namespace {
HANDLE AsHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
}  // namespace

void RegularFile::Close() {
  if (handle_ != kClosed) ::CloseHandle(AsHandle(handle_));
  handle_ = kClosed;
  size_ = 0;
}

ReadStatus RegularFile::Open(const std::string& hostPath) {
  // Closing first means that a failed open leaves the object closed with size 0, not still reading
  // the earlier file.
  Close();
  // FILE_FLAG_OVERLAPPED is not asked for; opening a pipe does not wait for
  // its other end, and the type check below refuses it before any read.
  const HANDLE h = ::CreateFileA(hostPath.c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    return {ReadStatus::Code::kCannotOpen, static_cast<int>(::GetLastError())};
  BY_HANDLE_FILE_INFORMATION info;
  if (::GetFileType(h) != FILE_TYPE_DISK || !::GetFileInformationByHandle(h, &info)) {
    ::CloseHandle(h);
    return {ReadStatus::Code::kNotRegular, 0};
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    ::CloseHandle(h);
    return {ReadStatus::Code::kCannotOpen, ERROR_ACCESS_DENIED};
  }
  handle_ = reinterpret_cast<std::intptr_t>(h);
  // The cast must come before the shift, since a 32-bit value cannot be shifted by 32. High 1 and
  // low 5 give 4294967301 bytes.
  size_ = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  return {};
}

ReadStatus RegularFile::Read(void* dst, std::size_t n, std::size_t& got) {
  got = 0;
  if (handle_ == kClosed) return {ReadStatus::Code::kReadFailed, ERROR_INVALID_HANDLE};
  // ReadFile counts in 32 bits: uncapped, a request of 4 GiB would become 0 and look like the end
  // of the file. One call delivers at most 1 GiB, so a caller wanting more must call again.
  const DWORD want = static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30));
  DWORD read = 0;
  if (!::ReadFile(AsHandle(handle_), dst, want, &read, nullptr))
    return {ReadStatus::Code::kReadFailed, static_cast<int>(::GetLastError())};
  got = read;
  return {};
}

}  // namespace host
