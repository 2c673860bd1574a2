/*
 * Loads a picture from a file or from a one-slot offer decoded beforehand, and ends each
 * successful load in Assign, which stores the image before it calls OnChange.
 */
#include "widgets/graphics.h"

#include <optional>
#include <utility>

#include "host/file_stamp.h"
#include "picture/scaled_picture.h"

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
    // Emptied before the stamp check, the rethrow and Assign, so an offer serves one load at most,
    // even when stale or failed; an offer for another name stays.
    preloaded.reset();
    if (taken.stamp.regular && StampOf(fileName) == taken.stamp) {
      if (taken.failure) std::rethrow_exception(taken.failure);
      Assign(taken.image);
      return;
    }
  }
  Assign(LoadPicture(fileName));
}

void TPicture::Assign(const QImage& image) {
  image_ = image;
  if (OnChange) OnChange();
}
