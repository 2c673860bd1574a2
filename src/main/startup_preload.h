#pragma once
// Work the menu window needs before its first frame that does not need the
// window system, started on a helper thread as the program starts, so that
// it runs while the application object connects to the display.
//
// Today that is the font configuration: reading it (dozens of small files
// and the font caches) is the largest part of finding the layouts' font
// "MS Sans Serif" or its stand-in. The font library keeps what it read for
// the whole process, so the window's font lookup later finds it ready.

#include <thread>

class StartupPreload {
 public:
  StartupPreload();
  // Waits for the work to end: call before anything asks for a font.
  void Wait();
  ~StartupPreload();
  StartupPreload(const StartupPreload&) = delete;
  StartupPreload& operator=(const StartupPreload&) = delete;

 private:
  std::thread worker_;
};
