// The form base, the guarded dispatch of handlers, the application's message
// boxes and the controls, through small forms built here.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <stdexcept>

#include "picture/picture_prefetch.h"
#include "support/test_support.h"
#include "widgets/application.h"
#include "widgets/controls.h"
#include "widgets/dock_layout.h"
#include "widgets/forms.h"
#include "widgets/graphics.h"
#include "widgets/radio_group.h"
#include "widgets/status_bar.h"

// A form with one button whose handler does what the test asks.
class ProbeForm : public TForm {
  Q_OBJECT
 public:
  // The button is a child of the form, so Qt deletes it with the form. The handlers are connected
  // here, but onClick and closeAction are read only when a signal arrives, so a test may set them
  // after construction.
  explicit ProbeForm(QWidget* owner) : TForm(owner), button(new TLbSpeedButton(this)) {
    button->setObjectName("ProbeButton");
    button->setGeometry(10, 10, 75, 23);
    resize(200, 100);
    // The SIGNAL and SLOT macros match signatures as text at run time. A renamed slot or a changed
    // argument type would still compile and merely leave the handler unconnected, so each text has
    // to follow its declaration.
    QObject::connect(button, SIGNAL(OnClick(QObject*)), this, SLOT(ButtonClick(QObject*)));
    QObject::connect(this, SIGNAL(OnClose(QObject*,TCloseAction*)), this,
                     SLOT(FormClose(QObject*,TCloseAction*)));
    QObject::connect(this, SIGNAL(OnCreate(QObject*)), this, SLOT(FormCreate(QObject*)));
    ++alive;
  }
  ~ProbeForm() override {
    --alive;
    ++destroyed;
  }
  TLbSpeedButton* button;
  std::function<void(ProbeForm&)> onClick;
  std::function<void()> onCreate;
  TCloseAction closeAction = caHide;
  std::vector<std::string> events;
  // Both counters are shared by all forms in the process and are not reset between tests. A test
  // therefore notes the value at its start and compares the difference.
  static inline int alive = 0;
  static inline int destroyed = 0;

 public slots:
  void ButtonClick(QObject*) {
    // The event is recorded before onClick runs, so a click whose handler throws still appears in
    // events. Dispatch is what keeps that exception from travelling on into the Qt code that
    // emitted the signal.
    Dispatch([&] {
      events.push_back("click");
      if (onClick) onClick(*this);
    });
  }
  void FormClose(QObject*, TCloseAction* action) {
    // The answer goes back through the pointer: whoever emitted OnClose reads the action once the
    // signal has returned. That works because the connection is direct, so the slot runs inside
    // the emit.
    Dispatch([&] {
      events.push_back("close");
      *action = closeAction;
    });
  }
  // A handler run from inside another one, as a control's handler fired by
  // a handler that sets the control.
  void RunInnerHandler(const std::function<void()>& body) { Dispatch(body); }
  void FormCreate(QObject*) {
    // onCreate is empty unless a test or a derived class has set it, hence the check; calling an
    // empty std::function would throw.
    Dispatch([&] {
      events.push_back("create");
      if (onCreate) onCreate();
    });
  }
};

