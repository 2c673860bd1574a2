// The gallery window through its real layout and handlers, with message
// boxes and beeps recorded; and the list box and picture display it is
// built from.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QGuiApplication>
#include <QGroupBox>
#include <QPointer>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <new>
#include <thread>

#include "gallery/photo_gallery.h"
#include "jpeg-maker/jpeg_maker.h"
#include "support/hostile_files.h"
#include "support/test_support.h"
#include "widgets/application.h"
#include "widgets/controls.h"
#include "widgets/image_aspect.h"
#include "widgets/list_box.h"
#include "widgets/radio_group.h"

namespace fs = std::filesystem;

namespace {

// The path is relative to the disc root and ends in a slash, so a file name can be appended
// directly, both for the disc helper and when it is joined to a filesystem path.
const std::string kFigures = "Bedrock/Publications/Bulletin 15/Figures/";
// The records hold seven fields split by semicolons: a name, five yes/no flags and a caption. The
// flags stand in the order of the category buttons, so the second field belongs to category 0 and
// the sixth to category 4.
const char kHeader[] = "FileName;DrillCore;Outcrop;HandSample;Structure;Misc;Caption\n";

// A JPEG of one colour.
std::string SolidJpeg(QSize size, QColor colour) {
  return jpegmaker::AsString(jpegmaker::Solid(size.width(), size.height(),
                                              static_cast<std::uint8_t>(colour.red()),
                                              static_cast<std::uint8_t>(colour.green()),
                                              static_cast<std::uint8_t>(colour.blue()), 95));
}

// JPEG coding and scaling shift colours a little, so painted pixels are compared per channel with
// a tolerance. Against 200, a value of 223 passes and 224 fails. Alpha is not compared.
bool Near(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 &&
         std::abs(a.blue() - b.blue()) < 24;
}

// Copies the list in its order with duplicates kept, so one comparison checks content, order and
// count together.
std::vector<std::string> Names(TListBox* list) {
  std::vector<std::string> names;
  for (int i = 0; i < list->Items().Count(); ++i) names.emplace_back(list->Items().Strings(i));
  return names;
}

// Qt's list of top-level widgets includes hidden ones, so this finds a gallery that exists but has
// not been shown. An empty result means that no gallery window is left at all.
std::vector<TPhotoForm*> GalleryWindows() {
  std::vector<TPhotoForm*> forms;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* f = qobject_cast<TPhotoForm*>(w)) forms.push_back(f);
  return forms;
}

// What the main window's Photos button does.
void PhotosButton() { OpenLikeTheMenu<TPhotoForm>(); }

// Holds one temporary disc, one application harness and at most one gallery form. A test writes
// the index and the pictures first and then calls Open() or PhotosButton(), because the form reads
// the index and loads its first picture while it is being built.
class GalleryTest : public ::testing::Test {
 protected:
  void SetUp() override { app_ = std::make_unique<AppHarness>(disc_.Folder()); }
  // The form goes before the harness it was created under. The disc folder outlives both, since it
  // is a member and is removed only when the fixture itself is destroyed.
  void TearDown() override {
    form_.reset();
    app_.reset();
  }

  // Puts the header in front of the records, so tests pass records alone. A second call replaces
  // the index, which a gallery opened later then reads.
  void Index(const std::string& records) {
    disc_.AddFile(kFigures + "photogallery.txt", kHeader + records);
  }
  void Picture(const std::string& name, QSize size, QColor colour = Qt::red) {
    disc_.AddFile(kFigures + name, SolidJpeg(size, colour));
  }
  // Builds the form without showing it, so tests that use the mouse call Show() afterwards. The
  // reference lasts until form_ is reset or opened again. An exception from reading the index
  // passes through to the caller, and the busy cursor test relies on that.
  TPhotoForm& Open() {
    form_ = NewForm<TPhotoForm>(nullptr);
    return *form_;
  }

  template <class T>
  T* Control(const char* name) {
    // The leading :: is needed because this member template hides the helper of the same name
    // outside the class. form_ must already hold a window.
    return ::Control<T>(*form_, name);
  }
  TRadioGroup* Categories() { return Control<TRadioGroup>("CatGroup"); }
  TListBox* List() { return Control<TListBox>("jpgListBox"); }
  // The label reads "A" until a first picture has been shown, so tests use that value as the sign
  // that nothing was loaded.
  std::string Label() { return Control<TLabel>("UnitLabel")->Caption(); }
  std::string Caption() { return Control<TMemo>("Memo1")->toPlainText().toStdString(); }
  TImageAspect* Display() { return Control<TImageAspect>("ImageAspect1"); }
  // This is the size of the picture itself, not of the area it is drawn in: a 40 x 30 picture
  // gives 40 x 30 even when it is painted enlarged.
  QSize Shown() { return QSize(Display()->Picture().Width(), Display()->Picture().Height()); }

  // The user picks a category or a list item with the mouse.
  void ClickCategory(int k) { PickRadio(Categories(), k); }
  // Sends real mouse input, which raises the list's OnClick. Selecting with SetItemIndex raises
  // nothing, so tests that select that way call jpgListBoxClick themselves.
  void ClickItem(int row) { ClickEntry(List(), row); }

  // Returns the recorded list by reference, so a test can also clear it between cases.
  std::vector<MessageBoxRequest>& Boxes() { return app_->presenter.boxes; }

  // Declared first so that it is built before the harness that needs its folder and destroyed
  // after it.
  TempDisc disc_;
  std::unique_ptr<AppHarness> app_;
  FormHolder<TPhotoForm> form_;
};

TEST_F(GalleryTest, OpensOnDrillCoreWithItsFirstPictureNameAndCaption) {
  // The flags vary in case and blanks on purpose: "YES" and " yes " both have to count as yes. The
  // first caption contains a comma and a leading blank, and neither may split or trim it, since
  // the separator is the semicolon.
  Index(
      "dc_1.jpg;yes;no;no;no;no; First core, 12.5 m\n"
      "oc_1.jpg;no;yes;no;no;no;Outcrop one\n"
      "dc_2.jpg;YES;no;no;no;no;Second core\n"
      "fig_07.pdf; yes ;no;no;no;no;A figure\n");
  Picture("dc_1.jpg", {80, 60});
  // The index says dc_2.jpg and the disc holds DC_2.JPG, so finding it needs a lookup that ignores
  // case even where the file system does not.
  Picture("DC_2.JPG", {60, 80}, Qt::blue);
  Picture("oc_1.jpg", {100, 50}, Qt::green);
  Open();
  EXPECT_TRUE(Boxes().empty());
  EXPECT_FALSE(form_->isVisible());
  EXPECT_EQ(Categories()->ItemIndex(), 0);
  // Names are listed in upper case and in index order, and oc_1.jpg is left out because its Drill
  // Core flag is no. The PDF is listed too; it is refused only when it is chosen.
  EXPECT_EQ(Names(List()), (std::vector<std::string>{"DC_1.JPG", "DC_2.JPG", "FIG_07.PDF"}));
  EXPECT_EQ(List()->ItemIndex(), 0);
  EXPECT_EQ(Label(), "DC_1.JPG");
  EXPECT_EQ(Caption(), " First core, 12.5 m") << "leading blanks kept";
  EXPECT_EQ(Control<TMemo>("Memo1")->SelStart(), 0);
  // The first picture is already loaded although the form has not been shown.
  EXPECT_EQ(Shown(), QSize(80, 60));

  form_->Show();
  ClickItem(1);
  EXPECT_EQ(Shown(), QSize(60, 80));
  EXPECT_EQ(Label(), "DC_2.JPG");
  EXPECT_EQ(Caption(), "Second core");

  // The arrow key has to run the same handler as a mouse click.
  QTest::keyClick(List(), Qt::Key_Down);  // to the PDF
  EXPECT_EQ(List()->ItemIndex(), 2);
  // A refused name changes the label and beeps, but raises no message box and leaves the picture
  // and caption of the entry before it.
  EXPECT_EQ(Label(), "Ha! Ha! Trying to display PDF -FIG_07.PDF");
  EXPECT_EQ(app_->presenter.beeps, 1);
  EXPECT_EQ(Shown(), QSize(60, 80)) << "picture and caption stay";
  EXPECT_EQ(Caption(), "Second core");

  // Choosing a category refills the list and shows its first entry without a click in the list.
  ClickCategory(1);
  EXPECT_EQ(Names(List()), (std::vector<std::string>{"OC_1.JPG"}));
  EXPECT_EQ(Label(), "OC_1.JPG");
  EXPECT_EQ(Shown(), QSize(100, 50));
  EXPECT_TRUE(Boxes().empty());
}

