#pragma once
// Work the menu window needs before its first frame that does not need the
// window system, started on a helper thread as the program starts, so that
// it runs while the application object connects to the display:
// - the font configuration: reading it (dozens of small files and the font
//   caches) is the largest part of finding the layouts' font "MS Sans
//   Serif" or its stand-in. The font library keeps what it read for the
//   whole process, so the window's font lookup later finds it ready;
// - the background picture: read and decoded here, and offered to the
//   window's load of it (TPicture::OfferPreloaded), which takes it when the
//   file is unchanged and otherwise reads the file as it always does.

#include <QImage>
#include <string>
#include <thread>

#include "platform/picture_prefetch.h"

class StartupPreload {
 public:
  // `picture`: the background, a name relative to the current folder.
  explicit StartupPreload(std::string picture);
  // Waits for the work to end and offers the picture: call on the thread
  // that shows the window, before anything asks for a font.
  void Wait();
  ~StartupPreload();
  StartupPreload(const StartupPreload&) = delete;
  StartupPreload& operator=(const StartupPreload&) = delete;

 private:
  std::string pictureName_;
  QImage picture_;
  FileStamp stamp_;
  std::thread worker_;
};
