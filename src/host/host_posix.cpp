// Host file services on Linux and macOS. Folders are read with opendir/readdir
// because names that are not valid UTF-8 (raw Windows-1252 bytes copied off a
// disc) have to be seen and handed back exactly as stored.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "host/host.h"

#if defined(__APPLE__)
#include <mach-o/dyld.h>
#endif

namespace host {
namespace {

// lstat does not follow a symbolic link, so a link whose target is gone still counts as a stored
// name.
bool EntryExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

std::string AsUtf8(std::string_view component) {
  return IsValidUtf8(component) ? std::string(component) : Cp1252ToUtf8(component);
}

// The stored name in folder `dir` ("" for the current folder; otherwise ending
// with "/") that program component `component` stands for.
std::optional<std::string> ResolveComponent(const std::string& dir, std::string_view component) {
  std::string candidate = dir;
  candidate += component;
  // An exact name is settled without reading the folder and wins over names that differ only in
  // case.
  if (EntryExists(candidate)) return std::string(component);

  if (!IsValidUtf8(component)) {
    std::string converted = Cp1252ToUtf8(component);
    if (EntryExists(dir + converted)) return converted;
  }

  // `dir` is empty for the first component of a relative path, and opendir needs a name for the
  // current folder.
  DIR* folder = ::opendir(dir.empty() ? "." : dir.c_str());
  // A folder that is missing or cannot be read is treated like one without a match.
  if (folder == nullptr) return std::nullopt;
  const std::u32string key = CaseFoldKey(component);
  std::optional<std::string> best;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    // A name that is not smaller than the best so far cannot replace it, so its key is not worked
    // out. With "Foto" and "FOTO" stored, "foto" resolves to "FOTO" whatever order readdir uses.
    if (best && name >= *best) continue;
    if (CaseFoldKey(name) == key) best = std::string(name);
  }
  ::closedir(folder);
  return best;
}

}  // namespace

std::string ExtractFilePath(std::string_view path) {
  return detail::UpToLastDelimiter(path, "\\/");
}

std::string ExtractFilePathWindows(std::string_view path) {
  return detail::UpToLastDelimiter(path, "\\:");
}

// Walks the path from left to right, and `out` holds the resolved part, which is the folder the
// next component is looked up in. With "Bilder/Foto.JPG" stored, "bilder\foto.jpg" first finds
// "Bilder", then looks in "Bilder/" and finds "Foto.JPG".
std::string MapPath(std::string_view programPath) {
  std::string path(programPath);
  std::replace(path.begin(), path.end(), '\\', '/');
  if (path.empty() || EntryExists(path)) return path;

  std::string out;
  std::size_t pos = 0;
  // The root goes into `out` at once; an empty `out` would make the first lookup search the
  // current folder.
  if (path.front() == '/') {
    out = "/";
    pos = 1;
  }
  // Turns false at the first component without a match and stays so, since nothing can be looked
  // up below a folder that was not found.
  bool matching = true;
  for (;;) {
    std::size_t end = path.find('/', pos);
    if (end == std::string::npos) end = path.size();
    const std::string_view component = std::string_view(path).substr(pos, end - pos);
    const bool lookUp = matching && !component.empty() && component != "." && component != "..";
    std::optional<std::string> found;
    if (lookUp) {
      found = ResolveComponent(out, component);
      if (!found) matching = false;
    }
    // A found name is appended byte for byte as stored, even if it is not valid UTF-8, because the
    // system has to be given exactly those bytes. Only components that were not found are
    // re-encoded.
    out += found ? *found : AsUtf8(component);
    // Leaving before the slash is added keeps the ending as written: "a/" has the components "a"
    // and "", and comes out as "a/" again.
    if (end == path.size()) break;
    out += '/';
    pos = end + 1;
  }
  return out;
}

bool FileExists(std::string_view programPath) {
  struct stat st;
  // stat follows symbolic links, so a link counts as what it points to, and one without a target
  // does not exist here.
  return ::stat(MapPath(programPath).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(std::string_view programPath) {
  struct stat st;
  return ::stat(MapPath(programPath).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string GetCurrentDir() {
  std::string buffer(PATH_MAX, '\0');
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
      buffer.resize(std::char_traits<char>::length(buffer.c_str()));
      return buffer;
    }
    // ERANGE means only that the buffer is too small, so it is doubled and the call repeated;
    // another error, such as a deleted current folder, gives "".
    if (errno != ERANGE) return std::string();
    buffer.resize(buffer.size() * 2);
  }
}

bool SetCurrentDir(std::string_view programPath) {
  return ::chdir(MapPath(programPath).c_str()) == 0;
}

std::string ExeName() {
#if defined(__APPLE__)
  // The first call has no room to write and only sets `size` to what is needed.
  std::uint32_t size = 0;
  ::_NSGetExecutablePath(nullptr, &size);
  std::string raw(size, '\0');
  if (::_NSGetExecutablePath(raw.data(), &size) != 0) return std::string();
  raw.resize(std::char_traits<char>::length(raw.c_str()));
  // Resolves symbolic links and relative parts. The result is allocated by realpath and has to be
  // freed; if it fails, the path as the system reported it is used.
  char* resolved = ::realpath(raw.c_str(), nullptr);
  if (resolved == nullptr) return raw;
  std::string result(resolved);
  std::free(resolved);
  return result;
#else
  std::string buffer(PATH_MAX, '\0');
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return std::string();
    // readlink neither ends the text with a null nor reports that it cut it. A completely filled
    // buffer may therefore hold a shortened path and is doubled for another try.
    if (static_cast<std::size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(n));
      return buffer;
    }
    buffer.resize(buffer.size() * 2);
  }
#endif
}

