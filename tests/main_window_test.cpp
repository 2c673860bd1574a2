// The menu window and the two dialogs it opens in this build, through the
// real layouts and handlers, with the shell and the message boxes recorded.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QGroupBox>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "database/database.h"
#include "dialogs/about.h"
#include "dialogs/imaps.h"
#include "gallery/photo_gallery.h"
#include "main_window/main_form.h"
#include "publications/publications.h"
#include "support/hostile_files.h"
#include "support/test_support.h"
#include "widgets/controls.h"

namespace fs = std::filesystem;

namespace {

// A disc with its program folder as the current folder, and the main window
// created the way the entry point creates it.
class MainWindowTest : public ::testing::Test {
 protected:
  // The order matters. The content must be on the disc and the disc must be the current folder
  // before the form is created, because the form loads its background during creation. A test
  // calls this first, as form_ is null until then.
  void StartWith(const std::function<void(TempDisc&)>& content) {
    content(disc_);
    app_ = std::make_unique<AppHarness>(disc_.Folder());
    fs::current_path(disc_.Root());
    form_ = Application()->CreateForm<TForm1>();
  }
  void SetUp() override {}
  // Takes the application down while the disc's folder still exists. The test's own locals, such
  // as a modal script, are already gone by then.
  void TearDown() override { app_.reset(); }

  template <class T>
  T* Control(const char* name) {
    // The leading :: picks the free function. Without it the name would find this member, which
    // takes one argument and hides the other.
    return ::Control<T>(*form_, name);
  }
  void Click(const char* button) { ClickControl(*form_, button); }
  // Supplies a picture 75 pixels wide, a size the first test uses to tell that this very file was
  // loaded. Being static, it can be passed to StartWith as it stands.
  static void WithHome(TempDisc& d) { d.CopyFile("home.jpg", TestData("baseline_420_75x45.jpg")); }

