// The publications dialog through its real layout and handlers, opened the way
// the menu window opens it, with the shell and the message boxes recorded.

#include <gtest/gtest.h>

#include <QPointer>
#include <QRadioButton>
#include <QTest>
#include <filesystem>
#include <map>

#include "disc/disc_paths.h"
#include "host/host.h"
#include "publications/publications.h"
#include "support/test_support.h"
#include "widgets/controls.h"
#include "widgets/file_list_box.h"
#include "widgets/radio_group.h"

namespace fs = std::filesystem;

namespace {

// Two out-of-range rules are fixed here. Among these authors, 1 alone selects Bedrock, while 0, 2
// and 255 land in Surficial. Types past the last one depend on the tree: 4 and 255 give Vorn under
// Bedrock but no folder under Surficial, just as Figures has none there.
TEST(PublicationFolderTable, AuthorDecidesTheTreeAndTypeTheFolder) {
  struct Case {
    int author;
    int type;
    const char* folder;  // nullptr: none
  };
  const Case cases[] = {
      {1, 0, "Bedrock\\Publications\\Bulletin 15"},
      {1, 1, "Bedrock\\Publications\\Open Files"},
      {1, 2, "Bedrock\\Publications\\Vorn"},
      {1, 3, "Bedrock\\Publications\\Figures"},
      {0, 0, "Surficial\\Publications\\Bulletin 11"},
      {0, 1, "Surficial\\Publications\\Open Files"},
      {0, 2, "Surficial\\Publications\\Vorn"},
      {0, 3, nullptr},
      // Values the radio groups never produce.
      {1, 4, "Bedrock\\Publications\\Vorn"},
      {1, 255, "Bedrock\\Publications\\Vorn"},
      {0, 4, nullptr},
      {0, 255, nullptr},
      {2, 0, "Surficial\\Publications\\Bulletin 11"},
      {255, 2, "Surficial\\Publications\\Vorn"},
      {255, 3, nullptr},
  };
  for (const Case& c : cases) {
    // The table keeps plain ints so that a failure prints 255 as a number and not as a character.
    // The casts lose nothing, since the values lie within 0 to 255.
    const char* folder =
        PublicationFolder(static_cast<std::uint8_t>(c.author), static_cast<std::uint8_t>(c.type));
    EXPECT_STREQ(folder, c.folder) << "author " << c.author << ", type " << c.type;
  }
}

// The seven publication folders, each with its own files.
struct Folder {
  // Serves both to build the files on the disc and as the key for FolderOf, so the tests must
  // spell a folder exactly as it stands here.
  const char* relative;  // with "/"
  // Compared with the list box position by position, so the order here is the order the list must
  // show. Other tests pick entries by their index in it.
  std::vector<std::string> listed;
};
// The extensions differ in case on purpose, and one name holds the Windows-1252 byte E9. That name
// is entry 2 of its folder, which the double-click row for Bedrock's Open Files relies on.
const Folder kFolders[] = {
    {"Surficial/Publications/Bulletin 11", {"A.pdf", "b.PDF"}},
    {"Surficial/Publications/Open Files", {"SOF 1.pdf"}},
    {"Surficial/Publications/Vorn", {"SV 1.pdf", "sv 2.PDF"}},
    {"Bedrock/Publications/Bulletin 15", {"B15 1.pdf"}},
    {"Bedrock/Publications/Open Files", {"BOF 1.Pdf", "BOF 2.pdf", "caf\xE9.pdf"}},
    {"Bedrock/Publications/Vorn", {"BV 1.pdf"}},
    {"Bedrock/Publications/Figures", {"Figure 1.pdf", "figure 2.pdf"}},
};
// The folder for author 0 and type 0, on which a new dialog opens, so it is the starting state of
// most tests below.
const char* const kB11 = "Surficial/Publications/Bulletin 11";

void FullDisc(TempDisc& disc) {
  for (const Folder& f : kFolders)
    for (const std::string& name : f.listed) disc.AddFile(std::string(f.relative) + "/" + name);
  // What the list leaves out.
  disc.AddFile(std::string(kB11) + "/notes.txt");
  // This name and the next two end in .pdf, so the extension alone would let them in. They must
  // stay out for being hidden, for being a folder and for lying one level down.
  disc.AddFile(std::string(kB11) + "/.h.pdf");
  disc.AddFolder(std::string(kB11) + "/d.pdf");
  disc.AddFile(std::string(kB11) + "/Appendices/table.pdf");
}

class PublicationsTest : public ::testing::Test {
 protected:
  // The content is written before the harness is given the folder. The current folder moves only
  // after the harness exists, so that what the harness puts back is the folder from before the
  // test.
  void Start(const std::function<void(TempDisc&)>& content = FullDisc) {
    content(disc_);
    app_ = std::make_unique<AppHarness>(disc_.Folder());  // puts the current folder back
    fs::current_path(disc_.Root());
  }
  // Ends the harness while the disc's folder still exists, so the process has left that folder
  // before disc_ is destroyed.
  void TearDown() override { app_.reset(); }

