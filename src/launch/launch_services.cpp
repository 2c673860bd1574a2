/*
 * Joins an installer's relative path to the executable's folder and passes the result to the shell
 * only once the file is known to exist.
 */
#include "launch/launch_services.h"

#include <utility>

#include "host/host.h"
#include "host/shell.h"
#include "widgets/application.h"

std::string ProgramFolder() { return host::ExtractFilePath(Application()->ExeName()); }

void OpenWithShell(std::string target) {
  shell::Execute({.api = shell::Call::Api::ShellExecuteExA,
                  .cbSize = shell::kShellExecuteInfoSize,
                  .fMask = shell::kMaskNoCloseProcess,
                  .owner = shell::Owner::kNone,
                  .verb = "Open",
                  .file = std::move(target),
                  .parameters = "",
                  .directory = std::nullopt,
                  .show = shell::kShowNormal});
}

void LaunchInstaller(InstallerKind kind) {
  const char* relative = InstallerRelativePath(kind);
  // Null means the kind has no path; it must not reach the concatenation below, which needs a real
  // string.
  if (!relative) return;
  const std::string path = ProgramFolder() + relative;
  // Checked beforehand because OpenWithShell reports nothing back, so a missing file could not be
  // noticed afterwards.
  if (host::FileExists(path)) {
    OpenWithShell(path);
    return;
  }
  Application()->MessageBox("File to open does not exist", "File Error", MB_OK);
}
