// Program folder, shell hand-off and the setup program launcher.

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "launch/launch_services.h"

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

TEST(OpenWithShell, MakesOneOpenCallWithTheLaunchRecord) {
  AppHarness app("/disc/");
  OpenWithShell("/disc/Surficial\\Publications\\a b#1.pdf");
  OpenWithShell("");
  ASSERT_EQ(app.shell.calls.size(), 2u);
  for (const shell::Call& call : app.shell.calls) {
    EXPECT_EQ(call.api, shell::Call::Api::ShellExecuteExA);
    EXPECT_EQ(call.cbSize, 60u);
    EXPECT_EQ(call.fMask, 0x40u);
    EXPECT_EQ(call.hwnd, shell::api::kNoWindow);
    EXPECT_EQ(call.verb, "Open");
    EXPECT_EQ(call.parameters, "") << "an empty text, not a null pointer";
    EXPECT_EQ(call.directory, std::nullopt) << "no working folder";
    EXPECT_EQ(call.show, shell::api::kShowNormal);
  }
  EXPECT_EQ(app.shell.calls[0].file, "/disc/Surficial\\Publications\\a b#1.pdf");
  EXPECT_EQ(app.shell.calls[1].file, "");
  EXPECT_TRUE(app.presenter.boxes.empty());
}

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
