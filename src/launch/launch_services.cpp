#include "launch/launch_services.h"

#include "platform/application.h"
#include "platform/host.h"
#include "platform/shell.h"

std::string ProgramFolder() { return host::ExtractFilePath(Application()->ExeName()); }

void OpenWithShell(std::string target) {
  SHELLEXECUTEINFOA info{};
  info.cbSize = kShellExecuteInfoSize;
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.hwnd = kNoWindow;
  info.lpVerb = "Open";
  info.lpFile = target.c_str();
  info.lpParameters = "";
  info.lpDirectory = nullptr;
  info.nShow = SW_SHOWNORMAL;
  ShellExecuteExA(&info);
}

void LaunchInstaller(InstallerKind kind) {
  const char* relative = InstallerRelativePath(kind);
  if (!relative) return;
  const std::string path = ProgramFolder() + relative;
  if (host::FileExists(path)) {
    OpenWithShell(path);
    return;
  }
  Application()->MessageBox("File to open does not exist", "File Error", MB_OK);
}
