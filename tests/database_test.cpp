// The field database dialog through its real layout and handlers, opened the
// way the menu window opens it, with the shell and the message boxes recorded.

#include <gtest/gtest.h>

#include <QPointer>
#include <QRadioButton>
#include <QTest>
#include <filesystem>

#include "database/database.h"
#include "host/host.h"
#include "support/test_support.h"
#include "widgets/controls.h"
#include "widgets/radio_group.h"
#include "widgets/status_bar.h"

namespace fs = std::filesystem;

namespace {

// The leading space is part of the text, since the tests compare the whole status line. Item 0
// shows this one and items 1 to 3 show kSurficial.
const char* const kBedrock = " View bedrock geology database";
const char* const kSurficial = " View surficial geology database";
// Relative to the disc root, with forward slashes for std::filesystem. The path expected at the
// shell spells the same folders with backslashes.
const char* const kAppendices = "Surficial/Publications/Bulletin 11/Appendices";

// Each test calls Start first, because app_ is null until then. disc_ is declared before app_, so
// the folders outlive the harness that works in them.
class DatabaseTest : public ::testing::Test {
 protected:
  // Passing false leaves the Appendices folder out, so the dialog has nothing to change into. The
  // harness is built before the current folder moves to the disc root, because it is what restores
  // the earlier one.
  void Start(bool withAppendices = true) {
    if (withAppendices) disc_.AddFolder(kAppendices);
    disc_.AddFile("readme.txt");
    app_ = std::make_unique<AppHarness>(disc_.Folder());  // puts the current folder back
    fs::current_path(disc_.Root());
  }
  void TearDown() override { app_.reset(); }

  // What the menu window's "Database" button does, with `step` run on the
  // dialog while it is modal; the modal result.
  int WithDialog(const std::function<void(TDatabaseForm&)>& step) {
    return ShowLikeTheMenu<TDatabaseForm>(step);
  }

  static TRadioGroup* Group(TForm& f) { return Control<TRadioGroup>(f, "DatabaseGroup"); }
  // Needs a form with a StatusBar1 child, and the text is to be read while that form is alive.
  static const std::string& Status(TForm& f) {
    return f.findChild<TStatusBar*>("StatusBar1")->SimpleText();
  }
  static void Pick(TForm& f, int item) { PickRadio(Group(f), item); }
  static void Click(TForm& f, const char* button) { ClickControl(f, button); }

