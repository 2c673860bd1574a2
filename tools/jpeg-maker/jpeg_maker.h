#pragma once
// JPEG files made in memory with libjpeg-turbo, for the tests, the benchmarks
// and the decoder's fixtures (tools/make-jpeg-fixtures.cpp), so that no large
// or odd picture has to be committed. The output is deterministic.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

// jpeglib.h needs size_t and FILE declared before it.
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

namespace jpegmaker {

using Bytes = std::vector<std::uint8_t>;

// Samples row by row, `components` bytes a pixel.
struct Picture {
  int width = 0;
  int height = 0;
  int components = 3;  // 3 = RGB, 1 = grayscale, 4 = C, M, Y, K ink (0: none)
  Bytes samples;
};

// How a picture of ink is stored.
enum class Ink {
  kAdobeCmyk,  // as Adobe's programs write it: samples inverted (255: no ink), Adobe marker
  kAdobeYcck,  // the same, transformed to YCCK (the Adobe marker says so)
  kPlainCmyk,  // the ink as it is, no Adobe marker
  kPlainYcck,  // the ink as it is, transformed to YCCK, no Adobe marker to say so
};

// A marker written after the file's own header markers (APPn, COM).
struct Marker {
  int code = 0;  // e.g. JPEG_COM, JPEG_APP0 + 1
  Bytes data;
};

struct Options {
  bool progressive = false;
  int restartRows = 0;  // restart marker after every this many MCU rows
  Ink ink = Ink::kAdobeCmyk;  // for pictures of ink
  bool arithmetic = false;     // arithmetic coding in place of Huffman's
  int restartInterval = 0;     // restart marker after every this many MCUs
  int lumaH = 2, lumaV = 2;    // the first component's sampling factors (others 1 x 1):
                               // 1 x 1 is 4:4:4, 2 x 1 is 4:2:2, 2 x 2 is 4:2:0
  bool rgbStored = false;      // colour pictures stored as RGB, without the YCbCr transform
  bool jfif = true;            // the JFIF marker (APP0)
  bool optimizeHuffman = false;  // Huffman tables made for the picture
  bool scanPerComponent = false;  // sequential, one scan for each component
  std::vector<Marker> markers{};
};

// An Exif block (APP1) as a camera writes it, whose first directory holds
// the orientation tag (0x0112, one SHORT) and nothing else; the TIFF data in
// Motorola's byte order ("MM") or Intel's ("II").
inline Marker ExifOrientation(int value, bool bigEndian = false) {
  const auto u16 = [&](Bytes& b, unsigned v) {
    const std::uint8_t hi = static_cast<std::uint8_t>(v >> 8), lo = static_cast<std::uint8_t>(v);
    b.push_back(bigEndian ? hi : lo);
    b.push_back(bigEndian ? lo : hi);
  };
  const auto u32 = [&](Bytes& b, unsigned v) {
    u16(b, bigEndian ? v >> 16 : v & 0xFFFF);
    u16(b, bigEndian ? v & 0xFFFF : v >> 16);
  };
  Bytes b = {'E', 'x', 'i', 'f', 0, 0};
  b.push_back(bigEndian ? 'M' : 'I');
  b.push_back(bigEndian ? 'M' : 'I');
  u16(b, 42);
  u32(b, 8);       // the first directory, right after the header
  u16(b, 1);       // one entry
  u16(b, 0x0112);  // orientation
  u16(b, 3);       // SHORT
  u32(b, 1);       // one of them
  u16(b, static_cast<unsigned>(value));
  u16(b, 0);       // the rest of the value field
  u32(b, 0);       // no further directory
  return Marker{JPEG_APP0 + 1, b};
}

// The upright picture as a camera with the given Exif orientation (1 to 8)
// stores it: mirrored and turned so that the orientation's transform makes
// it upright again; on its side (height x width) for 5 to 8.
inline Picture StoredAs(const Picture& upright, int orientation) {
  const bool swapped = orientation >= 5;
  // Whether the upright picture's x and y run against the stored ones.
  const bool mirrorX = orientation == 2 || orientation == 3 || orientation == 6 || orientation == 7;
  const bool mirrorY = orientation == 3 || orientation == 4 || orientation == 7 || orientation == 8;
  const int w = swapped ? upright.height : upright.width;
  const int h = swapped ? upright.width : upright.height;
  const std::size_t n = static_cast<std::size_t>(upright.components);
  Picture stored{w, h, upright.components, Bytes(upright.samples.size())};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Where (x, y) of the stored picture stands once upright.
      const int across = swapped ? y : x, down = swapped ? x : y;
      const int ux = mirrorX ? upright.width - 1 - across : across;
      const int uy = mirrorY ? upright.height - 1 - down : down;
      const std::uint8_t* from =
          &upright.samples[(static_cast<std::size_t>(uy) * upright.width + ux) * n];
      std::uint8_t* to = &stored.samples[(static_cast<std::size_t>(y) * w + x) * n];
      for (std::size_t c = 0; c < n; ++c) to[c] = from[c];
    }
  }
  return stored;
}

