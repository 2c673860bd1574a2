#include "main/startup_preload.h"

#include <utility>

#include "platform/graphics.h"

#if defined(TESSEL_HAVE_FONTCONFIG)
#include <fontconfig/fontconfig.h>
#endif

StartupPreload::StartupPreload(std::string picture) : pictureName_(std::move(picture)) {
  worker_ = std::thread([this] {
#if defined(TESSEL_HAVE_FONTCONFIG)
    // Loading the configuration twice at once is safe (the library keeps
    // the first), only wasted: Wait() comes before Qt's own first use.
    FcInit();
#endif
    const FileStamp before = StampOf(pictureName_);
    if (!before.regular) return;
    try {
      TJPEGImage jpeg;
      jpeg.LoadFromFile(pictureName_);
      if (StampOf(pictureName_) != before) return;  // changed while being read
      picture_ = jpeg.Image();
      stamp_ = before;
    } catch (...) {
      // The window's own load meets the failure and reports it.
    }
  });
}

void StartupPreload::Wait() {
  if (!worker_.joinable()) return;
  worker_.join();
  if (!picture_.isNull()) TPicture::OfferPreloaded(pictureName_, picture_, stamp_);
}

StartupPreload::~StartupPreload() {
  if (worker_.joinable()) worker_.join();
}