// The window opens at its designed place and size; its strips keep their
// width or height and the picture area (between the name strip and the
// caption box) takes what the window has left, at any size; the controls
// on the left stay where they are.
TEST_F(GalleryTest, ThePictureAreaTakesWhatTheStripsLeaveAtAnySize) {
  Index("");
  Open();
  EXPECT_EQ(form_->windowTitle(), "Photo Gallery");
  EXPECT_EQ(form_->size(), QSize(798, 662));
  EXPECT_EQ(form_->pos(), QPoint(178, 124));
  EXPECT_NE(form_->minimumSize(), form_->maximumSize()) << "sizeable";
  // The designed window gives 798 - 233 - 14 = 551 across and 662 - 25 - 42 - 21 - 91 = 483 down.
  // Later expectations about scaling rest on these two numbers.
  EXPECT_EQ(Display()->size(), QSize(551, 483)) << "the area of the painting rule's examples";

  // These keep position and size within their parents whatever size the window takes. Their
  // rectangles are recorded before the first resize and compared after each one.
  const char* fixed[] = {"CatGroup", "ListGroup", "jpgListBox", "CloseButton"};
  std::map<std::string, QRect> designed;
  for (const char* name : fixed) designed[name] = Control<QWidget>(name)->geometry();
  form_->Show();  // the user resizes a window on the screen
  // The first size is the designed one, the second grows the window and the third shrinks it
  // again, so a layout that only grows or that adds up its changes would be caught.
  for (const QSize size : {QSize(798, 662), QSize(1100, 900), QSize(900, 700)}) {
    SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
    form_->resize(size);
    // Lets pending resize and layout events run before the geometry is read.
    QApplication::processEvents();
    const int w = size.width();
    const int h = size.height();
    const auto at = [&](const char* name) { return Control<QWidget>(name)->geometry(); };
    // The strips round the window's edges, each at its own size.
    EXPECT_EQ(at("Panel4"), QRect(0, 0, w, 25)) << "the margin at the top";
    EXPECT_EQ(at("Panel3"), QRect(0, h - 42, w, 42)) << "the Exit strip at the foot";
    // The 67 is the top margin and the Exit strip together, 25 + 42.
    EXPECT_EQ(at("Panel2"), QRect(0, 25, 233, h - 67)) << "the lists on the left";
    EXPECT_EQ(at("Panel5"), QRect(w - 14, 25, 14, h - 67)) << "the margin on the right";
    const QRect box = at("ScrollBox1");
    // The 247 is the left column and the right margin, 233 + 14. At 1100 x 900 this gives a box of
    // 853 x 833.
    EXPECT_EQ(box, QRect(233, 25, w - 247, h - 67)) << "the rest";
    // Within it: the name above, the caption below, the picture between.
    EXPECT_EQ(at("Panel1"), QRect(0, 0, box.width(), 21));
    EXPECT_EQ(at("Memo1"), QRect(0, box.height() - 91, box.width(), 91));
    EXPECT_EQ(at("ImageAspect1"), QRect(0, 21, box.width(), box.height() - 21 - 91));
    // Panel6 and Panel7 are measured inside the Exit strip, not the window: their heights of 34
    // and 8 add up to the strip's 42.
    EXPECT_EQ(at("Panel6"), QRect(w - 37, 0, 37, 34)) << "right of the Exit button";
    EXPECT_EQ(at("Panel7"), QRect(0, 34, w, 8)) << "below it";
    for (const char* name : fixed) EXPECT_EQ(at(name), designed[name]) << name;
  }
  EXPECT_EQ(designed["CloseButton"].size(), QSize(75, 23));
  // The two groups stand whole in the left column, the categories above the
  // list, and the list whole within its group.
  const QRect column(QPoint(0, 0), Control<QWidget>("Panel2")->size());
  EXPECT_TRUE(column.contains(designed["CatGroup"]));
  EXPECT_TRUE(column.contains(designed["ListGroup"]));
  EXPECT_LT(designed["CatGroup"].bottom(), designed["ListGroup"].top());
  EXPECT_TRUE(QRect(QPoint(0, 0), designed["ListGroup"].size()).contains(designed["jpgListBox"]));
  // The division drops the remainder, so with rows of 13 pixels a list height from 390 to 402
  // passes.
  EXPECT_EQ(List()->height() / List()->ItemHeight(), 30) << "rows the list shows at once";
  EXPECT_EQ(Categories()->title(), "Categories");
  EXPECT_EQ(Categories()->Items(),
            (QStringList{"Drill Core", "Outcrop", "Hand Sample", "Structure", "Miscellaneous"}));
  EXPECT_EQ(Control<QGroupBox>("ListGroup")->title(), "Image List");
  EXPECT_EQ(List()->ItemHeight(), 13);
  EXPECT_EQ(List()->selectionMode(), QAbstractItemView::SingleSelection);
  auto* exit = Control<TLbSpeedButton>("CloseButton");
  EXPECT_EQ(exit->text(), "Exit");
  EXPECT_EQ(exit->HotTrackColor(), QColor(235, 234, 224));
  EXPECT_EQ(exit->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(Label(), "A");
  EXPECT_EQ(Control<TPanel>("Panel1")->Color(), form_->palette().color(QPalette::HighlightedText));
  EXPECT_EQ(Control<TMemo>("Memo1")->LineCount(), 1);
  EXPECT_FALSE(Control<TMemo>("Memo1")->isReadOnly());
  // The designed factor is still in place after showing and resizing, because no picture has been
  // there to compute a new one from.
  EXPECT_DOUBLE_EQ(Display()->Aspect(), 0.60625);

  // Keyboard order: the caption box, the categories, the list.
  std::vector<std::string> chain;
  // The focus chain is a ring, so the walk starts at the caption box and ends when it comes round
  // to it again. The test comes after the step because the start and the end are the same widget.
  QWidget* w = Control<QWidget>("Memo1");
  do {
    // The ring also holds panels, labels and other widgets the Tab key skips, and these are
    // filtered out here.
    if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible()) {
      std::string name = w->objectName().toStdString();
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      // It folds the radio buttons into their group.
      if (name.rfind("CatGroup", 0) == 0) name = "CatGroup";  // the group or its items
      // Neighbours with the same name count once, so a group and its buttons make one stop.
      if (chain.empty() || chain.back() != name) chain.push_back(name);
    }
    w = w->nextInFocusChain();
  } while (w != Control<QWidget>("Memo1"));
  EXPECT_EQ(chain, (std::vector<std::string>{"Memo1", "CatGroup", "jpgListBox"}));
}

// The three kinds end alike: one message, an empty index and a window left as designed. Each gets
// its own disc and harness, so the count of message boxes starts from zero.
TEST(GalleryOpen, AnIndexThatCannotBeOpenedIsReportedBeforeTheWindowOpensEmpty) {
  enum class Index { kMissing, kFolder, kTooLarge };
  for (const Index kind : {Index::kMissing, Index::kFolder, Index::kTooLarge}) {
    SCOPED_TRACE(kind == Index::kMissing  ? "missing"
                 : kind == Index::kFolder ? "a folder in its place"
                                          : "larger than any index (sparse)");
    TempDisc disc;
    if (kind == Index::kFolder) disc.AddFolder(kFigures + "photogallery.txt");
    if (kind == Index::kTooLarge) {
      disc.AddFile(kFigures + "photogallery.txt", "Header\na.jpg;yes;no;no;no;no;A\n");
      // Extending the file leaves a hole instead of writing data, so passing the limit by one byte
      // costs little disc space. The file begins with a well-formed record, so the count of 0
      // below shows that nothing of it was taken.
      fs::resize_file(disc.Root() / kFigures / "photogallery.txt", kMaxPhotoIndexFileSize + 1);
    }
    AppHarness app(disc.Folder());
    auto form = NewForm<TPhotoForm>(nullptr);
    ASSERT_EQ(app.presenter.boxes.size(), 1u);
    EXPECT_EQ(app.presenter.boxes[0].kind, MessageBoxRequest::Kind::ShowMessage);
    EXPECT_EQ(app.presenter.boxes[0].text, "Error opening file photo gallery index file");
    EXPECT_EQ(app.presenter.boxes[0].caption, "Tessel Interactive CD");
    EXPECT_EQ(form->Index().Count(), 0u);
    auto* group = form->findChild<TRadioGroup*>("CatGroup");
    auto* list = form->findChild<TListBox*>("jpgListBox");
    for (int k = 0; k < 5; ++k) {
      // Setting the category from code does run its handler, unlike setting the list's selection,
      // so this loop asks for a fill of the list in every category.
      group->SetItemIndex(k);
      EXPECT_EQ(list->Items().Count(), 0) << k;
    }
    EXPECT_EQ(form->findChild<TLabel*>("UnitLabel")->Caption(), "A");
    EXPECT_TRUE(form->findChild<TImageAspect*>("ImageAspect1")->Picture().Empty());
    // Browsing the empty categories must not repeat the message.
    EXPECT_EQ(app.presenter.boxes.size(), 1u);
  }
}

// A disc image can carry named pipes and devices. The index in such a form
// is reported as one that cannot be opened; the window opens, at once.
TEST(GalleryOpen, AnIndexThatIsNoRegularFileIsOneThatCannotBeOpened) {
  // Opening a pipe that nobody writes to would block, and /dev/zero never ends, so a reader that
  // did not check the kind of file would hang here.
  for (const bool pipe : {true, false}) {
    SCOPED_TRACE(pipe ? "named pipe" : "link to /dev/zero");
    TempDisc disc;
    disc.AddFolder(kFigures);
    const fs::path index = disc.Root() / kFigures / "photogallery.txt";
    if (pipe) {
      MakeFifo(index);
    } else {
      MakeLink("/dev/zero", index);
    }
    AppHarness app(disc.Folder());
    const HangGuard guard(60);
    ModalScript script;
    // The step is queued before the button is pressed because the modal run returns only when the
    // window closes. This step closes it.
    script.Then([](TForm& f) { f.Close(); });
    PhotosButton();
    // A step leaves the script only by running, so none remaining shows that a modal window really
    // appeared.
    EXPECT_EQ(script.Remaining(), 0) << "the gallery opened";
    ASSERT_EQ(app.presenter.boxes.size(), 1u);
    EXPECT_EQ(app.presenter.boxes[0].text, "Error opening file photo gallery index file");
  }
}

