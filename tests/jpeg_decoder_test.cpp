/*
 * Exercises a JPEG decompressor and its orientation and scaling helpers with GoogleTest, using
 * picture files on disk and byte blocks built in memory. Most decoding tests go through one helper
 * that runs limits, Open, Start and ReadInto in that order and records the step that failed, so a
 * test can check both the error code and where it arose. Exact pixels are compared with a second
 * decode made directly with libjpeg, while flat test pictures are compared with known colours.
 * Other tests drive the decompressor by hand to check refused calls, cancellation and row stride.
 * The Exif tests assemble small file heads, damage chosen bytes and check that the reader falls
 * back to orientation 1.
 */
#include "jpeg/jpeg_decoder.h"
#include "jpeg/jpeg_orientation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <csetjmp>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

// jpeglib.h needs size_t and FILE declared before it.
// clang-format off
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

namespace {

using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened records a test failure but does not end the test, since the fatal
// gtest assertions cannot be used in a function that returns a value. The caller then goes on with
// an empty buffer.
Bytes ReadFixture(const std::string& name) {
  const std::string path = std::string(TESSEL_TEST_DATA_DIR) + "/" + name;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << "missing fixture " << path;
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stage of a decode that returned an error; kNone means no stage did.
enum class Step { kNone, kOpen, kStart, kRead };

const char* StepName(Step s) {
  // There is no default label, so a compiler can warn when a new step has no name here. The return
  // after the switch covers values outside the enum.
  switch (s) {
    case Step::kNone:
      return "none";
    case Step::kOpen:
      return "Open";
    case Step::kStart:
      return "Start";
    case Step::kRead:
      return "ReadInto";
  }
  return "?";
}

// Result of one decode. If Open or Start fails, the size stays 0 and rgb stays empty; if ReadInto
// fails, the size and the buffer are already set, so status has to be checked before the pixels
// are used.
struct Decoded {
  JpegStatus status;
  Step failedAt = Step::kNone;
  int width = 0;
  int height = 0;
  Bytes rgb;

  // Rows are packed with no padding, three bytes a pixel. At width 75, pixel (1, 2) starts at (2 *
  // 75 + 1) * 3 = 453. The coordinates are not range-checked, so they must lie inside the picture.
  std::array<int, 3> At(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

// Runs the whole sequence and stops at the first step that fails. The denominator comes before the
// numerator in the parameters, because most callers scale by 1/denom and leave num at 1; a scale
// of 3/8 is passed as denom 8 with num 3 last.
Decoded Decode(const Bytes& file, int denom = 1, const JpegLimits& limits = {}, int num = 1) {
  Decoded d;
  JpegDecompressor jpeg;
  // The limits go in before Open because the pixel limit is enforced there, as soon as the header
  // is known.
  jpeg.SetLimits(limits);
  d.status = jpeg.Open(file.data(), file.size());
  if (!d.status.ok()) {
    d.failedAt = Step::kOpen;
    return d;
  }
  d.status = jpeg.Start(num, denom);
  if (!d.status.ok()) {
    d.failedAt = Step::kStart;
    return d;
  }
  d.width = jpeg.OutputWidth();
  d.height = jpeg.OutputHeight();
  // The output size depends on the scale given to Start, so the buffer can be sized only after it.
  // At 1/8 a 75 x 45 picture needs 10 * 6 * 3 = 180 bytes.
  d.rgb.resize(static_cast<std::size_t>(d.width) * d.height * 3);
  d.status = jpeg.ReadInto(d.rgb.data(), static_cast<std::size_t>(d.width) * 3);
  if (!d.status.ok()) d.failedAt = Step::kRead;
  return d;
}

// Plain libjpeg with its defaults and JCS_RGB, the reference for exact pixels.
struct ReferenceError {
  // Must stay the first member: libjpeg hands back a pointer to this part, and the error handler
  // casts it to the whole struct to reach the jump buffer.
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

// Returns false on a fatal libjpeg error, in which case the contents of rgb are not meaningful.
// The pixels go to a vector owned by the caller, so a longjmp out of the library skips no
// destructor in this frame.
bool ReferenceDecode(const Bytes& file, int denom, Bytes* rgb, int num = 1) {
  jpeg_decompress_struct cinfo;
  ReferenceError err;
  cinfo.err = jpeg_std_error(&err.pub);
  // libjpeg requires that error_exit does not return, and its default handler ends the process.
  // Jumping back turns a bad file into a false result instead.
  err.pub.error_exit = [](j_common_ptr c) {
    std::longjmp(reinterpret_cast<ReferenceError*>(c->err)->jump, 1);
  };
  // Drops the library's warnings, which would otherwise go to stderr and clutter the test output.
  err.pub.output_message = [](j_common_ptr) {};
  // The jump target has to be set before the first library call that can fail. A fatal error
  // arrives here a second time with the value 1, and the decompressor's memory is released before
  // returning.
  if (setjmp(err.jump) != 0) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&cinfo, TRUE);
  // Colour space and scale must be set between jpeg_read_header, which fills in defaults, and
  // jpeg_start_decompress, which acts on them. Asking for RGB also makes a grayscale file come out
  // with three bytes a pixel, as the size calculation below assumes.
  cinfo.out_color_space = JCS_RGB;
  cinfo.scale_num = static_cast<unsigned int>(num);
  cinfo.scale_denom = static_cast<unsigned int>(denom);
  jpeg_start_decompress(&cinfo);
  rgb->assign(static_cast<std::size_t>(cinfo.output_width) * cinfo.output_height * 3, 0);
  // jpeg_read_scanlines advances output_scanline itself, so the row pointer is worked out afresh
  // from it on each turn.
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row =
        rgb->data() + static_cast<std::size_t>(cinfo.output_scanline) * cinfo.output_width * 3;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

// Null removes the variable. It has to be called before a decompressor is created, since libjpeg
// consults JPEGMEM while setting up its memory manager.
void SetJpegmem(const char* value) {
#ifdef _WIN32
  _putenv_s("JPEGMEM", value ? value : "");
#else
  if (value)
    setenv("JPEGMEM", value, 1);
  else
    unsetenv("JPEGMEM");
#endif
}

// The text that a failed status is expected to carry: it depends on the code alone, so code 7
// gives "JPEG error #7".
std::string ErrorText(int code) { return "JPEG error #" + std::to_string(code); }

// ---------------------------------------------------------------------------
// Every fixture, decoded start to end: the size it comes out at, or the
// step it fails in and the code it fails with.

struct FixtureCase {
  const char* file;
  int denom;
  int code;  // 0: decodes
  Step failsAt;
  // Expected size after scaling, not the size in the file's header; both sides are 0 for a case
  // that fails.
  int width;
  int height;
};

FixtureCase Ok(const char* file, int denom, int width, int height) {
  return {file, denom, 0, Step::kNone, width, height};
}

// The zero sizes are placeholders that are not compared, because the test returns before the size
// checks when a code is expected.
FixtureCase Fails(const char* file, int denom, int code, Step step) {
  return {file, denom, code, step, 0, 0};
}

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of FixtureCase.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const FixtureCase& c, std::ostream* os) { *os << c.file << " 1/" << c.denom; }

class FixtureTest : public testing::TestWithParam<FixtureCase> {};

TEST_P(FixtureTest, DecodesOrFailsAsExpected) {
  const FixtureCase& c = GetParam();
  const Bytes file = ReadFixture(c.file);
  const Decoded d = Decode(file, c.denom);
  EXPECT_EQ(d.status.code, c.code) << d.status.message << " in " << StepName(d.failedAt);
  EXPECT_EQ(StepName(d.failedAt), StepName(c.failsAt));
  // A failing case ends here: its message is checked, but it has no size to compare.
  if (c.code != 0) {
    EXPECT_EQ(d.status.message, ErrorText(c.code));
    return;
  }
  EXPECT_EQ(d.status.message, "");
  EXPECT_EQ(d.width, c.width);
  EXPECT_EQ(d.height, c.height);
}

// The code for data that ends too early. The truncated_half.jpg entries below expect it from
// ReadInto, and a later test expects JpegTruncatedCode() for the same file and step, so the two
// must be equal.
const int kEof = JERR_INPUT_EOF;

// Scaled sizes round up: 75 x 45 at 1/2 is 37.5 x 22.5 and comes out as 38 x 23, and at 1/8 it is
// 10 x 6. The failing step follows from when libjpeg reads the data. Header damage shows in Open;
// a cut baseline file gets as far as ReadInto; a cut progressive file already fails in Start,
// which takes in the scans before any row comes out.
INSTANTIATE_TEST_SUITE_P(
    Jpeg, FixtureTest,
    testing::Values(
        Ok("baseline_420_75x45.jpg", 1, 75, 45), Ok("baseline_420_75x45.jpg", 2, 38, 23),
        Ok("baseline_420_75x45.jpg", 4, 19, 12), Ok("baseline_420_75x45.jpg", 8, 10, 6),
        Ok("progressive_75x45.jpg", 1, 75, 45), Ok("progressive_75x45.jpg", 8, 10, 6),
        Ok("grayscale_40x30.jpg", 1, 40, 30), Ok("grayscale_40x30.jpg", 4, 10, 8),
        Ok("textured_64x64.jpg", 1, 64, 64), Ok("textured_progressive_64x64.jpg", 1, 64, 64),
        Ok("progressive_tall_16x400.jpg", 1, 16, 400), Ok("missing_eoi.jpg", 1, 64, 64),
        Ok("missing_eoi.jpg", 8, 8, 8), Ok("progressive_missing_eoi.jpg", 1, 64, 64),
        Ok("restarts_missing_eoi.jpg", 1, 64, 64), Ok("corrupt_entropy_data.jpg", 1, 64, 64),
        Ok("cmyk_adobe_32x32.jpg", 1, 32, 32), Ok("cmyk_adobe_32x32.jpg", 8, 4, 4),
        Ok("ycck_adobe_32x32.jpg", 1, 32, 32), Ok("ycck_adobe_32x32.jpg", 8, 4, 4),
        Ok("cmyk_plain_32x32.jpg", 1, 32, 32),
        Fails("truncated_half.jpg", 1, kEof, Step::kRead),
        Fails("truncated_half.jpg", 8, kEof, Step::kRead),
        Fails("truncated_after_sos_header.jpg", 1, kEof, Step::kRead),
        Fails("restarts_truncated_half.jpg", 1, kEof, Step::kRead),
        Fails("truncated_in_header.jpg", 1, kEof, Step::kOpen),
        Fails("progressive_truncated_half.jpg", 1, kEof, Step::kStart),
        Fails("progressive_cut_between_scans.jpg", 1, kEof, Step::kStart),
        Fails("corrupt_dht_counts.jpg", 1, JERR_BAD_HUFF_TABLE, Step::kOpen),
        Fails("corrupt_dqt_index.jpg", 1, JERR_DQT_INDEX, Step::kOpen),
        Fails("corrupt_sof_length.jpg", 1, JERR_BAD_LENGTH, Step::kOpen),
        Fails("sof_zero_width.jpg", 1, JERR_EMPTY_IMAGE, Step::kOpen),
        Fails("sos_unknown_component.jpg", 1, JERR_BAD_COMPONENT_ID, Step::kOpen),
        Fails("two_soi.jpg", 1, JERR_SOI_DUPLICATE, Step::kOpen),
        Fails("header_65500x65500.jpg", 1, JpegTooManyPixelsCode(), Step::kOpen),
        Fails("progressive_3000_empty_scans.jpg", 1, JpegTooManyScansCode(), Step::kStart),
        Fails("not_a_jpeg.jpg", 1, JERR_NO_SOI, Step::kOpen)),
    [](const testing::TestParamInfo<FixtureCase>& p) {
      // gtest accepts only letters, digits and underscores in these names and requires them to be
      // unique. The extension is cut off and the denominator added, so baseline_420_75x45.jpg at
      // 1/8 becomes baseline_420_75x45_d8 and does not clash with the same file at 1/4.
      std::string name = p.param.file;
      name = name.substr(0, name.find('.'));
      for (char& ch : name) {
        // The cast is needed because isalnum is undefined for negative values, which a plain char
        // can hold.
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name + "_d" + std::to_string(p.param.denom);
    });

// ---------------------------------------------------------------------------
// Pixels.

// The same bytes as plain libjpeg with its defaults at the same scale: checks
// the colour conversion, the IDCT and upsampling settings and row placement.
TEST(JpegPixels, MatchPlainLibjpegAtEveryScale) {
  for (const char* file : {"baseline_420_75x45.jpg", "progressive_75x45.jpg", "grayscale_40x30.jpg",
                           "textured_64x64.jpg"}) {
    const Bytes bytes = ReadFixture(file);
    // Numerator and denominator. The eighths that do not reduce make libjpeg use other IDCT sizes
    // than the halvings do; at 3/8 a width of 75 becomes 28.125, rounded up to 29.
    const std::pair<int, int> scales[] = {{1, 1}, {1, 2}, {1, 4}, {1, 8}, {3, 8}, {5, 8}, {7, 8}};
    for (const auto& [num, denom] : scales) {
      SCOPED_TRACE(std::string(file) + " " + std::to_string(num) + "/" + std::to_string(denom));
      const Decoded ours = Decode(bytes, denom, {}, num);
      ASSERT_TRUE(ours.status.ok()) << ours.status.message;
      Bytes reference;
      ASSERT_TRUE(ReferenceDecode(bytes, denom, &reference, num));
      // Compared as a plain boolean so that a mismatch does not print thousands of bytes. Vector
      // equality also catches a difference in total size.
      EXPECT_TRUE(ours.rgb == reference);
    }
  }
}

// Four flat quadrants, sampled at a quarter of the width and height in: the
// colours as written, or for the print pictures (tools/make-jpeg-fixtures.cpp,
// InkQuadrants) the colours of their ink, whether stored as Adobe's programs
// do (inverted, with the Adobe marker; also as YCCK) or plain.
TEST(JpegPixels, QuadrantColoursAtEveryScale) {
  using Colour = std::array<int, 3>;
  struct Case {
    const char* file;
    Colour topLeft, topRight, bottomLeft, bottomRight;
  };
  // Both lists run top left, top right, bottom left, bottom right. For the second ink,
  // 200/40/0/60, red is 55 * 195 / 255 = 42, green 215 * 195 / 255 = 164 and blue 255 * 195 / 255
  // = 195.
  const Colour rgbQuadrants[] = {{220, 30, 30}, {30, 200, 60}, {40, 50, 210}, {240, 240, 240}};
  // Ink 0/255/255/0, 200/40/0/60, 0/0/0/128, none: R = (255 - C) * (255 - K) / 255.
  const Colour inkQuadrants[] = {{255, 0, 0}, {42, 164, 195}, {127, 127, 127}, {255, 255, 255}};
  // Taking the array by reference fixes its length, so a list without exactly four colours does
  // not compile.
  const auto quads = [](const char* file, const Colour (&c)[4]) {
    return Case{file, c[0], c[1], c[2], c[3]};
  };
  const Case cases[] = {
      quads("baseline_420_75x45.jpg", rgbQuadrants),
      quads("progressive_75x45.jpg", rgbQuadrants),
      quads("cmyk_adobe_32x32.jpg", inkQuadrants),
      quads("ycck_adobe_32x32.jpg", inkQuadrants),
      quads("cmyk_plain_32x32.jpg", inkQuadrants),
  };
  for (const Case& k : cases) {
    const Bytes bytes = ReadFixture(k.file);
    // Positions are counted in quarters of the width and height, so 1 and 3 fall in the middle of
    // a quadrant, as far as possible from the edges where neighbouring colours blend.
    const std::pair<std::array<int, 2>, Colour> quadrants[] = {
        {{1, 1}, k.topLeft}, {{3, 1}, k.topRight}, {{1, 3}, k.bottomLeft}, {{3, 3}, k.bottomRight}};
    for (int denom : {1, 2, 4, 8}) {
      const Decoded d = Decode(bytes, denom);
      ASSERT_TRUE(d.status.ok()) << k.file << ": " << d.status.message;
      for (const auto& [at, colour] : quadrants) {
        // At 1/8 the 75 x 45 picture is 10 x 6, which gives columns 2 and 7 and rows 1 and 4. The
        // smallest output, 4 x 4, gives 1 and 3 both ways.
        const int x = d.width * at[0] / 4;
        const int y = d.height * at[1] / 4;
        const Colour got = d.At(x, y);
        for (int c = 0; c < 3; ++c) {
          // The margin of 16 allows for lossy compression and colour conversion, yet is far
          // smaller than the gap a swapped channel or inverted ink would cause in the coloured
          // quadrants.
          EXPECT_NEAR(got[c], colour[c], 16)
              << k.file << " 1/" << denom << " pixel (" << x << "," << y << ") channel " << c;
        }
      }
    }
  }
}

TEST(JpegPixels, GrayscaleComesOutAsEqualRgb) {
  const Decoded d = Decode(ReadFixture("grayscale_40x30.jpg"));
  ASSERT_TRUE(d.status.ok()) << d.status.message;
  for (int y = 0; y < d.height; ++y) {
    for (int x = 0; x < d.width; ++x) {
      const auto p = d.At(x, y);
      // A fatal assertion, so a broken conversion reports one pixel rather than all 1200.
      ASSERT_TRUE(p[0] == p[1] && p[1] == p[2]) << "pixel (" << x << "," << y << ")";
    }
  }
  // The ramp runs from 0 on the left to 234 on the right.
  EXPECT_NEAR(d.At(2, 15)[0], 12, 8);
  // The ramp climbs 234 / 39 = 6 a column, so column 2 should read about 12 and column 37 about
  // 222. Checking both ends would catch a mirrored or inverted picture.
  EXPECT_NEAR(d.At(37, 15)[0], 222, 8);
}

TEST(JpegPixels, FileLackingOnlyEoiDecodesLikeTheCompleteFile) {
  // The cut file comes first and its complete counterpart second. The size table shows that both
  // forms decode; this test adds that the absent end marker changes no pixel.
  const std::pair<const char*, const char*> pairs[] = {
      {"missing_eoi.jpg", "textured_64x64.jpg"},
      {"progressive_missing_eoi.jpg", "textured_progressive_64x64.jpg"}};
  for (const auto& [cut, whole] : pairs) {
    const Decoded a = Decode(ReadFixture(cut));
    const Decoded b = Decode(ReadFixture(whole));
    ASSERT_TRUE(a.status.ok()) << cut << ": " << a.status.message;
    ASSERT_TRUE(b.status.ok()) << whole << ": " << b.status.message;
    EXPECT_TRUE(a.rgb == b.rgb) << cut;
  }
}

TEST(JpegPixels, RowsGoStraightIntoTheCallersBufferAtItsStride) {
  const Bytes file = ReadFixture("baseline_420_75x45.jpg");
  // The packed decode serves as the reference for the rows written at the wider stride.
  const Decoded tight = Decode(file);
  ASSERT_TRUE(tight.status.ok());

  JpegDecompressor jpeg;
  ASSERT_TRUE(jpeg.Open(file.data(), file.size()).ok());
  ASSERT_TRUE(jpeg.Start().ok());
  const std::size_t row = static_cast<std::size_t>(jpeg.OutputWidth()) * 3;
  // A row is 75 * 3 = 225 bytes, so the stride is 238. As 13 is not a multiple of 3, a decoder
  // that ignored the stride would put later rows out of step with the pixels.
  const std::size_t stride = row + 13;
  // The filler byte makes the gap after each row recognisable, so the loop below can tell whether
  // anything was written there.
  Bytes buffer(stride * jpeg.OutputHeight(), 0xAB);
  ASSERT_TRUE(jpeg.ReadInto(buffer.data(), stride).ok());
  for (int y = 0; y < jpeg.OutputHeight(); ++y) {
    const std::uint8_t* line = buffer.data() + y * stride;
    ASSERT_TRUE(std::equal(line, line + row, tight.rgb.begin() + y * row)) << "row " << y;
    for (std::size_t i = row; i < stride; ++i) ASSERT_EQ(line[i], 0xAB) << "row " << y;
  }
}

// ---------------------------------------------------------------------------
// Limits.

TEST(JpegLimitsTest, MaxPixelsRefusesAtOpenButKeepsTheHeaderSize) {
  const Bytes file = ReadFixture("baseline_420_75x45.jpg");
  JpegLimits limits;
  // One less than the 3375 pixels of the picture. Together with the exact value further down, this
  // pins the limit as inclusive.
  limits.maxPixels = 75 * 45 - 1;
  JpegDecompressor jpeg;
  jpeg.SetLimits(limits);
  const JpegStatus s = jpeg.Open(file.data(), file.size());
  EXPECT_EQ(s.code, JpegTooManyPixelsCode());
  EXPECT_EQ(s.message, ErrorText(JpegTooManyPixelsCode()));
  // The size stays readable after the refusal, so a caller can report how large the rejected
  // picture was.
  EXPECT_EQ(jpeg.ImageWidth(), 75);
  EXPECT_EQ(jpeg.ImageHeight(), 45);

  limits.maxPixels = 75 * 45;
  EXPECT_TRUE(Decode(file, 1, limits).status.ok());
}

TEST(JpegLimitsTest, MaxScansCountsEveryScan) {
  // jpeg_simple_progression() writes 10 scans for a colour picture.
  const Bytes file = ReadFixture("progressive_75x45.jpg");
  JpegLimits limits;
  // Nine is one too few for the ten scans and ten is just enough, so the limit counts the scans
  // that are allowed, the last one included.
  limits.maxScans = 9;
  EXPECT_EQ(Decode(file, 1, limits).status.code, JpegTooManyScansCode());
  limits.maxScans = 10;
  EXPECT_TRUE(Decode(file, 1, limits).status.ok());

  // The empty scans are otherwise harmless: only the limit stops the file.
  limits.maxScans = 4000;
  // With default limits the fixture table expects this same file to fail in Start, so raising
  // maxScans is what lets it through.
  const Decoded d = Decode(ReadFixture("progressive_3000_empty_scans.jpg"), 1, limits);
  EXPECT_TRUE(d.status.ok()) << d.status.message;
}

TEST(JpegLimitsTest, ScanWorkIsBudgeted) {
  // Ten scans over 4:2:0 colour decode about seven times the pixels.
  const Bytes small = ReadFixture("progressive_75x45.jpg");
  JpegLimits limits;
  // Set to the exact pixel count, so that the work limit is tested without slack from a larger
  // allowance. The roughly sevenfold work passes with the default maxScanWork and is refused at 4.
  limits.maxPixels = 75 * 45;
  EXPECT_TRUE(Decode(small, 1, limits).status.ok());
  limits.maxScanWork = 4;
  EXPECT_EQ(Decode(small, 1, limits).status.code, JpegTooManyScansCode());

  // Found by fuzzing: 13 KB of arithmetic-coded data in 113 one-component
  // scans over 3.9 million pixels, within the scan count, each scan a full
  // pass over its component. Stopped after about 32 passes.
  limits = JpegLimits{};
  // 15384 * 255 is 3,922,920, just under this limit, so Open does not refuse the picture for its
  // size. Too many scans and too much scan work share one code, so the scan count must stay within
  // its own limit for this check to mean anything.
  limits.maxPixels = 4'000'000;
  const Decoded d = Decode(ReadFixture("slow/arithmetic_113_scans_15384x255.jpg"), 8, limits);
  EXPECT_EQ(d.status.code, JpegTooManyScansCode());
}

// A progressive file keeps all its coefficients in a whole-image buffer,
// which the library allocates only within max_memory_to_use (it has no
// backing store to fall back on).
TEST(JpegLimitsTest, MaxMemoryBoundsTheLibrary) {
  const Bytes file = ReadFixture("progressive_tall_16x400.jpg");
  JpegLimits limits;
  // Far too little: the 16 x 400 luma coefficients alone take 6400 * 2 = 12,800 bytes. The failure
  // comes in Start because that is where the library allocates the coefficient buffer.
  limits.maxMemory = 1000;
  const Decoded d = Decode(file, 1, limits);
  EXPECT_EQ(d.status.code, JERR_NO_BACKING_STORE) << d.status.message;
  EXPECT_EQ(StepName(d.failedAt), StepName(Step::kStart));

  limits.maxMemory = 1'000'000;
  EXPECT_TRUE(Decode(file, 1, limits).status.ok());
}

TEST(JpegLimitsTest, JpegmemEnvironmentVariableIsIgnored) {
  // JPEGMEM=1 limits a plain libjpeg decompressor to 1000 bytes, too few
  // for this file.
  const Bytes file = ReadFixture("progressive_tall_16x400.jpg");
  // From here until the variable is removed, no fatal assertion may come in between, or the
  // setting would leak into later tests in the same process.
  SetJpegmem("1");
  Bytes reference;
  // The control: if plain libjpeg decodes the file despite the tiny limit, success of the decoder
  // shows nothing about the variable, and the test is reported as skipped.
  const bool plainOk = ReferenceDecode(file, 1, &reference);
  const Decoded d = Decode(file);
  SetJpegmem(nullptr);
  EXPECT_TRUE(d.status.ok()) << d.status.message;
  if (plainOk) GTEST_SKIP() << "this libjpeg ignores JPEGMEM, so the check proves nothing here";
}

// ---------------------------------------------------------------------------
// Calls out of order and bad arguments.

TEST(JpegCalls, EmptyBufferFailsWithTheLibrarysEmptyInputCode) {
  const std::uint8_t byte = 0;
  // Both kinds of empty input, no pointer at all and a real pointer with length 0, must give the
  // same answer.
  for (const std::uint8_t* data : {static_cast<const std::uint8_t*>(nullptr), &byte}) {
    JpegDecompressor jpeg;
    const JpegStatus s = jpeg.Open(data, 0);
    EXPECT_EQ(s.code, JERR_INPUT_EMPTY);
    EXPECT_EQ(s.message, ErrorText(JERR_INPUT_EMPTY));
    EXPECT_EQ(jpeg.ImageWidth(), 0);
    // A failed Open leaves nothing to start, so the next step counts as a bad call and does not
    // repeat the first error.
    EXPECT_EQ(jpeg.Start().code, JpegBadCallCode());
  }
}

// Walks one decompressor through its whole life and tries the wrong calls at each stage. The
// refusals must not change its state, because the same object has to complete the decode in
// between.
TEST(JpegCalls, StepsOutOfOrderAreRefusedCleanly) {
  const Bytes file = ReadFixture("baseline_420_75x45.jpg");
  const int bad = JpegBadCallCode();
  Bytes pixels(75 * 45 * 3);

  JpegDecompressor jpeg;
  EXPECT_EQ(jpeg.Start().code, bad);
  EXPECT_EQ(jpeg.Start().message, ErrorText(bad));
  EXPECT_EQ(jpeg.ReadInto(pixels.data(), 75 * 3).code, bad);
  EXPECT_EQ(jpeg.ImageWidth(), 0);
  EXPECT_EQ(jpeg.OutputWidth(), 0);
  // A null pointer with a length above 0 is a caller's mistake, unlike null with length 0, which
  // is reported as empty input.
  EXPECT_EQ(jpeg.Open(nullptr, file.size()).code, bad);

  ASSERT_TRUE(jpeg.Open(file.data(), file.size()).ok());  // not spent by the above
  EXPECT_EQ(jpeg.Open(file.data(), file.size()).code, bad);
  EXPECT_EQ(jpeg.ReadInto(pixels.data(), 75 * 3).code, bad);
  // The output size stays 0 until Start has settled the scale, even though the header has been
  // read.
  EXPECT_EQ(jpeg.OutputWidth(), 0);
  for (int denom : {0, 3, 16, -1}) EXPECT_EQ(jpeg.Start(denom).code, bad) << denom;
  // Fractions are not reduced: 3/4 and 2/2 are refused although they equal 6/8 and 1. A numerator
  // of 0, a negative one and 17/8 are refused as well.
  for (auto [num, denom] : {std::pair{0, 8}, {17, 8}, {3, 4}, {2, 2}, {-1, 8}})
    EXPECT_EQ(jpeg.Start(num, denom).code, bad) << num << "/" << denom;

  ASSERT_TRUE(jpeg.Start(1).ok());
  EXPECT_EQ(jpeg.Start(1).code, bad);
  EXPECT_EQ(jpeg.ReadInto(nullptr, 75 * 3).code, bad);
  // A stride of 224 is one byte short of a row of 225, so the rows would overlap.
  EXPECT_EQ(jpeg.ReadInto(pixels.data(), 75 * 3 - 1).code, bad);
  ASSERT_TRUE(jpeg.ReadInto(pixels.data(), 75 * 3).ok());
  // The rows can be read once; a second read is refused even with valid arguments, while the
  // output size stays available.
  EXPECT_EQ(jpeg.ReadInto(pixels.data(), 75 * 3).code, bad);
  EXPECT_EQ(jpeg.OutputWidth(), 75);
}

// After an error from the data, the following call reports a bad call and not the old error again.
// This is tried after a failed Open and after a failed ReadInto.
TEST(JpegCalls, NothingGoesOnAfterAFailure) {
  const Bytes text = ReadFixture("not_a_jpeg.jpg");
  JpegDecompressor jpeg;
  EXPECT_EQ(jpeg.Open(text.data(), text.size()).code, JERR_NO_SOI);
  EXPECT_EQ(jpeg.Start().code, JpegBadCallCode());

  const Bytes cut = ReadFixture("truncated_half.jpg");
  JpegDecompressor other;
  // The cut lies in the pixel data of a baseline file, so the header and Start succeed and the
  // error appears only when rows are read.
  ASSERT_TRUE(other.Open(cut.data(), cut.size()).ok());
  ASSERT_TRUE(other.Start().ok());
  Bytes pixels(static_cast<std::size_t>(other.OutputWidth()) * other.OutputHeight() * 3);
  const std::size_t stride = static_cast<std::size_t>(other.OutputWidth()) * 3;
  EXPECT_EQ(other.ReadInto(pixels.data(), stride).code, JpegTruncatedCode());
  EXPECT_EQ(other.ReadInto(pixels.data(), stride).code, JpegBadCallCode());
}

TEST(JpegCalls, ARaisedCancelFlagGivesUpTheDecode) {
  const Bytes file = ReadFixture("textured_64x64.jpg");
  // Declared before the decompressors that receive its address, so it is destroyed after them.
  std::atomic<bool> cancel{false};
  JpegDecompressor jpeg;
  jpeg.SetCancel(&cancel);
  ASSERT_TRUE(jpeg.Open(file.data(), file.size()).ok());
  ASSERT_TRUE(jpeg.Start().ok());
  // Raised only after Start has succeeded, so ReadInto itself has to notice it.
  cancel = true;
  Bytes pixels(64 * 64 * 3);
  const JpegStatus status = jpeg.ReadInto(pixels.data(), 64 * 3);
  EXPECT_EQ(status.code, JpegCancelledCode());
  EXPECT_EQ(status.message, ErrorText(JpegCancelledCode()));

  cancel = false;  // lowered: decodes as usual
  // A new decompressor is used for the second half, since one whose read has failed accepts no
  // further read.
  JpegDecompressor again;
  again.SetCancel(&cancel);
  ASSERT_TRUE(again.Open(file.data(), file.size()).ok());
  ASSERT_TRUE(again.Start().ok());
  EXPECT_TRUE(again.ReadInto(pixels.data(), 64 * 3).ok());
}

TEST(JpegCalls, AbandoningADecompressionReleasesIt) {
  // Nothing to assert here: ASan and valgrind report a leak if the
  // destructor skips jpeg_destroy_decompress.
  const Bytes file = ReadFixture("progressive_75x45.jpg");
  JpegDecompressor opened;
  ASSERT_TRUE(opened.Open(file.data(), file.size()).ok());
  // Goes one step further than the first object: by now Start has made the library allocate its
  // buffers for a progressive picture, so the destructor has more to release.
  JpegDecompressor started;
  ASSERT_TRUE(started.Open(file.data(), file.size()).ok());
  ASSERT_TRUE(started.Start(2).ok());
}

// ---------------------------------------------------------------------------

// --- the Exif orientation ------------------------------------------------------

// A file's head: SOI, the given segments (marker code and body), then the
// start of a scan with nothing after it; the reader needs no more.
Bytes Head(const std::vector<std::pair<int, Bytes>>& segments) {
  Bytes b = {0xFF, 0xD8};
  for (const auto& [code, body] : segments) {
    b.push_back(0xFF);
    b.push_back(static_cast<std::uint8_t>(code));
    // A segment's length counts its own two bytes and is stored high byte first. The 14-byte JFIF
    // body below gives 16, written as 00 10. Two bytes limit a body to 65533 bytes.
    const std::size_t length = body.size() + 2;
    b.push_back(static_cast<std::uint8_t>(length >> 8));
    b.push_back(static_cast<std::uint8_t>(length & 0xFF));
    b.insert(b.end(), body.begin(), body.end());
  }
  const Bytes sos = {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00};
  b.insert(b.end(), sos.begin(), sos.end());
  return b;
}

// An Exif block: "Exif\0\0", then a TIFF header of the byte order and a first
// directory at offset 8 with these entries (tag, type, count, value).
struct Entry {
  // For example {0x0112, 3, 1, 6} is the orientation tag, of type SHORT, with one value, 6. Only
  // the low 16 bits of value are written.
  unsigned tag, type, count, value;
};
// claimedEntries lets a test write a count that does not match the entries stored; the default of
// -1 writes the true one. A block with one entry is 6 + 8 + 2 + 12 + 4 = 32 bytes long, which the
// damaged cases rely on.
Bytes Exif(bool bigEndian, const std::vector<Entry>& entries, int claimedEntries = -1) {
  Bytes b = {'E', 'x', 'i', 'f', 0, 0};
  // The number 42 becomes 2A 00 in Intel order and 00 2A in Motorola order.
  const auto u16 = [&](unsigned v) {
    b.push_back(static_cast<std::uint8_t>(bigEndian ? v >> 8 : v & 0xFF));
    b.push_back(static_cast<std::uint8_t>(bigEndian ? v & 0xFF : v >> 8));
  };
  // Both the order of the halves and the bytes within each half follow the byte order, so 8
  // becomes 08 00 00 00 or 00 00 00 08.
  const auto u32 = [&](unsigned v) {
    u16(bigEndian ? v >> 16 : v & 0xFFFF);
    u16(bigEndian ? v & 0xFFFF : v >> 16);
  };
  b.push_back(bigEndian ? 'M' : 'I');
  b.push_back(bigEndian ? 'M' : 'I');
  u16(42);
  // The offset counts from the byte order mark, not from the start of the block. With the six
  // bytes before it, the directory begins at index 14, which is where the entry count is written
  // next.
  u32(8);
  u16(claimedEntries >= 0 ? static_cast<unsigned>(claimedEntries)
                          : static_cast<unsigned>(entries.size()));
  for (const Entry& e : entries) {
    u16(e.tag);
    u16(e.type);
    u32(e.count);
    u16(e.value);  // a SHORT sits in the first half of the value field
    u16(0);
  }
  // An offset of 0 means that no further directory follows.
  u32(0);
  return b;
}

TEST(JpegOrientationTest, ReadsTheTagAndTakesAnythingDamagedAsStored) {
  constexpr int kApp0 = 0xE0, kApp1 = 0xE1;
  const Bytes jfif = {'J', 'F', 'I', 'F', 0, 1, 2, 0, 0, 1, 0, 1, 0, 0};
  // XMP uses the same APP1 marker as Exif, so the reader has to look at how a block begins and go
  // on past one that is not Exif.
  const Bytes xmp = {'h', 't', 't', 'p', ':', '/', '/', 'n', 's', 0};
  const Entry other{0x010F, 2, 4, 0};  // a camera maker's name
  Bytes cutInDirectory = Exif(false, {{0x0112, 3, 1, 6}});
  // The block shrinks from 32 to 22 bytes. That removes the closing offset and the last six bytes
  // of the entry, value included.
  cutInDirectory.resize(cutInDirectory.size() - 10);
  Bytes badOrder = Exif(false, {{0x0112, 3, 1, 6}});
  // Index 6 is the first letter of the byte order mark, right after the six-byte prefix.
  badOrder[6] = 'X';
  Bytes farDirectory = Exif(true, {{0x0112, 3, 1, 6}});
  // Index 13 is the lowest byte of the big-endian offset, so 8 becomes 240 in a block of 32 bytes.
  farDirectory[13] = 0xF0;  // the first directory's offset, past the block
  Bytes lyingLength = Head({{kApp1, Exif(false, {{0x0112, 3, 1, 6}})}});
  // Index 4 is the high byte of the first segment's length, after two markers of two bytes. The
  // length goes from 34 to 32546, yet 6 is expected, since the entry itself is still present in
  // the data.
  lyingLength[4] = 0x7F;  // the segment claims more bytes than there are

  struct Case {
    const char* what;
    Bytes file;
    int orientation;
  };
  const std::vector<Case> cases = {
      {"Intel byte order", Head({{kApp1, Exif(false, {{0x0112, 3, 1, 6}})}}), 6},
      {"Motorola byte order", Head({{kApp1, Exif(true, {{0x0112, 3, 1, 8}})}}), 8},
      {"after JFIF, other tags first", Head({{kApp0, jfif}, {kApp1, Exif(true, {other, {0x0112, 3, 1, 3}})}}), 3},
      {"after an XMP block", Head({{kApp1, xmp}, {kApp1, Exif(false, {{0x0112, 3, 1, 5}})}}), 5},
      {"no Exif block", Head({{kApp0, jfif}}), 1},
      {"no orientation tag", Head({{kApp1, Exif(false, {other})}}), 1},
      {"value 0", Head({{kApp1, Exif(false, {{0x0112, 3, 1, 0}})}}), 1},
      {"value 9", Head({{kApp1, Exif(true, {{0x0112, 3, 1, 9}})}}), 1},
      {"a LONG, not a SHORT", Head({{kApp1, Exif(false, {{0x0112, 4, 1, 6}})}}), 1},
      {"two values", Head({{kApp1, Exif(false, {{0x0112, 3, 2, 6}})}}), 1},
      {"more entries claimed than stored", Head({{kApp1, Exif(false, {other}, 4000)}}), 1},
      {"directory cut short", Head({{kApp1, cutInDirectory}}), 1},
      {"neither II nor MM", Head({{kApp1, badOrder}}), 1},
      {"directory past the block", Head({{kApp1, farDirectory}}), 1},
      {"segment cut by the end of the data", lyingLength, 6},
      {"Exif after the scan began", [&] {
         Bytes b = Head({});
         const Bytes tail = Head({{kApp1, Exif(false, {{0x0112, 3, 1, 6}})}});
         // The first two bytes are the tail's own SOI; skipping them puts the Exif segment
         // directly behind the scan header, where it must no longer count.
         b.insert(b.end(), tail.begin() + 2, tail.end());
         return b;
       }(), 1},
      {"not a JPEG", Bytes{'G', 'I', 'F', '8', '9', 'a'}, 1},
      {"empty", Bytes{}, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JpegOrientation(c.file.data(), c.file.size()), c.orientation) << c.what;
    // Every shorter head reads without a fault, as stored or as the whole.
    for (std::size_t n = 0; n < c.file.size(); ++n) {
      // A cut either loses the tag, which gives 1, or leaves it intact. A third value would mean
      // that a partly read entry was believed.
      const int o = JpegOrientation(c.file.data(), n);
      EXPECT_TRUE(o == 1 || o == c.orientation) << c.what << " cut to " << n;
    }
  }
}

TEST(JpegOrientationTest, UprightPositionTurnsTheCornersAsTheTagSays) {
  // Where the stored top left corner of a 4 x 2 picture stands upright.
  const OrientedPoint want[9] = {{0, 0}, {0, 0}, {3, 0}, {3, 1}, {0, 1},
                                 {0, 0}, {1, 0}, {1, 3}, {0, 3}};
  // The index into want is the orientation, and 0 is expected to behave like 1. For 6 the upright
  // picture is 2 wide and 4 high, and the stored top left corner becomes its top right, (1, 0).
  for (int o = 0; o <= 8; ++o) {
    const OrientedPoint p = UprightPosition(o, 4, 2, 0, 0);
    EXPECT_EQ(p.x, want[o].x) << "orientation " << o;
    EXPECT_EQ(p.y, want[o].y) << "orientation " << o;
    // Orientations 5 to 8 involve a quarter turn or a diagonal flip, so width and height change
    // places.
    EXPECT_EQ(OrientationSwapsSides(o), o >= 5) << o;
  }
}

// The answer is the largest of 1, 2, 4 and 8 whose rounded-up output still covers the target on
// both sides. For 501 x 375 from 4000 x 3000, 1/8 gives a width of 500, one short, so 4 is chosen.
// A target side of 0 or less sets no condition: with -5 x 1500 the height alone decides, giving 2.
TEST(JpegScaleDenomFor, PicksTheSmallestOutputCoveringTheTarget) {
  struct Case {
    int w, h, tw, th, want;
  };
  const Case cases[] = {
      {4000, 3000, 4000, 3000, 1},  // same size
      {4000, 3000, 5000, 4000, 1},  // target larger
      {4000, 3000, 2000, 1500, 2},  // exactly half
      {4000, 3000, 2001, 1500, 1},  // one pixel too wide for 1/2
      {4000, 3000, 2000, 1501, 1},  // one pixel too high for 1/2
      {4000, 3000, 1000, 750, 4},  {4000, 3000, 500, 375, 8}, {4000, 3000, 501, 375, 4},
      {4000, 3000, 1, 1, 8},                               // never below 1/8
      {75, 45, 10, 6, 8},                                  // ceil(75/8) = 10, ceil(45/8) = 6
      {75, 45, 10, 7, 4},          {75, 45, 38, 23, 2},    // ceil(75/2) = 38, ceil(45/2) = 23
      {75, 45, 39, 23, 1},         {4000, 3000, 0, 0, 8},  // no target: any size will do
      {4000, 3000, -5, 1500, 2},   {4000, 3000, 600, 0, 4},   {0, 0, 10, 10, 1},  // no picture
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JpegScaleDenomFor(c.w, c.h, c.tw, c.th), c.want)
        << c.w << "x" << c.h << " -> " << c.tw << "x" << c.th;
  }
}

// The same rule in steps of one eighth, returning the numerator. For a target of 1333 x 1000, 2/8
// of 4000 x 3000 is 1000 x 750 and too small, while 3/8 is 1500 x 1125, so 3 is returned. With
// 3500 x 0 the width alone decides, and 7/8 meets it exactly.
TEST(JpegScaleEighthsFor, PicksTheSmallestEighthCoveringTheTarget) {
  struct Case {
    int w, h, tw, th, want;
  };
  const Case cases[] = {
      {4000, 3000, 1333, 1000, 3},  // 1500 x 1125
      {4000, 3000, 1501, 1000, 4},  {4000, 3000, 551, 413, 2},  {4000, 3000, 500, 375, 1},
      {4000, 3000, 4000, 3000, 8},  {4000, 3000, 9000, 10, 8},  // never above 8/8
      {75, 45, 29, 17, 3},                                      // ceil(28.1), ceil(16.9)
      {75, 45, 30, 17, 4},          {4000, 3000, 0, 0, 1},     {4000, 3000, 3500, 0, 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JpegScaleEighthsFor(c.w, c.h, c.tw, c.th), c.want)
        << c.w << "x" << c.h << " -> " << c.tw << "x" << c.th;
  }
  // The decoder's output at that scale is the size computed.
  const Decoded d = Decode(ReadFixture("baseline_420_75x45.jpg"), 8, {}, 3);
  // Ties the helper's arithmetic to a real decode: if the two rounded differently, a scale chosen
  // to cover a target could come out a pixel short.
  ASSERT_TRUE(d.status.ok()) << d.status.message;
  EXPECT_EQ(d.width, 29);
  EXPECT_EQ(d.height, 17);
}

}  // namespace
