// Writes the seed corpus of the JPEG fuzz targets (jpeg_fuzz, picture_fuzz)
// into the folder given as argument: tiny pictures of every kind the gallery
// must show, and damaged ones. Built on request (not in the default build):
//   cmake --build build --target make_fuzz_seeds
//   build/tools/make_fuzz_seeds tests/data/fuzz-seeds/jpeg
// The output is deterministic and committed; rerun only to change the seeds.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "jpeg-maker/fixture_files.h"
#include "jpeg-maker/jpeg_maker.h"

namespace {

using jpegmaker::Bytes;
using jpegmaker::Compress;
using jpegmaker::FindMarker;
using jpegmaker::Head;
using jpegmaker::Ink;
using jpegmaker::Options;
using jpegmaker::Picture;
using jpegmaker::ScanDataStart;
using jpegmaker::WriteFixture;

// Gradients with noise in every component, so that every block has AC
// coefficients and each kind of picture exercises its entropy decoder.
Picture Noisy(int w, int h, int components) {
  Picture pic{w, h, components, Bytes(static_cast<std::size_t>(w) * h * components)};
  std::uint32_t seed = 2024u + static_cast<std::uint32_t>(w * 31 + h * 7 + components);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < components; ++c) {
        seed = seed * 1664525u + 1013904223u;
        const int noise = static_cast<int>((seed >> 24) % 49) - 24;
        int v = (c % 3 == 0 ? x * 7 : c % 3 == 1 ? y * 9 : (x + y) * 4) + 40 * c + noise;
        v = v < 0 ? 0 : v > 255 ? 255 : v;
        pic.samples[(static_cast<std::size_t>(y) * w + x) * components + c] =
            static_cast<std::uint8_t>(v);
      }
    }
  }
  return pic;
}

// Bits flipped in the entropy-coded data, never making or breaking a 0xFF.
Bytes FlipData(Bytes b, std::size_t from, std::size_t step) {
  for (std::size_t i = ScanDataStart(b) + from; i + 2 < b.size(); i += step) {
    if (b[i] != 0xFF && b[i - 1] != 0xFF && (b[i] ^ 0x24) != 0xFF) b[i] ^= 0x24;
  }
  return b;
}

