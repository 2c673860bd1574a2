#include "picture/scaled_picture.h"

#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <new>

#include "host/exceptions.h"
#include "host/host.h"
#include "jpeg/jpeg_decoder.h"
#include "jpeg/jpeg_orientation.h"

namespace {

// The allocator is shared with the read-ahead thread: each use takes its own
// reference, so replacing it never pulls it from under a running call.
std::mutex allocatorMutex;
std::shared_ptr<const ScaledPicture::Allocator>& AllocatorSlot() {
  static std::shared_ptr<const ScaledPicture::Allocator> allocator;
  return allocator;
}
std::shared_ptr<const ScaledPicture::Allocator> CurrentAllocator() {
  std::lock_guard<std::mutex> lock(allocatorMutex);
  return AllocatorSlot();
}

// A byte buffer that keeps its memory from use to use and never clears it:
// touching fresh pages costs more than decoding a reduced-size picture. When
// it has to grow, the old block goes first (its contents are not needed and
// a picture's buffers can be large), so a failed allocation leaves it empty,
// never pointing at nothing with a capacity. Raises EOutOfMemory then.
class Buffer {
 public:
  std::uint8_t* Ensure(std::size_t size) {
    if (size > capacity_ || !data_) {
      data_.reset();
      capacity_ = 0;
      size_ = 0;
      try {
        const auto allocate = CurrentAllocator();
        data_ = allocate ? (*allocate)(size)
                         : std::unique_ptr<std::uint8_t[]>(new std::uint8_t[size]);
      } catch (const std::bad_alloc&) {
        throw EOutOfMemory("Out of memory");
      }
      if (!data_) throw EOutOfMemory("Out of memory");
      capacity_ = size;
    }
    size_ = size;
    return data_.get();
  }
  std::uint8_t* data() const { return data_.get(); }
  std::size_t size() const { return size_; }
  void swap(Buffer& other) noexcept {
    data_.swap(other.data_);
    std::swap(capacity_, other.capacity_);
    std::swap(size_, other.size_);
  }

 private:
  std::unique_ptr<std::uint8_t[]> data_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
};

void ReadFile(const std::string& fileName, Buffer& out) {
  ReadPictureFile(fileName, [&](std::size_t size) {
    try {
      return out.Ensure(size);
    } catch (const EOutOfMemory&) {
      throw std::bad_alloc();
    }
  });
}

using TargetFor = ScaledPicture::TargetFor;

// What a JPEG decode made: the picture's own size as stored, the scale
// denominator it was decoded at, the decoded size and the stride of its rows,
// and the file's orientation (1 to 8).
struct JpegOut {
  QSize full;
  int scale = 0;
  QSize decoded;
  std::size_t stride = 0;
  int orientation = 1;
};

QSize Transposed(QSize size) { return QSize(size.height(), size.width()); }
// A size of the upright picture as a size of the stored one, and back.
QSize Oriented(QSize size, int orientation) {
  return OrientationSwapsSides(orientation) ? Transposed(size) : size;
}

// The one JPEG decode: at the scale denominator `scaleFor(full size as
// stored, orientation)`, into
// the rows `rowsFor(decoded size, stride)` gives (stride * height bytes, the
// stride 4-byte aligned as QImage wants it). Raises EJPEG, or what rowsFor
// raises.
template <typename ScaleFor, typename RowsFor>
JpegOut DecodeJpeg(const std::uint8_t* data, std::size_t size, const JpegLimits& limits,
                   const std::atomic<bool>* cancel, const ScaleFor& scaleFor,
                   const RowsFor& rowsFor) {
  JpegDecompressor jpeg;
  jpeg.SetLimits(limits);
  jpeg.SetCancel(cancel);
  JpegStatus status = jpeg.Open(data, size);
  if (!status.ok()) throw EJPEG(status.message);
  JpegOut out;
  out.orientation = JpegOrientation(data, size);
  out.full = QSize(jpeg.ImageWidth(), jpeg.ImageHeight());
  out.scale = scaleFor(out.full, out.orientation);
  status = jpeg.Start(out.scale);
  if (!status.ok()) throw EJPEG(status.message);
  out.decoded = QSize(jpeg.OutputWidth(), jpeg.OutputHeight());
  out.stride = (static_cast<std::size_t>(out.decoded.width()) * 3 + 3) & ~std::size_t{3};
  std::uint8_t* rows = rowsFor(out.decoded, out.stride);
  status = jpeg.ReadInto(rows, out.stride);
  if (!status.ok()) throw EJPEG(status.message);
  return out;
}

// The one raster decode, by Qt's readers.
QImage DecodeRaster(const std::uint8_t* data, std::size_t size, const char* format) {
  QImage image;
  if (!image.loadFromData(data, static_cast<int>(size), format))
    throw EInvalidGraphic("Bitmap image is not valid");
  return image;
}

}  // namespace

// --- the rules --------------------------------------------------------------------

