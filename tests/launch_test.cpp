// Program folder, shell hand-off and the setup program launcher.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/host.h"
#include "host/shell.h"
#include "launch/launch_services.h"
#include "support/test_support.h"

namespace {

TEST(ProgramFolder, IsTheExecutablesFolderWithItsDelimiter) {
  struct Case {
    const char* exe;
    const char* folder;
  };
  const Case cases[] = {
      {"/media/cdrom/TesselCD", "/media/cdrom/"},
      {"/TesselCD", "/"},
      {"/home/ann/copy of disc/TesselCD", "/home/ann/copy of disc/"},
  };
  for (const Case& c : cases) {
    AppHarness app(std::string(c.exe).substr(0, std::string(c.exe).size() - 8));
    Application()->OverrideExeName(c.exe);
    EXPECT_EQ(ProgramFolder(), c.folder) << c.exe;
  }
}

// One ShellExecuteExA call, with the record as Windows' shell reads it: the
// record's size in the 32-bit layout (60), SEE_MASK_NOCLOSEPROCESS (0x40),
// no owner window, the verb "Open", no parameters (an empty text, not a null
// pointer), no working folder (a null pointer: the program opened starts in
// the process's current folder) and SW_SHOWNORMAL (1). The expected record
// is written with the values Windows documents, not with our names for them.
TEST(OpenWithShell, MakesOneOpenCallWithTheLaunchRecord) {
  AppHarness app("/disc/");
  const std::string targets[] = {"/disc/Surficial\\Publications\\a b#1.pdf", "",
                                 "http://veltra.example.org/"};
  for (const std::string& target : targets) OpenWithShell(target);
  ASSERT_EQ(app.shell.calls.size(), std::size(targets));
  for (std::size_t i = 0; i < std::size(targets); ++i) {
    SCOPED_TRACE(targets[i]);
    shell::Call expected;
    expected.api = shell::Call::Api::ShellExecuteExA;
    expected.cbSize = 60;
    expected.fMask = 0x40;
    expected.owner = shell::Owner::kNone;
    expected.verb = "Open";
    expected.file = targets[i];
    expected.parameters = "";
    expected.directory = std::nullopt;
    expected.show = 1;
    EXPECT_EQ(app.shell.calls[i], expected);
    EXPECT_TRUE(app.shell.calls[i].parameters.has_value()) << "an empty text, not a null pointer";
    EXPECT_FALSE(app.shell.calls[i].directory.has_value()) << "no working folder";
  }
  EXPECT_TRUE(app.presenter.boxes.empty());
}

#ifndef _WIN32
// What the call does on this host, through the real shell: the desktop's
// opener (a stub first on PATH) gets the target as its one argument, a
// file on the disc as its host path, and starts in the process's current
// folder of that moment, whatever folder that is; nothing waits for it.
TEST(OpenWithShell, TheOpenerGetsTheTargetAndStartsInTheCurrentFolder) {
  TempDisc disc;
  disc.AddFile("Docs/a b#1.pdf");
  disc.AddFolder("elsewhere");
  disc.AddFolder("log");
  const std::string log = (disc.Root() / "log").string();
#if defined(__APPLE__)
  const char* opener = "bin/open";
#else
  const char* opener = "bin/xdg-open";
#endif
  // Each call becomes log/call.PID: the folder it started in, then its
  // arguments, one a line; moved into place whole.
  disc.AddFile(opener,
               "#!/bin/sh\n"
               "part=\"$TESSEL_STUB_LOG/part.$$\"\n"
               "{ pwd -P; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$part\"\n"
               "mv \"$part\" \"$TESSEL_STUB_LOG/call.$$\"\n");
  std::filesystem::permissions(disc.Root() / opener, std::filesystem::perms::owner_all);
  const char* path = std::getenv("PATH");
  const std::string savedPath = path != nullptr ? path : "";
  ::setenv("PATH", ((disc.Root() / "bin").string() + ":" + savedPath).c_str(), 1);
  ::setenv("TESSEL_STUB_LOG", log.c_str(), 1);

  // The lines of the next call the stub finished (20 s at most).
  const auto nextCall = [&]() -> std::vector<std::string> {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      for (const auto& entry : std::filesystem::directory_iterator(log)) {
        if (entry.path().filename().string().rfind("call.", 0) != 0) continue;
        std::ifstream in(entry.path());
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        std::filesystem::remove(entry.path());
        return lines;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {"<the opener did not run>"};
  };

  {
    AppHarness app(disc.Folder());
    shell::Backend* recorder = shell::SetBackend(nullptr);  // the real shell
    const std::string root = std::filesystem::canonical(disc.Root()).string();
    const std::string elsewhere = root + "/elsewhere";
    for (const std::string& cwd : {root, elsewhere}) {
      SCOPED_TRACE(cwd);
      ASSERT_TRUE(host::SetCurrentDir(cwd));
      OpenWithShell(ProgramFolder() + "docs\\A B#1.PDF");
      EXPECT_EQ(nextCall(), (std::vector<std::string>{cwd, disc.Root().string() + "/Docs/a b#1.pdf"}));
      OpenWithShell("http://veltra.example.org/?q=1&r=2");
      EXPECT_EQ(nextCall(), (std::vector<std::string>{cwd, "http://veltra.example.org/?q=1&r=2"}));
      EXPECT_EQ(host::GetCurrentDir(), cwd) << "the current folder is left as it was";
    }
    shell::SetBackend(recorder);
    EXPECT_TRUE(app.shell.calls.empty());
    EXPECT_TRUE(app.presenter.boxes.empty());
  }
  ::setenv("PATH", savedPath.c_str(), 1);
  ::unsetenv("TESSEL_STUB_LOG");
}
#endif

struct InstallerCase {
  const char* name;
  InstallerKind kind;
  const char* present;  // relative path of a file on the disc, or nullptr
  const char* folder;   // a folder standing on the disc, or nullptr
  const char* launched; // relative path handed to the shell, or nullptr
  bool fileErrorBox;
};

void PrintTo(const InstallerCase& c, std::ostream* os) { *os << c.name; }

class LaunchInstallerTest : public ::testing::TestWithParam<InstallerCase> {};

TEST_P(LaunchInstallerTest, StartsThePresentSetupOrSaysItIsMissing) {
  const InstallerCase& c = GetParam();
  TempDisc disc;
  if (c.present) disc.AddFile(c.present, "MZ");
  if (c.folder) disc.AddFolder(c.folder);
  AppHarness app(disc.Folder());

  LaunchInstaller(c.kind);

  if (c.launched) {
    ASSERT_EQ(app.shell.calls.size(), 1u);
    EXPECT_EQ(app.shell.calls[0].file, disc.Folder() + c.launched);
    EXPECT_EQ(app.shell.calls[0].verb, "Open");
  } else {
    EXPECT_TRUE(app.shell.calls.empty());
  }
  if (c.fileErrorBox) {
    ASSERT_EQ(app.presenter.boxes.size(), 1u);
    const MessageBoxRequest& box = app.presenter.boxes[0];
    EXPECT_EQ(box.text, "File to open does not exist");
    EXPECT_EQ(box.caption, "File Error");
    EXPECT_EQ(box.flags, MB_OK) << "an OK button and no icon";
  } else {
    EXPECT_TRUE(app.presenter.boxes.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, LaunchInstallerTest,
    ::testing::Values(
        InstallerCase{"ArcExplorerPresent", 4, "software/arcexplorer2/ae2setup.exe", nullptr,
                      "software\\arcexplorer2\\ae2setup.exe", false},
        InstallerCase{"AcrobatPresent", 6, "software/acrobat5/ar505enu.exe", nullptr,
                      "software\\acrobat5\\ar505enu.exe", false},
        InstallerCase{"AcrobatAbsent", 6, nullptr, nullptr, nullptr, true},
        InstallerCase{"ArcExplorerAbsent", 4, nullptr, nullptr, nullptr, true},
        InstallerCase{"FolderWhereTheSetupShouldBe", 4, nullptr,
                      "software/arcexplorer2/ae2setup.exe", nullptr, true},
        InstallerCase{"CopiedInOtherLetterCase", 4, "SOFTWARE/ArcExplorer2/AE2SETUP.EXE", nullptr,
                      "software\\arcexplorer2\\ae2setup.exe", false},
        InstallerCase{"KindZero", 0, "software/arcexplorer2/ae2setup.exe", nullptr, nullptr, false},
        InstallerCase{"KindFive", 5, "software/acrobat5/ar505enu.exe", nullptr, nullptr, false},
        InstallerCase{"Kind255", 255, "software/acrobat5/ar505enu.exe", nullptr, nullptr, false}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
