#pragma once
// Host file services. Everything here works on byte strings: the paths the
// program builds (backslash separators, plain concatenation, disc text in
// Windows-1252) and the names the host file system stores. No Qt in here.
//
// On Windows the bytes meet the system's wide (UTF-16) entry points, never
// the ANSI ones, whose code page is the user's: a path goes over component by
// component (see ToWidePath), and what the system hands back (ExeName,
// GetCurrentDir, ListDirectory's names, error texts) comes back as UTF-8.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// Full path of the running executable, as the system reports it (in UTF-8
// on Windows).
std::string ExeName();

// Everything up to and including the last path delimiter; "" when there is
// none. Delimiters are "\" and the drive colon on Windows, "\" and "/" here.
std::string ExtractFilePath(std::string_view path);
// The same with Windows' delimiters on every host, for paths that come from a
// Windows disc description.
std::string ExtractFilePathWindows(std::string_view path);

// The separator of host paths: "/" here, "\" on Windows.
char PathDelimiter();
// True when a program path can name a stored entry of that name. Where "\"
// is not the host's separator, a name holding one cannot be named: program
// paths write every "\" as a separator.
bool ProgramPathCanName(std::string_view storedName);

// Maps a program path onto the host's file system. On Windows it is returned
// unchanged. Elsewhere backslashes become slashes and every component is
// looked up: the exact name wins, then the component's Windows-1252 bytes
// re-encoded as UTF-8, then a match without regard to letter case (the
// byte-wise smallest of several, so the choice is repeatable). A component
// that matches nothing is kept as written, and so is the rest of the path
// (re-encoded as UTF-8 where it is not valid UTF-8). Empty components, "." and
// ".." are kept as they are. A relative path stays relative. When the path
// exists as written it is returned without looking into any folder.
std::string MapPath(std::string_view programPath);

// True when the mapped path names an entry that is not a folder.
bool FileExists(std::string_view programPath);
bool DirectoryExists(std::string_view programPath);

// The process's current folder in host form (UTF-8 on Windows), without
// trailing separator (except for the root).
std::string GetCurrentDir();
// Changes the current folder (mapped); false when that fails.
bool SetCurrentDir(std::string_view programPath);

// Entries of a folder as stored, listed with the system's own calls so that
// names that are not valid UTF-8 are seen too (Windows stores UTF-16: its
// names come as UTF-8). "." and ".." left out. `out` is
// replaced, in byte order of the names (kAsListed: in the order the system
// lists them, for a caller that orders them its own way); false (and `out`
// empty) when the folder cannot be read. Symbolic links count as what they
// point to.
struct DirEntry {
  std::string name;  // bytes as stored; UTF-8 on Windows
  bool isDirectory = false;
  bool isHidden = false;  // name starts with "." here; attribute on Windows
};
enum class ListOrder { kByteOrder, kAsListed };
bool ListDirectory(std::string_view hostPath, std::vector<DirEntry>& out,
                   ListOrder order = ListOrder::kByteOrder);

// False only when the host has execute permissions and the file (a host
// path) has none of them; true on Windows, which has no such bits, and when
// the file cannot be examined.
bool HasExecutePermission(const std::string& hostPath);

// True when the stream goes to a terminal.
bool IsTerminal(std::FILE* stream);

// --- the D-Bus session bus --------------------------------------------------------
// Where no session bus can be found the way the D-Bus library looks for one
// (DBUS_SESSION_BUS_ADDRESS unset or empty, and no socket of this user at
// $XDG_RUNTIME_DIR/bus), the library's autolaunch would start dbus-launch
// and a dbus-daemon of their own when Qt asks for the bus (for screen
// readers), which stay running after the program and write under
// $HOME/.dbus. There this sets DBUS_SESSION_BUS_ADDRESS to kNoSessionBus, an
// address no transport accepts, so the library fails at once and starts
// nothing; no screen reader is lost, as none could listen on a bus only we
// know. Returns whether it set it. Call first in main, before any thread
// starts. Nothing happens on Windows and macOS, which have no autolaunch of
// this kind.
constexpr char kNoSessionBus[] = "disabled:";
bool AvoidSessionBusAutolaunch();
// True while DBUS_SESSION_BUS_ADDRESS holds what AvoidSessionBusAutolaunch
// set: the programs the shell starts do not get it, so they find the bus
// (or none) as they would have.
bool NoSessionBusSetHere();

