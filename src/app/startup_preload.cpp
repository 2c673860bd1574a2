#include "app/startup_preload.h"

#include <utility>

#include "host/exceptions.h"
#include "picture/scaled_picture.h"
#include "widgets/graphics.h"

#if defined(TESSEL_HAVE_FONTCONFIG)
#include <fontconfig/fontconfig.h>
#endif

StartupPreload::StartupPreload(std::string picture, const Starter& start) noexcept {
  try {
    pictureName_ = std::move(picture);
    std::function<void()> work = [this] { Work(); };
    worker_ = start ? start(std::move(work)) : std::thread(std::move(work));
  } catch (...) {
    // No thread (std::system_error) or no memory: the window loads the
    // picture itself, as it would without this helper.
    worker_ = std::thread();
  }
}

void StartupPreload::Work() noexcept {
  try {
#if defined(TESSEL_HAVE_FONTCONFIG)
    // Loading the configuration twice at once is safe (the library keeps
    // the first), only wasted: Wait() comes before Qt's own first use.
    FcInit();
#endif
    const FileStamp before = StampOf(pictureName_);
    if (!before.regular) return;  // the window's load reports it at once
    try {
      picture_ = LoadPicture(pictureName_);  // what the window's load would make of it
    } catch (const EOutOfMemory&) {
      return;  // a matter of the moment, not of the file: the window tries again
    } catch (const Exception&) {
      // What the file is: the window's load raises it without reading the
      // file again.
      failure_ = std::current_exception();
    }
    if (StampOf(pictureName_) != before) {  // changed while being read
      picture_ = QImage();
      failure_ = nullptr;
      return;
    }
    stamp_ = before;
  } catch (...) {
    // Anything else (no memory for a name): nothing is offered, and the
    // window's own load meets it and reports it.
    picture_ = QImage();
    failure_ = nullptr;
  }
}

void StartupPreload::Wait() {
  if (!worker_.joinable()) return;
  worker_.join();
  if (!picture_.isNull() || failure_)
    TPicture::OfferPreloaded(pictureName_, picture_, stamp_, failure_);
}

StartupPreload::~StartupPreload() {
  if (worker_.joinable()) worker_.join();
}
