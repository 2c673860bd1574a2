#pragma once
// The benchmarks' stand-in for a camera photograph of rock: soft shapes, fine
// texture and sensor noise, which compress at quality 90 to about 0.3 bytes a
// pixel (0.29 at 6 MP, 0.31 at 12 MP, 0.33 at 24 MP), as such photographs
// do, so that a decode spends its time where it spends it on a disc's
// photographs. Deterministic: the same arguments give the same bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "jpeg-maker/jpeg_maker.h"

namespace jpegmaker {

// The picture upright, width x height; `seed` varies it (where the shapes'
// bands fall, and the noise).
inline Picture PhotoLikePicture(int width, int height, std::uint32_t seed = 2024) {
  Picture pic{width, height, 3, Bytes(static_cast<std::size_t>(width) * height * 3)};
  const int shift = static_cast<int>(seed % 5);
  std::uint32_t noise = seed;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double u = static_cast<double>(x) / width, v = static_cast<double>(y) / height;
      const double band = ((x / 37 + y / 23 + (x * y) / 9001 + shift) % 5) * 9.0;
      const double grain = ((x * 7 + y * 13) % 11) * 1.5;
      const double base[3] = {70 + 110 * u + band + grain, 85 + 90 * v + band,
                              120 - 70 * u * v + band / 2 + grain};
      for (int c = 0; c < 3; ++c) {
        noise = noise * 1664525u + 1013904223u;
        const int value = static_cast<int>(base[c]) + static_cast<int>((noise >> 24) % 13) - 6;
        pic.samples[(static_cast<std::size_t>(y) * width + x) * 3 + c] =
            static_cast<std::uint8_t>(std::clamp(value, 0, 255));
      }
    }
  }
  return pic;
}

struct PhotoLikeOptions {
  std::uint32_t seed = 2024;  // PhotoLikePicture's
  // The Exif orientation it is stored with: other than 1, the picture is
  // stored as a camera with that orientation stores it (on its side for 5 to
  // 8: height x width), with the Exif block that turns it upright and, as
  // cameras write it, no JFIF marker.
  int orientation = 1;
};

// The picture as a JPEG file of quality 90, width x height upright.
inline Bytes PhotoLike(int width, int height, const PhotoLikeOptions& options = {}) {
  const Picture upright = PhotoLikePicture(width, height, options.seed);
  if (options.orientation == 1) return Compress(upright, 90);
  return Compress(StoredAs(upright, options.orientation), 90,
                  {.jfif = false, .markers = {ExifOrientation(options.orientation)}});
}

}  // namespace jpegmaker
