#pragma once
// Where Qt looks for its plugins: never in the program's own folder.

// Call before the Qt application object exists. Qt searches for plugins in
// the folder of the program and in the folders of its own installation; on a
// copy of the disc (a folder copied to a hard disk, an archive unpacked into
// a Downloads folder) anybody could have put a folder of plugins beside the
// program. Once the application object has set up its search, before it
// loads its first plugin, the search is replaced:
// - the disc's programs (Windows, and the one-file Linux program) have their
//   plugins linked in and search no folder at all;
// - a development build that carries its own Qt libraries and plugins in the
//   folder beside it (its name is TESSEL_BUNDLE_FOLDER) searches that
//   folder's plugins, and one without it the Qt it was built with, so that a
//   desktop's own Qt cannot mix in.
// Qt's configuration (qt.conf) is built into every program (resources/qt),
// so Qt never reads one beside the program either.
void LimitPluginSearch();