TEST_F(GalleryTest, AMalformedIndexShowsTheGenericErrorAndNoWindow) {
  // The first record is sound and the second has four fields where seven are needed. One bad
  // record refuses the whole index; the good one is not shown alone.
  Index("a.jpg;yes;no;no;no;no;fine\nhs_020.jpg;no;no;yes\n");
  Picture("a.jpg", {40, 30});
  ModalScript script;  // no steps: a gallery shown modally would fail the test
  PhotosButton();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].kind, MessageBoxRequest::Kind::StandardError);
  EXPECT_EQ(Boxes()[0].text, TApplication::GenericErrorText());
  // The generic text must not carry the wording of the parser's own error.
  EXPECT_EQ(Boxes()[0].text.find("Token"), std::string::npos);
  EXPECT_EQ(Boxes()[0].flags, MB_OK | MB_ICONSTOP);
  QApplication::processEvents();
  EXPECT_TRUE(GalleryWindows().empty()) << "the half-built window is gone";

  // The next press reads the file again.
  Index("a.jpg;yes;no;no;no;no;fine\n");
  // The script from the failed press is still unused and takes its first step here, for the
  // gallery that the second press opens.
  script.Then([&](TForm& f) {
    auto* gallery = qobject_cast<TPhotoForm*>(&f);
    ASSERT_NE(gallery, nullptr);
    EXPECT_EQ(gallery->Index().Count(), 1u);
    f.Close();
  });
  PhotosButton();
  EXPECT_EQ(script.Remaining(), 0);
  // The one box is still that of the first press, so the second press added none.
  EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(GalleryTest, ExitAndTheCloseBoxEndTheModalRunAndTheCallerDestroysTheWindow) {
  Index("a.jpg;yes;no;no;no;no;x\n");
  Picture("a.jpg", {40, 30});
  // Both ways out have to leave the same state: the modal run over, the form destroyed and no
  // message shown.
  for (bool closeBox : {false, true}) {
    SCOPED_TRACE(closeBox ? "close box" : "Exit");
    ModalScript script;
    // A QPointer turns null when its object is destroyed, so it can be checked after the window is
    // gone, where a plain pointer could not.
    QPointer<TPhotoForm> seen;
    script.Then([&](TForm& f) {
      seen = qobject_cast<TPhotoForm*>(&f);
      EXPECT_TRUE(f.isVisible());
      EXPECT_EQ(f.findChild<TLabel*>("UnitLabel")->Caption(), "A.JPG");
      // QWidget's close() takes the route of the window's close box, while the other branch
      // presses the Exit button.
      if (closeBox)
        f.close();
      else
        ClickControl(f, "CloseButton");
    });
    PhotosButton();
    EXPECT_EQ(script.Remaining(), 0);
    EXPECT_TRUE(seen.isNull());
    EXPECT_TRUE(GalleryWindows().empty());
  }
  EXPECT_TRUE(Boxes().empty());
}

// The window has no default and no cancel button.
TEST_F(GalleryTest, EnterAndEscapeDoNothing) {
  Index("a.jpg;yes;no;no;no;no;x\nb.jpg;yes;no;no;no;no;y\n");
  Picture("a.jpg", {40, 30});
  Picture("b.jpg", {30, 40});
  ModalScript script;
  script.Then([&](TForm& f) {
    auto* list = ::Control<TListBox>(f, "jpgListBox");
    // Moves off the first entry, so that a key that reset or moved the selection would show in the
    // checks that follow.
    ClickEntry(list, 1);
    ExpectEnterAndEscapeDoNothing(f);
    EXPECT_EQ(list->ItemIndex(), 1);
    EXPECT_EQ(f.findChild<TLabel*>("UnitLabel")->Caption(), "B.JPG");
    ClickControl(f, "CloseButton");
  });
  PhotosButton();
  EXPECT_EQ(script.Remaining(), 0);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(GalleryTest, AMissingFirstPictureIsReportedBeforeTheWindowShows) {
  // The missing picture is the first of the category the window opens on, so the failure happens
  // while the form is being built.
  Index("gone.jpg;yes;no;no;no;no;Never seen\nthere.jpg;yes;no;no;no;no;Here\n");
  Picture("there.jpg", {40, 30});
  // Runs at the moment a message is presented. The form may already exist then, but it must not be
  // visible.
  app_->presenter.onPresent = [](const MessageBoxRequest&) {
    for (TPhotoForm* f : GalleryWindows()) EXPECT_FALSE(f->isVisible());
  };
  ModalScript script;
  script.Then([&](TForm& f) {
    auto* list = f.findChild<TListBox*>("jpgListBox");
    EXPECT_EQ(list->Items().Count(), 2);
    // The list is filled and its first entry selected even though that picture failed; label,
    // caption and display keep their opening state.
    EXPECT_EQ(list->ItemIndex(), 0);
    EXPECT_EQ(f.findChild<TLabel*>("UnitLabel")->Caption(), "A");
    EXPECT_EQ(f.findChild<TMemo*>("Memo1")->toPlainText(), "");
    EXPECT_TRUE(f.findChild<TImageAspect*>("ImageAspect1")->Picture().Empty());
    f.Close();
  });
  PhotosButton();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].kind, MessageBoxRequest::Kind::ShowMessage);
  EXPECT_EQ(Boxes()[0].text, "Yikes! File does not exist");
  EXPECT_EQ(script.Remaining(), 0);
}

