// The shell on Windows: the calls go to the real ShellExecuteExW and
// ShellExecuteW, every text converted as the host converts a path, the owner
// a real window or none. Windows' own names are used here and nowhere else.

#include "host/shell.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After <windows.h>, which it needs.
#include <shellapi.h>

#include "host/host.h"

namespace shell {

namespace detail {

std::optional<std::wstring> ToWide(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return host::ToWidePath(*text);
}

void* OwnerWindow(Owner owner) {
  switch (owner) {
    case Owner::kDesktop: return ::GetDesktopWindow();
    // The application's window is the one the user acted in: the active
    // window of this thread (the program's windows all live on it); none
    // when the program is not active.
    case Owner::kApplication: return ::GetActiveWindow();
    case Owner::kNone: break;
  }
  return nullptr;
}

}  // namespace detail

namespace {

::HWND NativeWindow(Owner owner) { return static_cast<::HWND>(detail::OwnerWindow(owner)); }

const wchar_t* TextOrNull(const std::optional<std::wstring>& text) {
  return text ? text->c_str() : nullptr;
}

class WindowsBackend final : public Backend {
 public:
  void Execute(const Call& call) override {
    const std::optional<std::wstring> verb = detail::ToWide(call.verb);
    const std::optional<std::wstring> file = detail::ToWide(call.file);
    const std::optional<std::wstring> parameters = detail::ToWide(call.parameters);
    const std::optional<std::wstring> directory = detail::ToWide(call.directory);
    if (call.api == Call::Api::ShellExecuteA) {
      ::ShellExecuteW(NativeWindow(call.owner), TextOrNull(verb), TextOrNull(file),
                      TextOrNull(parameters), TextOrNull(directory), call.show);
      return;
    }
    ::SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = call.fMask;
    info.hwnd = NativeWindow(call.owner);
    info.lpVerb = TextOrNull(verb);
    info.lpFile = TextOrNull(file);
    info.lpParameters = TextOrNull(parameters);
    info.lpDirectory = TextOrNull(directory);
    info.nShow = call.show;
    // Nobody waits for the started program, so a handle asked for is closed.
    if (::ShellExecuteExW(&info) && info.hProcess != nullptr) ::CloseHandle(info.hProcess);
  }
};

}  // namespace

Backend& SystemBackend() {
  static WindowsBackend backend;
  return backend;
}

}  // namespace shell
