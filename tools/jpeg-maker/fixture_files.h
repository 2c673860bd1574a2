#pragma once
// What the fixture and seed generators (tools/make-jpeg-fixtures.cpp,
// tools/make-fuzz-seeds.cpp) share: finding a marker in a made JPEG, cutting
// one short, and writing a file with its size on the console. Any failure
// ends the generator with a message: it runs by hand, never in the program.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "jpeg-maker/jpeg_maker.h"

namespace jpegmaker {

// Offset of the nth (0-based) marker FF <code> in the stream.
inline std::size_t FindMarker(const Bytes& b, std::uint8_t code, int nth = 0) {
  int seen = 0;
  for (std::size_t i = 0; i + 1 < b.size(); ++i) {
    if (b[i] == 0xFF && b[i + 1] == code && seen++ == nth) return i;
  }
  std::fprintf(stderr, "marker 0x%02X #%d not found\n", code, nth);
  std::exit(1);
}

// Offset of the first scan's entropy-coded data (just past its SOS header).
inline std::size_t ScanDataStart(const Bytes& b) {
  const std::size_t sos = FindMarker(b, 0xDA);
  return sos + 2 + (b[sos + 2] << 8 | b[sos + 3]);
}

// The first n bytes.
inline Bytes Head(const Bytes& b, std::size_t n) { return Bytes(b.begin(), b.begin() + n); }

// Writes dir/name and prints its name and size.
inline void WriteFixture(const std::string& dir, const std::string& name, const Bytes& b) {
  const std::string path = dir + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(b.data(), 1, b.size(), f) != b.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
  std::printf("%-40s %6zu bytes\n", name.c_str(), b.size());
}

}  // namespace jpegmaker
