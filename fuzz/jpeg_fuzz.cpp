// Feeds arbitrary bytes through the whole decode: Open, Start, ReadInto.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "jpeg/jpeg_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  JpegLimits limits;
  limits.maxPixels = 4'000'000;  // keeps our output buffer at 12 MB at most
  limits.maxMemory = 64L * 1024 * 1024;
  JpegDecompressor jpeg;
  jpeg.SetLimits(limits);
  if (!jpeg.Open(data, size).ok()) return 0;
  // Both IDCT paths: the full one and the library's 1/8 DC-only one.
  if (!jpeg.Start(size % 2 == 0 ? 1 : 8).ok()) return 0;
  const std::size_t stride = static_cast<std::size_t>(jpeg.OutputWidth()) * 3;
  std::vector<std::uint8_t> pixels(stride * static_cast<std::size_t>(jpeg.OutputHeight()));
  jpeg.ReadInto(pixels.data(), stride);
  return 0;
}
