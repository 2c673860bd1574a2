#pragma once
// The orientation a camera records in a JPEG's Exif block (APP1 "Exif", tag
// 0x0112): how the stored pixels turn to stand upright. No Qt, no library
// call: the header segments are walked in the caller's bytes.

#include <cstddef>
#include <cstdint>

// The Exif orientation of a JPEG file in memory, 1 to 8 (1: the stored
// pixels are upright). Anything missing, damaged or out of range reads as 1:
// every read is bounds-checked, and only the segments before the first scan
// are looked at. Data that ends inside the Exif block (a file's first bytes)
// is read as far as it goes.
int JpegOrientation(const std::uint8_t* data, std::size_t size);

// Whether an orientation turns the picture by a quarter (5 to 8), so that its
// upright width is its stored height.
inline bool OrientationSwapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

// Where the stored pixel (x, y) of a width x height picture stands in the
// upright picture, for an orientation 1 to 8 (others: where it is).
//   1 as stored            5 mirrored across the main diagonal (transposed)
//   2 mirrored left-right  6 turned a quarter clockwise
//   3 turned half round    7 mirrored across the other diagonal
//   4 mirrored top-bottom  8 turned a quarter counter-clockwise
struct OrientedPoint {
  int x, y;
};
inline OrientedPoint UprightPosition(int orientation, int width, int height, int x, int y) {
  switch (orientation) {
    case 2: return {width - 1 - x, y};
    case 3: return {width - 1 - x, height - 1 - y};
    case 4: return {x, height - 1 - y};
    case 5: return {y, x};
    case 6: return {height - 1 - y, x};
    case 7: return {height - 1 - y, width - 1 - x};
    case 8: return {y, width - 1 - x};
    default: return {x, y};
  }
}
