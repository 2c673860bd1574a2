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
//   file is unchanged and otherwise reads the file as it always does. A
//   file that fails to load is offered too, with its error, so the window
//   reports it without reading the file a second time.
//
// When the helper's thread cannot start, nothing is offered and the window
// loads the picture itself.

#include <QImage>
#include <exception>
#include <functional>
#include <string>
#include <thread>

#include "host/file_stamp.h"

class StartupPreload {
 public:
  // Starts a thread running `work` (std::thread's constructor, unless a
  // test puts another in place); may raise std::system_error.
  using Starter = std::function<std::thread(std::function<void()> work)>;

  // `picture`: the background, a name relative to the current folder.
  // Raises nothing: work that cannot be started is left to the window.
  explicit StartupPreload(std::string picture, const Starter& start = {}) noexcept;
  // Waits for the work to end and offers the picture: call on the thread
  // that shows the window, before anything asks for a font.
  void Wait();
  ~StartupPreload();
  StartupPreload(const StartupPreload&) = delete;
  StartupPreload& operator=(const StartupPreload&) = delete;

 private:
  void Work() noexcept;

  std::string pictureName_;
  QImage picture_;
  std::exception_ptr failure_;  // the load's error, raised again by the window's load
  FileStamp stamp_;
  std::thread worker_;
};
