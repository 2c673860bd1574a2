// Writes the JPEG decoder's test fixtures into the folder given as argument.
// Built on request (not in the default build):
//   cmake --build build --target make_jpeg_fixtures
//   build/tools/make_jpeg_fixtures tests/data
// The output is deterministic; the files are committed, so rerun only when
// adding a fixture.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "jpeg-maker/fixture_files.h"
#include "jpeg-maker/jpeg_maker.h"

namespace {

using jpegmaker::Bytes;
using jpegmaker::Compress;
using jpegmaker::FindMarker;
using jpegmaker::Head;
using jpegmaker::Picture;
using jpegmaker::ScanDataStart;
using jpegmaker::WriteFixture;

// Four flat quadrants, split at (40, 24): red, green / blue, light grey.
Picture Quadrants(int w, int h) {
  Picture pic{w, h, 3, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 3)};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      static const std::uint8_t kColors[4][3] = {
          {220, 30, 30}, {30, 200, 60}, {40, 50, 210}, {240, 240, 240}};
      const std::uint8_t* c = kColors[(y >= 24 ? 2 : 0) + (x >= 40 ? 1 : 0)];
      std::memcpy(&pic.samples[(static_cast<std::size_t>(y) * w + x) * 3], c, 3);
    }
  }
  return pic;
}

// The ink (C, M, Y, K; 0: none) of four flat quadrants, split at the middle:
// red, a dark teal with black in it / mid grey of black alone, white. The
// decoder's test expects their colours.
Picture InkQuadrants(int w, int h) {
  Picture pic{w, h, 4, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 4)};
  static const std::uint8_t kInks[4][4] = {
      {0, 255, 255, 0}, {200, 40, 0, 60}, {0, 0, 0, 128}, {0, 0, 0, 0}};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::uint8_t* ink = kInks[(y >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0)];
      std::memcpy(&pic.samples[(static_cast<std::size_t>(y) * w + x) * 4], ink, 4);
    }
  }
  return pic;
}

Picture GrayRamp(int w, int h) {
  Picture pic{w, h, 1, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      pic.samples[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint8_t>(x * 6);
  return pic;
}

// Gradients with noise, so the entropy-coded data is most of the file.
Picture Textured(int w, int h) {
  Picture pic{w, h, 3, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 3)};
  std::uint32_t seed = 12345;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < 3; ++c) {
        seed = seed * 1664525u + 1013904223u;
        const int noise = static_cast<int>((seed >> 24) % 41) - 20;
        int v = (c == 0 ? x * 3 : c == 1 ? y * 3 : (x + y) * 2) + 30 + noise;
        v = v < 0 ? 0 : v > 255 ? 255 : v;
        pic.samples[(static_cast<std::size_t>(y) * w + x) * 3 + c] = static_cast<std::uint8_t>(v);
      }
    }
  }
  return pic;
}

