// Feeds arbitrary bytes to the picture display's loader as a JPEG file: the
// decode at the scale a display needs, then the resampling to the painting
// rule's rectangle, and a second, larger rendering that decodes again.

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <exception>

#include "host/exceptions.h"
#include "picture/scaled_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The input's length chooses the display's size, so that every byte is the
  // file's and plain JPEG files serve as seeds.
  const QSize area(1 + static_cast<int>(size % 160), 1 + static_cast<int>(size / 160 % 120));
  ScaledPicture picture;
  JpegLimits limits;
  limits.maxPixels = 4'000'000;  // keeps a full-size decode at 12 MB at most
  limits.maxMemory = 64L * 1024 * 1024;
  picture.SetLimits(limits);
  try {
    picture.LoadFromBytes(ScaledPicture::Kind::kJpeg, data, size,
                          [&](QSize full) { return AspectRect(area, full).size(); });
  } catch (const Exception&) {
    if (!picture.Empty()) std::abort();  // a failed load keeps (here: no) picture
    return 0;
  }
  const QSize full = picture.Size();
  if (full.isEmpty()) std::abort();
  const QSize first = AspectRect(area, full).size();
  const QImage& shown = picture.Render(first);
  if (!first.isEmpty() && shown.size() != first) std::abort();
  // Twice the size: possibly decoded again at a larger scale.
  const QSize second = AspectRect(area * 2, full).size();
  const QImage& larger = picture.Render(second, 2);
  if (!second.isEmpty() && larger.size() != second) std::abort();
  return 0;
}
