// The program's way to the shell: each call goes to the current backend.

#include "host/shell.h"

#include <atomic>

namespace shell {
namespace {

// Null stands for the system backend, so nothing need be set before the first call. The pointer is
// not owned: nothing here deletes a backend.
std::atomic<Backend*> currentBackend{nullptr};

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void Execute(const Call& call) { CurrentBackend().Execute(call); }

// The old backend is never null: a stored null comes back as the system backend, so a caller can
// pass the result in again to restore it.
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
  // "mailto:a" stops at the colon with i = 6 and passes; "C:\x" stops at i = 1 and fails.
  return i >= 2 && i < target.size() && target[i] == ':';
}

}  // namespace shell