TEST_F(GalleryTest, EmptyCategoriesLeaveThePreviousPictureInView) {
  Index("oc.jpg;no;yes;no;no;no;Outcrop\nhs.jpg;no;no;yes;no;no;Hand sample\n");
  Picture("oc.jpg", {50, 40});
  Picture("hs.jpg", {30, 40});
  Open();
  // The gallery still opens on Drill Core rather than looking for a category that has records.
  EXPECT_EQ(List()->Items().Count(), 0) << "no Drill Core record";
  EXPECT_EQ(Label(), "A");
  form_->Show();
  ClickCategory(1);
  EXPECT_EQ(Names(List()), (std::vector<std::string>{"OC.JPG"}));
  EXPECT_EQ(Label(), "OC.JPG");
  ClickCategory(3);  // Structure: nothing
  EXPECT_EQ(List()->Items().Count(), 0);
  EXPECT_EQ(Label(), "OC.JPG");
  EXPECT_EQ(Caption(), "Outcrop");
  EXPECT_EQ(Shown(), QSize(50, 40));

  // Clicking the category already chosen runs nothing.
  ClickCategory(2);
  ASSERT_EQ(List()->Items().Count(), 1);
  // Clearing the selection leaves a mark: a refill would select entry 0 again, so an index still
  // at -1 after the second click shows that the handler did not run.
  List()->SetItemIndex(-1);
  ClickCategory(2);
  EXPECT_EQ(List()->ItemIndex(), -1) << "the list was not refilled";
  EXPECT_TRUE(Categories()->Button(2)->isChecked());
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(GalleryTest, NamesThatAreNotJpgFilesAreRefusedWithABeep) {
  // Only names ending in .jpg are accepted. dc_014.jpeg is refused although the file exists and is
  // a valid picture, and dir.jpg\x.pdf is refused because the ending is taken from the last part
  // of the name, not from the first dot.
  Index(
      "dc.jpg;yes;no;no;no;no;Core\n"
      "fig_07.pdf;yes;no;no;no;no;Figure\n"
      "dc_014.jpeg;yes;no;no;no;no;Jpeg\n"
      "noext;yes;no;no;no;no;Bare\n"
      "dir.jpg\\x.pdf;yes;no;no;no;no;Folder with a dot\n");
  Picture("dc.jpg", {40, 30});
  Picture("dc_014.jpeg", {40, 30});
  Open();
  ASSERT_EQ(Label(), "DC.JPG");
  const char* expected[] = {
      "Ha! Ha! Trying to display PDF -FIG_07.PDF", "Ha! Ha! Trying to display PDF -DC_014.JPEG",
      "Ha! Ha! Trying to display PDF -NOEXT", "Ha! Ha! Trying to display PDF -DIR.JPG\\X.PDF"};
  for (int row = 1; row <= 4; ++row) {
    List()->SetItemIndex(row);
    form_->jpgListBoxClick(List());
    EXPECT_EQ(Label(), expected[row - 1]);
    // One beep is expected per refused name, and the refusals start at row 1, so the running total
    // equals the row.
    EXPECT_EQ(app_->presenter.beeps, row);
    EXPECT_EQ(Caption(), "Core");
  }
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(GalleryTest, APictureThatCannotBeLoadedChangesNothingSilently) {
  // Entries 1 to 4 exist as files but fail while loading, and that is silent. Entry 5 is a folder,
  // which counts as a missing file and gets the message instead.
  Index(
      "good.jpg;yes;no;no;no;no;Good\n"
      "text.jpg;yes;no;no;no;no;Not a picture\n"
      "half.jpg;yes;no;no;no;no;Truncated\n"
      "empty.jpg;yes;no;no;no;no;Empty\n"
      "huge.jpg;yes;no;no;no;no;Claims 65500 x 65500\n"
      "folder.jpg;yes;no;no;no;no;A folder\n");
  Picture("good.jpg", {40, 30});
  disc_.AddFile(kFigures + "text.jpg", "GIF89a, really");
  disc_.CopyFile(kFigures + "half.jpg", TestData("truncated_half.jpg"));
  disc_.AddFile(kFigures + "empty.jpg", "");
  disc_.CopyFile(kFigures + "huge.jpg", TestData("header_65500x65500.jpg"));
  disc_.AddFolder(kFigures + "folder.jpg");
  Open();
  for (int row = 1; row <= 4; ++row) {
    List()->SetItemIndex(row);
    // The handler is called directly because SetItemIndex raises no click.
    form_->jpgListBoxClick(List());
    EXPECT_EQ(Shown(), QSize(40, 30)) << row;
    EXPECT_EQ(Label(), "GOOD.JPG");
    EXPECT_EQ(Caption(), "Good");
  }
  EXPECT_TRUE(Boxes().empty());
  // Left out of the loop because it ends differently: this one goes through the check that the
  // file exists.
  List()->SetItemIndex(5);
  form_->jpgListBoxClick(List());
  ASSERT_EQ(Boxes().size(), 1u) << "a folder is no file";
  EXPECT_EQ(Boxes()[0].text, "Yikes! File does not exist");
}

// Pictures that are named pipes or links to devices fail to load as a file
// that cannot be read does: silently, with the window open and answering.
TEST_F(GalleryTest, PicturesThatAreNoRegularFilesAreNotReadAndTheWindowAnswers) {
  Index(
      "pipe.jpg;yes;no;no;no;no;A named pipe\n"
      "good.jpg;yes;no;no;no;no;Good\n"
      "zero.jpg;yes;no;no;no;no;Endless zeros\n"
      "random.jpg;yes;no;no;no;no;Endless noise\n"
      "linked.jpg;yes;no;no;no;no;A link to a picture\n");
  Picture("good.jpg", {40, 30}, Qt::red);
  Picture("real/blue.jpg", {64, 48}, Qt::blue);
  const fs::path figures = disc_.Root() / kFigures;
  MakeFifo(figures / "pipe.jpg");
  MakeLink("/dev/zero", figures / "zero.jpg");
  MakeLink("/dev/urandom", figures / "random.jpg");
  // A relative link target is resolved from the folder holding the link, so this points to the
  // real subfolder of Figures.
  MakeLink("real/blue.jpg", figures / "linked.jpg");
  const HangGuard guard(60);
  Open();  // "pipe.jpg" is the first picture of Drill Core
  EXPECT_TRUE(Boxes().empty());
  // The first entry cannot be loaded and no earlier picture exists to keep, so the display stays
  // empty and the label keeps its opening text.
  EXPECT_TRUE(Display()->Picture().Empty());
  EXPECT_EQ(Label(), "A");
  form_->show();
  ClickItem(1);
  EXPECT_EQ(Label(), "GOOD.JPG");
  // The pipe and the two devices come after a good picture here, which has to stay on show with
  // its label and caption.
  for (int row : {0, 2, 3}) {
    ClickItem(row);
    EXPECT_EQ(Shown(), QSize(40, 30)) << row;
    EXPECT_EQ(Label(), "GOOD.JPG") << row;
    EXPECT_EQ(Caption(), "Good") << row;
  }
  ClickItem(4);
  EXPECT_EQ(Shown(), QSize(64, 48)) << "a link to a picture is followed";
  EXPECT_EQ(Caption(), "A link to a picture");
  EXPECT_TRUE(Boxes().empty());
  QApplication::processEvents();
  EXPECT_TRUE(form_->isVisible());
}

// A picture too large for the memory at hand fails its load like any other
// that cannot be loaded; the display's buffers stay sound, so the pictures
// after it load as before.
TEST_F(GalleryTest, AFailedAllocationIsALoadFailureAndThePicturesAfterItLoad) {
  // The order matters: a good picture to keep, one whose load is refused, then two that must still
  // load with the same buffers.
  Index(
      "small.jpg;yes;no;no;no;no;Small\n"
      "big.jpg;yes;no;no;no;no;Too big for the memory left\n"
      "next.jpg;yes;no;no;no;no;Next\n"
      "last.jpg;yes;no;no;no;no;Last\n");
  Picture("small.jpg", {40, 30}, Qt::red);
  // Sound picture data followed by 3 MB the decoder never reads.
  disc_.AddFile(kFigures + "big.jpg",
                SolidJpeg({40, 30}, Qt::green) + std::string(3 * 1024 * 1024, '\0'));
  Picture("next.jpg", {50, 40}, Qt::blue);
  Picture("last.jpg", {20, 10}, Qt::yellow);
  Open();
  form_->show();
  EXPECT_EQ(Shown(), QSize(40, 30));
  // The display's own loads are under test: no read-ahead from here on. One
  // already under way may still meet the refusal on its own thread (and then
  // has nothing ready); only the window's thread is counted.
  Display()->SetPrefetchBudget(0);
  Display()->CancelPrefetch();
  // Atomic because the allocator can also be called from the read-ahead thread.
  std::atomic<int> refused{0};
  const std::thread::id windowThread = std::this_thread::get_id();
  ScaledPicture::SetAllocator([&](std::size_t size) {
    // The limit of 1 MB lies between the cases: the bytes of big.jpg exceed 3 MB, while the pixels
    // of a 50 x 40 picture at three bytes each take 6000.
    if (size > 1024 * 1024) {
      if (std::this_thread::get_id() == windowThread) ++refused;
      throw std::bad_alloc();
    }
    return std::unique_ptr<std::uint8_t[]>(new std::uint8_t[size]);
  });
  // The allocator is shared by all pictures and the lambda refers to locals of this test, so it
  // has to be removed however the test ends. Being declared after those locals, this object is
  // destroyed before them.
  struct Restore {
    ~Restore() { ScaledPicture::SetAllocator(nullptr); }
  } restore;
  ClickItem(1);
  // Exactly one refusal on this thread: the load gives up at once and does not ask again.
  EXPECT_EQ(refused, 1);
  EXPECT_EQ(Shown(), QSize(40, 30));
  EXPECT_EQ(Caption(), "Small");
  ClickItem(2);
  EXPECT_EQ(Shown(), QSize(50, 40));
  EXPECT_EQ(Caption(), "Next");
  ClickItem(3);
  EXPECT_EQ(Shown(), QSize(20, 10));
  EXPECT_EQ(Caption(), "Last");
  EXPECT_TRUE(Boxes().empty());
  QApplication::processEvents();
  EXPECT_TRUE(Near(Display()->Prepare(1).pixelColor(5, 2), Qt::yellow));
}

// The index loads under the busy cursor, which is gone again however the
// load ends, and before the message about an index that cannot be opened.
// A slow reader (one that reads in pieces and lets the window's events run
// between them, as a reader waiting on a disc does) looks at the cursor
// while it reads.
TEST_F(GalleryTest, TheBusyCursorIsShownWhileTheIndexLoadsAndOnlyThen) {
  std::string records;
  // No record belongs to a category, so the list stays empty and no picture is loaded; the time
  // goes into reading the index alone.
  for (int i = 0; i < 20000; ++i) records += "p" + std::to_string(i) + ".jpg;no;no;no;no;no;x\n";
  std::vector<Qt::CursorShape> seen;  // at each piece; ArrowCursor for none
  // overrideCursor() returns null when no cursor has been set over the application's own, and that
  // case is reported as the arrow.
  const auto cursorNow = [] {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor != nullptr ? cursor->shape() : Qt::ArrowCursor;
  };
  // Takes the place of the normal reader, notes the cursor three times and then does the real
  // load, so the results are those of the ordinary path.
  TPhotoForm::SetIndexReader([&](const std::string& path, PhotoIndex& index) {
    for (int piece = 0; piece < 3; ++piece) {
      seen.push_back(cursorNow());
      // The busy cursor has to survive events handled in the middle of a load.
      QApplication::processEvents();
    }
    return LoadPhotoIndexFile(path, index);
  });
  struct Restore {
    ~Restore() { TPhotoForm::SetIndexReader(nullptr); }
  } restore;
  // One entry for each of the reader's three pieces, so a comparison with it also proves that the
  // reader ran exactly once.
  const std::vector<Qt::CursorShape> busy(3, Qt::WaitCursor);

  // Pairs a way to prepare the index with the way its load should end.
  struct Case {
    const char* name;
    std::function<void()> index;
    enum { kLoads, kCannotOpen, kMalformed } ends;
  };
  const Case cases[] = {
      {"20000 records", [&] { Index(records); }, Case::kLoads},
      {"missing", [&] { fs::remove(disc_.Root() / kFigures / "photogallery.txt"); }, Case::kCannotOpen},
      {"malformed", [&] { Index("broken\n"); }, Case::kMalformed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Destroys the window of the case before, so that its events and cursor cannot mix with this
    // one.
    form_.reset();
    Boxes().clear();
    seen.clear();
    c.index();
    std::vector<Qt::CursorShape> atTheBox;
    app_->presenter.onPresent = [&](const MessageBoxRequest&) { atTheBox.push_back(cursorNow()); };
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    if (c.ends == Case::kMalformed) {
      // Open() builds the form directly, so the exception reaches the test. Through PhotosButton()
      // the same failure ends in a standard error box.
      EXPECT_THROW(Open(), PhotoIndexError);
    } else {
      Open();
      EXPECT_EQ(form_->Index().Count(), c.ends == Case::kLoads ? 20000u : 0u);
    }
    EXPECT_EQ(seen, busy) << "the reader ran under the busy cursor";
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "and it is gone after";
    // Only the index that cannot be opened brings up a box here. The malformed one throws past the
    // form, and a good one has nothing to report.
    EXPECT_EQ(atTheBox, (c.ends == Case::kCannotOpen ? std::vector<Qt::CursorShape>{Qt::ArrowCursor}
                                                     : std::vector<Qt::CursorShape>{}))
        << "the message comes without the busy cursor";
    // The callback refers to atTheBox, which ends with this pass of the loop, so it is removed
    // first.
    app_->presenter.onPresent = nullptr;
  }
}

TEST_F(GalleryTest, DuplicateNamesShowTheCaptionOfTheFirstRecord) {
  // Names are compared in upper case, so twin.jpg and TWIN.JPG are the same name. Both stay in the
  // list, but the caption is found by name, and the first match wins.
  Index(
      "twin.jpg;yes;no;no;no;no;First caption\n"
      "other.jpg;no;no;no;no;yes;Other\n"
      "TWIN.JPG;yes;no;no;no;no;Second caption\n");
  Picture("twin.jpg", {40, 30});
  Open();
  EXPECT_EQ(Names(List()), (std::vector<std::string>{"TWIN.JPG", "TWIN.JPG"}));
  form_->Show();
  // The second entry stays selected although it shows the first record's caption.
  ClickItem(1);
  EXPECT_EQ(List()->ItemIndex(), 1);
  EXPECT_EQ(Caption(), "First caption");
  EXPECT_EQ(Label(), "TWIN.JPG");
}

TEST_F(GalleryTest, NamesThatWouldLeaveTheGalleryFolderAreMissingPictures) {
  // Refused are names that climb out of the folder, start at a root or name a drive, with either
  // slash. "sub\..\..\secret.jpg" goes down one level and up two. Parts of three dots, or of dots
  // and blanks, are refused as well.
  const char* names[] = {"..\\secret.jpg", "../secret.jpg",   "sub\\..\\..\\secret.jpg",
                         "\\abs.jpg",      "/abs.jpg",        "c:\\secret.jpg",
                         "c:secret.jpg",   "...\\secret.jpg", ". .\\secret.jpg"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(IsGalleryFileName(name));
  }
  // A single dot as a folder is allowed, and so are two dots inside a longer name, such as
  // "a..b.jpg" or "..a.jpg".
  for (const char* ok : {"a.jpg", "sub\\a.jpg", "sub/a.jpg", ".\\a.jpg", "a..b.jpg", "..a.jpg"})
    EXPECT_TRUE(IsGalleryFileName(ok)) << ok;
  // The length is given because the constructor would otherwise stop at the null byte and test the
  // name "a".
  EXPECT_FALSE(IsGalleryFileName(std::string("a\0.jpg", 6)));

  // A picture that exists one folder up is still refused.
  disc_.AddFile("Bedrock/Publications/Bulletin 15/secret.jpg", SolidJpeg({40, 30}, Qt::red));
  Picture("inside.jpg", {20, 20});
  Index("..\\secret.jpg;yes;no;no;no;no;Escapes\ninside.jpg;yes;no;no;no;no;Inside\n");
  Open();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "Yikes! File does not exist");
  EXPECT_TRUE(Display()->Picture().Empty());
  List()->SetItemIndex(1);
  // The handler works without a sender: it shows the entry selected in the list.
  form_->jpgListBoxClick(nullptr);
  EXPECT_EQ(Label(), "INSIDE.JPG");
}

// What a screen reader reads: the picture named by its file and described by
// its caption, the list named by what it lists, the caption box named.
TEST_F(GalleryTest, ScreenReadersReadThePictureByItsNameAndCaption) {
  // The bytes are Windows text, where E9 is é. The index holds that single byte while the file on
  // disc has a UTF-8 name, so the lookup has to convert between the two.
  Index(
      "dc_1.jpg;yes;no;no;no;no; First core, 12.5 m\n"
      "caf\xE9.jpg;YES;no;no;no;no;Caf\xE9\n");
  Picture("dc_1.jpg", {80, 60});
  Picture("CAFÉ.JPG", {40, 30});
  Open();
  // The interface is fetched once and asked again after the next picture, so its texts must come
  // from the current state of the display.
  QAccessibleInterface* picture = QAccessible::queryAccessibleInterface(Display());
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->role(), QAccessible::Graphic);
  EXPECT_EQ(picture->text(QAccessible::Name), "DC_1.JPG") << "the list's first entry";
  // The description drops the caption's leading blank, which the caption box itself keeps.
  EXPECT_EQ(picture->text(QAccessible::Description), "First core, 12.5 m");
  List()->SetItemIndex(1);
  form_->jpgListBoxClick(nullptr);
  EXPECT_EQ(picture->text(QAccessible::Name), QString::fromUtf8("CAFÉ.JPG"));
  EXPECT_EQ(picture->text(QAccessible::Description), QString::fromUtf8("Café"));

  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(List());
  EXPECT_EQ(list->role(), QAccessible::List);
  EXPECT_EQ(list->text(QAccessible::Name), "Pictures");
  EXPECT_EQ(QAccessible::queryAccessibleInterface(Control<TMemo>("Memo1"))->text(QAccessible::Name),
            "Caption");
}

TEST_F(GalleryTest, WindowsTextIsShownAsSuchAndFoundOnDisc) {
  // In the Windows code page 96 is the en dash and EF is ï. Read as Latin-1, 96 would be a control
  // character, so this byte tells the two encodings apart.
  Index("caf\xE9.jpg;yes;no;no;no;no;Caf\xE9 \x96 na\xEFve\n");
  Picture("CAFÉ.JPG", {40, 30});  // stored with a UTF-8 name
  Open();
  EXPECT_TRUE(Boxes().empty());
  // Caption() gives the bytes back in the same code page. Upper-casing has turned E9 into C9, so
  // it has to cover accented letters too, while text() on the next line is Unicode.
  EXPECT_EQ(Label(), "CAF\xC9.JPG");
  EXPECT_EQ(Control<TLabel>("UnitLabel")->text(), QString::fromUtf8("CAFÉ.JPG"));
  EXPECT_EQ(List()->model()->index(0, 0).data().toString(), QString::fromUtf8("CAFÉ.JPG"));
  EXPECT_EQ(Control<TMemo>("Memo1")->toPlainText(), QString::fromUtf8("Café – naïve"));
  EXPECT_EQ(Shown(), QSize(40, 30));
}

TEST_F(GalleryTest, ThePictureAreaFollowsTheWindowAndIsPaintedByTheRule) {
  Index("big.jpg;yes;no;no;no;no;Big\nsmall.jpg;yes;no;no;no;no;Small\n");
  Picture("big.jpg", {1600, 1200}, QColor(200, 40, 40));
  Picture("small.jpg", {40, 60}, QColor(40, 40, 200));
  Open();
  form_->Show();
  TImageAspect* display = Display();
  // Width limits the picture: 551 / 1600 is less than 483 / 1200. The height is 1200 x 551 / 1600
  // = 413.25, cut to 413.
  EXPECT_EQ(display->DrawRect(), QRect(0, 0, 551, 413));
  // Half size is the strongest reduction that still covers the area; a quarter would give 400 x
  // 300, which would have to be enlarged.
  EXPECT_EQ(display->Held().DecodeScale(), 2) << "800 x 600 covers 551 x 413";

  // Grabs the parent and maps the point into it, since the part of the display outside the picture
  // shows the parent's background. The display starts 21 pixels down, so (5, 5) is read at (5,
  // 26).
  auto paintedAt = [&](QPoint p) {
    const QImage shot = Control<QWidget>("ScrollBox1")->grab().toImage();
    return shot.pixelColor(display->mapToParent(p));
  };
  const QColor background = Control<QWidget>("ScrollBox1")->palette().color(QPalette::Window);
  EXPECT_TRUE(Near(paintedAt({5, 5}), QColor(200, 40, 40)));
  EXPECT_TRUE(Near(paintedAt({545, 408}), QColor(200, 40, 40)));
  EXPECT_EQ(paintedAt({5, 420}), background) << "below the rectangle";
  EXPECT_DOUBLE_EQ(display->Aspect(), 551.0 / 1600);

  form_->resize(1200, 900);
  QApplication::processEvents();
  EXPECT_EQ(display->size(), QSize(1200 - 233 - 14, 900 - 25 - 42 - 21 - 91));
  // The area is now 953 x 721 and width limits again: 1200 x 953 / 1600 = 714.75, cut to 714.
  EXPECT_EQ(display->DrawRect(), QRect(0, 0, 953, 714));
  EXPECT_TRUE(Near(paintedAt({948, 709}), QColor(200, 40, 40)));
  EXPECT_EQ(paintedAt({5, 716}), background);
  // The half-size pixels, 800 across, no longer cover 953, so the full size is needed.
  EXPECT_EQ(display->Held().DecodeScale(), 1) << "decoded again for the larger area";
  EXPECT_EQ(Control<QWidget>("Memo1")->geometry(), QRect(0, 900 - 25 - 42 - 91, 953, 91));

  // A small picture is drawn enlarged, anchored at the top left.
  List()->SetItemIndex(1);
  form_->jpgListBoxClick(nullptr);
  // Height limits this one: 721 / 60 is about 12, while 953 / 40 is about 23.8. The width is 40 x
  // 721 / 60 = 480.67, cut to 480, so x = 470 below is inside and x = 485 outside.
  EXPECT_EQ(display->DrawRect(), QRect(0, 0, 40 * 721 / 60, 721));
  EXPECT_TRUE(Near(paintedAt({470, 715}), QColor(40, 40, 200)));
  EXPECT_EQ(paintedAt({485, 5}), background);
  EXPECT_DOUBLE_EQ(display->Aspect(), 721.0 / 60);
}

// The demo disc's gallery: opens on Drill Core with its first picture, every
// category lists its pictures, and its PDF and missing-picture records take
// their paths.
TEST(DemoDiscGallery, EveryCategoryAndEveryPath) {
  // The slash is added because the harness joins file names directly to its folder, as with the
  // temporary disc.
  AppHarness app(std::string(TESSEL_DEMO_DISC_DIR) + "/");
  auto form = NewForm<TPhotoForm>(nullptr);
  EXPECT_TRUE(app.presenter.boxes.empty());
  auto* group = form->findChild<TRadioGroup*>("CatGroup");
  auto* list = form->findChild<TListBox*>("jpgListBox");
  auto* label = form->findChild<TLabel*>("UnitLabel");
  auto* display = form->findChild<TImageAspect*>("ImageAspect1");
  EXPECT_EQ(label->Caption(), "DC_014.JPG");
  EXPECT_EQ(form->findChild<TMemo*>("Memo1")->toPlainText().toStdString().substr(0, 12),
            " Core box 3,");
  EXPECT_FALSE(display->Picture().Empty());
  int photographs = 0;
  bool large = false;
  for (int k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    group->SetItemIndex(k);
    // An empty category would make the inner loop pass without checking anything.
    ASSERT_GT(list->Items().Count(), 0);
    for (int row = 0; row < list->Items().Count(); ++row) {
      const std::string name(list->Items().Strings(row));
      // These two take the message and the beep, which would upset the counts. They are tried on
      // their own after the loop.
      if (name == "ST_009.JPG" || name == "FIG_07.PDF") continue;  // the paths below
      list->SetItemIndex(row);
      form->jpgListBoxClick(list);
      EXPECT_EQ(label->Caption(), name);
      // Counts entries shown, so a picture listed in two categories counts twice.
      ++photographs;
      large = large || display->Picture().Width() * display->Picture().Height() >= 12'000'000;
    }
  }
  EXPECT_GE(photographs, 12);
  EXPECT_TRUE(large) << "one picture of 12 megapixels";
  EXPECT_TRUE(app.presenter.boxes.empty());

  group->SetItemIndex(3);
  // The records for the special paths stand last in their categories, so choosing the category
  // first shows an ordinary picture and raises nothing. The name is checked next, in case the disc
  // changes.
  list->SetItemIndex(list->Items().Count() - 1);
  ASSERT_EQ(list->Items().Strings(list->ItemIndex()), "ST_009.JPG");
  form->jpgListBoxClick(list);
  ASSERT_EQ(app.presenter.boxes.size(), 1u);
  EXPECT_EQ(app.presenter.boxes[0].text, "Yikes! File does not exist");
  group->SetItemIndex(4);
  list->SetItemIndex(list->Items().Count() - 1);
  form->jpgListBoxClick(list);
  EXPECT_EQ(label->Caption(), "Ha! Ha! Trying to display PDF -FIG_07.PDF");
  EXPECT_EQ(app.presenter.beeps, 1);
}

// --- the picture display ---------------------------------------------------------

TEST(ImageAspectRule, RectangleAndFactor) {
  struct Case {
    QSize area, picture;
    QRect rect;
    double factor;
  };
  // The factor is the smaller of the two ratios. For 800 x 600 in 551 x 483 they are 0.68875 and
  // 0.805, so the height is 600 x 0.68875 = 413.25, cut to 413. A very flat picture may reach
  // height 0, and an empty area or picture gives an empty rectangle and factor 0.
  const Case cases[] = {
      {{551, 483}, {800, 600}, {0, 0, 551, 413}, 0.68875},
      {{551, 483}, {600, 800}, {0, 0, 362, 483}, 0.60375},
      {{551, 483}, {400, 300}, {0, 0, 551, 413}, 1.3775},
      {{500, 500}, {100, 100}, {0, 0, 500, 500}, 5.0},          // a tie takes sx
      {{551, 551}, {600, 600}, {0, 0, 551, 551}, 551.0 / 600},  // no rounding loss
      {{300, 100}, {3, 1}, {0, 0, 300, 100}, 100.0},
      {{1, 1000}, {1000, 1}, {0, 0, 1, 0}, 0.001},
      {{0, 483}, {800, 600}, {}, 0},
      {{551, 483}, {0, 0}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.picture.width() << "x" << c.picture.height() << " in "
                                    << c.area.width() << "x" << c.area.height());
    // Both functions are static and work on the sizes alone, so no display is needed.
    EXPECT_EQ(TImageAspect::DrawRect(c.area, c.picture), c.rect);
    EXPECT_DOUBLE_EQ(TImageAspect::ScaleFactor(c.area, c.picture), c.factor);
  }
}

// Declared here because a test further up uses it before its definition beside the read-ahead
// tests.
int PrefetchedWhenIdle(TImageAspect& display);

class ImageAspectTest : public ::testing::Test {
 protected:
  // The display has the size it has in the designed gallery window and is never shown; the decode
  // scale follows from the size it is given here.
  void SetUp() override {
    display_.resize(551, 483);
    disc_.AddFile("big.jpg", SolidJpeg({1600, 1200}, Qt::red));
    disc_.AddFile("small.jpg", SolidJpeg({40, 30}, Qt::blue));
  }
  std::string Path(const char* name) { return disc_.Folder() + name; }
  TempDisc disc_;
  TImageAspect display_;
};

TEST_F(ImageAspectTest, DecodesAtTheScaleTheAreaNeedsAndDrawsInDevicePixels) {
  display_.Picture().LoadFromFile(Path("big.jpg"));
  EXPECT_EQ(display_.Held().DecodeScale(), 2);
  EXPECT_EQ(display_.Held().DecodedSize(), QSize(800, 600));
  EXPECT_EQ(display_.Prepare(1).size(), QSize(551, 413));

  // On a screen of twice the density the image has twice the pixels.
  const QImage& sharp = display_.Prepare(2);
  // At twice the density the area is 1102 x 966 device pixels. The height is 1200 x 1102 / 1600 =
  // 826.5, cut to 826, which is one more than twice 413 would suggest minus one rounding step: the
  // rule is applied to device pixels, not to the finished rectangle.
  EXPECT_EQ(sharp.size(), QSize(1102, 826));
  EXPECT_EQ(sharp.devicePixelRatio(), 2.0);
  // Half size gives 800 pixels across, too few for 1102, so Prepare decodes again at full size.
  EXPECT_EQ(display_.Held().DecodeScale(), 1);

  display_.resize(100, 100);
  // The new size decides the scale at loading, so the picture is loaded again after the resize.
  display_.Picture().LoadFromFile(Path("big.jpg"));
  EXPECT_EQ(display_.Held().DecodeScale(), 8) << "200 x 150 covers 100 x 75";
  EXPECT_EQ(display_.Prepare(1).size(), QSize(100, 75));
  EXPECT_TRUE(Near(display_.Prepare(1).pixelColor(50, 40), Qt::red));

  display_.Picture().LoadFromFile(Path("small.jpg"));
  EXPECT_EQ(display_.Held().DecodeScale(), 1);
  EXPECT_EQ(display_.Prepare(1).size(), QSize(100, 75)) << "enlarged";
}

TEST_F(ImageAspectTest, AFailedLoadRaisesAndKeepsThePicture) {
  disc_.AddFile("text.jpg", "not a JPEG");
  disc_.AddFile("pic.png", "png?");
  disc_.CopyFile("huge.jpg", TestData("header_65500x65500.jpg"));
  disc_.CopyFile("half.jpg", TestData("truncated_half.jpg"));
  display_.Picture().LoadFromFile(Path("small.jpg"));
  struct Case {
    const char* name;
    std::function<void()> load;
  };
  // The exception type tells the failures apart: no file, data that is no usable JPEG, and a file
  // extension that no picture type handles.
  const Case cases[] = {
      {"missing",
       [&] { EXPECT_THROW(display_.Picture().LoadFromFile(Path("none.jpg")), EFOpenError); }},
      {"not a JPEG",
       [&] { EXPECT_THROW(display_.Picture().LoadFromFile(Path("text.jpg")), EJPEG); }},
      {"truncated",
       [&] { EXPECT_THROW(display_.Picture().LoadFromFile(Path("half.jpg")), EJPEG); }},
      {"65500 x 65500",
       [&] { EXPECT_THROW(display_.Picture().LoadFromFile(Path("huge.jpg")), EJPEG); }},
      {"unknown kind",
       [&] { EXPECT_THROW(display_.Picture().LoadFromFile(Path("pic.png")), EInvalidGraphic); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.load();
    // One good picture is loaded before the loop and has to survive all the failures, with its
    // size as well as its pixels.
    EXPECT_EQ(display_.Picture().Width(), 40);
    EXPECT_EQ(display_.Picture().Height(), 30);
    EXPECT_TRUE(Near(display_.Prepare(1).pixelColor(10, 10), Qt::blue));
  }
  // Any case of a known extension loads.
  disc_.AddFile("UPPER.JpEg", SolidJpeg({64, 48}, Qt::green));
  // The display accepts this extension in mixed case, although the gallery window refuses names
  // ending in .jpeg before it asks the display.
  display_.Picture().LoadFromFile(Path("UPPER.JpEg"));
  EXPECT_EQ(display_.Picture().Width(), 64);
}

// Print pictures (CMYK as Adobe's programs write it, and YCCK) show their
// colours, loaded or read ahead: the quadrants of
// tools/make-jpeg-fixtures.cpp's InkQuadrants, red, teal / grey, white.
TEST_F(ImageAspectTest, PrintPicturesShowTheirColoursLoadedOrReadAhead) {
  display_.resize(200, 200);
  // The 32 x 32 pictures are enlarged to 200 x 200, so each quadrant covers 100 x 100 and these
  // points are the centres, away from the blurred edges.
  const std::pair<QPoint, QColor> quadrants[] = {{{50, 50}, QColor(255, 0, 0)},
                                                 {{150, 50}, QColor(42, 164, 195)},
                                                 {{50, 150}, QColor(127, 127, 127)},
                                                 {{150, 150}, QColor(255, 255, 255)}};
  for (const char* name : {"cmyk_adobe_32x32.jpg", "ycck_adobe_32x32.jpg"}) {
    disc_.CopyFile(name, TestData(name));
    for (const bool readAhead : {false, true}) {
      SCOPED_TRACE(std::string(name) + (readAhead ? ", read ahead" : ", loaded"));
      if (readAhead) {
        display_.Prefetch({Path(name)});
        // Makes sure that the picture is ready, since the load would otherwise decode it itself
        // and the read-ahead path would go untested.
        ASSERT_EQ(PrefetchedWhenIdle(display_), 1);
      }
      display_.Picture().LoadFromFile(Path(name));
      EXPECT_EQ(display_.PrefetchedCount(), 0);
      const QImage& shown = display_.Prepare(1);
      ASSERT_EQ(shown.size(), QSize(200, 200));
      for (const auto& [at, colour] : quadrants)
        EXPECT_TRUE(Near(shown.pixelColor(at), colour)) << at.x() << "," << at.y();
    }
  }
}

// A failed allocation of the file's bytes or of the decoded pixels fails
// the load with EOutOfMemory and keeps the picture shown; the buffers are
// sound afterwards, whatever the order of the loads.
TEST_F(ImageAspectTest, AFailedAllocationFailsTheLoadAndKeepsThePicture) {
  disc_.AddFile("padded.jpg", SolidJpeg({40, 30}, Qt::green) + std::string(3 << 20, '\0'));
  display_.Picture().LoadFromFile(Path("small.jpg"));
  bool giveNull = false;
  ScaledPicture::SetAllocator([&](std::size_t size) {
    if (size > (1u << 20)) {
      // An allocator may report failure by an empty pointer as well as by throwing, and both have
      // to end in the same exception.
      if (giveNull) return std::unique_ptr<std::uint8_t[]>();
      throw std::bad_alloc();
    }
    return std::unique_ptr<std::uint8_t[]>(new std::uint8_t[size]);
  });
  struct Restore {
    ~Restore() { ScaledPicture::SetAllocator(nullptr); }
  } restore;
  for (const bool null : {false, true}) {
    giveNull = null;
    // The bytes of "padded.jpg" (3 MB); the pixels of "big.jpg" (800 x 600 x 3).
    for (const char* name : {"padded.jpg", "big.jpg", "padded.jpg"}) {
      SCOPED_TRACE(std::string(name) + (null ? ", null block" : ", bad_alloc"));
      EXPECT_THROW(display_.Picture().LoadFromFile(Path(name)), EOutOfMemory);
      EXPECT_EQ(display_.Picture().Width(), 40);
      EXPECT_TRUE(Near(display_.Prepare(1).pixelColor(10, 10), Qt::blue));
      // A successful load between the failures shows that the buffers can still be used.
      display_.Picture().LoadFromFile(Path("small.jpg"));
      EXPECT_TRUE(Near(display_.Prepare(1).pixelColor(10, 10), Qt::blue));
    }
  }
  ScaledPicture::SetAllocator(nullptr);
  display_.Picture().LoadFromFile(Path("padded.jpg"));
  EXPECT_TRUE(Near(display_.Prepare(1).pixelColor(10, 10), Qt::green));
  display_.Picture().LoadFromFile(Path("big.jpg"));
  EXPECT_EQ(display_.Held().DecodedSize(), QSize(800, 600));
}

// --- pictures read ahead ------------------------------------------------------------

// The pictures the display has ready once its read-ahead has done all it
// was asked to.
int PrefetchedWhenIdle(TImageAspect& display) {
  // Reading ahead runs on another thread, so the count means something only after it has come to
  // rest.
  display.WaitPrefetchIdle();
  return display.PrefetchedCount();
}

TEST_F(ImageAspectTest, APictureReadAheadIsShownAsALoadWouldShowIt) {
  display_.Prefetch({Path("big.jpg"), Path("small.jpg")});
  // Both pictures must be ready before the load, or the drop to 1 below would prove nothing.
  ASSERT_EQ(PrefetchedWhenIdle(display_), 2);
  display_.Picture().LoadFromFile(Path("big.jpg"));
  EXPECT_EQ(display_.PrefetchedCount(), 1) << "taken out";
  EXPECT_EQ(display_.Picture().Width(), 1600);
  EXPECT_EQ(display_.Held().DecodeScale(), 2);
  EXPECT_EQ(display_.Prepare(1).size(), QSize(551, 413));
  EXPECT_TRUE(Near(display_.Prepare(1).pixelColor(300, 200), Qt::red));

  // Read ahead for another size: not used, loaded afresh for this one.
  display_.resize(100, 100);
  display_.Picture().LoadFromFile(Path("small.jpg"));
  EXPECT_EQ(display_.Prepare(1).size(), QSize(100, 75));
  EXPECT_TRUE(Near(display_.Prepare(1).pixelColor(50, 40), Qt::blue));
}

TEST_F(ImageAspectTest, AFileChangedSinceItWasReadAheadIsReadAgain) {
  display_.Prefetch({Path("big.jpg")});
  ASSERT_EQ(PrefetchedWhenIdle(display_), 1);
  // The size and time of the file tell that it has changed, so the picture held ready is passed
  // over.
  disc_.AddFile("big.jpg", SolidJpeg({800, 600}, Qt::green));  // another size and time
  display_.Picture().LoadFromFile(Path("big.jpg"));
  EXPECT_EQ(display_.Picture().Width(), 800);
  EXPECT_TRUE(Near(display_.Prepare(1).pixelColor(300, 200), Qt::green));

  // Gone, or no longer a picture: the load fails as it would have.
  display_.Prefetch({Path("small.jpg")});
  ASSERT_EQ(PrefetchedWhenIdle(display_), 1);
  // A picture held ready must not hide that its file is gone: the load raises the same error as
  // without read-ahead.
  fs::remove(disc_.Root() / "small.jpg");
  EXPECT_THROW(display_.Picture().LoadFromFile(Path("small.jpg")), EFOpenError);
  disc_.AddFile("small.jpg", SolidJpeg({40, 30}, Qt::blue));
  display_.Prefetch({Path("small.jpg")});
  ASSERT_EQ(PrefetchedWhenIdle(display_), 1);
  disc_.AddFile("small.jpg", "no longer a JPEG");
  EXPECT_THROW(display_.Picture().LoadFromFile(Path("small.jpg")), EJPEG);
  EXPECT_EQ(display_.Picture().Width(), 800) << "the picture shown stays";
}

TEST_F(ImageAspectTest, ReadsAheadWithinItsBudgetAndDropsWhatIsNoLongerAskedFor) {
  disc_.AddFile("green.jpg", SolidJpeg({64, 48}, Qt::green));
  disc_.AddFile("text.jpg", "not a JPEG");
  // The order of the names is their priority. With room for two, green.jpg is left out.
  display_.Prefetch({Path("big.jpg"), Path("small.jpg"), Path("green.jpg")});
  EXPECT_EQ(PrefetchedWhenIdle(display_), 2) << "two at most";
  display_.Picture().LoadFromFile(Path("small.jpg"));
  EXPECT_EQ(display_.PrefetchedCount(), 1) << "the first two asked for: small.jpg was ready";

  // A new request replaces the old one, so big.jpg is dropped even though it was ready. text.jpg
  // fails to decode on the other thread, and that error is not raised here.
  display_.Prefetch({Path("green.jpg"), Path("text.jpg")});
  EXPECT_EQ(PrefetchedWhenIdle(display_), 1) << "the others dropped; a failure is never ready";
  display_.CancelPrefetch();
  EXPECT_EQ(display_.PrefetchedCount(), 0);

  // Another budget: one picture, the likeliest.
  display_.SetPrefetchBudget(1);
  display_.Prefetch({Path("green.jpg"), Path("big.jpg")});
  EXPECT_EQ(PrefetchedWhenIdle(display_), 1);
  display_.Picture().LoadFromFile(Path("green.jpg"));
  EXPECT_EQ(display_.PrefetchedCount(), 0) << "green.jpg was the one";

  // A budget of 0 reads nothing ahead: no picture is read or decoded off
  // the window's thread, and a load then reads the file itself.
  std::atomic<int> offThread{0};
  std::atomic<int> onThread{0};
  const std::thread::id windowThread = std::this_thread::get_id();
  ScaledPicture::SetAllocator([&](std::size_t size) {
    // The condition picks which of the two counters is raised. Both are atomic because the
    // allocator may be called from either thread.
    ++(std::this_thread::get_id() == windowThread ? onThread : offThread);
    return std::unique_ptr<std::uint8_t[]>(new std::uint8_t[size]);
  });
  struct Restore {
    ~Restore() { ScaledPicture::SetAllocator(nullptr); }
  } restore;
  display_.SetPrefetchBudget(0);
  display_.Prefetch({Path("big.jpg"), Path("small.jpg")});
  EXPECT_EQ(PrefetchedWhenIdle(display_), 0);
  EXPECT_EQ(offThread, 0) << "read ahead although the budget is 0";
  display_.Picture().LoadFromFile(Path("big.jpg"));
  // Shows that the counting allocator is really in use, so that the zero for the other thread
  // carries weight.
  EXPECT_GT(onThread, 0) << "the load read it itself";
  EXPECT_EQ(offThread, 0);
}

TEST_F(GalleryTest, SteppingThroughPicturesReadAheadShowsTheSameAsWithout) {
  Index("A.JPG;yes;no;no;no;no;First\nB.JPG;yes;no;no;no;no;Second\n"
        "C.JPG;yes;no;no;no;no;Third\nD.JPG;yes;no;no;no;no;Fourth\n"
        "E.JPG;no;yes;no;no;no;Outcrop\n");
  Picture("A.JPG", {800, 600}, Qt::red);
  Picture("B.JPG", {600, 800}, Qt::green);
  Picture("C.JPG", {400, 300}, Qt::blue);
  Picture("E.JPG", {400, 300}, Qt::yellow);
  // D.JPG is missing.
  Open();
  form_->Show();
  QApplication::processEvents();
  TImageAspect* display = Display();
  // The first entry has no neighbour above, so only the one below is read ahead.
  ASSERT_EQ(PrefetchedWhenIdle(*display), 1) << "B.JPG, the next";

  ClickItem(1);
  EXPECT_EQ(Label(), "B.JPG");
  EXPECT_EQ(Caption(), "Second");
  EXPECT_EQ(Shown(), QSize(600, 800));
  ASSERT_EQ(PrefetchedWhenIdle(*display), 2) << "C.JPG, then A.JPG";

  // Changed on disc after it was read ahead: shown as it is now.
  disc_.AddFile(kFigures + "C.JPG", SolidJpeg({300, 300}, Qt::magenta));
  ClickItem(2);
  EXPECT_EQ(Label(), "C.JPG");
  EXPECT_EQ(Shown(), QSize(300, 300));
  EXPECT_TRUE(Near(display->Prepare(1).pixelColor(10, 10), Qt::magenta));

  // Reading D.JPG ahead could not have worked, and that stays silent; the message comes only when
  // the user chooses it.
  ClickItem(3);  // missing: the message, and everything stays
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "Yikes! File does not exist");
  EXPECT_EQ(Label(), "C.JPG");
  EXPECT_EQ(Shown(), QSize(300, 300));

  ClickItem(0);
  EXPECT_EQ(Label(), "A.JPG");
  EXPECT_EQ(Caption(), "First");
  EXPECT_TRUE(Near(display->Prepare(1).pixelColor(10, 10), Qt::red));

  // Another category: nothing read ahead for the last one is kept.
  ClickCategory(1);
  EXPECT_EQ(Names(List()), std::vector<std::string>{"E.JPG"});
  EXPECT_EQ(Label(), "E.JPG");
  EXPECT_EQ(display->PrefetchedCount(), 0);
}

// --- the list box ------------------------------------------------------------------

class ListBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // At 13 pixels a row this shows 30 rows, as in the gallery window.
    box_.resize(185, 393);
    QObject::connect(&box_, &TListBox::OnClick, [this](QObject* sender) {
      EXPECT_EQ(sender, &box_);
      // Records the selection as it stands when the signal arrives, so the handler must already
      // see the new index.
      clicks_.push_back(box_.ItemIndex());
    });
    for (const char* name : {"A.JPG", "B.JPG", "C.JPG"}) box_.Items().Add(name);
    box_.show();
  }
  // Item views take mouse input on their viewport, and visualRect() is in the viewport's
  // coordinates. The row has to be in view for the click to reach it.
  void Click(int row, Qt::KeyboardModifiers mods = {}) {
    QTest::mouseClick(box_.viewport(), Qt::LeftButton, mods,
                      box_.visualRect(box_.model()->index(row, 0)).center());
  }
  TListBox box_;
  std::vector<int> clicks_;
};