QRect AspectRect(QSize area, QSize picture) {
  if (area.isEmpty() || picture.isEmpty()) return {};
  const long long W = area.width(), H = area.height();
  const long long pw = picture.width(), ph = picture.height();
  // sx > sy  <=>  W / pw > H / ph  <=>  W * ph > H * pw
  if (W * ph > H * pw) return QRect(0, 0, static_cast<int>(pw * H / ph), static_cast<int>(H));
  return QRect(0, 0, static_cast<int>(W), static_cast<int>(ph * W / pw));
}

double AspectScale(QSize area, QSize picture) {
  if (area.isEmpty() || picture.isEmpty()) return 0;
  const double sx = static_cast<double>(area.width()) / picture.width();
  const double sy = static_cast<double>(area.height()) / picture.height();
  return static_cast<long long>(area.width()) * picture.height() >
                 static_cast<long long>(area.height()) * picture.width()
             ? sy
             : sx;
}

QImage Upright(const QImage& stored, int orientation) {
  // Quarter turns by QTransform take Qt's own rotation paths, not a resample.
  const auto turned = [&](qreal degrees) { return stored.transformed(QTransform().rotate(degrees)); };
  switch (orientation) {
    case 2: return stored.mirrored(true, false);
    case 3: return stored.mirrored(true, true);
    case 4: return stored.mirrored(false, true);
    case 5: return turned(90).mirrored(true, false);
    case 6: return turned(90);
    case 7: return turned(90).mirrored(false, true);
    case 8: return turned(270);
    default: return stored;
  }
}

QSize ToDevicePixels(const QRect& rect, qreal devicePixelRatio) {
  return QSize(static_cast<int>(std::lround(rect.width() * devicePixelRatio)),
               static_cast<int>(std::lround(rect.height() * devicePixelRatio)));
}

void ReadPictureFile(const std::string& fileName,
                     const std::function<std::uint8_t*(std::size_t size)>& storage) {
  const host::ReadStatus status =
      host::ReadWholeFile(host::MapPath(fileName), host::kMaxWholeFileSize, storage);
  if (status.code == host::ReadStatus::Code::kOutOfMemory) throw EOutOfMemory("Out of memory");
  if (!status.ok()) throw EFOpenError("Cannot open file " + fileName);
}

QImage DecodePicture(PictureKind kind, const std::uint8_t* data, std::size_t size,
                     const char* format) {
  if (kind == PictureKind::kRaster) return DecodeRaster(data, size, format);
  QImage image;
  const JpegOut out = DecodeJpeg(
      data, size, JpegLimits(), nullptr, [](QSize, int) { return 1; },
      [&](QSize decoded, std::size_t) {
        image = QImage(decoded, QImage::Format_RGB888);  // rows of that stride
        if (image.isNull()) throw EOutOfMemory("Out of memory");
        return image.bits();
      });
  if (out.orientation == 1) return image;
  image = Upright(image, out.orientation);
  if (image.isNull()) throw EOutOfMemory("Out of memory");
  return image;
}

QImage LoadPicture(const std::string& fileName) {
  const PictureKind kind = PictureKindOf(fileName);
  std::unique_ptr<std::uint8_t[]> bytes;
  std::size_t size = 0;
  ReadPictureFile(fileName, [&](std::size_t n) {
    bytes.reset(new std::uint8_t[n]);
    size = n;
    return bytes.get();
  });
  return DecodePicture(kind, bytes.get(), size);
}

// --- ScaledPicture --------------------------------------------------------------

struct ScaledPicture::State {
  // The picture shown.
  bool loaded = false;
  Kind kind = Kind::kJpeg;
  Buffer bytes;   // the JPEG file, kept for decoding again at a larger scale
  QSize full;     // the picture's own size, as stored
  int orientation = 1;  // how the stored pixels stand upright (JpegOrientation)
  int scale = 0;  // JPEG scale denominator
  QSize decoded;
  std::size_t stride = 0;
  Buffer pixels;  // decoded JPEG rows, RGB888
  QImage raster;  // decoded picture of the other kinds
  QImage rendered;

  // Where the next picture (or decode) is made before it replaces the above.
  Buffer spareBytes;
  Buffer sparePixels;
  JpegLimits limits;
  const std::atomic<bool>* cancel = nullptr;

  QImage Decoded() const {
    if (!loaded) return {};
    if (kind == Kind::kRaster) return raster;
    return QImage(pixels.data(), decoded.width(), decoded.height(), static_cast<qsizetype>(stride),
                  QImage::Format_RGB888);
  }

  // Decodes at the scale `target` needs, into `into`. targetFor is asked
  // with the upright size and answers in upright pixels. Raises EJPEG.
  JpegOut DecodeScaled(const std::uint8_t* data, std::size_t size, const TargetFor& targetFor,
                       Buffer& into) const {
    return DecodeJpeg(
        data, size, limits, cancel,
        [&](QSize stored, int turn) {
          const QSize target = Oriented(targetFor(Oriented(stored, turn)), turn);
          // Only 1/1, 1/2, 1/4 and 1/8: the library's other M/8 scales decode
          // through plain C IDCTs, and on a 12 MP photograph 3/8 takes longer
          // than 1/2 by more than the smaller resample saves (gallery_bench,
          // BM_ScaleChoice), 5/8 to 7/8 longer than 1/1.
          return JpegScaleDenomFor(stored.width(), stored.height(), target.width(),
                                   target.height());
        },
        [&](QSize rows, std::size_t rowStride) {
          return into.Ensure(rowStride * static_cast<std::size_t>(rows.height()));
        });
  }

