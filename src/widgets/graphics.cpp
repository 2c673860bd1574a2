#include "widgets/graphics.h"

#include "host/host.h"
#include "jpeg/jpeg_decoder.h"
#include "picture/picture_prefetch.h"
#include "picture/scaled_picture.h"
#include "widgets/application.h"

namespace {
void ReadWholeFile(const std::string& fileName, std::vector<std::uint8_t>& out) {
  ReadPictureFile(fileName, [&](std::size_t size) {
    out.resize(size);
    return out.data();
  });
}
}  // namespace

void TJPEGImage::LoadFromFile(const std::string& fileName) {
  std::vector<std::uint8_t> bytes;
  ReadWholeFile(fileName, bytes);
  LoadFromBytes(bytes.data(), bytes.size());
}

void TJPEGImage::LoadFromBytes(const std::uint8_t* data, std::size_t size) {
  JpegDecompressor decoder;
  JpegStatus status = decoder.Open(data, size);
  if (status.ok()) status = decoder.Start(1);
  if (!status.ok()) throw EJPEG(status.message);
  QImage image(decoder.OutputWidth(), decoder.OutputHeight(), QImage::Format_RGB888);
  if (image.isNull()) throw EOutOfMemory("Out of memory");
  status = decoder.ReadInto(image.bits(), static_cast<std::size_t>(image.bytesPerLine()));
  if (!status.ok()) throw EJPEG(status.message);
  image_ = std::move(image);
}

void TRasterImage::LoadFromFile(const std::string& fileName) {
  std::vector<std::uint8_t> bytes;
  ReadWholeFile(fileName, bytes);
  QImage image;
  if (!image.loadFromData(bytes.data(), static_cast<int>(bytes.size())))
    throw EInvalidGraphic("Bitmap image is not valid");
  image_ = std::move(image);
}

namespace {
struct Preloaded {
  std::string fileName;
  QImage image;
  FileStamp stamp;
  std::exception_ptr failure;
};
std::optional<Preloaded>& PreloadedPicture() {
  static std::optional<Preloaded> picture;
  return picture;
}
}  // namespace

void TPicture::OfferPreloaded(const std::string& fileName, const QImage& image,
                              const FileStamp& stamp, std::exception_ptr failure) {
  PreloadedPicture() = Preloaded{fileName, image, stamp, std::move(failure)};
}

void TPicture::LoadFromFile(const std::string& fileName) {
  if (std::optional<Preloaded>& preloaded = PreloadedPicture();
      preloaded && preloaded->fileName == fileName) {
    const Preloaded taken = std::move(*preloaded);
    preloaded.reset();
    if (taken.stamp.regular && StampOf(fileName) == taken.stamp) {
      if (taken.failure) std::rethrow_exception(taken.failure);
      Assign(taken.image);
      return;
    }
  }
  if (PictureKindOf(fileName) == PictureKind::kJpeg) {
    TJPEGImage jpeg;
    jpeg.LoadFromFile(fileName);
    Assign(jpeg.Image());
  } else {
    TRasterImage raster;
    raster.LoadFromFile(fileName);
    Assign(raster.Image());
  }
}

void TPicture::Assign(const QImage& image) {
  image_ = image;
  if (OnChange) OnChange();
}
