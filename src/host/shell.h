#pragma once
// The shell calls of the program, as it makes them, and where they go.
// ShellExecuteEx on Windows, "xdg-open TARGET" on Linux, "open TARGET" on
// macOS; tests put a recording backend in place of the real one.
//
// The Win32-shaped names live in shell::api and program code names them
// there (shell::api::ShellExecuteA(...)): on Windows the global namespace has
// the system's own HWND (Qt declares it), GetDesktopWindow, SHELLEXECUTEINFOA
// and so on. <windows.h> makes SW_SHOWNORMAL and SEE_MASK_NOCLOSEPROCESS
// macros, so those two are kShowNormal and kMaskNoCloseProcess here, with the
// same values; this header can then meet <windows.h> in either order.

#include <cstdint>
#include <optional>
#include <string>

namespace shell::api {

// Window handles, as the shell calls name them. The program only ever passes
// "none", the desktop window or the application's own window.
using HWND = std::uintptr_t;
constexpr HWND kNoWindow = 0;
// A fixed handle that stands for the desktop window; never 0.
HWND GetDesktopWindow();

constexpr std::uint32_t kMaskNoCloseProcess = 0x40;  // SEE_MASK_NOCLOSEPROCESS
constexpr int kShowNormal = 1;                       // SW_SHOWNORMAL

// The launch record of ShellExecuteExA. cbSize is the record's size in the
// 32-bit Windows layout the disc was built for (60); the Windows backend
// fills in the native size itself.
struct SHELLEXECUTEINFOA {
  std::uint32_t cbSize = 0;
  std::uint32_t fMask = 0;
  HWND hwnd = kNoWindow;
  const char* lpVerb = nullptr;
  const char* lpFile = nullptr;
  const char* lpParameters = nullptr;
  const char* lpDirectory = nullptr;
  int nShow = 0;
  std::uintptr_t hInstApp = 0;
  std::uintptr_t hProcess = 0;
};
constexpr std::uint32_t kShellExecuteInfoSize = 60;

// Hands the call to the current backend. Returns false only for a null
// record; otherwise true, with hInstApp set to a success value (> 32) and
// hProcess to 0: nothing started is ever handed back to wait on.
bool ShellExecuteExA(SHELLEXECUTEINFOA* info);
// Hands the call to the current backend; returns a success value (> 32).
std::uintptr_t ShellExecuteA(HWND hwnd, const char* operation, const char* file,
                             const char* parameters, const char* directory, int showCmd);

}  // namespace shell::api

namespace shell {

// One shell call, as made: which entry point, and every argument, with null
// pointers kept apart from empty texts.
struct Call {
  enum class Api { ShellExecuteExA, ShellExecuteA };
  Api api = Api::ShellExecuteExA;
  std::uint32_t cbSize = 0;  // ShellExecuteExA only
  std::uint32_t fMask = 0;   // ShellExecuteExA only
  api::HWND hwnd = api::kNoWindow;
  std::optional<std::string> verb;
  std::optional<std::string> file;
  std::optional<std::string> parameters;
  std::optional<std::string> directory;
  int show = 0;

  bool operator==(const Call&) const = default;
};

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
}  // namespace detail
#endif

}  // namespace shell
