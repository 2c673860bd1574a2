/*
 * Turns the JPEGs the gallery names into small upright ones held in memory. MakeSmallPictures
 * gathers one job per distinct small name, runs MakeSmallPicture on the jobs in parallel, each
 * writing only its own slot, then walks the gallery again on the calling thread to record sizes or
 * drop names. Within a job the pixels pass through JpegDecompressor, Shrink (when the decoded size
 * is not yet the wanted one), Turned and Compress. Scaling is thus done as the picture is stored,
 * and only the few remaining pixels are turned.
 */
#include "start_page/small_pictures.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

// jpeglib.h needs size_t and FILE declared before it.
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include "host/host.h"
#include "jpeg/jpeg_decoder.h"
#include "jpeg/jpeg_orientation.h"
#include "tools_shared/disc_files.h"
#include "tools_shared/parallel.h"

namespace startpage {
namespace {

// RGB rows, three bytes a pixel, packed.
struct Rgb {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> samples;
};

// For each target position along one side, the source positions it covers
// and how much of each (a box filter: the average over the target pixel's
// extent in the source).
struct Tap {
  int first = 0;
  std::vector<float> weights;
};
// Each Tap's weights add up to 1, so flat areas keep their value. For source 5 and target 2 the
// step is 2.5: target 0 covers 0 to 2.5 and gets first 0 with weights 0.4, 0.4, 0.2; target 1
// covers 2.5 to 5 and gets first 2 with 0.2, 0.4, 0.4. Source pixel 2 is shared between both.
std::vector<Tap> Taps(int source, int target) {
  std::vector<Tap> taps(static_cast<std::size_t>(target));
  const double step = static_cast<double>(source) / target;
  for (int t = 0; t < target; ++t) {
    const double from = t * step, to = std::min<double>(source, (t + 1) * step);
    Tap& tap = taps[static_cast<std::size_t>(t)];
    tap.first = static_cast<int>(from);
    for (int s = tap.first; s < source && s < to; ++s) {
      const double covered = std::min<double>(s + 1, to) - std::max<double>(s, from);
      tap.weights.push_back(static_cast<float>(covered / step));
    }
  }
  return taps;
}

// The picture averaged down to width x height (no larger than it is).
Rgb Shrink(const std::uint8_t* rows, std::size_t stride, int sw, int sh, int width, int height) {
  // Two passes, sideways and then down, cost far less than averaging a whole rectangle for each
  // pixel. The floats between them put off rounding to the end, so it happens once. For 1440 x
  // 1080 down to 720 x 540, `narrow` holds 1080 rows of 720 pixels, 2,332,800 floats.
  const std::vector<Tap> across = Taps(sw, width), down = Taps(sh, height);
  std::vector<float> narrow(static_cast<std::size_t>(sh) * width * 3);
  for (int y = 0; y < sh; ++y) {
    const std::uint8_t* row = rows + static_cast<std::size_t>(y) * stride;
    float* out = &narrow[static_cast<std::size_t>(y) * width * 3];
    for (int x = 0; x < width; ++x) {
      const Tap& tap = across[static_cast<std::size_t>(x)];
      float r = 0, g = 0, b = 0;
      const std::uint8_t* in = row + static_cast<std::size_t>(tap.first) * 3;
      for (const float w : tap.weights) {
        r += w * in[0];
        g += w * in[1];
        b += w * in[2];
        in += 3;
      }
      out[x * 3] = r;
      out[x * 3 + 1] = g;
      out[x * 3 + 2] = b;
    }
  }
  Rgb small{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
  const std::size_t line = static_cast<std::size_t>(width) * 3;
  std::vector<float> sum(line);
  for (int y = 0; y < height; ++y) {
    const Tap& tap = down[static_cast<std::size_t>(y)];
    std::fill(sum.begin(), sum.end(), 0.0f);
    for (std::size_t i = 0; i < tap.weights.size(); ++i) {
      const float w = tap.weights[i];
      // first + i stays below sh because Taps stops at the source's last position.
      const float* in = &narrow[(static_cast<std::size_t>(tap.first) + i) * line];
      for (std::size_t k = 0; k < line; ++k) sum[k] += w * in[k];
    }
    std::uint8_t* out = &small.samples[static_cast<std::size_t>(y) * line];
    // Float weights may add up to slightly more than 1; without the clamp a 256 would wrap to 0
    // and turn white into black.
    for (std::size_t k = 0; k < line; ++k)
      out[k] = static_cast<std::uint8_t>(std::clamp(std::lround(sum[k]), 0L, 255L));
  }
  return small;
}

// The stored picture turned upright.
Rgb Turned(const Rgb& stored, int orientation) {
  // Orientation 1 is already upright. Otherwise each stored pixel is copied to its upright place;
  // the pixel count stays the same, but the sides may swap: 720 x 405 stored with orientation 6
  // becomes 405 x 720. Rows of the result are therefore stepped by upright.width, not
  // stored.width.
  if (orientation == 1) return stored;
  const bool swap = OrientationSwapsSides(orientation);
  Rgb upright{swap ? stored.height : stored.width, swap ? stored.width : stored.height,
              std::vector<std::uint8_t>(stored.samples.size())};
  for (int y = 0; y < stored.height; ++y) {
    for (int x = 0; x < stored.width; ++x) {
      const OrientedPoint p = UprightPosition(orientation, stored.width, stored.height, x, y);
      std::copy_n(&stored.samples[(static_cast<std::size_t>(y) * stored.width + x) * 3], 3,
                  &upright.samples[(static_cast<std::size_t>(p.y) * upright.width + p.x) * 3]);
    }
  }
  return upright;
}

// libjpeg's compressor, held so that an error longjmps back past no
// destructor and the compressor is destroyed whatever happened.
struct Compressor {
  // The handlers are set before jpeg_create_compress, which can itself report an error and keeps
  // err and client_data when it clears the struct. libjpeg's own error_exit would end the whole
  // program, and its output_message would print to stderr.
  Compressor() {
    cinfo.err = jpeg_std_error(&err);
    err.error_exit = [](j_common_ptr c) { std::longjmp(static_cast<Compressor*>(c->client_data)->jump, 1); };
    err.output_message = [](j_common_ptr) {};
    cinfo.client_data = this;
  }
  ~Compressor() {
    jpeg_destroy_compress(&cinfo);
    std::free(out);
  }
  Compressor(const Compressor&) = delete;
  Compressor& operator=(const Compressor&) = delete;

  // Returns false on any libjpeg error, which lands back at the setjmp. Keep locals with
  // destructors out of this method: a longjmp past one is undefined behaviour. `jump` is valid
  // only while this call runs, and a Compressor serves one call, since a second would create cinfo
  // over the first.
  bool Guarded(const Rgb& picture, int quality) {
    if (setjmp(jump) != 0) return false;
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &out, &outSize);
    cinfo.image_width = static_cast<JDIMENSION>(picture.width);
    cinfo.image_height = static_cast<JDIMENSION>(picture.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; they also reset the quality
    // tables, so jpeg_set_quality comes after.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    // Huffman tables are fitted to this picture, which costs an extra pass but gives a smaller
    // file.
    cinfo.optimize_coding = TRUE;
    jpeg_start_compress(&cinfo, TRUE);
    const std::size_t line = static_cast<std::size_t>(picture.width) * 3;
    while (cinfo.next_scanline < cinfo.image_height) {
      JSAMPROW row = const_cast<JSAMPROW>(&picture.samples[cinfo.next_scanline * line]);
      jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    return true;
  }

  jpeg_compress_struct cinfo{};
  jpeg_error_mgr err{};
  std::jmp_buf jump{};
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
};

// The result is copied into `bytes` because the Compressor frees its buffer on return; on failure
// `bytes` is left as it was.
bool Compress(const Rgb& picture, int quality, std::string& bytes) {
  Compressor c;
  if (!c.Guarded(picture, quality)) return false;
  bytes.assign(reinterpret_cast<const char*>(c.out), c.outSize);
  return true;
}

}  // namespace

bool MakeSmallPicture(const std::uint8_t* data, std::size_t size, SmallPicture& out, int boxWidth,
                      int boxHeight) {
  const int orientation = JpegOrientation(data, size);
  JpegDecompressor jpeg;
  if (!jpeg.Open(data, size).ok()) return false;
  const int w = jpeg.ImageWidth(), h = jpeg.ImageHeight();
  // The box as the stored picture lies.
  if (OrientationSwapsSides(orientation)) std::swap(boxWidth, boxHeight);
  // A 4000 x 3000 picture with orientation 6 gets the default box as 540 x 720: scale is min(1,
  // 0.135, 0.24) = 0.135, so the target is 540 x 405 as stored, and 405 x 540 once turned. The 1.0
  // keeps small pictures from being enlarged.
  const double scale = std::min({1.0, static_cast<double>(boxWidth) / w,
                                 static_cast<double>(boxHeight) / h});
  // A thin strip could round to nothing: at 5000 x 3 the scale is 0.144 and the height 0.432,
  // which the max lifts to 1.
  const int tw = std::max(1, static_cast<int>(std::lround(w * scale)));
  const int th = std::max(1, static_cast<int>(std::lround(h * scale)));
  if (!jpeg.Start(JpegScaleDenomFor(w, h, tw, th)).ok()) return false;
  const int dw = jpeg.OutputWidth(), dh = jpeg.OutputHeight();
  const std::size_t stride = static_cast<std::size_t>(dw) * 3;
  std::vector<std::uint8_t> decoded(stride * static_cast<std::size_t>(dh));
  if (!jpeg.ReadInto(decoded.data(), stride).ok()) return false;
  // When the decoder already gives the wanted size, its buffer is taken over without averaging.
  // Only one arm is evaluated, so Shrink never sees a moved-from buffer.
  Rgb small = dw == tw && dh == th ? Rgb{dw, dh, std::move(decoded)}
                                   : Shrink(decoded.data(), stride, dw, dh, tw, th);
  small = Turned(small, orientation);
  // Each try compresses the same pixels again, not the previous JPEG, so losses do not add up. The
  // result at 55 is kept even if it is still above the limit.
  for (const int quality : {82, 70, 55}) {
    if (!Compress(small, quality, out.bytes)) return false;
    if (out.bytes.size() <= kSmallMaxBytes) break;
  }
  out.width = small.width;
  out.height = small.height;
  return true;
}

std::vector<PageFile> MakeSmallPictures(const std::string& root, DiscView& disc) {
  // One job per small picture, in the order they are named.
  std::map<std::string, std::string> pictureOf;  // small -> picture
  // Entries that share a small name make one job; emplace keeps the first picture given for it.
  for (const GalleryCategory& category : disc.gallery.categories)
    for (const GalleryEntry& entry : category.entries)
      if (!entry.small.empty()) pictureOf.emplace(entry.small, entry.picture);
  std::vector<std::pair<std::string, std::string>> jobs(pictureOf.begin(), pictureOf.end());
  std::vector<SmallPicture> made(jobs.size());
  // char and not bool: vector<bool> packs neighbours into one byte, and jobs writing at the same
  // time would race on it.
  std::vector<char> ok(jobs.size(), 0);
  const std::string hostRoot = host::MapPath(root);  // the pictures are stored relative to it
  tools::ForEachParallel(
      jobs.size(), 1024,
      [&](std::size_t i) {
        std::string bytes;
        if (!tools::ReadFile(hostRoot + jobs[i].second, bytes).ok()) return;
        ok[i] = MakeSmallPicture(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                                 made[i])
                    ? 1
                    : 0;
      },
      [](std::size_t) {});
  // The pointers lead into `made`, which must not be resized from here on. Moving the bytes out
  // below leaves the width and height in place for the last loop.
  std::map<std::string, const SmallPicture*> result;
  std::vector<PageFile> files;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (!ok[i]) continue;
    result.emplace(jobs[i].first, &made[i]);
    files.push_back({jobs[i].first, std::move(made[i].bytes)});
  }
  for (GalleryCategory& category : disc.gallery.categories) {
    for (GalleryEntry& entry : category.entries) {
      if (entry.small.empty()) continue;
      const auto found = result.find(entry.small);
      if (found == result.end()) {
        entry.small.clear();  // the original serves, as it does for the program
        continue;
      }
      entry.smallWidth = found->second->width;
      entry.smallHeight = found->second->height;
    }
  }
  return files;
}

}  // namespace startpage
