#include "jpeg/jpeg_orientation.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint8_t kSoi = 0xD8, kEoi = 0xD9, kSos = 0xDA, kApp1 = 0xE1;
constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kShortType = 3;

// A TIFF block in either byte order; every read past its end gives nothing.
class Tiff {
 public:
  Tiff(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool ReadOrder() {
    if (size_ < 8) return false;
    if (data_[0] == 'I' && data_[1] == 'I') big_ = false;
    else if (data_[0] == 'M' && data_[1] == 'M') big_ = true;
    else return false;
    std::uint16_t magic = 0;
    return U16(2, magic) && magic == 42;
  }

  bool U16(std::size_t at, std::uint16_t& out) const {
    if (at > size_ || size_ - at < 2) return false;
    const unsigned a = data_[at], b = data_[at + 1];
    out = static_cast<std::uint16_t>(big_ ? (a << 8 | b) : (b << 8 | a));
    return true;
  }
  bool U32(std::size_t at, std::uint32_t& out) const {
    std::uint16_t first = 0, second = 0;
    if (!U16(at, first) || !U16(at + 2, second)) return false;
    out = big_ ? (std::uint32_t{first} << 16 | second) : (std::uint32_t{second} << 16 | first);
    return true;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  bool big_ = false;
};

// The orientation in the first directory of an Exif block's TIFF data, or 1.
int FromTiff(const std::uint8_t* data, std::size_t size) {
  Tiff tiff(data, size);
  std::uint32_t directory = 0;
  std::uint16_t entries = 0;
  if (!tiff.ReadOrder() || !tiff.U32(4, directory) || !tiff.U16(directory, entries)) return 1;
  for (std::uint32_t i = 0; i < entries; ++i) {
    const std::size_t entry = std::size_t{directory} + 2 + std::size_t{i} * 12;
    std::uint16_t tag = 0, type = 0, value = 0;
    std::uint32_t count = 0;
    if (!tiff.U16(entry, tag) || !tiff.U16(entry + 2, type) || !tiff.U32(entry + 4, count)) return 1;
    if (tag != kOrientationTag) continue;
    if (type != kShortType || count != 1 || !tiff.U16(entry + 8, value)) return 1;
    return value >= 1 && value <= 8 ? value : 1;
  }
  return 1;
}

}  // namespace

int JpegOrientation(const std::uint8_t* data, std::size_t size) {
  if (data == nullptr || size < 4 || data[0] != 0xFF || data[1] != kSoi) return 1;
  std::size_t at = 2;
  while (at < size) {
    if (data[at] != 0xFF) return 1;  // not a marker where one must be
    while (at < size && data[at] == 0xFF) ++at;  // fill bytes
    if (at >= size) return 1;
    const std::uint8_t code = data[at++];
    if (code == kSos || code == kEoi) return 1;
    if (code == 0x01 || (code >= 0xD0 && code <= 0xD7)) continue;  // no length
    if (size - at < 2) return 1;
    const std::size_t length = std::size_t{data[at]} << 8 | data[at + 1];
    if (length < 2) return 1;
    // A segment cut by the end of the data (the checker reads a file's first
    // bytes only) is read as far as it goes.
    const std::uint8_t* body = data + at + 2;
    const std::size_t bodySize = std::min(length, size - at) - 2;
    static const std::uint8_t kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
    if (code == kApp1 && bodySize >= sizeof kExif && std::memcmp(body, kExif, sizeof kExif) == 0)
      return FromTiff(body + sizeof kExif, bodySize - sizeof kExif);
    at += length;
  }
  return 1;
}