// --- reading files ------------------------------------------------------------
// The program reads only regular files. A named pipe, a device or a socket
// (a disc image can carry them) is opened without blocking, seen for what it
// is and refused, the same way as a file that is missing.

// The largest file the program reads whole (pictures, home.jpg).
constexpr std::size_t kMaxWholeFileSize = 512u * 1024 * 1024;

struct ReadStatus {
  enum class Code {
    kOk,
    kCannotOpen,   // missing, no access, a folder; systemError says why
    kNotRegular,   // a named pipe, device or socket
    kTooLarge,     // over the size limit
    kReadFailed,   // the read itself failed or the file shrank
    kOutOfMemory,  // no room for its bytes
  };
  Code code = Code::kOk;
  int systemError = 0;  // errno, or GetLastError() on Windows; 0 when none
  bool ok() const { return code == Code::kOk; }
  // Why, in a few words ("not a regular file", "No such file or directory").
  std::string Describe() const;
};

// The system's own text for an error number (errno, or GetLastError() on
// Windows, in UTF-8); "" when it has none.
std::string SystemErrorText(int systemError);

// A regular file open for reading; closed when the object goes.
class RegularFile {
 public:
  RegularFile() = default;
  ~RegularFile();
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;

  // Opens a host path (symbolic links followed) without blocking, then makes
  // sure it is a regular file; kCannotOpen or kNotRegular otherwise.
  ReadStatus Open(const std::string& hostPath);
  // The size when it was opened.
  std::uint64_t Size() const { return size_; }
  // Up to n bytes from the current place; got is 0 at the end of the file.
  ReadStatus Read(void* dst, std::size_t n, std::size_t& got);
  void Close();

 private:
  static constexpr std::intptr_t kClosed = -1;
  std::intptr_t handle_ = kClosed;  // a file descriptor, or a Windows HANDLE
  std::uint64_t size_ = 0;
};

// Reads a whole regular file (a host path) of at most `limit` bytes. The
// bytes go where `storage(size)` says; it may throw std::bad_alloc, which
// becomes kOutOfMemory. A file that changes size while it is read is
// kReadFailed.
ReadStatus ReadWholeFile(const std::string& hostPath, std::size_t limit,
                         const std::function<std::uint8_t*(std::size_t size)>& storage);

#if defined(_WIN32)
// A program path (or any program text) as the wide entry points take it.
// Each component between "\" and "/" is decoded by itself: as UTF-8 when it
// is valid UTF-8, otherwise as Windows-1252 (the rule of ToDisplayUtf8), so
// a folder name the system gave as UTF-8 and a disc name in Windows-1252 can
// stand in one path. Separators and everything else are kept as written.
std::wstring ToWidePath(std::string_view programPath);
#endif

// --- single-byte text -------------------------------------------------------
bool IsValidUtf8(std::string_view bytes);
// Windows-1252 to UTF-8; the five bytes the code page leaves unassigned map to
// the C1 control of the same number, as Windows does.
std::string Cp1252ToUtf8(std::string_view bytes);
// UTF-8 to Windows-1252, replacing `out`; false when a character has no
// Windows-1252 form or the input is not valid UTF-8 (out keeps "?" in its
// place, one per character or stray byte).
bool Utf8ToCp1252(std::string_view utf8, std::string& out);
// Upper case by Windows-1252's rules, letters beyond ASCII included.
char Cp1252Upper(char c);
std::string Cp1252UpperCase(std::string_view bytes);
// How a host name or a program text is shown: UTF-8 as is when valid,
// otherwise read as Windows-1252. Result is UTF-8.
std::string ToDisplayUtf8(std::string_view bytes);

// The code point of a Windows-1252 byte, and the byte of a code point (-1 when
// the code page has none).
char32_t Cp1252CodePoint(unsigned char byte);
int Cp1252ByteOf(char32_t codePoint);
// A name as compared without regard to letter case: decoded (UTF-8 when valid,
// otherwise Windows-1252) and upper-cased by Windows-1252's rules; characters
// the code page does not have stay as they are.
std::u32string CaseFoldKey(std::string_view name);

namespace detail {
// Everything up to and including the last of `delimiters` in `path`.
inline std::string UpToLastDelimiter(std::string_view path, std::string_view delimiters) {
  const std::size_t at = path.find_last_of(delimiters);
  return at == std::string_view::npos ? std::string() : std::string(path.substr(0, at + 1));
}
}  // namespace detail

}  // namespace host