TEST_F(ListBoxTest, OnClickFiresForTheUsersChangesOnly) {
  box_.SetItemIndex(1);
  EXPECT_EQ(box_.ItemIndex(), 1);
  EXPECT_TRUE(clicks_.empty()) << "the program's selection raises nothing";
  Click(2);
  Click(2);                       // already selected
  Click(2, Qt::ControlModifier);  // a single-selection list keeps its item
  EXPECT_EQ(box_.ItemIndex(), 2);
  QTest::keyClick(&box_, Qt::Key_Up);
  QTest::keyClick(&box_, Qt::Key_Home);
  QTest::keyClick(&box_, Qt::Key_Up);  // already at the top
  // The first click gives 2, Up gives 1 and Home gives 0. The repeated click, the click with Ctrl
  // and the last Up change nothing and so add nothing.
  EXPECT_EQ(clicks_, (std::vector<int>{2, 1, 0}));
  box_.SetItemIndex(-1);
  EXPECT_EQ(box_.ItemIndex(), -1);
  EXPECT_EQ(box_.Items().Count(), 3);
}

TEST_F(ListBoxTest, OnlyTheLeftButtonSelects) {
  box_.SetItemIndex(0);
  for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
    const QPoint onThird = box_.visualRect(box_.model()->index(2, 0)).center();
    QTest::mouseClick(box_.viewport(), button, {}, onThird);
    // A double click goes through a different event from a single one, so it is tried separately.
    QTest::mouseDClick(box_.viewport(), button, {}, onThird);
  }
  EXPECT_EQ(box_.ItemIndex(), 0);
  EXPECT_TRUE(clicks_.empty());
  QTest::mouseDClick(box_.viewport(), Qt::LeftButton, {},
                     box_.visualRect(box_.model()->index(2, 0)).center());
  EXPECT_EQ(box_.ItemIndex(), 2);
  // A double click on a new entry is one change, not two.
  EXPECT_EQ(clicks_, std::vector<int>{2});
}