  // Runs `step` on the dialog while it is modal; the step must close it.
  int WithDialog(const std::function<void(TPublicationForm&)>& step) {
    // Returns the modal result, which the tests compare with mrCancel.
    return ShowLikeTheMenu<TPublicationForm>(step);
  }

  static TRadioGroup* Group(TForm& f, const char* name) { return Control<TRadioGroup>(f, name); }
  static TFileListBox* List(TForm& f) { return Control<TFileListBox>(f, "PubListBox"); }
  static void Click(TForm& f, const char* button) { ClickControl(f, button); }
  static void Pick(TForm& f, const char* group, int item) { PickRadio(f, group, item); }
  static std::vector<std::string> Entries(TFileListBox* list) {
    std::vector<std::string> out;
    for (int i = 0; i < list->Count(); ++i) out.push_back(list->Item(i));
    return out;
  }
  // Resolves links, so the result can be compared with the current folder even where the temporary
  // folder is reached through one. fs::canonical throws for a path that does not exist, so pass
  // only folders that are on the disc.
  std::string Real(const std::string& relative) const {
    return fs::canonical(disc_.Root() / relative).string();
  }
  // An unknown key throws, so a mistyped folder name ends the test with that name and is not
  // compared with an empty list.
  static const Folder& FolderOf(const std::string& relative) {
    for (const Folder& f : kFolders)
      if (relative == f.relative) return f;
    throw std::logic_error(relative);
  }