  // Declared before app_, so the folder is also destroyed after it. form_ is a plain pointer that
  // owns nothing; the form goes with the application.
  TempDisc disc_;
  std::unique_ptr<AppHarness> app_;
  TForm1* form_ = nullptr;
};

TEST_F(MainWindowTest, StartsWithTheBackgroundPictureAndTheDesignedBounds) {
  StartWith(WithHome);
  EXPECT_TRUE(app_->presenter.boxes.empty());
  EXPECT_EQ(form_->windowTitle(), "TesselCD");
  EXPECT_EQ(Application()->MainForm(), form_);
  EXPECT_FALSE(form_->isVisible()) << "created hidden";
  EXPECT_EQ(Control<TImage>("Image2")->Picture().Width(), 75);
  // These are the bounds the size lock returns to in SizeLockSnapsBackToTheDesignedBounds.
  EXPECT_EQ((std::array{form_->DesignLeft, form_->DesignTop, form_->DesignWidth, form_->DesignHeight}),
            (std::array{303, 256, 604, 544}));
}

TEST_F(MainWindowTest, ABackgroundThatCannotBeLoadedIsReportedOnceAndStartUpGoesOn) {
  struct Case {
    const char* name;
    std::function<void(TempDisc&)> content;
    std::string text;  // prefix
  };
  // Each row gives the way home.jpg is spoilt and the beginning of the message that must follow. A
  // JPEG error has its number after the prefix, so the whole text is not compared.
  const Case cases[] = {
      {"missing", [](TempDisc&) {}, "Cannot open file home.jpg."},
      {"folder", [](TempDisc& d) { d.AddFolder("home.jpg"); }, "Cannot open file home.jpg."},
      {"not a JPEG", [](TempDisc& d) { d.AddFile("home.jpg", "GIF89a..."); }, "JPEG error #"},
      {"truncated", [](TempDisc& d) { d.CopyFile("home.jpg", TestData("truncated_half.jpg")); },
       "JPEG error #"},
      // What a disc image can carry: read as a missing file is, never waited on.
      {"named pipe", [](TempDisc& d) { MakeFifo(d.Root() / "home.jpg"); },
       "Cannot open file home.jpg."},
      {"link to /dev/zero", [](TempDisc& d) { MakeLink("/dev/zero", d.Root() / "home.jpg"); },
       "Cannot open file home.jpg."},
      {"link to a picture",
       [](TempDisc& d) {
         // The link leads to a damaged picture on purpose. A JPEG error can come only from reading
         // the target, so it shows that a link to an ordinary file is followed, unlike the link to
         // a device above.
         d.CopyFile("pictures/truncated.jpg", TestData("truncated_half.jpg"));
         MakeLink("pictures/truncated.jpg", d.Root() / "home.jpg");
       },
       "JPEG error #"},
  };
  // Opening a pipe that nobody writes to blocks, and reading /dev/zero never comes to an end. The
  // guard stands over the whole loop, so a loader that waits on either cannot hold up the run.
  const HangGuard guard(60);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has its own disc and harness instead of the fixture's, so boxes and shell calls
    // are counted from zero. The harness is declared after the disc and is gone before the folder
    // is.
    TempDisc disc;
    c.content(disc);
    AppHarness app(disc.Folder());
    fs::current_path(disc.Root());
    TForm1* form = Application()->CreateForm<TForm1>();
    ASSERT_EQ(app.presenter.boxes.size(), 1u);
    const MessageBoxRequest& box = app.presenter.boxes[0];
    // Finding the text at position 0, with the search limited to that position, is a test for a
    // prefix.
    EXPECT_EQ(box.text.rfind(c.text, 0), 0u) << box.text;
    EXPECT_EQ(box.text.back(), '.');
    EXPECT_EQ(box.caption, "Tessel Interactive CD");
    EXPECT_EQ(box.flags, MB_OK | MB_ICONSTOP);
    // The failed load must leave a form that can still be shown, with an empty picture in place of
    // a half-read one.
    form->Show();
    EXPECT_TRUE(form->findChild<TImage*>("Image2")->Picture().Empty());
    // Every button builds its paths on the program folder, so they still work.
    ClickControl(*form, "FlatButton5");
    ASSERT_EQ(app.shell.calls.size(), 1u);
    EXPECT_EQ(app.shell.calls[0].file, disc.Folder() + "readme.txt");
  }
}

