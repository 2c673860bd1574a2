// Host file services on Windows: program paths are already host paths. They
// reach the system through its wide entry points (ToWidePath), because the
// ANSI ones read bytes in the user's code page, which is not Windows-1252 on
// every system and cannot spell every folder name; what the system hands
// back is UTF-8.

#include "host/host.h"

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

// Appends one component (no separators in it) to `out`.
void AppendComponent(std::string_view component, std::wstring& out) {
  // MultiByteToWideChar treats a length of 0 as an error, and there is nothing to append anyway.
  if (component.empty()) return;
  if (!IsValidUtf8(component)) {
    // Every Windows-1252 character lies below U+10000, so each byte becomes exactly one UTF-16
    // unit.
    for (const char c : component)
      out.push_back(static_cast<wchar_t>(Cp1252CodePoint(static_cast<unsigned char>(c))));
    return;
  }
  const int length = static_cast<int>(component.size());
  // The first call only measures. With an explicit length no terminating null is expected or
  // counted, which suits a view into a longer path.
  const int wide = ::MultiByteToWideChar(CP_UTF8, 0, component.data(), length, nullptr, 0);
  if (wide <= 0) return;
  // The text goes behind what `out` already holds, so the old length is kept as the place to
  // write.
  const std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(wide));
  ::MultiByteToWideChar(CP_UTF8, 0, component.data(), length, out.data() + at, wide);
}

// Measures, then converts, like AppendComponent in the other direction; "" stands for empty input
// and for failure.
std::string ToUtf8(std::wstring_view wide) {
  if (wide.empty()) return std::string();
  const int length = static_cast<int>(wide.size());
  const int bytes =
      ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return std::string();
  std::string out(static_cast<std::size_t>(bytes), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, out.data(), bytes, nullptr, nullptr);
  return out;
}

DWORD AttributesOf(std::string_view programPath) {
  return ::GetFileAttributesW(ToWidePath(MapPath(programPath)).c_str());
}

bool IsFolder(DWORD attributes) {
  // INVALID_FILE_ATTRIBUTES has all bits set, the folder bit among them, so it has to be ruled out
  // first or a missing path would pass for a folder.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

std::wstring ToWidePath(std::string_view programPath) {
  std::wstring out;
  // Enough for the whole result: neither encoding needs more UTF-16 units than it has bytes; four
  // UTF-8 bytes give two units.
  out.reserve(programPath.size());
  std::size_t pos = 0;
  for (;;) {
    // Without a further separator find_first_of returns npos, and min turns that into the end of
    // the path. Searching bytes cannot split a character, as UTF-8 uses no ASCII values inside
    // longer sequences. "D:\a/b" gives "D:", "a" and "b" with both separators kept.
    const std::size_t end = std::min(programPath.find_first_of("\\/", pos), programPath.size());
    AppendComponent(programPath.substr(pos, end - pos), out);
    if (end == programPath.size()) return out;
    out.push_back(static_cast<wchar_t>(programPath[end]));
    pos = end + 1;
  }
}

std::string ExtractFilePath(std::string_view path) {
  // "/" does not count here, although ToWidePath splits at it: "C:\a/b" yields "C:\".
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

bool DirectoryExists(std::string_view programPath) { return IsFolder(AttributesOf(programPath)); }

std::string GetCurrentDir() {
  std::wstring buffer;
  // The count includes the terminating null when the buffer is too small, but not on success. For
  // "C:\Temp" this gives 8, and the call in the loop then returns 7, which is less than 8 and
  // means it was written.
  DWORD needed = ::GetCurrentDirectoryW(0, nullptr);
  while (needed != 0) {
    buffer.resize(needed);
    const DWORD length = ::GetCurrentDirectoryW(needed, buffer.data());
    if (length < needed) {  // written; otherwise it grew in between
      buffer.resize(length);
      return length == 0 ? std::string() : ToUtf8(buffer);
    }
    // The folder changed to a longer one between the calls; the returned value is the new size to
    // try.
    needed = length;
  }
  return std::string();
}

bool SetCurrentDir(std::string_view programPath) {
  return ::SetCurrentDirectoryW(ToWidePath(MapPath(programPath)).c_str()) != 0;
}

std::string ExeName() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::string();
    // A path that does not fit is cut and the buffer size returned, so only a smaller value proves
    // the path complete.
    if (length < buffer.size()) {
      buffer.resize(length);
      return ToUtf8(buffer);
    }
    buffer.resize(buffer.size() * 2);  // truncated
  }
}