namespace {

TEST(StandardErrorBox, AppendsAFullStopOnlyAfterCharactersSortingAfterIt) {
  struct Case {
    const char* message;
    const char* shown;
  };
  // The last character is compared with the full stop, which is 0x2E in ASCII. The letter g (0x67)
  // and the digit 3 (0x33) sort after it and get a stop; the closing bracket (0x29) and the dash
  // (0x2D) sort before it and get none. A message that already ends in a stop is left alone, and
  // an empty one stays empty.
  const Case cases[] = {
      {"Cannot open file home.jpg", "Cannot open file home.jpg."},
      {"JPEG error #53", "JPEG error #53."},
      {"List index out of bounds (-1)", "List index out of bounds (-1)"},
      {"Already ends.", "Already ends."},
      {"Ends with a dash -", "Ends with a dash -"},
      {"Ends in a digit 7", "Ends in a digit 7."},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TApplication::ErrorBoxText(c.message), c.shown);
}

TEST(StandardErrorBox, PlatformErrorsShowTheirMessageOthersAGenericText) {
  AppHarness app("/disc/");
  // The three throws cover the three ways an error can arrive: a platform exception, whose own
  // message is shown, a standard exception, and a value that is no exception class at all. The
  // last can only be caught by a catch-all. None may leave Dispatch, or the test would end here.
  Dispatch([] { throw EFOpenError("Cannot open file home.jpg"); });
  Dispatch([] { throw std::runtime_error("Token not found"); });
  Dispatch([] { throw 42; });
  ASSERT_EQ(app.presenter.boxes.size(), 3u);
  EXPECT_EQ(app.presenter.boxes[0].text, "Cannot open file home.jpg.");
  EXPECT_EQ(app.presenter.boxes[1].text, TApplication::GenericErrorText());
  EXPECT_EQ(app.presenter.boxes[2].text, TApplication::GenericErrorText());
  for (const auto& box : app.presenter.boxes) {
    EXPECT_EQ(box.caption, "Tessel Interactive CD");
    EXPECT_EQ(box.flags, MB_OK | MB_ICONSTOP);
    EXPECT_EQ(box.kind, MessageBoxRequest::Kind::StandardError);
  }
}

TEST(PlainMessageBox, CarriesTheTitleAndOneOkButton) {
  AppHarness app("/disc/");
  ShowMessage("Yikes! File does not exist");
  ASSERT_EQ(app.presenter.boxes.size(), 1u);
  EXPECT_EQ(app.presenter.boxes[0].caption, "Tessel Interactive CD");
  EXPECT_EQ(app.presenter.boxes[0].flags, MB_OK);
  EXPECT_EQ(app.presenter.boxes[0].kind, MessageBoxRequest::Kind::ShowMessage);
}

TEST(Dispatch, CreationHandlerRunsAfterTheConstructorAndItsErrorIsReported) {
  AppHarness app("/disc/");
  {
    // The inner scope destroys this form before the second half starts, so its events cannot mix
    // with those of the form that throws.
    auto form = NewForm<ProbeForm>(nullptr);
    EXPECT_EQ(form->events, std::vector<std::string>{"create"});
  }
  std::vector<std::string> order;
  // onCreate is set in the body of the most derived constructor. Had the creation event been
  // raised from a base constructor, onCreate would still have been empty and the order list would
  // lack its entry.
  struct Late : ProbeForm {
    explicit Late(std::vector<std::string>& o) : ProbeForm(nullptr) {
      onCreate = [&o] {
        o.push_back("create");
        throw EFOpenError("Cannot open file home.jpg");
      };
      o.push_back("constructor");
    }
  };
  // The handler throws, yet NewForm returns normally with a constructed form: the error ends in a
  // message box. The entry "after" in the list proves that control came back here.
  auto late = NewForm<Late>(order);
  order.push_back("after");
  EXPECT_EQ(order, (std::vector<std::string>{"constructor", "create", "after"}));
  ASSERT_EQ(app.presenter.boxes.size(), 1u);
  EXPECT_EQ(app.presenter.boxes[0].text, "Cannot open file home.jpg.");
}

TEST(Dispatch, CloseInsideAHandlerWaitsForTheOutermostHandlerAndItsErrorBox) {
  // Asked in the clicked handler itself, or in a handler it runs (as a
  // handler that sets a control fires that control's): either way the form
  // stays up and modal until the outermost handler has returned and its
  // error has been reported.
  for (const bool inInnerHandler : {false, true}) {
    SCOPED_TRACE(inInnerHandler ? "asked in an inner handler" : "asked in the handler");
    AppHarness app("/disc/");
    ModalScript script;
    bool openAfterAsking = false;
    bool openWhileReported = false;
    auto form = NewForm<ProbeForm>(nullptr);
    // The close request comes first and the exception second, so one click leaves both a pending
    // close and an error to report. The order in which the two are then settled is what this test
    // pins down.
    form->onClick = [&](ProbeForm& f) {
      if (inInnerHandler)
        f.RunInnerHandler([&] { f.Close(); });
      else
        f.Close();
      // Noted before the throw, because nothing after it in this handler runs. If Close acted at
      // once, the form would already be hidden or no longer modal here.
      openAfterAsking = f.isVisible() && f.IsModal();
      throw EListError("List index out of bounds (-1)");
    };
    // Called while the error box is being presented. Running the event loop here gives a close
    // that was merely posted to the queue its chance to run too early, which the flag below would
    // then show.
    app.presenter.onPresent = [&](const MessageBoxRequest&) {
      // A real error box runs its own loop: the form's end must not run in it.
      QCoreApplication::processEvents();
      openWhileReported = form->isVisible() && form->IsModal() && form->ModalResult() == mrNone;
    };
    // The step is stored before ShowModal because that call blocks until the form has closed; the
    // script acts on the form from within its modal loop.
    script.Then([](TForm& f) { QTest::mouseClick(f.findChild<TLbSpeedButton*>(), Qt::LeftButton); });
    EXPECT_EQ(form->ShowModal(), mrCancel);
    ASSERT_EQ(app.presenter.boxes.size(), 1u);
    EXPECT_EQ(app.presenter.boxes[0].text, "List index out of bounds (-1)");
    EXPECT_TRUE(openAfterAsking);
    EXPECT_TRUE(openWhileReported);
    EXPECT_FALSE(form->isVisible());
    // The click is recorded before its handler's body runs, so this list would look the same if
    // the form had closed at once. It proves that the close happened exactly once; the two flags
    // above prove when.
    EXPECT_EQ(form->events, (std::vector<std::string>{"create", "click", "close"}));
  }
}

TEST(ModalForm, CloseBoxEndsTheLoopWithCancelAndAFreeRequestIsDropped) {
  AppHarness app("/disc/");
  ModalScript script;
  const int destroyedBefore = ProbeForm::destroyed;
  {
    auto form = NewForm<ProbeForm>(nullptr);
    // The form asks to be freed while the local handle still owns it. The handle's destructor at
    // the end of the scope must be the only one to delete it, which is why the destroyed count is
    // compared only after the scope.
    form->closeAction = caFree;
    script.Then([](TForm& f) {
      EXPECT_TRUE(f.isVisible());
      EXPECT_EQ(QApplication::activeModalWidget(), &f);
      f.close();  // as the close box does
    });
    EXPECT_EQ(form->ShowModal(), mrCancel);
    EXPECT_EQ(form->events.back(), "close");
  }
  // Let any deferred release run: it must not destroy the form a second time.
  QApplication::processEvents();
  // The second pass runs whatever the first one may have posted.
  QApplication::processEvents();
  EXPECT_EQ(ProbeForm::destroyed - destroyedBefore, 1);
  EXPECT_EQ(script.Remaining(), 0);
}

TEST(ModalForm, AFreeRequestOfAFormNobodyHoldsFreesItLater) {
  AppHarness app("/disc/");
  ModalScript script;
  const int destroyedBefore = ProbeForm::destroyed;
  // Created with plain new and no owner, so nothing but the form's own caFree request will delete
  // it.
  auto* form = new ProbeForm(nullptr);
  // A QPointer turns null when its object is destroyed, so it can still be asked after the raw
  // pointer has gone stale.
  QPointer<ProbeForm> watch(form);
  form->closeAction = caFree;
  script.Then([](TForm& f) { f.Close(); });
  form->ShowModal();
  // ShowModal has only just returned from a member function of this form, so a deletion inside the
  // loop would have destroyed the object under its own running code. The release has to wait for
  // the next round of events.
  EXPECT_TRUE(watch) << "not freed inside its own modal loop";
  QApplication::processEvents();
  EXPECT_FALSE(watch);
  EXPECT_EQ(ProbeForm::destroyed - destroyedBefore, 1);
}

TEST(OwnedForms, DieWithTheirOwner) {
  AppHarness app("/disc/");
  const int aliveBefore = ProbeForm::alive;
  // The owner is deleted by hand below, and the boxes are never deleted here: they go as its
  // children. Closing uses the default caHide, so all four forms, the owner and three boxes, are
  // still alive before the delete.
  auto* owner = new ProbeForm(nullptr);
  for (int i = 0; i < 3; ++i) {
    auto* box = new ProbeForm(owner);
    box->Show();
    box->Close();
    EXPECT_FALSE(box->isVisible()) << "closing only hides it";
  }
  EXPECT_EQ(ProbeForm::alive - aliveBefore, 4);
  delete owner;
  EXPECT_EQ(ProbeForm::alive, aliveBefore);
}

// --- the docking rule, on plain widgets ----------------------------------------------

namespace {
// A child of `parent` at `designed`, docked by `align` ("" for none).
QWidget* Docked(QWidget* parent, const char* name, const char* align, QRect designed) {
  auto* w = new QWidget(parent);
  w->setObjectName(name);
  // For an undocked child the property is left out altogether, not set to an empty text, so it
  // stands for a child that has no Align setting.
  if (*align) w->setProperty("Align", QString::fromLatin1(align));
  w->setGeometry(designed);
  return w;
}

// Lays `container`'s docked children out for the size `size`.
void LayOut(QWidget& container, QSize size) {
  // These containers are never shown, and Qt holds back the resize event of a hidden widget. The
  // layout is therefore given its rectangle directly; resize alone would leave the children where
  // they were.
  container.resize(size);
  // ASSERT macros need a function returning void, and a failure leaves only this helper, not the
  // test that called it.
  ASSERT_NE(container.layout(), nullptr);
  container.layout()->setGeometry(QRect(QPoint(), size));
}

// The search goes through all levels below the container, so a name must be unique in the whole
// tree, and it must exist, as the result is used without a check.
QRect At(QWidget& container, const char* name) {
  return container.findChild<QWidget*>(name)->geometry();
}
}  // namespace

// Top, bottom, left and right take the edges in that order whatever the
// children's order, each keeping its own height or width, and the client
// ones fill what is left; a child without an Align setting stays put.
TEST(DockLayout, DocksByPassThenByChildOrderAndTheClientFillsTheRest) {
  // The children are added almost in the reverse of the docking order, so a layout that simply
  // followed child order would fail. Only top1 and top2 share an edge, and there child order
  // decides: top1 lies above top2.
  QWidget container;
  Docked(&container, "client", "alClient", {5, 5, 10, 10});
  Docked(&container, "right", "alRight", {0, 0, 50, 10});
  Docked(&container, "left", "alLeft", {0, 0, 40, 10});
  Docked(&container, "bottom", "alBottom", {0, 0, 10, 30});
  Docked(&container, "top1", "alTop", {0, 0, 10, 20});
  Docked(&container, "top2", "alTop", {0, 0, 10, 5});
  Docked(&container, "free", "", {7, 8, 9, 10});
  TDockLayout::InstallIn(&container);
  struct Case {
    QSize size;
    QRect top1, top2, bottom, left, right, client;
  };
  // At 300 x 200 the top strips use 20 + 5 = 25 and the bottom one starts at 200 - 30 = 170,
  // leaving 170 - 25 = 145 for the sides. The right one starts at 300 - 50 = 250 and the client
  // gets 250 - 40 = 210 in width. At 60 x 40 the bottom strip starts at 10, above the 25 already
  // used, so the height of -15 becomes 0, and the client's width of 10 - 40 becomes 0 as well.
  const Case cases[] = {
      {{300, 200}, {0, 0, 300, 20}, {0, 20, 300, 5}, {0, 170, 300, 30}, {0, 25, 40, 145},
       {250, 25, 50, 145}, {40, 25, 210, 145}},
      {{120, 80}, {0, 0, 120, 20}, {0, 20, 120, 5}, {0, 50, 120, 30}, {0, 25, 40, 25},
       {70, 25, 50, 25}, {40, 25, 30, 25}},
      // Too small for the strips: they overlap, and what is left comes out
      // empty, never negative.
      {{60, 40}, {0, 0, 60, 20}, {0, 20, 60, 5}, {0, 10, 60, 30}, {0, 25, 40, 0},
       {10, 25, 50, 0}, {40, 25, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size.width());
    LayOut(container, c.size);
    EXPECT_EQ(At(container, "top1"), c.top1);
    EXPECT_EQ(At(container, "top2"), c.top2);
    EXPECT_EQ(At(container, "bottom"), c.bottom);
    EXPECT_EQ(At(container, "left"), c.left);
    EXPECT_EQ(At(container, "right"), c.right);
    EXPECT_EQ(At(container, "client"), c.client);
    EXPECT_EQ(At(container, "free"), QRect(7, 8, 9, 10));
  }
  // With a minimum derived from the strips, a layout could keep its window from shrinking to sizes
  // such as the 60 x 40 above.
  EXPECT_EQ(container.layout()->minimumSize(), QSize(0, 0)) << "imposes no minimum";
}

// On an AutoScroll container a control docked to the bottom or right does
// not move up or left of its designed place; elsewhere it does. Containers
// inside get layouts of their own.
TEST(DockLayout, AutoScrollKeepsBottomAndRightAtTheirDesignedPlace) {
  for (bool autoScroll : {false, true}) {
    SCOPED_TRACE(autoScroll ? "AutoScroll" : "plain");
    QWidget container;
    // Set before the layout is installed, along with the designed geometry of the children, which
    // is the place the bottom and right controls are held to.
    container.setProperty("AutoScroll", autoScroll);
    QWidget* panel = Docked(&container, "panel", "alClient", {0, 0, 200, 150});
    // A docked child one level down: it checks that installing on the outer container also gives
    // the panel a layout.
    Docked(panel, "inner", "alTop", {0, 0, 10, 12});
    Docked(&container, "bottom", "alBottom", {0, 150, 200, 30});
    Docked(&container, "right", "alRight", {160, 0, 40, 10});
    TDockLayout::InstallIn(&container);
    ASSERT_NE(panel->layout(), nullptr);
    LayOut(container, {200, 180});
    // At the designed size both kinds of container agree: the bottom strip starts at 180 - 30 =
    // 150 and the right one at 200 - 40 = 160.
    EXPECT_EQ(At(container, "bottom"), QRect(0, 150, 200, 30));
    EXPECT_EQ(At(container, "right"), QRect(160, 0, 40, 150));

    // Smaller than designed, the two part. The plain container moves the strips to 100 - 30 = 70
    // and 120 - 40 = 80, while the AutoScroll one keeps them at 150 and 160, outside the visible
    // area. The bottom strip's width follows the container to 120 in both, and the right strip's
    // height is the space above the bottom one, 70 or 150.
    LayOut(container, {120, 100});
    EXPECT_EQ(At(container, "bottom"), autoScroll ? QRect(0, 150, 120, 30) : QRect(0, 70, 120, 30));
    EXPECT_EQ(At(container, "right"), autoScroll ? QRect(160, 0, 40, 150) : QRect(80, 0, 40, 70));
    // The panel is hidden too, so its own layout also has to be run by hand before the inner child
    // is measured.
    panel->layout()->setGeometry(panel->rect());
    EXPECT_EQ(At(*panel, "inner"), QRect(0, 0, panel->width(), 12));
  }
}

TEST(Placement, CentringFigures) {
  struct Case {
    QSize screen;
    QPoint origin;
  };
  // The origin is half the space left over: (1024 - 604) / 2 = 210 and (768 - 544) / 2 = 112.
  // Where the window is larger than the screen the result is 0, not negative: 480 - 544 = -64
  // gives 0, and so does a shortfall of a single pixel in the last case.
  const Case cases[] = {
      {{1024, 768}, {210, 112}},
      {{640, 480}, {18, 0}},
      {{1920, 1080}, {658, 268}},
      {{603, 543}, {0, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TForm::CenteredOrigin(c.screen, {604, 544}), c.origin) << c.screen.width();
}

TEST(Placement, FitIntoTheScreensUsableArea) {
  struct Case {
    const char* what;
    QRect outer;
    QRect available;
    bool resizable;
    QRect fitted;
  };
  const QRect laptop(0, 0, 1366, 768);
  const QRect scaled150(0, 0, 853, 682);   // 1280 x 1024 at 150 %
  // The area's right and bottom edges are 60 + 1220 = 1280 and 30 + 994 = 1024, so a fit that took
  // its width for its right edge would be 60 pixels out.
  const QRect withPanels(60, 30, 1220, 994);  // a left and a top panel
  // A window is moved only as far as needed: 256 + 544 = 800 passes 768, so the top becomes 768 -
  // 544 = 224 and the left stays. A resizable one is first shrunk to the area: 689 becomes 682,
  // which puts its top at 0. A fixed one that is too large goes to the area's top-left corner and
  // overhangs at the right and bottom. Touching an edge, as 676 + 604 = 1280 does, counts as
  // fitting.
  const Case cases[] = {
      {"fits: unchanged", {303, 256, 604, 544}, {0, 0, 1280, 1024}, false, {303, 256, 604, 544}},
      {"touches the right and bottom edges", {676, 480, 604, 544}, {0, 0, 1280, 1024}, false,
       {676, 480, 604, 544}},
      {"menu window past the bottom", {303, 256, 604, 544}, laptop, false, {303, 224, 604, 544}},
      {"gallery past the bottom", {178, 124, 806, 689}, laptop, true, {178, 79, 806, 689}},
      {"menu window at 150 %", {303, 256, 604, 544}, scaled150, false, {249, 138, 604, 544}},
      {"gallery at 150 %: shrunk to the area's height", {178, 124, 806, 689}, scaled150, true,
       {47, 0, 806, 682}},
      {"fixed size larger than the area: top-left", {100, 100, 900, 700}, scaled150, false,
       {0, 0, 900, 700}},
      {"wider only: shrunk in width, moved up", {10, 600, 1000, 200}, scaled150, true,
       {0, 482, 853, 200}},
      {"past the left and top edges", {-40, -10, 604, 544}, withPanels, false,
       {60, 30, 604, 544}},
      {"past the right edge of an offset area", {1000, 100, 400, 300}, withPanels, false,
       {880, 100, 400, 300}},
      {"second screen to the right", {1300, 900, 604, 544}, {1280, 0, 1024, 768}, false,
       {1300, 224, 604, 544}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FitIntoArea(c.outer, c.available, c.resizable), c.fitted) << c.what;
}

TEST(Placement, OnlyLogicalPixelsShownWholeCount) {
  struct Case {
    QRect area;
    qreal ratio;
    QRect whole;
  };
  // An edge that falls on a fraction of a device pixel moves inward by one logical pixel. At 1.5 a
  // width of 853 ends at 1279.5 and becomes 852. In the last case the left edge 33 lies at 49.5
  // and moves to 34, the right edge 833 lies at 1249.5 and moves to 832, and the width is 832 - 34
  // = 798. The top, 20, lies at 30 exactly and stays.
  const Case cases[] = {
      {{0, 0, 1366, 768}, 1.0, {0, 0, 1366, 768}},
      {{0, 0, 1280, 1024}, 2.0, {0, 0, 1280, 1024}},
      {{0, 0, 1024, 819}, 1.25, {0, 0, 1024, 818}},  // 1280 x 1024 at 125 %
      {{0, 0, 853, 683}, 1.5, {0, 0, 852, 682}},     // 1280 x 1024 at 150 %
      {{33, 20, 800, 600}, 1.5, {34, 20, 798, 600}},  // a panel 49 device pixels wide
  };
  for (const Case& c : cases)
    EXPECT_EQ(WholeLogicalPixels(c.area, c.ratio), c.whole) << c.ratio << " " << c.area.width();
}

TEST(ImageControl, CentresALargerPictureTruncatingTowardZero) {
  TImage image;
  image.resize(223, 121);
  image.setCenter(true);
  image.Picture().Assign(QImage(230, 122, QImage::Format_RGB888));
  // The larger picture gives (223 - 230) / 2 = -3.5 and (121 - 122) / 2 = -0.5, which integer
  // division cuts to -3 and 0. Rounding down, as a shift would, gives -4 and -1 and draws the
  // picture one pixel off.
  EXPECT_EQ(image.PictureOrigin(), QPoint(-3, 0));
  image.Picture().Assign(QImage(100, 50, QImage::Format_RGB888));
  // With room to spare the same division gives 123 / 2 = 61 and 71 / 2 = 35.
  EXPECT_EQ(image.PictureOrigin(), QPoint(61, 35));
}

TEST(PictureLoading, ChoosesTheClassByExtensionAndReportsFailures) {
  AppHarness app("/disc/");
  TempDisc disc;
  // The two garbage files differ only in extension and its case, and both must reach the JPEG
  // reader. The GIF starts with a proper signature but is still refused, since the extension alone
  // chooses the class.
  disc.AddFile("garbage.jpg", "this is not a JPEG file at all");
  disc.AddFile("garbage.JPEG", "this is not a JPEG file at all");
  disc.AddFolder("folder.jpg");
  disc.AddFile("picture.gif", "GIF89a");
  struct Case {
    std::string name;
    std::string error;  // prefix of the message
  };
  const Case cases[] = {
      {disc.Folder() + "garbage.jpg", "JPEG error #"},
      {disc.Folder() + "garbage.JPEG", "JPEG error #"},
      {disc.Folder() + "missing.jpg", "Cannot open file " + disc.Folder() + "missing.jpg"},
      {disc.Folder() + "folder.jpg", "Cannot open file " + disc.Folder() + "folder.jpg"},
      {disc.Folder() + "picture.gif", "Unknown picture file extension (.gif)"},
  };
  for (const Case& c : cases) {
    // A fresh picture for each case, so that Empty afterwards shows that the failed load left
    // nothing behind.
    TPicture picture;
    try {
      picture.LoadFromFile(c.name);
      ADD_FAILURE() << c.name << " loaded";
    } catch (const Exception& e) {
      // rfind with position 0 can match only at the start, so this tests for a prefix. The number
      // after "JPEG error #" is thereby left open.
      EXPECT_EQ(e.Message().rfind(c.error, 0), 0u) << e.Message();
    }
    EXPECT_TRUE(picture.Empty());
  }
}

TEST(Picture, IsScaledSmoothlyAboveOneHundredPercent) {
  // A picture of alternating black and white columns drawn at 200 %: doubled
  // pixels would give only black and white, smooth scaling greys between.
  QImage stripes(8, 4, QImage::Format_RGB32);
  // Even columns are black and odd ones white. The top byte of the pixel value does not matter, as
  // the RGB32 format ignores alpha.
  for (int x = 0; x < 8; ++x)
    for (int y = 0; y < 4; ++y) stripes.setPixel(x, y, x % 2 ? 0xffffffu : 0xff000000u);
  TImage image;
  image.resize(8, 4);
  image.Picture().Assign(stripes);
  QImage canvas(16, 8, QImage::Format_RGB32);
  // With a ratio of 2 the 16 x 8 canvas stands for 8 x 4 logical pixels, exactly the control's
  // size, so each picture pixel covers two device pixels each way.
  canvas.setDevicePixelRatio(2.0);
  canvas.fill(Qt::red);
  image.render(&canvas);
  int greys = 0;
  for (int x = 0; x < 16; ++x) {
    // One row is enough, since the columns are uniform from top to bottom. The limits of 30 and
    // 225 keep nearly black and nearly white pixels from counting as greys.
    const int level = qGray(canvas.pixel(x, 4));
    if (level > 30 && level < 225) ++greys;
  }
  EXPECT_GT(greys, 4);
}

TEST(PictureLoading, APictureDecodedAheadIsTakenOnlyForItsUnchangedFile) {
  AppHarness app("/disc/");
  TempDisc disc;
  const std::string real = disc.Folder() + "real.jpg";
  disc.CopyFile("real.jpg", TestData("baseline_420_75x45.jpg"));
  // The size and colour differ from the 75 x 45 JPEG on the disc, so the result shows whether a
  // picture came from the offer or from the file.
  QImage ahead(8, 4, QImage::Format_RGB888);
  ahead.fill(Qt::green);

  // Unchanged: the picture decoded ahead, once.
  TPicture picture;
  // The stamp is taken from the file as it is now. Loading compares it with the file's state at
  // that moment, and an offer is used up by the load that takes it.
  TPicture::OfferPreloaded(real, ahead, StampOf(real));
  picture.LoadFromFile(real);
  EXPECT_EQ(picture.Image(), ahead);
  picture.LoadFromFile(real);
  EXPECT_EQ(picture.Width(), 75) << "read from the file the second time";

  // Another name is read from its file, and leaves the offer for its own.
  TPicture::OfferPreloaded(real, ahead, StampOf(real));
  disc.CopyFile("other.jpg", TestData("baseline_420_75x45.jpg"));
  picture.LoadFromFile(disc.Folder() + "other.jpg");
  EXPECT_EQ(picture.Width(), 75);
  picture.LoadFromFile(real);
  EXPECT_EQ(picture.Image(), ahead);

  // Changed since it was read: read again, failing as the file now does.
  TPicture::OfferPreloaded(real, ahead, StampOf(real));
  // Overwriting the file makes the stamp out of date. The EJPEG below proves that the new content
  // was really read: had the offer been taken, the load would have succeeded.
  disc.AddFile("real.jpg", "no longer a JPEG");
  EXPECT_THROW(picture.LoadFromFile(real), EJPEG);
  // A failed load must not clear or half replace what is already shown. Here the picture taken
  // before the change survives.
  EXPECT_EQ(picture.Image(), ahead) << "the failed load kept the picture";
}

TEST(LinkLabel, HoverSwapsTheLookAndAClickOpensTheTrimmedTarget) {
  AppHarness app("/disc/");
  QWidget parent;
  auto* link = new TAsUrlLabel(&parent);
  link->setGeometry(16, 97, 145, 13);
  link->setCaption("cdrom@veltra.example.org");
  link->setHoverCaption("cdrom@veltra.example.org");
  // White space on both sides, of several kinds, must be gone from the target by the time it
  // reaches the shell, as checked below.
  link->setUrl(" \tmailto:cdrom@veltra.example.org \r\n");
  QFont underlined = link->font();
  underlined.setUnderline(true);
  link->setFont(underlined);
  link->setFontColor(Qt::blue);
  QFont plain = underlined;
  plain.setUnderline(false);
  // Only the underline and the colour differ between the two looks; the captions are equal. The
  // font and colour checks therefore carry the hover test, and the caption check shows that the
  // text survives the swap.
  link->setHoverFont(plain);
  link->setHoverFontColor(Qt::red);
  parent.show();

  HoverEnter(link);
  EXPECT_EQ(link->CurrentFontColor(), QColor(Qt::red));
  EXPECT_FALSE(link->font().underline());
  EXPECT_EQ(link->Caption(), "cdrom@veltra.example.org");
  HoverLeave(link);
  EXPECT_EQ(link->CurrentFontColor(), QColor(Qt::blue));
  EXPECT_TRUE(link->font().underline());

  QTest::mouseClick(link, Qt::LeftButton);
  // The second click has to open the target again, so two calls are expected.
  QTest::mouseClick(link, Qt::LeftButton);
  ASSERT_EQ(app.shell.calls.size(), 2u);
  const shell::Call& call = app.shell.calls[0];
  EXPECT_EQ(call.api, shell::Call::Api::ShellExecuteA);
  EXPECT_EQ(call.owner, shell::Owner::kDesktop);
  EXPECT_EQ(call.verb, "Open");
  EXPECT_EQ(call.file, "mailto:cdrom@veltra.example.org");
  // Parameters and directory must be absent, which is not the same as being passed as empty
  // strings.
  EXPECT_EQ(call.parameters, std::nullopt);
  EXPECT_EQ(call.directory, std::nullopt);
  EXPECT_EQ(call.show, 1);
}

TEST(HotTrackButton, FillsWithItsHotTrackColourOnlyWhileThePointerIsOver) {
  QWidget parent;
  auto* button = new TLbSpeedButton(&parent);
  button->setHotTrackColor(QColor(235, 234, 224));
  parent.show();
  // The normal colour is read from the button before the pointer enters, not written down here, so
  // the test does not depend on the platform's palette.
  const QColor face = button->CurrentFaceColor();
  HoverEnter(button);
  EXPECT_EQ(button->CurrentFaceColor(), QColor(235, 234, 224));
  HoverLeave(button);
  EXPECT_EQ(button->CurrentFaceColor(), face);
  EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
}

TEST(RadioGroup, ClickFiresOnEveryChangeOfSelectionAndOnlyThen) {
  QWidget parent;
  auto* group = new TRadioGroup(&parent);
  group->setItems({"Bulletins", "Open Files", "Vorn Papers"});
  group->setGeometry(0, 0, 169, 100);
  int clicks = 0;
  QObject::connect(group, &TRadioGroup::OnClick, [&] { ++clicks; });
  parent.show();

  // Three ways to select item 0 follow, and only the first changes the selection, so the count
  // stays at 1. Setting the index from code fires OnClick just as a click does.
  group->SetItemIndex(0);  // none -> 0 is a change
  group->SetItemIndex(0);
  QTest::mouseClick(group->Button(0), Qt::LeftButton, Qt::KeyboardModifiers(), QPoint(6, 6));
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(group->Button(0)->isChecked()) << "clicking the selected item keeps it";

  QTest::mouseClick(group->Button(2), Qt::LeftButton, Qt::KeyboardModifiers(), QPoint(6, 6));
  EXPECT_EQ(group->ItemIndex(), 2);
  EXPECT_EQ(clicks, 2);
  EXPECT_FALSE(group->Button(0)->isChecked());

  // The arrow keys move the selection, wrapping round.
  QTest::keyClick(group->Button(2), Qt::Key_Down);
  EXPECT_EQ(group->ItemIndex(), 0);
  QTest::keyClick(group->Button(0), Qt::Key_Up);
  EXPECT_EQ(group->ItemIndex(), 2);
  // Two changes came before the keys. Down on the last item wraps to the first and Up on the first
  // wraps to the last, each firing once: 2 + 2 = 4.
  EXPECT_EQ(clicks, 4);
}

TEST(RadioGroup, IsOneTabStopEnteredOnItsSelectedItem) {
  QWidget parent;
  auto* before = new QLineEdit(&parent);
  auto* group = new TRadioGroup(&parent);
  auto* after = new QLineEdit(&parent);
  group->setItems({"Bulletins", "Open Files", "Vorn Papers"});
  group->setGeometry(0, 30, 169, 100);
  after->move(0, 140);
  // The pairs are given from first to last, because each call places its second widget directly
  // after its first in the tab chain.
  QWidget::setTabOrder(before, group);
  QWidget::setTabOrder(group, after);
  int clicks = 0;
  QObject::connect(group, &TRadioGroup::OnClick, [&] { ++clicks; });
  parent.show();
  parent.activateWindow();
  // Keyboard focus exists only in an active window. Without it focusWidget would return null and
  // the checks below would mean nothing, so the test stops here.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&parent));
  group->SetItemIndex(1);
  // Selecting item 1 has itself fired OnClick. The count starts afresh so that the 0 expected
  // below speaks of the keys alone.
  clicks = 0;

  before->setFocus();
  QTest::keyClick(before, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), group->Button(1)) << "Tab enters on the selected item";
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), after) << "and the next Tab leaves the group";
  QTest::keyClick(after, Qt::Key_Tab, Qt::ShiftModifier);
  // Coming from behind, the focus must also land on the selected item, not on the last one in the
  // group.
  EXPECT_EQ(QApplication::focusWidget(), group->Button(1));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  EXPECT_EQ(group->ItemIndex(), 1) << "Space on the selected item changes nothing";
  EXPECT_EQ(clicks, 0);

  // The arrows move the selection and the focus with it; Tab leaves from there.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  EXPECT_EQ(group->ItemIndex(), 2);
  EXPECT_EQ(QApplication::focusWidget(), group->Button(2));
  EXPECT_EQ(clicks, 1);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), after);
  QTest::keyClick(after, Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), group->Button(2));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), before) << "Shift+Tab leaves the group at once";
}