// The bytes of a string literal, NULs included, without its final NUL.
template <std::size_t N>
Bytes Text(const char (&s)[N]) {
  return Bytes(s, s + N - 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  const Picture colour = Noisy(24, 16, 3);
  const Picture gray = Noisy(24, 16, 1);
  const Picture ink = Noisy(16, 16, 4);
  constexpr int q = 80;

  // Colour: the usual samplings, sizes that end inside an MCU, one pixel.
  const Bytes base420 = Compress(colour, q);
  WriteFixture(dir, "baseline_420.jpg", base420);
  WriteFixture(dir, "baseline_422.jpg", Compress(colour, q, {.lumaH = 2, .lumaV = 1}));
  WriteFixture(dir, "baseline_444.jpg", Compress(colour, q, {.lumaH = 1, .lumaV = 1}));
  WriteFixture(dir, "baseline_440.jpg", Compress(colour, q, {.lumaH = 1, .lumaV = 2}));
  WriteFixture(dir, "baseline_411.jpg", Compress(colour, q, {.lumaH = 4, .lumaV = 1}));
  WriteFixture(dir, "baseline_420_odd_13x7.jpg", Compress(Noisy(13, 7, 3), q));
  WriteFixture(dir, "baseline_1x1.jpg", Compress(Noisy(1, 1, 3), q));
  WriteFixture(dir, "baseline_rgb_adobe.jpg", Compress(colour, q, {.rgbStored = true}));
  WriteFixture(dir, "baseline_no_jfif.jpg", Compress(colour, q, {.jfif = false}));
  WriteFixture(dir, "baseline_optimized.jpg", Compress(colour, q, {.optimizeHuffman = true}));
  WriteFixture(dir, "sequential_scan_per_component.jpg",
               Compress(colour, q, {.scanPerComponent = true}));
  WriteFixture(dir, "baseline_markers.jpg",
               Compress(colour, q,
                        {.markers = {{JPEG_APP0 + 1, Text("Exif\0\0MM\0*\0\0\0\x08\0\0")},
                                     {JPEG_APP0 + 2, Text("ICC_PROFILE\0\x01\x01"
                                                          "0123456789")},
                                     {JPEG_COM, Text("TesselCD fuzz seed")}}}));

  // Progressive.
  const Bytes prog420 = Compress(colour, q, {.progressive = true});
  WriteFixture(dir, "progressive_420.jpg", prog420);
  WriteFixture(dir, "progressive_444.jpg",
               Compress(colour, q, {.progressive = true, .lumaH = 1, .lumaV = 1}));
  WriteFixture(
      dir, "progressive_422_restarts.jpg",
      Compress(colour, q, {.progressive = true, .restartInterval = 2, .lumaH = 2, .lumaV = 1}));

  // Arithmetic coding.
  const Bytes arith420 = Compress(colour, q, {.arithmetic = true});
  WriteFixture(dir, "arithmetic_420.jpg", arith420);
  WriteFixture(
      dir, "arithmetic_444_restarts.jpg",
      Compress(colour, q, {.arithmetic = true, .restartInterval = 3, .lumaH = 1, .lumaV = 1}));
  const Bytes arithProg = Compress(colour, q, {.progressive = true, .arithmetic = true});
  WriteFixture(dir, "arithmetic_progressive_420.jpg", arithProg);
  WriteFixture(dir, "arithmetic_gray.jpg", Compress(gray, q, {.arithmetic = true}));

  // Restart markers.
  const Bytes restarts = Compress(colour, q, {.restartInterval = 1});
  WriteFixture(dir, "restarts_every_mcu.jpg", restarts);
  WriteFixture(dir, "restarts_every_row_scan_per_component.jpg",
               Compress(colour, q, {.restartRows = 1, .scanPerComponent = true}));

  // Grayscale.
  WriteFixture(dir, "gray.jpg", Compress(gray, q));
  WriteFixture(dir, "gray_progressive.jpg", Compress(gray, q, {.progressive = true}));
  WriteFixture(dir, "gray_odd_9x5.jpg", Compress(Noisy(9, 5, 1), q));

  // Ink: CMYK and YCCK, with and without Adobe's marker.
  WriteFixture(dir, "cmyk_adobe.jpg", Compress(ink, q, {.ink = Ink::kAdobeCmyk}));
  WriteFixture(dir, "cmyk_plain.jpg", Compress(ink, q, {.ink = Ink::kPlainCmyk}));
  WriteFixture(dir, "ycck_adobe.jpg", Compress(ink, q, {.ink = Ink::kAdobeYcck}));
  WriteFixture(dir, "ycck_plain.jpg", Compress(ink, q, {.ink = Ink::kPlainYcck}));
  WriteFixture(dir, "cmyk_adobe_progressive.jpg",
               Compress(ink, q, {.progressive = true, .ink = Ink::kAdobeCmyk}));
  WriteFixture(dir, "ycck_adobe_arithmetic.jpg",
               Compress(ink, q, {.ink = Ink::kAdobeYcck, .arithmetic = true}));

  // Truncated.
  WriteFixture(dir, "truncated_baseline_half.jpg", Head(base420, base420.size() / 2));
  WriteFixture(dir, "truncated_progressive_half.jpg", Head(prog420, prog420.size() / 2));
  WriteFixture(dir, "truncated_arithmetic_half.jpg", Head(arith420, arith420.size() / 2));
  WriteFixture(dir, "truncated_arithmetic_progressive.jpg",
               Head(arithProg, FindMarker(arithProg, 0xDA, 3)));
  WriteFixture(dir, "truncated_restarts_half.jpg", Head(restarts, restarts.size() / 2));
  WriteFixture(dir, "truncated_in_dht.jpg", Head(base420, FindMarker(base420, 0xC4) + 9));
  WriteFixture(dir, "missing_eoi_arithmetic.jpg", Head(arith420, arith420.size() - 2));

  // Corrupt.
  WriteFixture(dir, "corrupt_baseline_data.jpg", FlipData(base420, 5, 11));
  WriteFixture(dir, "corrupt_progressive_data.jpg", FlipData(prog420, 3, 13));
  WriteFixture(dir, "corrupt_arithmetic_data.jpg", FlipData(arith420, 4, 9));
  {
    Bytes b = restarts;  // RST1 where RST0 belongs: the decoder must resynchronise
    b[FindMarker(b, 0xD0) + 1] = 0xD1;
    WriteFixture(dir, "corrupt_restart_order.jpg", b);
  }
  {
    Bytes b = base420;
    b[FindMarker(b, 0xC0) + 4] = 12;  // 12-bit samples
    WriteFixture(dir, "corrupt_sof_precision_12.jpg", b);
  }
  {
    Bytes b = base420;
    b[FindMarker(b, 0xC0) + 11] = 0x55;  // sampling factors 5 x 5
    WriteFixture(dir, "corrupt_sof_sampling.jpg", b);
  }
  {
    Bytes b = prog420;
    b[ScanDataStart(b) - 2] = 0x05;  // the first scan's spectral range 0..5: not DC alone
    WriteFixture(dir, "corrupt_progressive_scan_range.jpg", b);
  }
  {
    Bytes b = arith420;  // a DAC marker whose AC conditioning value is out of range
    const std::uint8_t dac[] = {0xFF, 0xCC, 0x00, 0x04, 0x1F, 0xFF};
    const std::size_t sos = FindMarker(b, 0xDA);
    b.insert(b.begin() + static_cast<std::ptrdiff_t>(sos), dac, dac + sizeof dac);
    WriteFixture(dir, "corrupt_arithmetic_dac.jpg", b);
  }
  {
    Bytes b = base420;  // a DRI of 0 and junk bytes between header markers
    const std::uint8_t junk[] = {0xFF, 0xDD, 0x00, 0x04, 0x00, 0x00, 0x12, 0x34, 0xFF, 0xFF};
    const std::size_t sof = FindMarker(b, 0xC0);
    b.insert(b.begin() + static_cast<std::ptrdiff_t>(sof), junk, junk + sizeof junk);
    WriteFixture(dir, "corrupt_junk_before_sof.jpg", b);
  }
  return 0;
}
