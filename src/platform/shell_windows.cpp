// The shell on Windows: the calls go to the real ShellExecuteExA and
// ShellExecuteA. This file sees both our Win32-shaped names (kept inside
// shell::api here) and <windows.h>'s own.

#define TESSEL_SHELL_NO_GLOBAL_NAMES
#include "platform/shell.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After <windows.h>, which it needs.
#include <shellapi.h>

namespace shell {
namespace {

// The program passes no window, the desktop or its own window; only the
// desktop has a native counterpart we can name.
::HWND NativeWindow(api::HWND hwnd) {
  if (hwnd != api::kNoWindow && hwnd == api::GetDesktopWindow()) return ::GetDesktopWindow();
  return nullptr;
}

const char* TextOrNull(const std::optional<std::string>& text) {
  return text ? text->c_str() : nullptr;
}

class WindowsBackend final : public Backend {
 public:
  void Execute(const Call& call) override {
    if (call.api == Call::Api::ShellExecuteA) {
      ::ShellExecuteA(NativeWindow(call.hwnd), TextOrNull(call.verb), TextOrNull(call.file),
                      TextOrNull(call.parameters), TextOrNull(call.directory), call.show);
      return;
    }
    ::SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = call.fMask;
    info.hwnd = NativeWindow(call.hwnd);
    info.lpVerb = TextOrNull(call.verb);
    info.lpFile = TextOrNull(call.file);
    info.lpParameters = TextOrNull(call.parameters);
    info.lpDirectory = TextOrNull(call.directory);
    info.nShow = call.show;
    // Nobody waits for the started program, so a handle asked for is closed.
    if (::ShellExecuteExA(&info) && info.hProcess != nullptr) ::CloseHandle(info.hProcess);
  }
};

}  // namespace

Backend& SystemBackend() {
  static WindowsBackend backend;
  return backend;
}

}  // namespace shell
