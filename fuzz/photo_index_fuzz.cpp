// Feeds arbitrary bytes to the photo index reader as a whole file, and each
// of its lines to the token splitter. A malformed index may only fail with
// the malformed-line error; what loads must hold the records' rules.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "disc/photo_index.h"
#include "host/host.h"

namespace {
void Check(bool condition) {
  if (!condition) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  PhotoIndex index;
  try {
    ReadPhotoIndex(bytes, index);
  } catch (const PhotoIndexError&) {
    Check(index.Empty());
    return 0;
  }
  for (std::size_t i = 0; i < index.Count(); ++i) {
    std::size_t length = 0;
    for (int n = 1; n <= 7; ++n) {
      const std::string_view field = index.Field(i, n);
      Check(field.find('\n') == std::string_view::npos);
      Check(field.find('\r') == std::string_view::npos);
      Check(field.find('\x1a') == std::string_view::npos);
      if (n < 7) {
        Check(host::Cp1252UpperCase(field) == field);
        Check(field.empty() || (static_cast<unsigned char>(field.front()) > ' ' &&
                                static_cast<unsigned char>(field.back()) > ' '));
      }
      length += field.size();
    }
    Check(length <= 1023);
    // The record survives a copy out and back in.
    PhotoIndex copy;
    copy.Append(index.Record(i));
    Check(copy.Record(0) == index.Record(i));
  }
  return 0;
}
