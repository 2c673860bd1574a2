// The program's shell entry points: each call is recorded as a shell::Call and
// handed to the current backend.

#include "host/shell.h"

#include <atomic>


namespace shell {
namespace {

std::atomic<Backend*> currentBackend{nullptr};

std::optional<std::string> TextOf(const char* text) {
  return text == nullptr ? std::nullopt : std::optional<std::string>(text);
}

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

namespace api {

// Any fixed non-zero value does; the Windows backend turns it back into the
// real desktop window.
HWND GetDesktopWindow() { return 0x10010; }

bool ShellExecuteExA(SHELLEXECUTEINFOA* info) {
  if (info == nullptr) return false;
  Call call;
  call.api = Call::Api::ShellExecuteExA;
  call.cbSize = info->cbSize;
  call.fMask = info->fMask;
  call.hwnd = info->hwnd;
  call.verb = TextOf(info->lpVerb);
  call.file = TextOf(info->lpFile);
  call.parameters = TextOf(info->lpParameters);
  call.directory = TextOf(info->lpDirectory);
  call.show = info->nShow;
  CurrentBackend().Execute(call);
  info->hInstApp = 42;
  info->hProcess = 0;
  return true;
}

std::uintptr_t ShellExecuteA(HWND hwnd, const char* operation, const char* file,
                             const char* parameters, const char* directory, int showCmd) {
  Call call;
  call.api = Call::Api::ShellExecuteA;
  call.hwnd = hwnd;
  call.verb = TextOf(operation);
  call.file = TextOf(file);
  call.parameters = TextOf(parameters);
  call.directory = TextOf(directory);
  call.show = showCmd;
  CurrentBackend().Execute(call);
  return 42;
}

}  // namespace api

Backend* SetBackend(Backend* backend) {
  Backend* old = currentBackend.exchange(backend);
  return old != nullptr ? old : &SystemBackend();
}

Backend& CurrentBackend() {
  Backend* backend = currentBackend.load();
  return backend != nullptr ? *backend : SystemBackend();
}

bool LooksLikeAddress(const std::string& target) {
  if (target.empty() || !IsAsciiLetter(target.front())) return false;
  std::size_t i = 1;
  while (i < target.size() && (IsAsciiLetter(target[i]) || IsAsciiDigit(target[i]) ||
                               target[i] == '+' || target[i] == '.' || target[i] == '-')) {
    ++i;
  }
  return i >= 2 && i < target.size() && target[i] == ':';
}

}  // namespace shell
