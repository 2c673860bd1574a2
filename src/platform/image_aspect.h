#pragma once
// The aspect-keeping picture display: shows one picture scaled to fit,
// keeping its proportions, anchored at the top left.

#include <QImage>
#include <QRect>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/jpeg_decoder.h"

class PicturePrefetch;

// A picture held for display at any size, without a window: the file's
// bytes, the picture decoded at a reduced scale, and the image resampled to
// the size last asked for.
//
// A JPEG is decoded by the library's scaled IDCT at the smallest of 1/1,
// 1/2, 1/4, 1/8 that still covers the size asked for, and decoded again
// (from the bytes kept) at a larger scale when a larger size is asked for.
// Buffers are reused from picture to picture. Other kinds are decoded whole.
class ScaledPicture {
 public:
  enum class Kind { kJpeg, kRaster };
  // The size in device pixels a picture of the given size is first shown
  // at (empty: not known yet); the decode scale is chosen for it.
  using TargetFor = std::function<QSize(QSize picture)>;

  ScaledPicture();
  ~ScaledPicture();
  ScaledPicture(const ScaledPicture&) = delete;
  ScaledPicture& operator=(const ScaledPicture&) = delete;

  // Where the byte and pixel buffers of every ScaledPicture get their memory
  // (new[] when empty). Tests put one in place that fails; a failed
  // allocation (std::bad_alloc or a null block) fails the load with
  // EOutOfMemory and leaves the picture shown as it was.
  using Allocator = std::function<std::unique_ptr<std::uint8_t[]>(std::size_t size)>;
  static void SetAllocator(Allocator allocator);

  // The decoder's limits for the pictures to come (the defaults otherwise).
  void SetLimits(const JpegLimits& limits);
  // A flag that gives up the JPEG decodes to come when raised (they fail
  // with EJPEG); null for none.
  void SetCancel(const std::atomic<bool>* cancel);

  // Loads a file (a program path), choosing the kind by its extension
  // without regard to case: "jpg" and "jpeg" are JPEG, "bmp" and "ico" go
  // through Qt's readers; anything else raises EInvalidGraphic. A file that
  // cannot be read (missing, not a regular file, over 512 MB) raises
  // EFOpenError, one that does not fit in memory EOutOfMemory, a JPEG the
  // library gives up on EJPEG "JPEG error #<code>", a raster file Qt cannot
  // read EInvalidGraphic.
  // On failure the previous picture stays as it was.
  void LoadFromFile(const std::string& fileName, const TargetFor& targetFor);
  // The same from bytes in memory.
  void LoadFromBytes(Kind kind, const std::uint8_t* data, std::size_t size,
                     const TargetFor& targetFor);

  bool Empty() const;
  // The picture's own size (a JPEG's full size); empty when there is none.
  QSize Size() const;
  // The picture resampled smoothly to exactly `target` device pixels
  // (decoding again first if needed), marked with the device pixel ratio it
  // is drawn at; null for an empty target or picture. Valid until the next
  // call or load.
  const QImage& Render(QSize target, qreal devicePixelRatio = 1);

  // The denominator the JPEG is decoded at (1 for other kinds, 0 for none)
  // and the decoded size.
  int DecodeScale() const;
  QSize DecodedSize() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

class TImageAspect;

// The display's picture (Picture->LoadFromFile in the program's words).
// A successful load makes the display repaint; a failed one raises and
// keeps the previous picture.
class TAspectPicture {
 public:
  void LoadFromFile(const std::string& fileName);
  // The picture's own size in pixels; 0 when there is none.
  int Width() const;
  int Height() const;
  bool Empty() const;

 private:
  friend class TImageAspect;
  explicit TAspectPicture(TImageAspect* owner) : owner_(owner) {}
  TImageAspect* owner_;
};

// Painting rule: with W x H the display's size and pw x ph the picture's,
// sx = W / pw and sy = H / ph; when sx > sy the picture fills the rectangle
// (0, 0, trunc(pw * sy), H), otherwise (0, 0, W, trunc(ph * sx)). Small
// pictures are enlarged. The rest of the display is not painted, so what
// lies behind shows there. The picture is resampled to the rectangle's size
// in device pixels and drawn 1:1, so it stays sharp on high-density screens.
class TImageAspect : public QWidget {
  Q_OBJECT
 public:
  explicit TImageAspect(QWidget* parent = nullptr);
  ~TImageAspect() override;

  TAspectPicture& Picture() { return picture_; }
  const TAspectPicture& Picture() const { return picture_; }

  // The stored scale factor: every painting replaces it by the factor used
  // (sx or sy). It changes nothing that is shown.
  double Aspect() const { return aspect_; }
  void setAspect(double aspect) { aspect_ = aspect; }
  // Kept as a setting; the display's size always comes from its alignment.
  bool AutoSize() const { return autoSize_; }
  void setAutoSize(bool autoSize) { autoSize_ = autoSize; }

  // The rectangle of the painting rule, in exact integer arithmetic.
  static QRect DrawRect(QSize area, QSize picture);
  // The factor of the painting rule (sy when sx > sy, else sx); 0 when
  // either size is empty.
  static double ScaleFactor(QSize area, QSize picture);
  QRect DrawRect() const;

  // Makes the image for the current size ready to be drawn at the given
  // device pixel ratio (painting does this itself) and returns it: null
  // when there is nothing to draw.
  const QImage& Prepare(qreal devicePixelRatio);
  const ScaledPicture& Held() const { return *held_; }

  // Reads and decodes these files (program paths, the likeliest first) on
  // a worker thread, ready to be shown at the display's present size and
  // screen; a later call replaces the list. Loading one of them then only
  // takes the paint, unless the file changed since it was read or the
  // display's size did. At most PrefetchBudget() pictures are kept.
  void Prefetch(const std::vector<std::string>& fileNames);
  // Drops every picture read ahead and everything asked for.
  void CancelPrefetch();
  int PrefetchBudget() const { return prefetchBudget_; }
  // 0 reads nothing ahead.
  void SetPrefetchBudget(int pictures);
  // Pictures ready now (for tests).
  int PrefetchedCount() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  friend class TAspectPicture;
  QSize DeviceSize(const QRect& rect, qreal devicePixelRatio) const;

  TAspectPicture picture_;
  std::unique_ptr<ScaledPicture> held_;
  double aspect_ = 0;
  bool autoSize_ = false;
  int prefetchBudget_ = 2;
  // Last, so that its worker stops first.
  std::unique_ptr<PicturePrefetch> prefetch_;
};
