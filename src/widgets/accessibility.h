#pragma once
// What assistive technology reads from the painted controls: one accessible
// interface per kind of control that Qt's stock interfaces describe wrongly
// or not at all (forms, radio items, links, the status bar, the gallery's
// picture). Qt hands them to AT-SPI on Linux and to UI Automation on Windows.

// Registers the interfaces with Qt; the entry point does it once, before any
// window exists. Calling it again changes nothing.
void InstallAccessibility();
