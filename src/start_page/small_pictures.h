#pragma once
// The start page's small pictures: for every picture the gallery lists, a
// small upright JPEG in start/pictures/, made when the page is made, so that
// a browser reading the disc fetches a fraction of the photos' bytes. Each
// links on to the original on the disc; no full-size copy is written.
//
// A picture is decoded by the library's scaled IDCT at the smallest of 1/1,
// 1/2, 1/4, 1/8 that still covers the small picture, averaged down to its
// size, turned upright by its Exif orientation and written as a plain JFIF
// file, so no orientation tag is left for a browser to apply twice.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "start_page/disc_view.h"
#include "start_page/html.h"

namespace startpage {

// The box a small picture fits in: twice the 360 x 270 (CSS pixels) the
// gallery's cells show it at on a desktop, so it stays sharp at 200 %.
inline constexpr int kSmallWidth = 720;
inline constexpr int kSmallHeight = 540;
// Above this a small picture is written again at a lower quality.
inline constexpr std::size_t kSmallMaxBytes = 200 * 1024;

struct SmallPicture {
  std::string bytes;  // a JFIF file
  int width = 0;      // upright
  int height = 0;
};

// The small picture of a JPEG file in memory, fitted into boxWidth x
// boxHeight (upright; never enlarged); false when it does not decode.
bool MakeSmallPicture(const std::uint8_t* data, std::size_t size, SmallPicture& out,
                      int boxWidth = kSmallWidth, int boxHeight = kSmallHeight);

// Makes the small pictures that ReadDisc named in `disc` from the pictures under `root`
// (a disc folder as tools::DiscRoot gives it), on every core, and records their
// sizes in the entries. An entry whose picture does not decode in full
// keeps the original as its picture (small cleared). The files to write,
// under kPicturesFolder.
std::vector<PageFile> MakeSmallPictures(const std::string& root, DiscView& disc);

}  // namespace startpage
