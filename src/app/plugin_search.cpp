#include "app/plugin_search.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#if defined(TESSEL_PLUGINS_LINKED_IN)

namespace {
void SearchNoFolder() { QCoreApplication::setLibraryPaths({}); }
}  // namespace

void LimitPluginSearch() { qAddPreRoutine(&SearchNoFolder); }

#else

#include <string>

#include "host/host.h"

namespace {
QStringList pluginFolders;

// Qt's constructor adds the program's folder to any search set before it;
// this runs after that, before the first plugin is loaded.
void SearchOnlyPluginFolders() { QCoreApplication::setLibraryPaths(pluginFolders); }
}  // namespace

void LimitPluginSearch() {
  const std::string bundled =
      host::ExtractFilePath(host::ExeName()) + TESSEL_BUNDLE_FOLDER + "/plugins";
  pluginFolders = {host::DirectoryExists(bundled) ? QString::fromLocal8Bit(bundled.c_str())
                                                  : QStringLiteral(TESSEL_QT_PLUGINS)};
  qAddPreRoutine(&SearchOnlyPluginFolders);
}

#endif
