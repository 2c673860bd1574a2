// Reading a whole regular file into memory the caller provides, on any host.

#include <new>

#include "host/host.h"

namespace host {

std::string ReadStatus::Describe() const {
  switch (code) {
    case Code::kOk: return "read";
    case Code::kNotRegular: return "not a regular file";
    case Code::kTooLarge: return "too large";
    case Code::kOutOfMemory: return "out of memory";
    case Code::kCannotOpen:
    case Code::kReadFailed: break;
  }
  // Only failures to open or read get here; the fixed words below serve when the system has no
  // text for the error.
  std::string text = SystemErrorText(systemError);
  if (!text.empty()) return text;
  return code == Code::kCannotOpen ? "cannot be opened" : "the read failed";
}

// Calls storage once, after the size has passed the limit, and for an empty file too. A read that
// fails midway leaves the buffer partly filled.
ReadStatus ReadWholeFile(const std::string& hostPath, std::size_t limit,
                         const std::function<std::uint8_t*(std::size_t size)>& storage) {
  RegularFile file;
  ReadStatus status = file.Open(hostPath);
  if (!status.ok()) return status;
  // Checked before the cast: a size within limit fits std::size_t.
  if (file.Size() > limit) return {ReadStatus::Code::kTooLarge, 0};
  const std::size_t size = static_cast<std::size_t>(file.Size());
  std::uint8_t* data = nullptr;
  try {
    data = storage(size);
  } catch (const std::bad_alloc&) {
    return {ReadStatus::Code::kOutOfMemory, 0};
  }
  std::size_t done = 0;
  // A read may give less than asked: with size 10 and 6 bytes got, the next asks for 4 at data +
  // 6.
  while (done < size) {
    std::size_t got = 0;
    status = file.Read(data + done, size - done, got);
    if (!status.ok()) return status;
    if (got == 0) return {ReadStatus::Code::kReadFailed, 0};  // it shrank
    done += got;
  }
  return {};
}

}  // namespace host
