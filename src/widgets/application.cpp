#include "widgets/application.h"

#include <QApplication>
#include <QFont>
#include <QMessageBox>
#include <QWidget>
#include <algorithm>

#include "host/host.h"
#include "widgets/window_system.h"

namespace {

QString Display(const std::string& bytes) {
  return QString::fromStdString(host::ToDisplayUtf8(bytes));
}

class QtPresenter final : public Presenter {
 public:
  int Present(const MessageBoxRequest& request) override {
    // Owned by the window it was raised from, so it stays above it and
    // gets no taskbar entry of its own; modal to all of the program.
    QMessageBox box(windowing::OpeningWindow());
    box.setWindowTitle(Display(request.caption));
    box.setText(Display(request.text));
    box.setTextFormat(Qt::PlainText);
    switch (request.flags & 0xF0) {
      case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
      case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
      case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
      case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
      default: box.setIcon(QMessageBox::NoIcon); break;
    }
    switch (request.flags & 0x0F) {
      case MB_OKCANCEL: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
      case MB_YESNO: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
      default: box.setStandardButtons(QMessageBox::Ok); break;
    }
    box.setWindowModality(Qt::ApplicationModal);
    switch (box.exec()) {
      case QMessageBox::Cancel: return IDCANCEL;
      case QMessageBox::Yes: return IDYES;
      case QMessageBox::No: return IDNO;
      default: return IDOK;
    }
  }
  void Beep(unsigned) override { QApplication::beep(); }
};

}  // namespace

TApplication* Application() {
  static TApplication app;
  return &app;
}

TApplication::TApplication() : defaultPresenter_(std::make_unique<QtPresenter>()) {
  presenter_ = defaultPresenter_.get();
}

TApplication::~TApplication() = default;

void TApplication::Initialize() {
  terminated_ = false;
  // Closing the last window must not end the program behind our back: only
  // the main window's close does, through Terminate.
  QApplication::setQuitOnLastWindowClosed(false);
  // The layouts name the Windows dialog font; elsewhere take one with
  // similar metrics, so captions fit their controls.
  const QStringList similar = {"Microsoft Sans Serif", "Tahoma", "Liberation Sans", "Arial",
                               "Nimbus Sans", "DejaVu Sans"};
  QFont::insertSubstitutions("MS Sans Serif", similar);
}

void TApplication::AdoptForm(QWidget* form) {
  ownedForms_.push_back(form);
  if (!mainForm_) mainForm_ = form;
  QObject::connect(form, &QObject::destroyed, [this, form] {
    ownedForms_.erase(std::remove(ownedForms_.begin(), ownedForms_.end(), form), ownedForms_.end());
    if (mainForm_ == form) mainForm_ = nullptr;
  });
}

void TApplication::Run() {
  if (!mainForm_ || terminated_) return;
  mainForm_->show();
  if (terminated_) return;
  running_ = true;
  QApplication::exec();
  running_ = false;
}

void TApplication::Terminate() {
  terminated_ = true;
  // exit() rather than quit(): quit() first asks every window to close,
  // and the forms' own close rules (the main window's close ends the
  // program) would run once more.
  if (running_) QCoreApplication::exit(0);
}

void TApplication::DestroyForms() {
  while (!ownedForms_.empty()) {
    QWidget* form = ownedForms_.back();
    ownedForms_.pop_back();
    delete form;
  }
  mainForm_ = nullptr;
}

const char* TApplication::GenericErrorText() {
  return "An unexpected error occurred in the program.";
}

std::string TApplication::ErrorBoxText(const std::string& message) {
  std::string text = message;
  if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.'))
    text += '.';
  return text;
}

void TApplication::ShowException(const Exception& e) {
  presenter_->Present({MessageBoxRequest::Kind::StandardError, ErrorBoxText(e.Message()), title_,
                       MB_OK | MB_ICONSTOP});
}

void TApplication::HandleException() noexcept {
  try {
    try {
      throw;
    } catch (const Exception& e) {
      ShowException(e);
    } catch (const std::bad_alloc&) {
      ShowException(EOutOfMemory("Out of memory"));
    } catch (...) {
      presenter_->Present({MessageBoxRequest::Kind::StandardError, GenericErrorText(), title_,
                           MB_OK | MB_ICONSTOP});
    }
  } catch (...) {
    // Reporting failed as well; there is nobody left to tell.
  }
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  return presenter_->Present({MessageBoxRequest::Kind::MessageBox, text, caption, flags});
}

void TApplication::ShowMessage(const std::string& text) {
  presenter_->Present({MessageBoxRequest::Kind::ShowMessage, text, title_, MB_OK});
}

void TApplication::Beep(unsigned type) { presenter_->Beep(type); }

std::string TApplication::ExeName() const {
  return exeNameOverride_.empty() ? host::ExeName() : exeNameOverride_;
}

Presenter* TApplication::SetPresenter(Presenter* presenter) {
  Presenter* old = presenter_ == defaultPresenter_.get() ? nullptr : presenter_;
  presenter_ = presenter ? presenter : defaultPresenter_.get();
  return old;
}

void ShowMessage(const std::string& text) { Application()->ShowMessage(text); }

void MessageBeep(unsigned type) { Application()->Beep(type); }

QWidget* windowing::OpeningWindow() {
  if (QWidget* w = QApplication::activeModalWidget()) return w;
  if (QWidget* w = QApplication::activeWindow()) return w;
  QWidget* main = Application()->MainForm();
  return main && main->isVisible() ? main : nullptr;
}