TEST_F(MainWindowTest, LayoutOfTheStripAndItsButtons) {
  StartWith(WithHome);
  struct Case {
    const char* name;
    const char* caption;
    int left;
  };
  // The buttons are 65 wide and stand 71 apart, which leaves gaps of 6: 17, 88, 159 and so on up
  // to 514.
  const Case buttons[] = {
      {"FlatButton1", "Report", 17}, {"FlatButton2", "Viewer", 88},   {"FlatButton3", "Photos", 159},
      {"FlatButton4", "Database", 230}, {"FlatButton5", "Readme", 301}, {"Aboutbutton", "About", 372},
      {"FlatButton7", "Explore CD", 443}, {"FlatButton8", "Exit", 514},
  };
  auto* panel = Control<TPanel>("Panel1");
  EXPECT_EQ(panel->Color(), QColor(0, 173, 187));
  for (const Case& c : buttons) {
    auto* b = Control<TFlatButton>(c.name);
    EXPECT_EQ(b->text(), c.caption);
    EXPECT_EQ(b->parentWidget(), panel);
    EXPECT_EQ(b->geometry(), QRect(c.left, 18, 65, 25)) << c.name;
    EXPECT_EQ(b->FaceColor(), QColor(128, 255, 255));
    EXPECT_EQ(b->FocusedColor(), QColor(0, 221, 221));
    EXPECT_EQ(b->DownColor(), QColor(0, 221, 221));
  }
  form_->Show();
  // The picture begins at -1 and is 460 high, so it ends at 459, where the strip begins without a
  // gap.
  EXPECT_EQ(panel->y(), 459) << "the strip keeps its top below the picture";
  EXPECT_EQ(Control<TImage>("Image2")->geometry(), QRect(0, -1, 596, 460));
  EXPECT_EQ(Control<TFlatSpeedButton>("OrlaButton")->geometry(), QRect(15, 392, 104, 50));

  // The tab order runs through the strip; picture and logo take no focus.
  const char* order[] = {"FlatButton1", "FlatButton2", "FlatButton3", "FlatButton4",
                         "FlatButton8", "FlatButton7", "FlatButton5", "Aboutbutton"};
  QWidget* w = Control<QWidget>(order[0]);
  for (const char* name : order) {
    EXPECT_EQ(w->objectName(), name);
    // The focus chain also holds widgets that Tab passes over, so those without a focus policy and
    // the hidden ones are skipped. The form must be shown before this: in a hidden form no widget
    // counts as visible, the chain is a ring, and the inner loop would not end.
    w = w->nextInFocusChain();
    while (w->focusPolicy() == Qt::NoFocus || !w->isVisible()) w = w->nextInFocusChain();
  }
  EXPECT_EQ(Control<QWidget>("OrlaButton")->focusPolicy(), Qt::NoFocus);

  // Only the logo button has a tooltip: its web address.
  for (QWidget* child : form_->findChildren<QWidget*>()) {
    if (child->objectName() == "OrlaButton")
      EXPECT_EQ(child->toolTip(), QString::fromStdString(Control<TFlatSpeedButton>("OrlaButton")->Hint()));
    else
      EXPECT_TRUE(child->toolTip().isEmpty()) << child->objectName().toStdString();
  }
}

// What a screen reader reads: the window is a frame; each strip button and
// the logo (which takes no focus) is a push button with a press action, the
// logo named after where it leads.
TEST_F(MainWindowTest, ScreenReadersSeeAFrameWithPushButtonsTheLogoNamedByItsAddress) {
  StartWith(WithHome);
  form_->Show();
  QAccessibleInterface* window = QAccessible::queryAccessibleInterface(form_);
  EXPECT_EQ(window->role(), QAccessible::Window);
  EXPECT_EQ(window->text(QAccessible::Name), "TesselCD");
  EXPECT_FALSE(window->state().modal);
  const QString press = QAccessibleActionInterface::pressAction();
  // The logo is the one with no caption of its own to read out, so its name has to say where it
  // leads.
  const std::pair<const char*, const char*> buttons[] = {
      {"FlatButton1", "Report"}, {"FlatButton5", "Readme"}, {"FlatButton8", "Exit"},
      {"OrlaButton", "Go to veltra.example.org"}};
  for (const auto& [name, caption] : buttons) {
    QAccessibleInterface* b = QAccessible::queryAccessibleInterface(Control<QWidget>(name));
    EXPECT_EQ(b->role(), QAccessible::Button) << name;
    EXPECT_EQ(b->text(QAccessible::Name), caption) << name;
    // Stops the test here, because the next line reads through this pointer.
    ASSERT_NE(b->actionInterface(), nullptr) << name;
    EXPECT_TRUE(b->actionInterface()->actionNames().contains(press)) << name;
  }
  auto* logo = Control<TFlatSpeedButton>("OrlaButton");
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(logo);
  // The full address is the description, while the name stays a short phrase.
  EXPECT_EQ(iface->text(QAccessible::Description), "http://veltra.example.org/");
  iface->actionInterface()->doAction(press);
  // The press action clicks as the keyboard does, after the button has
  // shown itself pressed for a moment.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !app_->shell.calls.empty(); }, 5000))
      << "the press does what a click does";
  ASSERT_EQ(app_->shell.calls.size(), 1u);
  EXPECT_EQ(app_->shell.calls[0].file, logo->Hint());
  EXPECT_EQ(logo->focusPolicy(), Qt::NoFocus);
}

