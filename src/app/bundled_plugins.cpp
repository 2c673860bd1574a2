/*
 * Swaps Qt's plugin search list for a single folder, located from the executable's own path, if
 * that folder exists.
 */
#include "app/bundled_plugins.h"

#include <QCoreApplication>
#include <QString>
#include <string>

#include "host/host.h"

void UseBundledPlugins() {
  const std::string folder =
      host::ExtractFilePath(host::ExeName()) + TESSEL_BUNDLE_FOLDER + "/plugins";
  if (!host::DirectoryExists(folder)) return;
#if defined(_WIN32)
  QCoreApplication::setLibraryPaths({QString::fromStdString(folder)});  // UTF-8 there
#else
  // Elsewhere the path's bytes are decoded by the locale's encoding.
  QCoreApplication::setLibraryPaths({QString::fromLocal8Bit(folder.c_str())});
#endif
}
