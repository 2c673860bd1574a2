#pragma once
// The program's one way to the shell: shell::Execute(call), where the call
// says which of the two shell entry points of the design it stands for and
// every argument it passes. The current backend carries it out:
// ShellExecuteExW/ShellExecuteW on Windows, "xdg-open TARGET" on Linux,
// "open TARGET" on macOS; tests put a recording backend in place of the real
// one. Windows' own names (HWND, SHELLEXECUTEINFO, SW_*, SEE_MASK_*) appear
// only in the Windows backend: the owner window is a meaning here, and the
// constants below have names <windows.h> does not make macros of.

#include <cstdint>
#include <optional>
#include <string>

namespace shell {

// The window that owns whatever the shell shows for a call (an error box):
// none, the application's window, or the desktop window.
enum class Owner { kNone, kApplication, kDesktop };

// The launch record's size in the 32-bit Windows layout the disc was built
// for; the Windows backend fills in the native size itself.
constexpr std::uint32_t kShellExecuteInfoSize = 60;
constexpr std::uint32_t kMaskNoCloseProcess = 0x40;  // SEE_MASK_NOCLOSEPROCESS
constexpr int kShowNormal = 1;                       // SW_SHOWNORMAL

// One shell call, as made: which entry point, and every argument, with null
// pointers (nullopt) kept apart from empty texts.
struct Call {
  enum class Api { ShellExecuteExA, ShellExecuteA };
  Api api = Api::ShellExecuteExA;
  std::uint32_t cbSize = 0;  // ShellExecuteExA only
  std::uint32_t fMask = 0;   // ShellExecuteExA only
  Owner owner = Owner::kNone;
  std::optional<std::string> verb;
  std::optional<std::string> file;
  std::optional<std::string> parameters;
  std::optional<std::string> directory;
  int show = 0;

  bool operator==(const Call&) const = default;
};

// Hands the call to the current backend. Nothing started is handed back or
// waited for; the shell's failures are not reported to the program.
void Execute(const Call& call);

class Backend {
 public:
  virtual ~Backend() = default;
  // Hands the call on; never waits for what is started. Failures are not
  // reported to the program.
  virtual void Execute(const Call& call) = 0;
};

// The backend of this host (ShellExecuteEx, xdg-open or open).
Backend& SystemBackend();
// Replaces the backend; nullptr puts the system one back. Returns the old one.
Backend* SetBackend(Backend* backend);
Backend& CurrentBackend();

#if !defined(_WIN32)
// The one argument the POSIX backends give the opener: a web or mail
// address as it is, a file as a mapped absolute host path. Defined with those
// backends (shell_posix.cpp); exposed for tests.
std::string HostTarget(const std::string& file);
#endif
// True for "scheme:..." with a scheme of two or more characters
// ([A-Za-z][A-Za-z0-9+.-]*), so a drive letter ("C:\x") is not an address.
bool LooksLikeAddress(const std::string& target);

#if defined(_WIN32)
namespace detail {
// An argument of a shell call as the wide entry points take it: null stays
// null, empty stays empty, anything else is converted as host::ToWidePath
// converts a path. Defined with the Windows backend; exposed for tests.
std::optional<std::wstring> ToWide(const std::optional<std::string>& text);
// The real window (an HWND) that stands for the owner, or null for none: the
// desktop window, the thread's active window for the application's.
void* OwnerWindow(Owner owner);
}  // namespace detail
#endif

}  // namespace shell