TEST_F(MainWindowTest, SizeLockSnapsBackToTheDesignedBounds) {
  StartWith(WithHome);
  form_->Show();
  // Showing reports a size, so the lock has already moved the window there.
  EXPECT_EQ(QRect(form_->Left(), form_->Top(), form_->Width(), form_->Height()),
            QRect(303, 256, 604, 544));

  form_->move(40, 30);  // dragging the title bar
  // Lets the move be handled before the position is read, so a lock that reacted to it would show.
  QApplication::processEvents();
  EXPECT_EQ(QPoint(form_->Left(), form_->Top()), QPoint(40, 30)) << "moving is free";

  // The attempts are larger both ways, smaller both ways, and wrong in height alone. The window
  // stands at 40, 30 before the first, yet 303, 256 is expected after it: a change of size puts
  // the position back as well as the size.
  for (QSize attempt : {QSize(800, 600), QSize(300, 200), QSize(604, 700)}) {
    form_->resize(attempt);  // dragging an edge of the frame
    QApplication::processEvents();
    EXPECT_EQ(QRect(form_->Left(), form_->Top(), form_->Width(), form_->Height()),
              QRect(303, 256, 604, 544))
        << attempt.width() << "x" << attempt.height();
  }
}

TEST_F(MainWindowTest, ShellButtonsHandOnTheirTargets) {
  StartWith(WithHome);
  form_->Show();
  // No readme.txt is on this disc, and the call must be made all the same. The recorder keeps the
  // calls in the order of the clicks, which the indexes below rely on.
  Click("FlatButton5");
  Click("FlatButton7");
  Click("OrlaButton");
  ASSERT_EQ(app_->shell.calls.size(), 3u);
  const auto& readme = app_->shell.calls[0];
  EXPECT_EQ(readme.api, shell::Call::Api::ShellExecuteExA);
  EXPECT_EQ(readme.file, disc_.Folder() + "readme.txt");

  // The folder goes to ShellExecuteA owned by the application's window, with
  // "explorer.exe" as parameters and an empty (not null) folder.
  const auto& explore = app_->shell.calls[1];
  EXPECT_EQ(explore.api, shell::Call::Api::ShellExecuteA);
  EXPECT_EQ(explore.owner, shell::Owner::kApplication);
  EXPECT_EQ(explore.verb, "Open");
  EXPECT_EQ(explore.file, disc_.Folder());
  EXPECT_EQ(explore.parameters, "explorer.exe");
  EXPECT_EQ(explore.directory, "");
  EXPECT_EQ(explore.show, 1);
  // ShellExecuteA takes plain arguments and no record, so the two fields that belong to the record
  // stay zero.
  EXPECT_EQ(explore.cbSize, 0u);
  EXPECT_EQ(explore.fMask, 0u);

  const auto& orla = app_->shell.calls[2];
  EXPECT_EQ(orla.api, shell::Call::Api::ShellExecuteExA);
  EXPECT_EQ(orla.file, Control<TFlatSpeedButton>("OrlaButton")->Hint());
  // The file is optional in the recorded call, hence the access through ->.
  EXPECT_EQ(orla.file->rfind("http://", 0), 0u);
  EXPECT_TRUE(app_->presenter.boxes.empty()) << "no existence test: the shell reports, if anyone";
}

TEST_F(MainWindowTest, AnErrorInAHandlerIsReportedAndTheWindowGoesOn) {
  StartWith(WithHome);
  // Stands in for a shell that fails, so the exception starts below the click handler and has to
  // pass through it to the application's error reporting.
  struct ThrowingShell : shell::Backend {
    void Execute(const shell::Call&) override { throw EInOutError("Disc not ready"); }
  } throwing;
  shell::SetBackend(&throwing);
  form_->Show();
  Click("FlatButton5");
  // Puts the recorder back, so the second click is recorded, and takes the throwing shell out of
  // use before it goes out of scope.
  shell::SetBackend(&app_->shell);
  ASSERT_EQ(app_->presenter.boxes.size(), 1u);
  // The exception's text has no full stop; the report adds one.
  EXPECT_EQ(app_->presenter.boxes[0].text, "Disc not ready.");
  // The same button again shows that the failed press left its handler working.
  Click("FlatButton5");
  EXPECT_EQ(app_->shell.calls.size(), 1u);
  EXPECT_TRUE(form_->isVisible());
}

