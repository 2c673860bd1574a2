#pragma once
// Where Qt looks for its plugins when the disc carries its own.

// Call before the Qt application object exists. When the program carries its
// own Qt libraries and plugins in the folder beside it (the disc's
// self-contained build; its name is TESSEL_BUNDLE_FOLDER), Qt loads plugins
// from there and nowhere else, so that a desktop's own Qt cannot mix in.
// Without that folder (a development build) Qt keeps its own search.
void UseBundledPlugins();
