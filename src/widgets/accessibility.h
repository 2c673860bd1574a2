#pragma once
// What assistive technology reads from the painted controls: one accessible
// interface per kind of control that Qt's stock interfaces describe wrongly
// or not at all (forms, radio items, links, the status bar, the gallery's
// picture). Qt hands them to AT-SPI on Linux and to UI Automation on Windows.

#include <QString>

// Registers the interfaces with Qt; the application object does it once,
// before any window exists. Calling it again changes nothing.
void InstallAccessibility();

// The accessible name of a button that shows only a glyph and has an address
// as its hint: "Go to " and the address's host ("Go to example.org"), or the
// hint itself when it is no web address.
QString LinkTargetName(const QString& address);