bool ListDirectory(std::string_view hostPath, std::vector<DirEntry>& out, ListOrder order) {
  out.clear();
  std::wstring pattern = ToWidePath(hostPath);
  // No backslash is added after a colon: "D:" means the current folder of that drive, while "D:\"
  // would be its root. An empty path leaves just "*", which lists the current folder.
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/' &&
      pattern.back() != L':') {
    pattern += L'\\';
  }
  pattern += L'*';
  WIN32_FIND_DATAW data;
  // The basic level leaves out the short 8.3 names, which are not used here, and the large fetch
  // asks for more entries per request.
  const HANDLE find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data,
                                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) {
    // A drive's root has no "." or "..": empty, it lists nothing at all.
    return ::GetLastError() == ERROR_FILE_NOT_FOUND &&
           IsFolder(::GetFileAttributesW(ToWidePath(hostPath.empty() ? "." : hostPath).c_str()));
  }
  do {
    const std::wstring_view name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    DirEntry item;
    item.name = ToUtf8(name);
    item.isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // Files marked as system count as hidden too.
    item.isHidden = (data.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
    out.push_back(std::move(item));
  } while (::FindNextFileW(find, &data));
  // FindNextFileW returns false both at the end and on failure, and only the error code tells them
  // apart. It is read before FindClose, which may change it.
  const DWORD error = ::GetLastError();
  ::FindClose(find);
  // A listing that broke off is dropped, so a caller never takes part of a folder for the whole.
  if (error != ERROR_NO_MORE_FILES) {
    out.clear();
    return false;
  }
  if (order == ListOrder::kByteOrder) {
    std::sort(out.begin(), out.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  }
  return true;
}

// --- reading files ------------------------------------------------------------

std::string SystemErrorText(int systemError) {
  if (systemError == 0) return std::string();
  wchar_t* text = nullptr;  // as long as the message is
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address
  // through the argument, which is why the address of `text` is passed under a cast. The buffer is
  // released with LocalFree.
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
      nullptr, static_cast<DWORD>(systemError), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (n == 0 || text == nullptr) return std::string();
  std::wstring_view message(text, n);
  // System messages usually end in a period and a line break; "Access is denied." followed by CR
  // LF becomes "Access is denied".
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L'.' || message.back() == L' '))
    message.remove_suffix(1);
  // `message` points into the system's buffer, so the conversion has to come before LocalFree.
  std::string utf8 = ToUtf8(message);
  ::LocalFree(text);
  return utf8;
}

char PathDelimiter() { return '\\'; }

bool ProgramPathCanName(std::string_view) { return true; }

bool HasExecutePermission(const std::string&) { return true; }

bool IsTerminal(std::FILE* stream) { return ::_isatty(::_fileno(stream)) != 0; }

bool AvoidSessionBusAutolaunch() { return false; }
bool NoSessionBusSetHere() { return false; }

RegularFile::~RegularFile() { Close(); }

namespace {
// The handle is stored as an integer so that the header does not need windows.h. kClosed, -1, has
// the same value as INVALID_HANDLE_VALUE.
HANDLE AsHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
}  // namespace

void RegularFile::Close() {
  if (handle_ != kClosed) ::CloseHandle(AsHandle(handle_));
  handle_ = kClosed;
  size_ = 0;
}

ReadStatus RegularFile::Open(const std::string& hostPath) {
  // Lets one object be used for several files in turn; after a failed Open it is closed, with size
  // 0.
  Close();
  // Opening a pipe or a device does not wait for anything, and the type check
  // below refuses it before any read. A folder cannot be opened this way
  // (that would take FILE_FLAG_BACKUP_SEMANTICS): ERROR_ACCESS_DENIED.
  const HANDLE h =
      ::CreateFileW(ToWidePath(hostPath).c_str(), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    return {ReadStatus::Code::kCannotOpen, static_cast<int>(::GetLastError())};
  // Pipes and character devices report another type; only disk files go on to the size query.
  if (::GetFileType(h) != FILE_TYPE_DISK) {
    ::CloseHandle(h);
    return {ReadStatus::Code::kNotRegular, 0};
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(h, &info)) {
    // Saved before CloseHandle, which may replace the last error.
    const int error = static_cast<int>(::GetLastError());
    ::CloseHandle(h);
    return {ReadStatus::Code::kCannotOpen, error};
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    ::CloseHandle(h);
    // The same code the system gives when it refuses to open a folder, so callers see one reason
    // for both.
    return {ReadStatus::Code::kCannotOpen, ERROR_ACCESS_DENIED};
  }
  handle_ = reinterpret_cast<std::intptr_t>(h);
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined. A
  // high half of 1 and a low half of 0 make 4294967296 bytes.
  size_ = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  return {};
}

ReadStatus RegularFile::Read(void* dst, std::size_t n, std::size_t& got) {
  got = 0;
  if (handle_ == kClosed) return {ReadStatus::Code::kReadFailed, ERROR_INVALID_HANDLE};
  // ReadFile takes a 32-bit count. Cutting a request of exactly 4 GiB down to 32 bits would leave
  // 0 and look like the end of the file; the cap reads at most 1 GiB, and the caller asks again
  // for the rest.
  const DWORD want = static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30));
  DWORD read = 0;
  if (!::ReadFile(AsHandle(handle_), dst, want, &read, nullptr))
    return {ReadStatus::Code::kReadFailed, static_cast<int>(::GetLastError())};
  got = read;
  return {};
}

}  // namespace host
