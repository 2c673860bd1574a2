/*
 * Sets up the surroundings of a window test and works its widgets through Qt events. The harness
 * lends its own presenter and shell members to the application, so they must be withdrawn before
 * it is destroyed. A modal dialog blocks its caller, so a script answers from the event loop: the
 * filter sees the show, a zero timer calls Run, and Run takes one step off the queue. The click
 * helpers report a missing target as a test failure.
 */
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QPointer>

#include <QEnterEvent>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <random>

#include "widgets/accessibility.h"
#include "widgets/controls.h"
#include "widgets/forms.h"
#include "widgets/radio_group.h"

namespace fs = std::filesystem;

TempDisc::TempDisc() {
  std::random_device rd;
  root_ = fs::temp_directory_path() / ("tesselcd-disc-" + std::to_string(rd()));
  fs::create_directories(root_);
}

TempDisc::~TempDisc() {
  std::error_code ec;
  // With an error code, a removal that fails does not throw out of the destructor.
  fs::remove_all(root_, ec);
}

void TempDisc::AddFile(const std::string& relative, const std::string& content) {
  const fs::path p = root_ / relative;
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << content;
}

void TempDisc::AddFolder(const std::string& relative) { fs::create_directories(root_ / relative); }

void TempDisc::CopyFile(const std::string& relative, const fs::path& from) {
  const fs::path p = root_ / relative;
  fs::create_directories(p.parent_path());
  fs::copy_file(from, p, fs::copy_options::overwrite_existing);
}

AppHarness::AppHarness(const std::string& programFolder) : savedCwd_(fs::current_path()) {
  Application()->SetPresenter(&presenter);
  shell::SetBackend(&shell);
  Application()->Initialize();
  InstallAccessibility();
  Application()->SetTitle("Tessel Interactive CD");
  // Joined as plain text, so the folder must end in its delimiter: "/tmp/d/" gives
  // "/tmp/d/TesselCD".
  Application()->OverrideExeName(programFolder + "TesselCD");
}

AppHarness::~AppHarness() {
  // Forms are destroyed and queued events run while the recorders are still in place; the pointers
  // to them are cleared afterwards, before the members themselves go.
  Application()->DestroyForms();
  QApplication::processEvents();
  Application()->OverrideExeName("");
  Application()->SetPresenter(nullptr);
  shell::SetBackend(nullptr);
  std::error_code ec;
  fs::current_path(savedCwd_, ec);
}

ModalScript::ModalScript() { QApplication::instance()->installEventFilter(this); }

ModalScript::~ModalScript() { QApplication::instance()->removeEventFilter(this); }

bool ModalScript::eventFilter(QObject* watched, QEvent* event) {
  // The show that the program asks for; the window system's own show events
  // of the same window come after it.
  if (event->type() == QEvent::Show && !event->spontaneous() && watched->isWidgetType()) {
    auto* w = static_cast<QWidget*>(watched);
    if (w->isWindow() && w->isModal()) {
      // Once the modal run is under way, as a user's first click would be.
      QTimer::singleShot(0, this, [this, shown = QPointer<QWidget>(w)] { Run(shown); });
    }
  }
  return QObject::eventFilter(watched, event);
}

void ModalScript::Run(QPointer<QWidget> shown) {
  // Between the show and this call the window may have been deleted (the QPointer is then null),
  // hidden or ended; no step is used up for it.
  if (!shown || !shown->isVisible() || !shown->isModal()) return;
  auto* form = qobject_cast<TForm*>(shown.data());
  // A modal window that is no TForm fails even with steps left, and those stay queued.
  if (steps_.empty() || !form) {
    ADD_FAILURE() << "unexpected modal window " << shown->objectName().toStdString();
    shown->close();
    if (form) form->SetModalResult(mrCancel);
    return;
  }
  // Off the queue before it runs, since a step may open a dialog itself: with A and B queued, a
  // dialog opened inside A gets B.
  auto step = std::move(steps_.front());
  steps_.pop_front();
  step(*form);
}