// A picture that stands upright as kW x kH pixels with a red mark in its
// top left kMark x kMark corner on grey, stored as a camera with the given
// Exif orientation stores it (on its side for 5 to 8: kH x kW).
Picture StoredForOrientation(int orientation, int kW = 48, int kH = 32, int kMark = 16) {
  Picture upright{kW, kH, 3, std::vector<std::uint8_t>(static_cast<std::size_t>(kW) * kH * 3)};
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      static const std::uint8_t kRed[3] = {220, 30, 30}, kGrey[3] = {128, 128, 128};
      const bool mark = x < kMark && y < kMark;
      const std::size_t at = (static_cast<std::size_t>(y) * kW + x) * 3;
      std::memcpy(&upright.samples[at], mark ? kRed : kGrey, 3);
    }
  }
  return jpegmaker::StoredAs(upright, orientation);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];

  const Bytes baseline = Compress(Quadrants(75, 45), 95);
  WriteFixture(dir, "baseline_420_75x45.jpg", baseline);
  WriteFixture(dir, "progressive_75x45.jpg",
               Compress(Quadrants(75, 45), 95, {.progressive = true}));
  WriteFixture(dir, "grayscale_40x30.jpg", Compress(GrayRamp(40, 30), 90));

  // Taller than the library's window of coefficient rows, so decoding it
  // needs a whole-image buffer that a small memory limit refuses.
  WriteFixture(dir, "progressive_tall_16x400.jpg",
               Compress(GrayRamp(16, 400), 75, {.progressive = true}));

  const Bytes textured = Compress(Textured(64, 64), 85);
  const Bytes texturedProg = Compress(Textured(64, 64), 85, {.progressive = true});
  WriteFixture(dir, "textured_64x64.jpg", textured);
  WriteFixture(dir, "textured_progressive_64x64.jpg", texturedProg);
  WriteFixture(dir, "missing_eoi.jpg", Head(textured, textured.size() - 2));
  WriteFixture(dir, "progressive_missing_eoi.jpg", Head(texturedProg, texturedProg.size() - 2));
  const std::size_t dataStart = ScanDataStart(textured);
  WriteFixture(dir, "truncated_half.jpg",
               Head(textured, dataStart + (textured.size() - dataStart) / 2));
  WriteFixture(dir, "truncated_after_sos_header.jpg", Head(textured, dataStart));
  WriteFixture(dir, "truncated_in_header.jpg", Head(textured, FindMarker(textured, 0xC4) + 12));
  WriteFixture(dir, "progressive_truncated_half.jpg", Head(texturedProg, texturedProg.size() / 2));
  // Ends cleanly on a marker boundary, but the later scans never arrive.
  WriteFixture(dir, "progressive_cut_between_scans.jpg",
               Head(texturedProg, FindMarker(texturedProg, 0xDA, 4)));

  {
    // A restart marker after every MCU row: the decoder must not take the
    // end of the data for a missing restart marker and carry on.
    const Bytes restarts = Compress(Textured(64, 64), 85, {.restartRows = 1});
    WriteFixture(dir, "restarts_missing_eoi.jpg", Head(restarts, restarts.size() - 2));
    WriteFixture(dir, "restarts_truncated_half.jpg", Head(restarts, restarts.size() / 2));
  }
  // Print pictures: CMYK as Adobe's programs write it (inverted, with the
  // Adobe marker), the same as YCCK, and plain CMYK without the marker.
  using jpegmaker::Ink;
  WriteFixture(dir, "cmyk_adobe_32x32.jpg",
               Compress(InkQuadrants(32, 32), 95, {.ink = Ink::kAdobeCmyk}));
  WriteFixture(dir, "ycck_adobe_32x32.jpg",
               Compress(InkQuadrants(32, 32), 95, {.ink = Ink::kAdobeYcck}));
  WriteFixture(dir, "cmyk_plain_32x32.jpg",
               Compress(InkQuadrants(32, 32), 95, {.ink = Ink::kPlainCmyk}));
  {
    // Bits flipped inside the entropy-coded data (never making a 0xFF):
    // the library warns and goes on, so the picture loads.
    Bytes b = textured;
    for (std::size_t i = dataStart + 40; i < dataStart + 200; i += 7) {
      if (b[i] != 0xFF && (b[i] ^ 0x5A) != 0xFF) b[i] ^= 0x5A;
    }
    WriteFixture(dir, "corrupt_entropy_data.jpg", b);
  }
  {
    Bytes b = baseline;
    const std::size_t dht = FindMarker(b, 0xC4);
    b[dht + 5 + 14] = 0xFF;  // code counts add up to far more than 256
    b[dht + 5 + 15] = 0xFF;
    WriteFixture(dir, "corrupt_dht_counts.jpg", b);
  }
  {
    Bytes b = baseline;
    b[FindMarker(b, 0xDB) + 4] = 0x07;  // quantization table #7 does not exist
    WriteFixture(dir, "corrupt_dqt_index.jpg", b);
  }
  {
    Bytes b = baseline;
    b[FindMarker(b, 0xC0) + 3] += 3;  // length disagrees with the component count
    WriteFixture(dir, "corrupt_sof_length.jpg", b);
  }
  {
    Bytes b = baseline;
    const std::size_t sof = FindMarker(b, 0xC0);
    b[sof + 7] = 0;  // width 0
    b[sof + 8] = 0;
    WriteFixture(dir, "sof_zero_width.jpg", b);
  }
  {
    Bytes b = baseline;
    b[FindMarker(b, 0xDA) + 5] = 9;  // the frame has components 1..3 only
    WriteFixture(dir, "sos_unknown_component.jpg", b);
  }
  {
    Bytes b = baseline;
    const std::uint8_t soi[] = {0xFF, 0xD8};
    b.insert(b.begin() + 2, soi, soi + 2);
    WriteFixture(dir, "two_soi.jpg", b);
  }
  {
    // A well-formed 8x8 file claiming 65500 x 65500 pixels.
    Bytes b = Compress(GrayRamp(8, 8), 90);
    const std::size_t sof = FindMarker(b, 0xC0);
    for (std::size_t i : {sof + 5, sof + 7}) {
      b[i] = 65500 >> 8;
      b[i + 1] = 65500 & 0xFF;
    }
    WriteFixture(dir, "header_65500x65500.jpg", b);
  }
  {
    // A valid progressive picture followed by 3000 scans with no data.
    Bytes b = Compress(GrayRamp(16, 16), 90, {.progressive = true});
    b.resize(b.size() - 2);
    const std::uint8_t id = b[FindMarker(b, 0xC2) + 10];  // the only component
    const std::uint8_t emptyScan[] = {0xFF, 0xDA, 0x00, 0x08, 0x01, id, 0x00, 0x01, 0x3F, 0x00};
    for (int i = 0; i < 3000; ++i) b.insert(b.end(), emptyScan, emptyScan + sizeof emptyScan);
    b.push_back(0xFF);
    b.push_back(0xD9);
    WriteFixture(dir, "progressive_3000_empty_scans.jpg", b);
  }
  // Photos as cameras store them, for each Exif orientation, the byte order
  // alternating: upright, each is 48 x 32 with its mark at the top left.
  for (int orientation = 1; orientation <= 8; ++orientation) {
    const bool swapped = orientation >= 5;
    WriteFixture(dir,
                 "orientation_" + std::to_string(orientation) + (swapped ? "_32x48.jpg" : "_48x32.jpg"),
                 Compress(StoredForOrientation(orientation), 95,
                          {.jfif = false,
                           .markers = {jpegmaker::ExifOrientation(orientation, orientation % 2 == 0)}}));
  }
  // A portrait taken with the camera turned clockwise: stored 96 x 64 on
  // its side, upright 64 x 96 with the mark at the top left (the end-to-end
  // gallery run and the start page's browser test).
  WriteFixture(dir, "portrait_orientation_6_96x64.jpg",
               Compress(StoredForOrientation(6, 64, 96, 32), 95,
                        {.jfif = false, .markers = {jpegmaker::ExifOrientation(6, true)}}));
  {
    const std::string text = "TesselCD test data: plain text with a .jpg name.\n";
    WriteFixture(dir, "not_a_jpeg.jpg", Bytes(text.begin(), text.end()));
  }
  return 0;
}