TEST_F(MainWindowTest, EachAboutPressMakesANewBoxThatOnlyHidesUntilTheMainWindowGoes) {
  StartWith(WithHome);
  form_->Show();
  ModalScript script;
  // A QPointer turns null when its object is destroyed, so the list can tell a hidden box from a
  // deleted one without touching freed memory.
  std::vector<QPointer<TAboutBox>> boxes;
  for (int i = 0; i < 3; ++i) {
    // The step is queued before the click because the click does not return until the modal box
    // has closed. It is the step that closes the box, by pressing Ok.
    script.Then([&](TForm& f) {
      auto* box = qobject_cast<TAboutBox*>(&f);
      ASSERT_NE(box, nullptr);
      boxes.emplace_back(box);
      // Enter and Escape do nothing; Ok closes.
      QTest::keyClick(box, Qt::Key_Escape);
      QTest::keyClick(box, Qt::Key_Return);
      EXPECT_TRUE(box->isVisible());
      ClickControl(*box, "OkButton");
    });
    Click("Aboutbutton");
  }
  ASSERT_EQ(boxes.size(), 3u);
  for (auto& box : boxes) {
    ASSERT_TRUE(box) << "not destroyed on closing";
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(box->parent(), form_);
  }
  // All the boxes are still alive at this point, so different addresses do mean different objects
  // and not one address used again.
  EXPECT_NE(boxes[0], boxes[1]);
  // form_ is destroyed here too and must not be used after this line.
  Application()->DestroyForms();
  for (auto& box : boxes) EXPECT_FALSE(box) << "destroyed with the main window";
}

