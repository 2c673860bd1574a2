#include "main/startup_preload.h"

#if defined(TESSEL_HAVE_FONTCONFIG)
#include <fontconfig/fontconfig.h>
#endif

StartupPreload::StartupPreload() {
#if defined(TESSEL_HAVE_FONTCONFIG)
  // Loading the configuration twice at once is safe (the library keeps the
  // first), only wasted: Wait() comes before Qt's own first use of it.
  worker_ = std::thread([] { FcInit(); });
#endif
}

void StartupPreload::Wait() {
  if (worker_.joinable()) worker_.join();
}

StartupPreload::~StartupPreload() { Wait(); }
