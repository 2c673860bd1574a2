#include "support/test_support.h"

#include <QPointer>
#include <QTimer>

#include "widgets/accessibility.h"

#include <gtest/gtest.h>

#include <QEnterEvent>
#include <fstream>
#include <random>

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
  Application()->OverrideExeName(programFolder + "TesselCD");
}

AppHarness::~AppHarness() {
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
  // A form shown for its modal run gets the next step once its run has
  // started (the step is queued before exec() enters its loop).
  auto* form = qobject_cast<TForm*>(watched);
  if (form && event->type() == QEvent::Show && form->IsModal()) {
    QTimer::singleShot(0, form, [this, f = QPointer<TForm>(form)] {
      if (!f || !f->IsModal()) return;
      if (steps_.empty()) {
        ADD_FAILURE() << "unexpected modal form " << f->objectName().toStdString();
        f->SetModalResult(mrCancel);
        return;
      }
      auto step = std::move(steps_.front());
      steps_.pop_front();
      step(*f);
    });
  }
  return false;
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

std::vector<std::string> TabOrder(TForm& f, QWidget* first) {
  std::vector<std::string> order;
  QWidget* w = first;
  do {
    if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isVisibleTo(&f)) {
      QWidget* control = w;
      while (control->parentWidget() != &f) control = control->parentWidget();
      const std::string name = control->objectName().toStdString();
      if (order.empty() || order.back() != name) order.push_back(name);
    }
    w = w->nextInFocusChain();
  } while (w != first);
  return order;
}

void ExpectPlaced(QWidget& form, std::initializer_list<Placed> placed) {
  for (const Placed& p : placed) {
    auto* w = form.findChild<QWidget*>(p.name);
    ASSERT_NE(w, nullptr) << p.name;
    EXPECT_EQ(w->geometry(), p.rect) << p.name;
    if (auto* b = qobject_cast<TLbSpeedButton*>(w)) {
      EXPECT_EQ(b->text(), p.text);
      EXPECT_EQ(b->focusPolicy(), Qt::NoFocus);
      EXPECT_EQ(b->HotTrackColor(), QColor(235, 234, 224)) << "TColor 0x00E0EAEB";
    } else if (auto* g = qobject_cast<TRadioGroup*>(w)) {
      EXPECT_EQ(g->title(), p.text);
    }
  }
}

fs::path TestData(const std::string& name) { return fs::path(TESSEL_TEST_DATA_DIR) / name; }