TEST(RadioGroup, AClickAnywhereOnAnItemsRowSelectsIt) {
  QWidget parent;
  auto* group = new TRadioGroup(&parent);
  group->setItems({"Bulletins", "Open Files", "Vorn Papers", "Figures"});
  group->setGeometry(16, 61, 169, 100);
  parent.show();
  // Starting on another item makes the later selection of item 2 a real change.
  group->SetItemIndex(0);
  const QRect inner = group->contentsRect();
  int row = 0;
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    QRadioButton* item = group->Button(i);
    // The rows tile the group's inner area, one below the other.
    EXPECT_EQ(item->geometry().left(), inner.left());
    EXPECT_EQ(item->geometry().right(), inner.right());
    EXPECT_GE(item->geometry().top(), row);
    // QRect::bottom is the last row inside the rectangle, so one more is the first free one. The
    // next item may start there or lower, but must not overlap.
    row = item->geometry().bottom() + 1;
  }
  // Far right of the third row, well past its text.
  const QPoint farRight(inner.right() - 1, group->Button(2)->geometry().center().y());
  // mouseClick hands the event straight to the widget it is given, whatever lies at that point.
  // This check is what proves that a real click there would reach the third item.
  EXPECT_EQ(group->childAt(farRight), group->Button(2));
  QTest::mouseClick(group->Button(2), Qt::LeftButton, Qt::KeyboardModifiers(),
                    group->Button(2)->mapFrom(group, farRight));
  EXPECT_EQ(group->ItemIndex(), 2);
}