  TempDisc disc_;
  std::unique_ptr<AppHarness> app_;
};

TEST_F(PublicationsTest, OpensOnTheFirstAuthorsBulletinsWithNothingSelected) {
  Start();
  const int result = WithDialog([&](TPublicationForm& f) {
    EXPECT_EQ(f.windowTitle(), "Publications");
    EXPECT_EQ(f.size(), QSize(432, 313));
    EXPECT_EQ(QPoint(f.Left(), f.Top()), QPoint(309, 191));
    // Equal minimum and maximum sizes are what keep the user from resizing the dialog.
    EXPECT_EQ(f.minimumSize(), f.maximumSize()) << "fixed dialog frame";
    EXPECT_FALSE(f.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    auto* memo = f.findChild<TMemo*>("Memo1");
    EXPECT_EQ(memo->toPlainText(), "\n NOTE: Acrobat Reader required to view these files");
    EXPECT_FALSE(memo->isReadOnly());
    const Placed placed[] = {
        {"Memo1", {10, 10, 391, 43}, nullptr},
        {"PDFGroup", {16, 61, 169, 100}, "Publication Type"},
        {"AuthorGroup", {16, 176, 169, 73}, "Author"},
        {"PubListBox", {200, 64, 201, 185}, nullptr},
        {"OKButton", {37, 269, 75, 23}, "Open"},
        {"CloseButton", {125, 269, 75, 23}, "Cancel"},
        {"InstallButton", {216, 268, 133, 23}, "Install Acrobat Reader"},
    };
    ExpectPlaced(f, placed);
    // The walk starts from the first radio button and names its group. None of the three push
    // buttons is in the expected order.
    EXPECT_EQ(TabOrder(f, Group(f, "PDFGroup")->Button(0)),
              (std::vector<std::string>{"PDFGroup", "Memo1", "AuthorGroup", "PubListBox"}));
    EXPECT_EQ(Group(f, "PDFGroup")->Items(),
              (QStringList{"Bulletins", "Open Files", "Vorn Papers", "Figures"}));
    EXPECT_EQ(Group(f, "AuthorGroup")->Items(), (QStringList{"Mara Quist", "Olev Sande"}));
    EXPECT_EQ(Group(f, "PDFGroup")->ItemIndex(), 0);
    EXPECT_EQ(Group(f, "AuthorGroup")->ItemIndex(), 0);
    EXPECT_EQ(f.PubType, 0);
    EXPECT_EQ(f.PubAuthor, 0);

    TFileListBox* list = List(f);
    EXPECT_EQ(Entries(list), (std::vector<std::string>{"A.pdf", "b.PDF"}));
    EXPECT_EQ(list->ItemIndex(), -1);
    EXPECT_EQ(list->Directory(), Real(kB11));
    // Start left the current folder at the disc's root, so this shows that filling the list also
    // moved the process into the listed folder.
    EXPECT_EQ(host::GetCurrentDir(), Real(kB11));
    EXPECT_TRUE(app_->presenter.boxes.empty());
    Click(f, "CloseButton");
  });
  EXPECT_EQ(result, mrCancel);
}

// The rows run in one dialog and build on each other: each changes one group and keeps the other
// group's choice. Row five, for example, sets author 0 while Figures is still chosen from the row
// before, which gives the pair without a folder. The list empties, yet the current folder stays at
// Bedrock's Figures.
TEST_F(PublicationsTest, EveryChoiceListsItsFolderOrEmptiesTheList) {
  Start();
  struct Step {
    const char* group;
    int item;
    const char* listed;   // nullptr: the list is empty
    const char* current;  // the process's current folder afterwards
  };
  const char* const kBedrockFigures = "Bedrock/Publications/Figures";
  const Step steps[] = {
      {"PDFGroup", 3, nullptr, kB11},
      {"PDFGroup", 0, kB11, kB11},
      {"AuthorGroup", 1, "Bedrock/Publications/Bulletin 15", "Bedrock/Publications/Bulletin 15"},
      {"PDFGroup", 3, kBedrockFigures, kBedrockFigures},
      {"AuthorGroup", 0, nullptr, kBedrockFigures},
      {"AuthorGroup", 1, kBedrockFigures, kBedrockFigures},
      {"PDFGroup", 2, "Bedrock/Publications/Vorn", "Bedrock/Publications/Vorn"},
      {"AuthorGroup", 0, "Surficial/Publications/Vorn", "Surficial/Publications/Vorn"},
      {"PDFGroup", 1, "Surficial/Publications/Open Files", "Surficial/Publications/Open Files"},
      {"AuthorGroup", 1, "Bedrock/Publications/Open Files", "Bedrock/Publications/Open Files"},
  };
  WithDialog([&](TPublicationForm& f) {
    // Follows the last folder that was really listed. A row without a list leaves it alone,
    // because the list box must then still report the earlier folder.
    std::string lastFolder = Real(kB11);
    for (const Step& s : steps) {
      SCOPED_TRACE(std::string(s.group) + " " + std::to_string(s.item));
      // Where the list has entries, this gives the choice a selection to clear; otherwise the -1
      // expected below would hold without any refill.
      List(f)->SetItemIndex(0);
      Pick(f, s.group, s.item);
      EXPECT_EQ(f.PubType, Group(f, "PDFGroup")->ItemIndex());
      EXPECT_EQ(f.PubAuthor, Group(f, "AuthorGroup")->ItemIndex());
      if (s.listed) {
        EXPECT_EQ(Entries(List(f)), FolderOf(s.listed).listed);
        lastFolder = Real(s.listed);
      } else {
        EXPECT_EQ(List(f)->Count(), 0);
      }
      EXPECT_EQ(List(f)->ItemIndex(), -1);
      EXPECT_EQ(List(f)->Directory(), lastFolder) << "an empty choice keeps the list folder";
      EXPECT_EQ(host::GetCurrentDir(), Real(s.current));
    }
    Click(f, "CloseButton");
  });
  EXPECT_TRUE(app_->presenter.boxes.empty());
  EXPECT_TRUE(app_->shell.calls.empty());
  EXPECT_EQ(host::GetCurrentDir(), Real("Bedrock/Publications/Open Files"))
      << "the last folder shown stays current after the dialog has gone";
}

TEST_F(PublicationsTest, PickingTheSelectedItemChangesNothing) {
  Start();
  WithDialog([&](TPublicationForm& f) {
    TFileListBox* list = List(f);
    list->SetItemIndex(1);
    disc_.AddFile(std::string(kB11) + "/C.pdf");  // would show on a refill
    Pick(f, "PDFGroup", 0);
    Pick(f, "AuthorGroup", 0);
    // The same index set from code must be as harmless as the clicks above.
    Group(f, "PDFGroup")->SetItemIndex(0);
    EXPECT_EQ(list->Count(), 2);
    EXPECT_EQ(list->ItemIndex(), 1);
    EXPECT_TRUE(Group(f, "PDFGroup")->Button(0)->isChecked());

    // A real change refills, also when it comes back to the same folder.
    Pick(f, "PDFGroup", 3);
    // Figures has no folder for author 0, so the step before emptied the list. Coming back must
    // read the disc again, and the file added above now appears.
    Pick(f, "PDFGroup", 0);
    // The order ignores case: by byte value C.pdf would come before b.PDF.
    EXPECT_EQ(Entries(list), (std::vector<std::string>{"A.pdf", "b.PDF", "C.pdf"}));
    EXPECT_EQ(list->ItemIndex(), -1);
    Click(f, "CloseButton");
  });
}

TEST_F(PublicationsTest, OpenAndDoubleClickHandTheListFolderAndTheEntryToTheShell) {
  Start();
  struct Case {
    const char* how;
    int author;
    int type;
    int entry;
    const char* folder;
  };
  const Case cases[] = {
      {"Open", 0, 0, 1, kB11},
      {"double-click", 0, 0, 0, kB11},
      {"Open", 1, 1, 0, "Bedrock/Publications/Open Files"},
      {"double-click", 1, 1, 2, "Bedrock/Publications/Open Files"},  // Windows-1252 name
      {"Open", 1, 3, 1, "Bedrock/Publications/Figures"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.how) + " " + c.folder);
    // The harness serves all the rows, so the calls of the row before must go before the count of
    // one is checked.
    app_->shell.calls.clear();
    // Turns null when the form is destroyed, which is how the check after the modal call can tell
    // without touching a dead object.
    QPointer<TPublicationForm> dialog;
    const int result = WithDialog([&](TPublicationForm& f) {
      dialog = &f;
      // A new dialog already stands at 0 and 0, so only other values need a pick. For author 1
      // with type 3 the first pick empties the list and the second fills it with Bedrock's
      // Figures, so the entry may be chosen only after both.
      if (c.type != 0) Pick(f, "PDFGroup", c.type);
      if (c.author != 0) Pick(f, "AuthorGroup", c.author);
      if (std::string(c.how) == "Open") {
        List(f)->SetItemIndex(c.entry);
        Click(f, "OKButton");
      } else {
        DoubleClickEntry(List(f), c.entry);
      }
      // Both ways of opening only ask for the close; the form stays up until control returns to
      // the modal loop.
      EXPECT_TRUE(f.isVisible()) << "closes once the handler has returned";
    });
    EXPECT_EQ(result, mrCancel);
    EXPECT_FALSE(dialog) << "destroyed when the modal call returned";
    ASSERT_EQ(app_->shell.calls.size(), 1u);
    const shell::Call& call = app_->shell.calls[0];
    EXPECT_EQ(call.verb, "Open");
    EXPECT_FALSE(call.directory.has_value()) << "no working folder";
    // Just the separator before the name is a backslash; the folder keeps the form the system
    // gives it. The first row therefore ends in "Bulletin 11\b.PDF", with the capitals of the
    // stored name.
    EXPECT_EQ(call.file, Real(c.folder) + "\\" + FolderOf(c.folder).listed[c.entry])
        << "the name as stored";
    EXPECT_EQ(host::GetCurrentDir(), Real(c.folder));
  }
  EXPECT_TRUE(app_->presenter.boxes.empty());
}

TEST_F(PublicationsTest, OpenWithNothingSelectedReportsTheListIndexErrorWhileTheDialogIsUp) {
  Start();
  struct Case {
    const char* name;
    int type;  // 3 with the first author: an empty list
    bool doubleClick;
  };
  const Case cases[] = {
      {"Open, nothing picked", 0, false},
      {"Open, empty list", 3, false},
      {"double-click on the empty list", 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app_->presenter.boxes.clear();
    QPointer<TPublicationForm> dialog;
    bool visibleDuringBox = false;
    // Runs while a box is being presented, the one moment at which it can be seen whether the
    // dialog is still up behind the error.
    app_->presenter.onPresent = [&](const MessageBoxRequest&) {
      visibleDuringBox = dialog && dialog->isVisible();
    };
    const int result = WithDialog([&](TPublicationForm& f) {
      dialog = &f;
      if (c.type != 0) Pick(f, "PDFGroup", c.type);
      // An empty list has no entry to aim at, so the click goes to a bare point of the viewport.
      if (c.doubleClick)
        QTest::mouseDClick(List(f)->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
      else
        Click(f, "OKButton");
    });
    // The callback refers to locals of this pass, so it must be gone before they are.
    app_->presenter.onPresent = nullptr;
    EXPECT_EQ(result, mrCancel) << "the close asked for first still happens";
    EXPECT_TRUE(visibleDuringBox);
    ASSERT_EQ(app_->presenter.boxes.size(), 1u);
    const MessageBoxRequest& box = app_->presenter.boxes[0];
    EXPECT_EQ(box.kind, MessageBoxRequest::Kind::StandardError);
    // The -1 is the list's item index when nothing is selected.
    EXPECT_EQ(box.text, "List index out of bounds (-1)");
    EXPECT_EQ(box.caption, "Tessel Interactive CD");
    EXPECT_EQ(box.flags, MB_OK | MB_ICONSTOP);
  }
  EXPECT_TRUE(app_->shell.calls.empty());
}

// The double-click that opens is the left button's: the right and middle
// buttons' open nothing, select nothing and report nothing, on an entry,
// below the last one and on an empty list.
TEST_F(PublicationsTest, RightAndMiddleDoubleClicksDoNothing) {
  Start();
  const int result = WithDialog([&](TPublicationForm& f) {
    TFileListBox* list = List(f);
    // Type 0 needs no pick, as the dialog opens on it. The loops make eight double-clicks: two
    // lists, two buttons and two points.
    for (int type : {0, 3}) {  // Bulletins; then Figures, empty for the first author
      if (type != 0) Pick(f, "PDFGroup", type);
      for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        for (const QPoint& at : {QPoint(20, 6), QPoint(20, 170)}) {  // first entry; below
          QTest::mouseDClick(list->viewport(), button, {}, at);
          EXPECT_EQ(list->ItemIndex(), -1);
          EXPECT_TRUE(f.isVisible());
        }
      }
    }
    Click(f, "CloseButton");
  });
  EXPECT_EQ(result, mrCancel);
  EXPECT_TRUE(app_->shell.calls.empty());
  EXPECT_TRUE(app_->presenter.boxes.empty());
}

// The dialog has no default and no cancel button: with an entry selected
// and the focus on the list, Enter opens nothing and Escape closes nothing.
TEST_F(PublicationsTest, EnterAndEscapeDoNothing) {
  Start();
  const int result = WithDialog([&](TPublicationForm& f) {
    // A real click is used because it gives the list the focus as well as the selection.
    ClickEntry(List(f), 1);
    // With no entry selected, Enter would have nothing to open and the check below would prove
    // little.
    ASSERT_EQ(List(f)->ItemIndex(), 1);
    ExpectEnterAndEscapeDoNothing(f);
    EXPECT_EQ(List(f)->ItemIndex(), 1);
    Click(f, "CloseButton");
  });
  EXPECT_EQ(result, mrCancel);
  EXPECT_TRUE(app_->shell.calls.empty());
  EXPECT_TRUE(app_->presenter.boxes.empty());
}

TEST_F(PublicationsTest, AMissingFolderIsReportedAndTheDialogStaysUsable) {
  // The folder is removed before the harness and the dialog exist, so the choice finds it missing
  // at its first use.
  Start([](TempDisc& d) {
    FullDisc(d);
    fs::remove_all(d.Root() / "Bedrock/Publications/Vorn");
  });
  const std::string b15 = "Bedrock/Publications/Bulletin 15";
  WithDialog([&](TPublicationForm& f) {
    Pick(f, "AuthorGroup", 1);
    List(f)->SetItemIndex(0);
    Pick(f, "PDFGroup", 2);
    ASSERT_EQ(app_->presenter.boxes.size(), 1u);
    const MessageBoxRequest& box = app_->presenter.boxes[0];
    EXPECT_EQ(box.kind, MessageBoxRequest::Kind::StandardError);
    EXPECT_EQ(box.text, "Cannot open folder " + disc_.Folder() + "Bedrock\\Publications\\Vorn.");
    EXPECT_EQ(box.caption, "Tessel Interactive CD");
    EXPECT_EQ(List(f)->Count(), 0);
    // The failed change empties the list but moves neither the list's folder nor the current
    // folder: both stay at Bulletin 15, the last one opened.
    EXPECT_EQ(List(f)->Directory(), Real(b15));
    EXPECT_EQ(host::GetCurrentDir(), Real(b15));
    EXPECT_EQ(Group(f, "PDFGroup")->ItemIndex(), 2) << "the new choice is kept";
    EXPECT_EQ(f.PubType, 2);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.ModalResult(), mrNone);

    // The next choice must work without a restart, and the count of one box below shows that it
    // reports nothing new.
    Pick(f, "PDFGroup", 3);
    EXPECT_EQ(Entries(List(f)), FolderOf("Bedrock/Publications/Figures").listed);
    EXPECT_EQ(app_->presenter.boxes.size(), 1u);
    Click(f, "CloseButton");
  });
}

TEST_F(PublicationsTest, AMissingFirstFolderStillOpensTheDialogWithAnEmptyList) {
  Start([](TempDisc& d) { d.AddFile("readme.txt"); });  // no Surficial tree at all
  const std::string before = host::GetCurrentDir();
  bool shownAfterTheBox = false;
  const int result = WithDialog([&](TPublicationForm& f) {
    // The step runs once the dialog is modal, so a box already counted here was shown before that.
    shownAfterTheBox = app_->presenter.boxes.size() == 1;
    EXPECT_EQ(List(f)->Count(), 0);
    // No folder was ever opened, so the list has none to report and the current folder has not
    // moved.
    EXPECT_EQ(List(f)->Directory(), "");
    EXPECT_EQ(host::GetCurrentDir(), before);
    // The list is empty, so this adds the second box, the index error, and still closes the
    // dialog.
    Click(f, "OKButton");  // nothing to open
  });
  EXPECT_EQ(result, mrCancel);
  EXPECT_TRUE(shownAfterTheBox) << "reported while the dialog was created";
  ASSERT_EQ(app_->presenter.boxes.size(), 2u);
  EXPECT_EQ(app_->presenter.boxes[0].text,
            "Cannot open folder " + disc_.Folder() + "Surficial\\Publications\\Bulletin 11.");
  EXPECT_EQ(app_->presenter.boxes[1].text, "List index out of bounds (-1)");
  EXPECT_TRUE(app_->shell.calls.empty());
}

TEST_F(PublicationsTest, InstallLeavesTheDialogAsItWas) {
  Start();
  WithDialog([&](TPublicationForm& f) {
    Pick(f, "AuthorGroup", 1);
    List(f)->SetItemIndex(0);
    Click(f, "InstallButton");  // the setup program is not on this disc
    ASSERT_EQ(app_->presenter.boxes.size(), 1u);
    EXPECT_EQ(app_->presenter.boxes[0].text, "File to open does not exist");
    EXPECT_EQ(app_->presenter.boxes[0].caption, "File Error");

    // Only the file's presence changes between the two clicks: the first reports a box, the second
    // reaches the shell.
    disc_.AddFile("software/acrobat5/ar505enu.exe", "MZ");
    Click(f, "InstallButton");
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.ModalResult(), mrNone);
    EXPECT_EQ(Group(f, "AuthorGroup")->ItemIndex(), 1);
    EXPECT_EQ(Group(f, "PDFGroup")->ItemIndex(), 0);
    EXPECT_EQ(Entries(List(f)), FolderOf("Bedrock/Publications/Bulletin 15").listed);
    // The selection made before both clicks survives, so the list was not refilled.
    EXPECT_EQ(List(f)->ItemIndex(), 0);
    Click(f, "CloseButton");
  });
  ASSERT_EQ(app_->shell.calls.size(), 1u);
  EXPECT_EQ(app_->shell.calls[0].file, disc_.Folder() + "software\\acrobat5\\ar505enu.exe");
  EXPECT_EQ(app_->presenter.boxes.size(), 1u);
}

