#pragma once
// Pictures without a window: how a picture is fitted to the area that shows
// it, the one way a picture file is read and decoded (for the controls,
// whole: LoadPicture; for the gallery, at the scale its area needs:
// ScaledPicture). Which names are pictures, and of which kind, is
// disc/picture_names.h. QtGui only (QImage).

#include <QImage>
#include <QRect>
#include <QSize>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "disc/picture_names.h"
#include "jpeg/jpeg_decoder.h"

// The painting rule: with W x H the area's size and pw x ph the picture's,
// sx = W / pw and sy = H / ph; when sx > sy the picture fills the rectangle
// (0, 0, trunc(pw * sy), H), otherwise (0, 0, W, trunc(ph * sx)), in exact
// integer arithmetic. Empty when either size is empty.
QRect AspectRect(QSize area, QSize picture);
// The factor of the painting rule (sy when sx > sy, else sx); 0 when either
// size is empty.
double AspectScale(QSize area, QSize picture);
// The stored pixels of a picture turned and mirrored to stand upright, by
// the Exif orientation 1 to 8 (JpegOrientation; others: as stored). Null
// when there is no memory for it.
QImage Upright(const QImage& stored, int orientation);
// A rectangle's size in device pixels at the given ratio, rounded.
QSize ToDevicePixels(const QRect& rect, qreal devicePixelRatio);

// Reads a whole picture file the program names (mapped to the host) into
// the storage `storage(size)` gives, which may throw std::bad_alloc. Raises
// EFOpenError "Cannot open file <name>" when it cannot be read (missing, not
// a regular file, over the whole-file limit) and EOutOfMemory when there is
// no room for it.
void ReadPictureFile(const std::string& fileName,
                     const std::function<std::uint8_t*(std::size_t size)>& storage);

// Decodes a whole picture of the given kind from memory, at its full size:
// a JPEG by the JPEG decoder (RGB888; EJPEG "JPEG error #<code>"), turned
// upright by its Exif orientation, a raster
// picture by Qt's image readers (EInvalidGraphic "Bitmap image is not
// valid"), `format` naming the reader ("BMP") or null to let Qt tell by the
// content. EOutOfMemory when there is no room for it.
QImage DecodePicture(PictureKind kind, const std::uint8_t* data, std::size_t size,
                     const char* format = nullptr);

// Loads a picture file (a program path) whole, at its full size: the kind
// by PictureKindOf (EInvalidGraphic for a name that is no picture, before
// anything is read), the file by ReadPictureFile, the picture by
// DecodePicture (by content).
QImage LoadPicture(const std::string& fileName);

// A picture held for display at any size, without a window: the file's
// bytes, the picture decoded at a reduced scale, and the image resampled to
// the size last asked for.
//
// A JPEG is decoded by the library's scaled IDCT at the smallest of 1/1,
// 1/2, 1/4, 1/8 that still covers the size asked for, and decoded again
// (from the bytes kept) at a larger scale when a larger size is asked for.
// Buffers are reused from picture to picture. Other kinds are decoded whole.
// A JPEG's Exif orientation is applied to what is rendered: every size here
// but DecodedSize() is the upright picture's, and a photo stored on its side
// is resampled as stored and then turned, never decoded whole for it.
class ScaledPicture {
 public:
  using Kind = PictureKind;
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
  // The picture's own size (a JPEG's full size), upright; empty when there
  // is none.
  QSize Size() const;
  // The JPEG's Exif orientation (1 to 8; 1 for other kinds), 0 for none.
  int Orientation() const;
  // The picture resampled smoothly to exactly `target` device pixels
  // (decoding again first if needed), marked with the device pixel ratio it
  // is drawn at; null for an empty target or picture. Valid until the next
  // call or load.
  const QImage& Render(QSize target, qreal devicePixelRatio = 1);

  // The denominator the JPEG is decoded at (1 for other kinds, 0 for none)
  // and the decoded size, as stored.
  int DecodeScale() const;
  QSize DecodedSize() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};