// --- what a screen reader reads -------------------------------------------------

QAccessibleInterface* Accessible(QObject* o) { return QAccessible::queryAccessibleInterface(o); }

// A control without actions may have no action interface, and then gives an empty list. The caller
// must pass an interface that is not null.
QStringList Actions(QAccessibleInterface* iface) {
  return iface->actionInterface() ? iface->actionInterface()->actionNames() : QStringList();
}

TEST(Accessible, FormsAreDialogsModalOnlyWhileShownModally) {
  AppHarness app("/disc/");
  ModalScript script;
  auto form = NewForm<ProbeForm>(nullptr);
  form->setWindowTitle("Probe");
  // The same interface is asked again after the modal run, so the state has to be read from the
  // form on each call, not stored when the interface is made.
  QAccessibleInterface* iface = Accessible(form.get());
  ASSERT_NE(iface, nullptr);
  EXPECT_EQ(iface->role(), QAccessible::Dialog) << "only the main window is a frame";
  EXPECT_EQ(iface->text(QAccessible::Name), "Probe");
  EXPECT_FALSE(iface->state().modal);
  script.Then([&](TForm& f) {
    EXPECT_TRUE(Accessible(&f)->state().modal);
    f.Close();
  });
  form->ShowModal();
  EXPECT_EQ(script.Remaining(), 0);
  EXPECT_FALSE(iface->state().modal);
}