  TempDisc disc_;
  std::unique_ptr<AppHarness> app_;
};

TEST_F(DatabaseTest, OpensWithTheFirstTableAndTheBedrockStatusLine) {
  Start();
  {
    // Set by the constructor, before the dialog is ever shown.
    auto form = NewForm<TDatabaseForm>(nullptr);
    EXPECT_EQ(Group(*form)->ItemIndex(), 0);
    EXPECT_EQ(Status(*form), kBedrock);
  }
  // A second, fresh dialog. The step has to end by closing it, or the modal call would not return.
  const int result = WithDialog([&](TDatabaseForm& f) {
    EXPECT_EQ(f.windowTitle(), "Databases - Browse Field Data");
    EXPECT_EQ(f.size(), QSize(327, 238));
    EXPECT_EQ(QPoint(f.Left(), f.Top()), QPoint(300, 218));
    EXPECT_EQ(f.minimumSize(), f.maximumSize()) << "fixed dialog frame";
    EXPECT_FALSE(f.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    auto* memo = f.findChild<TMemo*>("Memo1");
    EXPECT_EQ(memo->LineCount(), 3);
    EXPECT_EQ(memo->Line(0), "");
    EXPECT_EQ(memo->Line(1), "NOTE: Access and Excel are required to view these files.");
    EXPECT_EQ(memo->Line(2), "");
    EXPECT_FALSE(memo->isReadOnly());

    // Rectangles are left, top, width and height. The status bar fills the bottom edge of the 327
    // by 238 form: 218 + 20 = 238.
    const Placed placed[] = {
        {"Memo1", {10, 10, 279, 43}, nullptr},
        {"DatabaseGroup", {8, 58, 281, 120}, "Tables and Databases"},
        {"OKButton", {13, 187, 75, 23}, "Open"},
        {"CloseButton", {102, 187, 75, 23}, "Exit"},
        {"StatusBar1", {0, 218, 327, 20}, nullptr},
    };
    ExpectPlaced(f, placed);
    // The walk starts at the checked radio button. The group and the memo are the expected stops;
    // neither push button is one.
    EXPECT_EQ(TabOrder(f, Group(f)->Button(0)),
              (std::vector<std::string>{"DatabaseGroup", "Memo1"}));
    EXPECT_EQ(Group(f)->Items(), (QStringList{"1998 Tarsk case study geochemistry",
                                              "1998 and 1999 Regional Geochemistry",
                                              "1998 Regional Till Sample forms and geochemistry",
                                              "1999 Regional Till Sample forms and geochemistry"}));
    EXPECT_EQ(Group(f)->ItemIndex(), 0);
    EXPECT_TRUE(Group(f)->Button(0)->isChecked());
    EXPECT_EQ(Status(f), kBedrock);
    Click(f, "CloseButton");
  });
  EXPECT_EQ(result, mrCancel);
  EXPECT_TRUE(app_->presenter.boxes.empty());
}

TEST_F(DatabaseTest, TheStatusLineFollowsTheSelection) {
  Start();
  WithDialog([&](TDatabaseForm& f) {
    // Starts at 1 because 0 is already selected on opening, and returns to 0 to show that the
    // bedrock text comes back. The last step leaves item 2 selected, which the check after the
    // loop relies on.
    const std::pair<int, const char*> steps[] = {
        {1, kSurficial}, {2, kSurficial}, {3, kSurficial}, {0, kBedrock}, {2, kSurficial}};
    for (const auto& [item, status] : steps) {
      Pick(f, item);
      EXPECT_EQ(Group(f)->ItemIndex(), item);
      EXPECT_EQ(Status(f), status) << item;
      for (int i = 0; i < 4; ++i) EXPECT_EQ(Group(f)->Button(i)->isChecked(), i == item) << i;
    }
    // Picking the item already selected runs no handler.
    f.findChild<TStatusBar*>("StatusBar1")->SetSimpleText("untouched");
    // A handler run would overwrite "untouched" with kSurficial. Both routes are tried, the radio
    // button and the setter.
    Pick(f, 2);
    Group(f)->SetItemIndex(2);
    EXPECT_EQ(Status(f), "untouched");
    EXPECT_TRUE(Group(f)->Button(2)->isChecked());
    Click(f, "CloseButton");
  });
}

TEST_F(DatabaseTest, OpenHandsTheExactTablePathToTheShell) {
  Start();
  // Indexed by radio item. Each name brings the backslash that joins it to the folder, and the
  // space before ".xls" in the first belongs to the name.
  const char* const names[] = {
      "\\Appendix 1 - 1998 Tarsk case study geochemistry .xls",
      "\\Appendix 2 - 1998 and 1999 Regional Geochemistry.xls",
      "\\Appendix 2 - 1998 Regional Till Sample forms and geochemistry.mdb",
      "\\Appendix 2 - 1999 Regional Till Sample forms and geochemistry.mdb",
  };
  for (int item = 0; item < 4; ++item) {
    SCOPED_TRACE(item);
    // Open leaves the current folder in Appendices. Without this reset, the folder check below
    // would pass from the second item on even if Open changed nothing.
    fs::current_path(disc_.Root());
    app_->shell.calls.clear();
    // A QPointer turns null when its object is destroyed, so the check after the call shows that
    // the dialog is gone by then.
    QPointer<TDatabaseForm> dialog;
    const int result = WithDialog([&](TDatabaseForm& f) {
      dialog = &f;
      // Item 0 is left unpicked, which covers Open on the initial selection.
      if (item != 0) Pick(f, item);
      Click(f, "OKButton");
      EXPECT_TRUE(f.isVisible()) << "closes once the handler has returned";
    });
    EXPECT_EQ(result, mrCancel);
    EXPECT_FALSE(dialog);
    ASSERT_EQ(app_->shell.calls.size(), 1u);
    const shell::Call& call = app_->shell.calls[0];
    EXPECT_EQ(call.api, shell::Call::Api::ShellExecuteExA);
    EXPECT_EQ(call.verb, "Open");
    EXPECT_EQ(call.file,
              disc_.Folder() + "Surficial\\Publications\\Bulletin 11\\Appendices" + names[item]);
    // canonical resolves symbolic links in the temporary path, so both sides name the folder in
    // the same form.
    EXPECT_EQ(host::GetCurrentDir(), fs::canonical(disc_.Root() / kAppendices).string());
  }
  EXPECT_TRUE(app_->presenter.boxes.empty());
}

TEST_F(DatabaseTest, ExitAndTheCloseBoxLeaveTheCurrentFolderAlone) {
  Start();
  const std::string before = host::GetCurrentDir();
  for (bool viaButton : {true, false}) {
    const int result = WithDialog([&](TDatabaseForm& f) {
      // A selection other than the initial one shows that picking a table does not change the
      // folder either; only Open does.
      Pick(f, 3);
      if (viaButton)
        Click(f, "CloseButton");
      else
        f.close();
    });
    EXPECT_EQ(result, mrCancel);
    EXPECT_EQ(host::GetCurrentDir(), before);
  }
  EXPECT_TRUE(app_->shell.calls.empty());
  EXPECT_TRUE(app_->presenter.boxes.empty());
}

// The dialog has no default and no cancel button.
TEST_F(DatabaseTest, EnterAndEscapeDoNothing) {
  Start();
  const int result = WithDialog([&](TDatabaseForm& f) {
    // Item 2 is not the initial selection, so a key that reset or moved it would show.
    Pick(f, 2);
    ExpectEnterAndEscapeDoNothing(f);
    EXPECT_EQ(Group(f)->ItemIndex(), 2);
    Click(f, "CloseButton");
  });
  EXPECT_EQ(result, mrCancel);
  EXPECT_TRUE(app_->shell.calls.empty());
  EXPECT_TRUE(app_->presenter.boxes.empty());
}

TEST_F(DatabaseTest, WithoutTheAppendicesFolderTheShellStillGetsTheFullPath) {
  Start(false);
  // Equals the disc root. With no Appendices folder to enter, Open must leave it so while still
  // passing on the full path.
  const std::string before = host::GetCurrentDir();
  WithDialog([&](TDatabaseForm& f) {
    Pick(f, 1);
    Click(f, "OKButton");
  });
  ASSERT_EQ(app_->shell.calls.size(), 1u);
  EXPECT_EQ(app_->shell.calls[0].file,
            disc_.Folder() +
                "Surficial\\Publications\\Bulletin 11\\Appendices\\Appendix 2 - 1998 and 1999 "
                "Regional Geochemistry.xls");
  EXPECT_EQ(host::GetCurrentDir(), before);
  EXPECT_TRUE(app_->presenter.boxes.empty()) << "nothing reported by the dialog";
}

// Needs no fixture, as it only reads the demo disc folder. A missing folder makes
// directory_iterator throw, which fails the test.
TEST(DatabaseDemoDisc, CarriesEveryTableUnderItsExactName) {
  const fs::path folder = fs::path(TESSEL_DEMO_DISC_DIR) / kAppendices;
  for (int item = 0; item < 4; ++item) {
    const std::string name = AppendixFileName(item) + 1;  // without the backslash
    // Compares the stored names instead of asking whether the path exists, because a file system
    // that ignores letter case would accept a differently spelled name.
    bool exact = false;
    for (const auto& entry : fs::directory_iterator(folder))
      exact |= entry.path().filename().string() == name && entry.is_regular_file();
    EXPECT_TRUE(exact) << name;
  }
  // -1 and 4 lie just outside the valid items 0 to 3, and both give null instead of a name.
  EXPECT_EQ(AppendixFileName(-1), nullptr);
  EXPECT_EQ(AppendixFileName(4), nullptr);
}

}  // namespace