TEST_F(ListBoxTest, ItemsAreBytesWithBoundsChecks) {
  box_.Items().Add(std::string("D\xC9", 2));
  EXPECT_EQ(box_.model()->rowCount(), 4) << "an item added alone reaches the view at once";
  EXPECT_EQ(box_.Items().Strings(3), "D\xC9");
  EXPECT_EQ(box_.model()->index(3, 0).data().toString(), QString::fromUtf8("DÉ"));
  try {
    // With four items the last valid index is 3, so 4 is the first one out of range.
    box_.Items().Strings(4);
    ADD_FAILURE() << "no error";
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), "List index out of bounds (4)");
  }
  EXPECT_THROW(box_.Items().Strings(-1), EListError);
  // Clearing the items also clears the selection, so no index can point past the end.
  box_.Items().Clear();
  EXPECT_EQ(box_.Items().Count(), 0);
  EXPECT_EQ(box_.ItemIndex(), -1);
  EXPECT_EQ(box_.model()->rowCount(), 0);
}

// The view learns of the rows a fill appends in one insertion, however many
// they are, when the fill ends; no event needs to run for it.
TEST_F(ListBoxTest, LongListsReachTheViewInOneBatch) {
  QSignalSpy inserted(box_.model(), &QAbstractItemModel::rowsInserted);
  ASSERT_TRUE(inserted.isValid());
  {
    // The fill lasts as long as this object, so the closing brace is what hands the rows to the
    // view.
    const TListItems::Fill fill(box_.Items());
    box_.Items().Clear();
    for (int i = 0; i < 100000; ++i) box_.Items().Add("P" + std::to_string(i) + ".JPG");
    // The items themselves are up to date during the fill; only the view's model waits. The
    // clearing, by contrast, has already reached the model.
    EXPECT_EQ(box_.Items().Count(), 100000);
    EXPECT_EQ(box_.model()->rowCount(), 0) << "not before the fill ends";
  }
  box_.SetItemIndex(99999);
  EXPECT_EQ(box_.model()->rowCount(), 100000);
  EXPECT_EQ(box_.ItemIndex(), 99999);
  // Stops the test if there is no signal, since the next lines read the first one's arguments: the
  // parent, the first row and the last row.
  ASSERT_EQ(inserted.count(), 1) << "one batch";
  EXPECT_EQ(inserted[0][1].toInt(), 0);
  EXPECT_EQ(inserted[0][2].toInt(), 99999);
  QApplication::processEvents();
  EXPECT_EQ(inserted.count(), 1) << "nothing told twice";
  const QModelIndex last = box_.model()->index(99999, 0);
  EXPECT_TRUE(box_.viewport()->rect().intersects(box_.visualRect(last))) << "scrolled into view";
  EXPECT_EQ(box_.visualRect(last).height(), 13);

  // A later fill is one more insertion, of its rows alone.
  {
    const TListItems::Fill fill(box_.Items());
    box_.Items().Add("LATE1.JPG");
    box_.Items().Add("LATE2.JPG");
  }
  ASSERT_EQ(inserted.count(), 2);
  // The range starts after the 100000 rows already known, which shows that the earlier ones are
  // not announced again.
  EXPECT_EQ(inserted[1][1].toInt(), 100000);
  EXPECT_EQ(inserted[1][2].toInt(), 100001);
  EXPECT_EQ(box_.model()->rowCount(), 100002);
  EXPECT_TRUE(clicks_.empty());
}

}  // namespace