bool ListDirectory(std::string_view hostPath, std::vector<DirEntry>& out, ListOrder order) {
  out.clear();
  const std::string dir = hostPath.empty() ? std::string(".") : std::string(hostPath);
  DIR* folder = ::opendir(dir.c_str());
  if (folder == nullptr) return false;
  // The descriptor belongs to `folder` and goes away with closedir, so it must not be closed
  // separately.
  const int folderFd = ::dirfd(folder);
  while (const dirent* entry = ::readdir(folder)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    DirEntry item;
    item.name = std::string(name);
    item.isHidden = name.front() == '.';
    bool known = false;
#if defined(DT_DIR) && defined(DT_UNKNOWN) && defined(DT_LNK)
    // The type in the entry saves a stat per file. It cannot be used when the file system does not
    // supply it, or for a link, whose target decides.
    if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK) {
      item.isDirectory = entry->d_type == DT_DIR;
      known = true;
    }
#endif
    if (!known) {
      struct stat st;
      // The flags of 0 make fstatat follow links, and the name is looked up relative to the open
      // folder. A link without a target is listed as a non-folder.
      item.isDirectory = ::fstatat(folderFd, entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
    }
    out.push_back(std::move(item));
  }
  ::closedir(folder);
  if (order == ListOrder::kByteOrder) {
    std::sort(out.begin(), out.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  }
  return true;
}

// --- reading files ------------------------------------------------------------

std::string SystemErrorText(int systemError) {
  return systemError != 0 ? std::strerror(systemError) : std::string();
}

char PathDelimiter() { return '/'; }

bool ProgramPathCanName(std::string_view storedName) {
  return storedName.find('\\') == std::string_view::npos;
}

bool HasExecutePermission(const std::string& hostPath) {
  struct stat st;
  // The || order matters: `st` is filled only when stat succeeds, and a file that cannot be
  // examined counts as executable.
  return ::stat(hostPath.c_str(), &st) != 0 || (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

bool IsTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) != 0; }

namespace {
// Tells a value set by this process from the same text inherited from the parent, which is to be
// passed on.
bool noSessionBusSet = false;
}  // namespace

bool AvoidSessionBusAutolaunch() {
#if defined(__APPLE__)
  return false;
#else
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && *address != '\0') return false;
  // The library's next place: the user's bus socket in the runtime folder.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && *runtime != '\0') {
    const std::string bus = std::string(runtime) + "/bus";
    struct stat st;
    // The socket must belong to this user; another user's socket or a plain file of that name does
    // not count as a bus.
    if (::stat(bus.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::getuid())
      return false;
  }
  // The last argument allows overwriting, which is needed when the variable exists but is empty.
  if (::setenv("DBUS_SESSION_BUS_ADDRESS", kNoSessionBus, 1) != 0) return false;
  noSessionBusSet = true;
  return true;
#endif
}

bool NoSessionBusSetHere() {
  if (!noSessionBusSet) return false;
  // Looks at the variable again because it may have been changed since it was set.
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  return address != nullptr && std::strcmp(address, kNoSessionBus) == 0;
}

RegularFile::~RegularFile() { Close(); }

// May be called repeatedly: the handle is reset, so a descriptor is closed once, whether by Open,
// the caller or the destructor.
void RegularFile::Close() {
  if (handle_ != kClosed) ::close(static_cast<int>(handle_));
  handle_ = kClosed;
  size_ = 0;
}

ReadStatus RegularFile::Open(const std::string& hostPath) {
  Close();
  // Without O_NONBLOCK, opening a named pipe waits for a writer forever.
  const int fd = ::open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return {ReadStatus::Code::kCannotOpen, errno};
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    // close may change errno, so the reason is saved first.
    const int error = errno;
    ::close(fd);
    return {ReadStatus::Code::kCannotOpen, error};
  }
  // The check is made on the open descriptor, so it concerns the very file that will be read, even
  // if the path has been given to another one meanwhile.
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    // Opening a folder read-only succeeds on POSIX systems, so the error is supplied here.
    if (S_ISDIR(st.st_mode)) return {ReadStatus::Code::kCannotOpen, EISDIR};
    return {ReadStatus::Code::kNotRegular, 0};
  }
  // Set only after the checks; a failed Open leaves the object closed with size 0.
  handle_ = fd;
  size_ = static_cast<std::uint64_t>(st.st_size);
  return {};
}

ReadStatus RegularFile::Read(void* dst, std::size_t n, std::size_t& got) {
  got = 0;
  if (handle_ == kClosed) return {ReadStatus::Code::kReadFailed, EBADF};
  for (;;) {
    // May return fewer than `n` bytes before the end of the file, so a caller wanting more has to
    // call again until `got` is 0.
    const ssize_t r = ::read(static_cast<int>(handle_), dst, n);
    if (r >= 0) {
      got = static_cast<std::size_t>(r);
      return {};
    }
    // A signal that interrupts the call before any data arrives is no error; the read is repeated.
    if (errno != EINTR) return {ReadStatus::Code::kReadFailed, errno};
  }
}

}  // namespace host
