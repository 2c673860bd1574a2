#pragma once
// Where Qt looks for its plugins: never in the program's own folder.

// Call before the Qt application object exists, and before any thread (it
// may set a variable of the environment for a moment). Qt searches for
// plugins in the folder of the program and in the folders of its own
// installation; on a copy of the disc (a folder copied to a hard disk, an
// archive unpacked into a Downloads folder) anybody could have put a folder
// of plugins beside the program. The search becomes:
// - for the disc's programs (Windows, and the one-file Linux program), whose
//   static Qt has its plugins linked in and searches no folder for more, an
//   empty list;
// - for a development build that carries its own Qt libraries and plugins in
//   the folder beside it (its name is TESSEL_BUNDLE_FOLDER), that folder's
//   plugins, and for one without it the plugins of the Qt it was built
//   with, so that a desktop's own Qt cannot mix in.
// Qt's configuration (qt.conf) is built into every program (resources/qt.conf),
// so Qt never reads one beside the program either.
void LimitPluginSearch();