TEST(Accessible, LinksAreNamedByTheirCaptionAndTheirPressDoesWhatAClickDoes) {
  AppHarness app("/disc/");
  QWidget parent;
  auto* link = new TAsUrlLabel(&parent);
  link->setCaption("geo@veltra.example.org");
  // The trailing space tells two paths apart: the description repeats the address as it was set,
  // while the shell call at the end receives it trimmed.
  link->setUrl("mailto:geo@veltra.example.org ");
  int clicks = 0;
  QObject::connect(link, &TAsUrlLabel::OnClick, [&] { ++clicks; });
  QAccessibleInterface* iface = Accessible(link);
  ASSERT_NE(iface, nullptr);
  EXPECT_EQ(iface->role(), QAccessible::Link);
  EXPECT_EQ(iface->text(QAccessible::Name), "geo@veltra.example.org");
  EXPECT_EQ(iface->text(QAccessible::Description), "mailto:geo@veltra.example.org ");
  ASSERT_TRUE(Actions(iface).contains(QAccessibleActionInterface::pressAction()));
  EXPECT_EQ(link->focusPolicy(), Qt::NoFocus) << "the action gives the link no focus";
  // The press must take the click's whole path: one OnClick and one call to the shell, without the
  // link being shown or focused.
  iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(clicks, 1);
  ASSERT_EQ(app.shell.calls.size(), 1u);
  EXPECT_EQ(app.shell.calls[0].file, "mailto:geo@veltra.example.org");
}