TEST_F(MainWindowTest, AboutBoxShowsItsLogoAndItsLinksOpenTheirTargets) {
  StartWith(WithHome);
  form_->Show();
  ModalScript script;
  script.Then([&](TForm& box) {
    EXPECT_EQ(box.windowTitle(), "About TesselCD");
    EXPECT_EQ(box.size(), QSize(237, 472));
    // Equal smallest and largest sizes are what keep the user from resizing the dialog.
    EXPECT_EQ(box.minimumSize(), box.maximumSize()) << "fixed dialog frame";
    auto* logo = box.findChild<TImage*>("ProgramIcon");
    EXPECT_EQ(logo->Picture().Width(), 230);
    EXPECT_EQ(logo->Picture().Height(), 122);
    EXPECT_EQ(logo->PictureOrigin(), QPoint(-3, 0));
    EXPECT_EQ(box.findChild<QGroupBox*>("GroupBox1")->title(), "Contact");
    // The headings are as wide as their texts, 17 pixels high, at left 16.
    for (const char* name : {"StaticText3", "StaticText6", "StaticText7", "StaticText4", "StaticText8"}) {
      auto* heading = box.findChild<TStaticText*>(name);
      ASSERT_NE(heading, nullptr) << name;
      // The width depends on the font of the host, so it is compared with the label's own size
      // hint and not with a number. The limit of 170 below catches a label stretched far beyond
      // its text.
      EXPECT_EQ(heading->width(), heading->sizeHint().width()) << name;
      EXPECT_LT(heading->width(), 170) << name;
      EXPECT_EQ(heading->height(), 17) << name;
      EXPECT_EQ(heading->x(), 16) << name;
    }
    const char* links[] = {"AsUrlLabel1", "AsUrlLabel2", "AsUrlLabel3", "AsUrlLabel4", "AsUrlLabel6"};
    for (const char* name : links) {
      auto* link = box.findChild<TAsUrlLabel*>(name);
      ASSERT_NE(link, nullptr) << name;
      // Under the pointer the background stays the group's own: no fill.
      const QRect area(link->mapTo(&box, QPoint(0, 0)), link->size());
      // Taken before the pointer enters, to be compared with the same area afterwards.
      const QImage away = box.grab(area).toImage();
      HoverEnter(link);
      // An invalid colour stands for no fill at all. The pixel comparison after it checks the same
      // on the drawn result.
      EXPECT_FALSE(link->CurrentColor().isValid()) << name;
      const QImage over = box.grab(area).toImage();
      const int x = link->width() - 2;  // right of the caption
      EXPECT_EQ(over.pixelColor(x, 6), away.pixelColor(x, 6)) << name;
      // Ends the hover before the click, so the next link starts with no other one highlighted.
      HoverLeave(link);
      QTest::mouseClick(link, Qt::LeftButton);
    }
    ClickControl(box, "OkButton");
  });
  Click("Aboutbutton");
  ASSERT_EQ(app_->shell.calls.size(), 5u);
  // In the order of the links above: the first, second and fourth write a mail, the other two open
  // a page. The prefix "http" also admits https.
  const bool mail[] = {true, true, false, true, false};
  for (int i = 0; i < 5; ++i) {
    const shell::Call& call = app_->shell.calls[i];
    EXPECT_EQ(call.api, shell::Call::Api::ShellExecuteA);
    // The links name the desktop as owner, unlike the Explore CD button, which names the
    // application's window.
    EXPECT_EQ(call.owner, shell::Owner::kDesktop);
    EXPECT_EQ(call.verb, "Open");
    EXPECT_EQ(call.file->rfind(mail[i] ? "mailto:" : "http", 0), 0u) << *call.file;
    EXPECT_NE(call.file->find("example.org"), std::string::npos);
  }
}

