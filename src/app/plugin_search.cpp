#include "app/plugin_search.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#if defined(TESSEL_PLUGINS_LINKED_IN)

// A static Qt loads no plugin from any folder (its factories see only the
// plugins linked in); the search list is emptied all the same, once the
// application object has added the program's folder to it.
namespace {
void SearchNoFolder() { QCoreApplication::setLibraryPaths({}); }
}  // namespace

void LimitPluginSearch() { qAddPreRoutine(&SearchNoFolder); }

#else

#include <QByteArray>
#include <QDir>
#include <string>

#include "host/host.h"

void LimitPluginSearch() {
  const std::string programFolder = host::ExtractFilePath(host::ExeName());
  const std::string bundled = programFolder + TESSEL_BUNDLE_FOLDER + "/plugins";
  const QStringList pluginFolders = {host::DirectoryExists(bundled)
                                         ? QString::fromLocal8Bit(bundled.c_str())
                                         : QStringLiteral(TESSEL_QT_PLUGINS)};
  // The application object's constructor puts the program's folder into the
  // search, and takes out only the folders of the search Qt had before that
  // the list set here leaves out; its platform plugin is loaded within the
  // same constructor. So Qt is told of the program's folder (and of any
  // folders the environment names) while it makes that first search, through
  // QT_PLUGIN_PATH, which is then put back as it was.
  const bool hadPath = qEnvironmentVariableIsSet("QT_PLUGIN_PATH");
  const QByteArray path = qgetenv("QT_PLUGIN_PATH");
  QByteArray told = QByteArray(programFolder.c_str());
  if (!path.isEmpty()) told = path + QDir::listSeparator().toLatin1() + told;
  qputenv("QT_PLUGIN_PATH", told);
  QCoreApplication::setLibraryPaths(pluginFolders);
  if (hadPath) {
    qputenv("QT_PLUGIN_PATH", path);
  } else {
    qunsetenv("QT_PLUGIN_PATH");
  }
}

#endif