void ClickControl(QWidget& form, const char* name) {
  if (auto* button = Control<QAbstractButton>(form, name)) QTest::mouseClick(button, Qt::LeftButton);
}

void PickRadio(TRadioGroup* group, int item) {
  ASSERT_NE(group, nullptr);
  QAbstractButton* button = group->Button(item);
  ASSERT_NE(button, nullptr) << "item " << item;
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

void PickRadio(QWidget& form, const char* group, int item) {
  PickRadio(Control<TRadioGroup>(form, group), item);
}

namespace {
QPoint EntryCentre(QAbstractItemView* list, int row) {
  // The rectangle is in viewport coordinates, so the callers click on the viewport, not on the
  // list.
  const QRect r = list->visualRect(list->model()->index(row, 0));
  EXPECT_TRUE(r.isValid()) << "entry " << row;
  return r.center();
}
}  // namespace

void ClickEntry(QAbstractItemView* list, int row) {
  ASSERT_NE(list, nullptr);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, EntryCentre(list, row));
}

void DoubleClickEntry(QAbstractItemView* list, int row) {
  ASSERT_NE(list, nullptr);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, EntryCentre(list, row));
}

void ExpectEnterAndEscapeDoNothing(TForm& form) {
  // Null when the form has no focus widget; then the keys go to the form alone.
  QWidget* focused = form.focusWidget();
  for (QWidget* target : {static_cast<QWidget*>(&form), focused}) {
    if (!target) continue;
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
      QTest::keyClick(target, key);
      EXPECT_TRUE(form.isVisible()) << "key " << key;
      EXPECT_EQ(form.ModalResult(), mrNone) << "key " << key;
    }
  }
}

void HoverEnter(QWidget* w) {
  const QPointF local(2, 2);
  QEnterEvent e(local, w->mapToGlobal(local), w->mapToGlobal(local));
  QApplication::sendEvent(w, &e);
}

void HoverLeave(QWidget* w) {
  QEvent e(QEvent::Leave);
  QApplication::sendEvent(w, &e);
}

// Follows the focus chain, which is a ring, until it is back at `first`; that must be a widget
// inside the form, as the climb to a top-level control ends only at a direct child of it.
std::vector<std::string> TabOrder(TForm& f, QWidget* first) {
  std::vector<std::string> order;
  QWidget* w = first;
  do {
    if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isVisibleTo(&f)) {
      QWidget* control = w;
      while (control->parentWidget() != &f) control = control->parentWidget();
      const std::string name = control->objectName().toStdString();
      // Only the last name is compared: three neighbouring buttons of one group add its name once,
      // but a control the chain comes back to later is listed again.
      if (order.empty() || order.back() != name) order.push_back(name);
    }
    w = w->nextInFocusChain();
  } while (w != first);
  return order;
}

void ExpectPlaced(QWidget& form, std::initializer_list<Placed> placed) {
  for (const Placed& p : placed) {
    auto* w = form.findChild<QWidget*>(p.name);
    // Ends this call at the first missing control; the array overload passes entries singly, so
    // its others are still checked.
    ASSERT_NE(w, nullptr) << p.name;
    EXPECT_EQ(w->geometry(), p.rect) << p.name;
    if (auto* b = qobject_cast<TLbSpeedButton*>(w)) {
      EXPECT_EQ(b->text(), p.text);
      EXPECT_EQ(b->focusPolicy(), Qt::NoFocus);
      // A TColor has red in its lowest byte: 0xEB is 235, 0xEA is 234, 0xE0 is 224.
      EXPECT_EQ(b->HotTrackColor(), QColor(235, 234, 224)) << "TColor 0x00E0EAEB";
    } else if (auto* g = qobject_cast<TRadioGroup*>(w)) {
      EXPECT_EQ(g->title(), p.text);
    }
  }
}

fs::path TestData(const std::string& name) { return fs::path(TESSEL_TEST_DATA_DIR) / name; }