TEST_F(MainWindowTest, ViewerOpensAFreshSetupDialogEachTimeAndDestroysItOnce) {
  StartWith(WithHome);
  form_->Show();
  ModalScript script;
  // Declared outside the step so that it can be looked at after the click has returned, when the
  // dialog itself should be gone.
  QPointer<TInteractiveMaps> first;
  script.Then([&](TForm& f) {
    first = qobject_cast<TInteractiveMaps*>(&f);
    ASSERT_TRUE(first);
    EXPECT_EQ(f.windowTitle(), "ArcExplorer Setup");
    EXPECT_EQ(f.size(), QSize(307, 137));
    EXPECT_EQ(QPoint(f.Left(), f.Top()), QPoint(398, 274));
    EXPECT_EQ(f.minimumSize(), f.maximumSize());
    EXPECT_FALSE(f.windowFlags() & Qt::WindowMinimizeButtonHint);
    auto* memo = f.findChild<TMemo*>("Memo1");
    EXPECT_EQ(memo->toPlainText(),
              "Shapefiles for this project are included on the CD.\n"
              "ArcExplorer 2.0 is also included as a simple free\n"
              "GIS viewer and can be installed from this dialog.");
    EXPECT_EQ(memo->geometry(), QRect(2, 2, 234, 70));
    auto* install = f.findChild<TLbButton*>("ArcExplorerButton");
    // With the focus on the button, Enter and Space reach it as they would from a user who has
    // just opened the dialog.
    EXPECT_EQ(f.focusWidget(), install) << "the install button holds the focus";
    EXPECT_EQ(install->text(), "Install ArcExplorer");

    // The setup program is missing: each press, by mouse, Enter or Space,
    // shows the box and the dialog stays.
    QTest::mouseClick(install, Qt::LeftButton);
    QTest::keyClick(install, Qt::Key_Return);
    QTest::keyClick(install, Qt::Key_Space);
    // Escape must neither close the dialog nor press the button. The three boxes counted later
    // come from the mouse, Enter and Space alone.
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.ModalResult(), mrNone);
    // Leaves a mark on this dialog. The second one must show the designed text again, which it
    // could not if the old form were reused.
    memo->setPlainText("scribbled over");
    f.close();  // the close box
  });
  Click("FlatButton2");
  EXPECT_FALSE(first) << "destroyed when the modal call returned";
  ASSERT_EQ(app_->presenter.boxes.size(), 3u);
  for (const auto& box : app_->presenter.boxes) {
    EXPECT_EQ(box.text, "File to open does not exist");
    EXPECT_EQ(box.caption, "File Error");
  }
  EXPECT_TRUE(app_->shell.calls.empty());

  // The setup program appears while the menu is already running, so the launch below shows that
  // its presence is looked up at the press and not at start-up.
  disc_.AddFile("software/arcexplorer2/ae2setup.exe", "MZ");
  script.Then([&](TForm& f) {
    EXPECT_TRUE(f.findChild<TMemo*>("Memo1")->toPlainText().startsWith("Shapefiles"));
    auto* install = f.findChild<TLbButton*>("ArcExplorerButton");
    QTest::mouseClick(install, Qt::LeftButton);
    QTest::mouseClick(install, Qt::LeftButton);
    f.close();
  });
  Click("FlatButton2");
  // Two presses give two launches, since the dialog stays open and its button stays usable after
  // the first.
  ASSERT_EQ(app_->shell.calls.size(), 2u);
  // The file was added with forward slashes and in lower case. The path handed on keeps the
  // backslashes the program builds it with.
  EXPECT_EQ(app_->shell.calls[1].file, disc_.Folder() + "software\\arcexplorer2\\ae2setup.exe");
  // Pending events are handled first, so whatever the closing left queued is done before the
  // remaining windows are searched.
  QApplication::processEvents();
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<TInteractiveMaps*>(w), nullptr);
}

TEST_F(MainWindowTest, ReportAndDatabaseOpenTheirDialogsAndFreeThemWhenTheyClose) {
  StartWith([](TempDisc& d) {
    WithHome(d);
    d.AddFile("Surficial/Publications/Bulletin 11/a.pdf", "%PDF");
  });
  form_->Show();
  ModalScript script;
  QPointer<TForm> publications;
  QPointer<TForm> database;
  script.Then([&](TForm& f) {
    publications = &f;
    EXPECT_NE(qobject_cast<TPublicationForm*>(&f), nullptr);
    // Qt blocks the window behind a modal dialog without disabling it, so losing the active state
    // is enough to meet this.
    EXPECT_FALSE(form_->isEnabled() && form_->isActiveWindow()) << "the menu takes no input meanwhile";
    f.close();
  });
  script.Then([&](TForm& f) {
    database = &f;
    EXPECT_NE(qobject_cast<TDatabaseForm*>(&f), nullptr);
    f.close();
  });
  // The steps run in the order they were queued, so Report has to be clicked before Database.
  Click("FlatButton1");
  EXPECT_FALSE(publications);
  Click("FlatButton4");
  EXPECT_FALSE(database);
  // The two pointers start out null and would look freed even if no dialog had come up. That no
  // step is left over shows that both dialogs really ran.
  EXPECT_EQ(script.Remaining(), 0);
  EXPECT_TRUE(app_->presenter.boxes.empty());
}