TEST(Accessible, RadioItemsAreRadioButtonsToggledThroughTheirGroup) {
  AppHarness app("/disc/");
  QWidget parent;
  auto* group = new TRadioGroup(&parent);
  group->setTitle("Publication Type");
  group->setItems({"Bulletins", "Open Files"});
  // Selected before the counter is connected, so that this change is not counted.
  group->SetItemIndex(0);
  int clicks = 0;
  QObject::connect(group, &TRadioGroup::OnClick, [&] { ++clicks; });
  EXPECT_EQ(Accessible(group)->text(QAccessible::Name), "Publication Type");
  QAccessibleInterface* first = Accessible(group->Button(0));
  QAccessibleInterface* second = Accessible(group->Button(1));
  for (auto* item : {first, second}) {
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->role(), QAccessible::RadioButton);
    EXPECT_TRUE(item->state().checkable);
  }
  EXPECT_EQ(second->text(QAccessible::Name), "Open Files");
  EXPECT_TRUE(first->state().checked);
  EXPECT_FALSE(second->state().checked);

  // Toggling an item selects it as a click does; toggling the selected one
  // keeps it selected and raises nothing.
  const QString toggle = QAccessibleActionInterface::toggleAction();
  ASSERT_TRUE(Actions(second).contains(toggle));
  second->actionInterface()->doAction(toggle);
  EXPECT_EQ(group->ItemIndex(), 1);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(second->state().checked);
  EXPECT_FALSE(first->state().checked);
  // A plain check box would be unchecked by a second toggle. In the group that would leave nothing
  // selected, so the item stays checked and no OnClick follows.
  second->actionInterface()->doAction(toggle);
  EXPECT_EQ(group->ItemIndex(), 1);
  EXPECT_TRUE(second->state().checked);
  EXPECT_EQ(clicks, 1);
}

TEST(Accessible, TheStatusBarIsNamedByItsText) {
  AppHarness app("/disc/");
  TStatusBar bar;
  QAccessibleInterface* iface = Accessible(&bar);
  ASSERT_NE(iface, nullptr);
  EXPECT_EQ(iface->role(), QAccessible::StatusBar);
  EXPECT_EQ(iface->text(QAccessible::Name), "");
  // The byte E9 is an e with an acute accent in Windows-1252, while a lone E9 followed by a space
  // is not valid UTF-8. The check below would fail if the text were read as UTF-8.
  bar.SetSimpleText("Caf\xE9 table");  // Windows-1252, as the program's text is
  EXPECT_EQ(iface->text(QAccessible::Name), QString::fromUtf8("Café table"));
}

}  // namespace

#include "widgets_test.moc"
