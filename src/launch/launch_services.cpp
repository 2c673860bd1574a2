#include "launch/launch_services.h"

#include "host/host.h"
#include "host/shell.h"
#include "widgets/application.h"

std::string ProgramFolder() { return host::ExtractFilePath(Application()->ExeName()); }

void OpenWithShell(std::string target) {
  shell::api::SHELLEXECUTEINFOA info{};
  info.cbSize = shell::api::kShellExecuteInfoSize;
  info.fMask = shell::api::kMaskNoCloseProcess;
  info.hwnd = shell::api::kNoWindow;
  info.lpVerb = "Open";
  info.lpFile = target.c_str();
  info.lpParameters = "";
  info.lpDirectory = nullptr;
  info.nShow = shell::api::kShowNormal;
  shell::api::ShellExecuteExA(&info);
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