TEST_F(MainWindowTest, PhotosOpensTheGalleryAndAMalformedIndexNeverShowsIt) {
  const std::string index = "Bedrock/Publications/Bulletin 15/Figures/photogallery.txt";
  StartWith([&](TempDisc& d) {
    WithHome(d);
    // The first line is a header and the second a complete record with six separators. The picture
    // it names is not on the disc, which causes one box but does not keep the gallery from
    // opening.
    d.AddFile(index, "header\ndc_1.jpg;yes;no;no;no;no;A core\n");
  });
  form_->Show();
  ModalScript script;
  QPointer<TForm> gallery;
  script.Then([&](TForm& f) {
    gallery = &f;
    EXPECT_NE(qobject_cast<TPhotoForm*>(&f), nullptr);
    f.close();
  });
  Click("FlatButton3");
  EXPECT_FALSE(gallery) << "freed when its modal run ended";
  ASSERT_EQ(app_->presenter.boxes.size(), 1u) << "the listed picture is missing";
  EXPECT_EQ(app_->presenter.boxes[0].text, "Yikes! File does not exist");

  // A line without enough separators: the generic error box, no gallery.
  disc_.AddFile(index, "header\nhs_020.jpg;no;no;yes\n");
  // Drops the box from the first opening, so the count below belongs to the second click. The
  // index now has a record with three separators in place of six.
  app_->presenter.boxes.clear();
  Click("FlatButton3");
  EXPECT_EQ(script.Remaining(), 0);
  ASSERT_EQ(app_->presenter.boxes.size(), 1u);
  EXPECT_EQ(app_->presenter.boxes[0].text, TApplication::GenericErrorText());
  EXPECT_EQ(app_->presenter.boxes[0].caption, "Tessel Interactive CD");
  // The gallery that failed on the way up must not stay behind as a hidden window.
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<TPhotoForm*>(w), nullptr);
  EXPECT_TRUE(form_->isVisible());
}

// Started the way the program starts it, the window comes up with the
// keyboard on the first button of the tab order.
TEST_F(MainWindowTest, RunShowsTheWindowWithTheFocusOnReport) {
  StartWith(WithHome);
  std::string focused;
  bool active = false;
  // A delay of zero runs this once the message loop starts, inside Run. It writes to locals by
  // reference, which holds because Run returns before they go out of scope.
  QTimer::singleShot(0, form_, [&] {
    // No widget has the keyboard focus until the window is active, so the wait has to come before
    // the question.
    active = QTest::qWaitForWindowActive(form_);
    if (QWidget* w = QApplication::focusWidget()) focused = w->objectName().toStdString();
    ClickControl(*form_, "FlatButton8");  // "Exit"
  });
  // If Exit does not end the loop, this timer does after ten seconds, and the run is not held up.
  QTimer safety;
  safety.setSingleShot(true);
  QObject::connect(&safety, &QTimer::timeout, [] { Application()->Terminate(); });
  safety.start(10000);
  Application()->Run();
  EXPECT_TRUE(active);
  EXPECT_EQ(focused, "FlatButton1");
}

TEST_F(MainWindowTest, ExitAndTheCloseBoxEndTheMessageLoop) {
  // Each way of closing has its own disc and harness, because the application is terminated at the
  // end of every pass.
  for (bool viaButton : {true, false}) {
    TempDisc disc;
    WithHome(disc);
    AppHarness app(disc.Folder());
    fs::current_path(disc.Root());
    TForm1* form = Application()->CreateForm<TForm1>();
    // Queued before Run, since Run does not come back until the window has closed.
    QTimer::singleShot(0, form, [form, viaButton] {
      if (viaButton)
        ClickControl(*form, "FlatButton8");
      else
        form->close();
    });
    // Should the close not end the loop, the safety timer ends it and fails
    // the test instead of hanging the run.
    bool timedOut = false;
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [&timedOut] {
      timedOut = true;
      Application()->Terminate();
    });
    safety.start(10000);
    Application()->Run();  // returns only once the main window has closed
    // The safety timer terminates the application too, so the check on Terminated alone could not
    // tell a proper close from a rescue. The flag does.
    EXPECT_FALSE(timedOut) << (viaButton ? "Exit" : "the close box") << " did not end the loop";
    EXPECT_TRUE(Application()->Terminated());
  }
}

}  // namespace