// The picture as a JPEG file of the given quality (baseline unless asked).
inline Bytes Compress(const Picture& pic, int quality, const Options& options = {}) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  jpeg_mem_dest(&cinfo, &out, &outSize);
  cinfo.image_width = static_cast<JDIMENSION>(pic.width);
  cinfo.image_height = static_cast<JDIMENSION>(pic.height);
  const bool ink = pic.components == 4;
  cinfo.input_components = pic.components;
  cinfo.in_color_space = ink ? JCS_CMYK : pic.components == 3 ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_set_defaults(&cinfo);
  const bool adobe = options.ink == Ink::kAdobeCmyk || options.ink == Ink::kAdobeYcck;
  const bool inverted = ink && adobe;
  if (ink) {
    const bool ycck = options.ink == Ink::kAdobeYcck || options.ink == Ink::kPlainYcck;
    jpeg_set_colorspace(&cinfo, ycck ? JCS_YCCK : JCS_CMYK);
    cinfo.write_Adobe_marker = adobe;
  } else if (pic.components == 3 && options.rgbStored) {
    jpeg_set_colorspace(&cinfo, JCS_RGB);
  }
  if (pic.components == 3 && !options.rgbStored) {
    cinfo.comp_info[0].h_samp_factor = options.lumaH;
    cinfo.comp_info[0].v_samp_factor = options.lumaV;
  }
  jpeg_set_quality(&cinfo, quality, TRUE);
  cinfo.write_JFIF_header = options.jfif && !ink && !options.rgbStored ? TRUE : FALSE;
  cinfo.arith_code = options.arithmetic ? TRUE : FALSE;
  cinfo.optimize_coding = options.optimizeHuffman ? TRUE : FALSE;
  // One sequential scan per component, the scan script kept for the compression.
  jpeg_scan_info perComponent[MAX_COMPONENTS];
  if (options.scanPerComponent) {
    for (int c = 0; c < cinfo.num_components; ++c)
      perComponent[c] = jpeg_scan_info{1, {c, 0, 0, 0}, 0, DCTSIZE2 - 1, 0, 0};
    cinfo.scan_info = perComponent;
    cinfo.num_scans = cinfo.num_components;
  }
  if (options.progressive) jpeg_simple_progression(&cinfo);
  cinfo.restart_in_rows = options.restartRows;
  if (options.restartInterval > 0) cinfo.restart_interval = static_cast<unsigned>(options.restartInterval);
  jpeg_start_compress(&cinfo, TRUE);
  for (const Marker& m : options.markers)
    jpeg_write_marker(&cinfo, m.code, m.data.data(), static_cast<unsigned>(m.data.size()));
  const std::size_t stride = static_cast<std::size_t>(pic.width) * pic.components;
  Bytes invertedRow(stride);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(pic.samples.data() + cinfo.next_scanline * stride);
    if (inverted) {
      for (std::size_t i = 0; i < stride; ++i) invertedRow[i] = static_cast<std::uint8_t>(255 - row[i]);
      row = invertedRow.data();
    }
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  Bytes bytes(out, out + outSize);
  std::free(out);
  return bytes;
}

// Baseline JPEG of 24-bit RGB rows at the given quality.
inline Bytes CompressRgb(int width, int height, int quality, const Bytes& rgb) {
  return Compress(Picture{width, height, 3, rgb}, quality);
}

// A picture of one colour.
inline Bytes Solid(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                   int quality) {
  Picture pic{width, height, 3, Bytes(static_cast<std::size_t>(width) * height * 3)};
  for (std::size_t i = 0; i < pic.samples.size(); i += 3) {
    pic.samples[i] = r;
    pic.samples[i + 1] = g;
    pic.samples[i + 2] = b;
  }
  return Compress(pic, quality);
}

// The same file with a frame header that claims another size (65500 x 65500
// for a hostile header).
inline Bytes WithClaimedSize(Bytes jpeg, int width, int height) {
  for (std::size_t i = 0; i + 8 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
      jpeg[i + 6] = static_cast<std::uint8_t>(height & 0xFF);
      jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
      jpeg[i + 8] = static_cast<std::uint8_t>(width & 0xFF);
      break;
    }
  }
  return jpeg;
}

inline std::string AsString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace jpegmaker
