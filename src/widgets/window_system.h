#pragma once
// What the form layer takes from the window system, said once: the window a
// new dialog or message box belongs to, and whether the windows stand on a
// real screen. The program never asks which platform runs it: a test that
// runs its windows on a stand-in screen (Qt's offscreen platform) says so.

class QWidget;

namespace windowing {

// The window a box or dialog opened now belongs to: the modal window on
// top, or else the active window, or else the main window while it is
// shown; nullptr when there is none.
QWidget* OpeningWindow();

// On a stand-in screen the forms keep the bounds they are given: no
// placement at the first frame, no fitting onto the screen, no raising, and
// a hidden form's frame is the one the platform reports from the start.
// Off unless set.
void SetStandInScreen(bool standIn);
bool StandInScreen();

}  // namespace windowing