  void Load(Kind k, const TargetFor& targetFor) {
    if (k == Kind::kJpeg) {
      const JpegOut out =
          DecodeScaled(spareBytes.data(), spareBytes.size(), targetFor, sparePixels);
      bytes.swap(spareBytes);
      pixels.swap(sparePixels);
      full = out.full;
      orientation = out.orientation;
      scale = out.scale;
      decoded = out.decoded;
      stride = out.stride;
      raster = QImage();
    } else {
      QImage image = DecodeRaster(spareBytes.data(), spareBytes.size(), nullptr);
      image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                              : QImage::Format_RGB32);
      raster = std::move(image);
      full = decoded = raster.size();
      orientation = 1;
      scale = 1;
    }
    kind = k;
    loaded = true;
    rendered = QImage();
  }

  // Decodes the JPEG again when `target` (upright) needs more than was
  // decoded.
  void DecodeLargerIfNeeded(QSize target) {
    if (kind != Kind::kJpeg || scale <= 1) return;
    const QSize stored = Oriented(target, orientation);
    if (JpegScaleDenomFor(full.width(), full.height(), stored.width(), stored.height()) >= scale)
      return;
    try {
      const JpegOut out = DecodeScaled(
          bytes.data(), bytes.size(), [&](QSize) { return target; }, sparePixels);
      pixels.swap(sparePixels);
      scale = out.scale;
      decoded = out.decoded;
      stride = out.stride;
      rendered = QImage();
    } catch (...) {
      // It decoded before; should it fail now, the smaller decode still serves.
    }
  }
};

ScaledPicture::ScaledPicture() : state_(std::make_unique<State>()) {}
ScaledPicture::~ScaledPicture() = default;

void ScaledPicture::SetAllocator(Allocator allocator) {
  auto replacement =
      allocator ? std::make_shared<const Allocator>(std::move(allocator)) : nullptr;
  std::lock_guard<std::mutex> lock(allocatorMutex);
  AllocatorSlot() = std::move(replacement);
}

void ScaledPicture::SetLimits(const JpegLimits& limits) { state_->limits = limits; }
void ScaledPicture::SetCancel(const std::atomic<bool>* cancel) { state_->cancel = cancel; }

void ScaledPicture::LoadFromFile(const std::string& fileName, const TargetFor& targetFor) {
  const Kind kind = PictureKindOf(fileName);
  ReadFile(fileName, state_->spareBytes);
  state_->Load(kind, targetFor);
}

void ScaledPicture::LoadFromBytes(Kind kind, const std::uint8_t* data, std::size_t size,
                                  const TargetFor& targetFor) {
  std::uint8_t* copy = state_->spareBytes.Ensure(size);
  if (size > 0) std::copy(data, data + size, copy);
  state_->Load(kind, targetFor);
}

bool ScaledPicture::Empty() const { return !state_->loaded; }
QSize ScaledPicture::Size() const {
  return state_->loaded ? Oriented(state_->full, state_->orientation) : QSize();
}
int ScaledPicture::Orientation() const { return state_->loaded ? state_->orientation : 0; }
int ScaledPicture::DecodeScale() const { return state_->loaded ? state_->scale : 0; }
QSize ScaledPicture::DecodedSize() const { return state_->loaded ? state_->decoded : QSize(); }

const QImage& ScaledPicture::Render(QSize target, qreal devicePixelRatio) {
  State& s = *state_;
  if (!s.loaded || target.isEmpty()) {
    s.rendered = QImage();
    return s.rendered;
  }
  if (!s.rendered.isNull() && s.rendered.size() == target) {
    s.rendered.setDevicePixelRatio(devicePixelRatio);
    return s.rendered;
  }
  s.DecodeLargerIfNeeded(target);
  s.rendered = QImage();  // its memory serves the new one
  QImage source = s.Decoded();
  // Qt's smooth scaling is several times faster on 32-bit pixels than on
  // 24-bit ones, conversion included.
  if (source.format() == QImage::Format_RGB888) source.convertTo(QImage::Format_RGB32);
  // Resampled as stored, then turned: turning the small result costs least.
  const QSize stored = Oriented(target, s.orientation);
  s.rendered = source.size() == stored
                   ? source
                   : source.scaled(stored, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  if (s.orientation != 1 && !s.rendered.isNull()) s.rendered = Upright(s.rendered, s.orientation);
  if (s.rendered.isNull()) throw EOutOfMemory("Out of memory");
  s.rendered.setDevicePixelRatio(devicePixelRatio);
  return s.rendered;
}