TEST_F(PublicationsTest, CancelAndTheCloseBoxOpenNothingAndEachOpeningStartsAfresh) {
  Start();
  for (bool viaButton : {true, false}) {
    const int result = WithDialog([&](TPublicationForm& f) {
      // The second pass is the telling one: the first left author 1 and type 1 chosen, and neither
      // may carry over.
      EXPECT_EQ(Group(f, "AuthorGroup")->ItemIndex(), 0) << "a fresh dialog";
      EXPECT_EQ(Group(f, "PDFGroup")->ItemIndex(), 0);
      Pick(f, "AuthorGroup", 1);
      Pick(f, "PDFGroup", 1);
      List(f)->SetItemIndex(0);
      if (viaButton)
        Click(f, "CloseButton");
      else
        f.close();
    });
    EXPECT_EQ(result, mrCancel);
    EXPECT_EQ(host::GetCurrentDir(), Real("Bedrock/Publications/Open Files"));
  }
  EXPECT_TRUE(app_->shell.calls.empty());
  EXPECT_TRUE(app_->presenter.boxes.empty());
}

TEST_F(PublicationsTest, TheDemoDiscShowsEachListRule) {
  const std::string demo = fs::canonical(TESSEL_DEMO_DISC_DIR).string();
  // Start is not called here, so app_ stays null and this local harness serves the demo disc in
  // its place.
  AppHarness app(demo + "/");
  struct Pair {
    int author, type;
  };
  // The seven pairs that have a folder. The eighth, author 0 with type 3, is checked after the
  // loop.
  const Pair pairs[] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {1, 3}};
  bool upperCaseExtension = false;
  bool lowerCaseExtension = false;
  ModalScript script;
  script.Then([&](TForm& f) {
    for (const Pair& p : pairs) {
      SCOPED_TRACE(std::to_string(p.author) + "/" + std::to_string(p.type));
      // Setting the index from code must refill the list as a click does, since the entries are
      // read straight after.
      Group(f, "PDFGroup")->SetItemIndex(p.type);
      Group(f, "AuthorGroup")->SetItemIndex(p.author);
      const std::vector<std::string> entries = Entries(List(f));
      EXPECT_FALSE(entries.empty());
      for (const std::string& name : entries) {
        // Guards the next line: for a shorter name size() - 4 would wrap round to a huge position
        // and substr would throw.
        ASSERT_GE(name.size(), 4u);
        const std::string ext = name.substr(name.size() - 4);
        EXPECT_EQ(host::Cp1252UpperCase(ext), ".PDF") << name;
        // Gathered over all the folders, so the disc must show both spellings somewhere but not in
        // each folder.
        upperCaseExtension |= ext == ".PDF";
        lowerCaseExtension |= ext == ".pdf";
        EXPECT_NE(name.front(), '.') << "hidden";
        EXPECT_FALSE(fs::is_directory(fs::path(List(f)->Directory()) / name)) << name;
      }
    }
    // The loop ended on author 1 with type 3, so this line already reaches the pair without a
    // folder and the next one sets the index it finds.
    Group(f, "AuthorGroup")->SetItemIndex(0);
    Group(f, "PDFGroup")->SetItemIndex(3);
    EXPECT_EQ(List(f)->Count(), 0);
    f.close();
  });
  Dispatch([&] { NewForm<TPublicationForm>(nullptr)->ShowModal(); });
  EXPECT_TRUE(upperCaseExtension && lowerCaseExtension) << "mixed extension case on the disc";
  EXPECT_TRUE(app.presenter.boxes.empty());
  // The rules have something to leave out there.
  EXPECT_TRUE(fs::is_directory(demo + "/Surficial/Publications/Bulletin 11/Maps.pdf"));
  // Without such a file on the disc, the check for hidden names above would pass whatever the list
  // did.
  EXPECT_TRUE(fs::is_regular_file(demo + "/Surficial/Publications/Bulletin 11/.draft.pdf"));
}

}  // namespace
