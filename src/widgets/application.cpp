#include "widgets/application.h"

#include <QApplication>
#include <QEventLoop>
#include <QFont>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "host/host.h"
#include "widgets/accessibility.h"

namespace {

QString Display(const std::string& bytes) {
  return QString::fromStdString(host::ToDisplayUtf8(bytes));
}

class QtPresenter final : public Presenter {
 public:
  int Present(const MessageBoxRequest& request) override {
    QMessageBox box;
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

constexpr shell::api::HWND kApplicationWindow = 0x20020;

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
  InstallAccessibility();
  // Closing the last window must not end the program behind our back: only
  // the main window's close does, through Terminate.
  QApplication::setQuitOnLastWindowClosed(false);
  // The layouts name the Windows dialog font; elsewhere take one with
  // similar metrics, so captions fit their controls.
  const QStringList similar = {"Microsoft Sans Serif", "Tahoma", "Liberation Sans", "Arial",
                               "Nimbus Sans", "DejaVu Sans"};
  QFont::insertSubstitutions("MS Sans Serif", similar);
}

void TApplication::AdoptForm(TForm* form) {
  ownedForms_.push_back(form);
  if (!mainForm_) mainForm_ = form;
}

void TApplication::FormDestroyed(TForm* form) {
  ownedForms_.erase(std::remove(ownedForms_.begin(), ownedForms_.end(), form), ownedForms_.end());
  if (mainForm_ == form) mainForm_ = nullptr;
}

void TApplication::Run() {
  if (!mainForm_ || terminated_) return;
  mainForm_->Show();
  if (terminated_) return;
  QEventLoop loop;
  loop_ = &loop;
  dispatch::LoopFrame frame;
  loop.exec();
  loop_ = nullptr;
}

void TApplication::Terminate() {
  terminated_ = true;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* form = qobject_cast<TForm*>(w); form && form->loop_) form->loop_->exit();
  }
  if (loop_) loop_->exit();
}

void TApplication::DestroyForms() {
  while (!ownedForms_.empty()) {
    TForm* form = ownedForms_.back();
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

shell::api::HWND TApplication::Handle() const { return kApplicationWindow; }

Presenter* TApplication::SetPresenter(Presenter* presenter) {
  Presenter* old = presenter_ == defaultPresenter_.get() ? nullptr : presenter_;
  presenter_ = presenter ? presenter : defaultPresenter_.get();
  return old;
}

void TApplication::NotifyModalShown(TForm& form) {
  if (!modalObserver_) return;
  QTimer::singleShot(0, &form, [this, f = &form] {
    if (modalObserver_ && f->IsModal()) modalObserver_(*f);
  });
}

void ShowMessage(const std::string& text) { Application()->ShowMessage(text); }

void MessageBeep(unsigned type) { Application()->Beep(type); }

// --- dispatch ---------------------------------------------------------------

namespace dispatch {
namespace {
Scope* current = nullptr;
struct PendingClose {
  QPointer<TForm> form;
  const Scope* scope;
};
std::vector<PendingClose>& Pending() {
  static std::vector<PendingClose> pending;
  return pending;
}
}  // namespace

Scope::Scope() : outer_(current) { current = this; }

Scope::~Scope() {
  auto& pending = Pending();
  for (std::size_t i = 0; i < pending.size();) {
    if (pending[i].scope != this) {
      ++i;
      continue;
    }
    QPointer<TForm> form = pending[i].form;
    pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
    if (form) {
      try {
        DeferredCloseNow(form);
      } catch (...) {
        Application()->HandleException();
      }
    }
    i = 0;
  }
  current = outer_;
}

LoopFrame::LoopFrame() : saved_(current) { current = nullptr; }
LoopFrame::~LoopFrame() { current = saved_; }

bool DeferClose(TForm* form) {
  if (!current) return false;
  auto& pending = Pending();
  for (const auto& p : pending)
    if (p.form == form) return true;
  pending.push_back({form, current});
  return true;
}

void Forget(TForm* form) {
  auto& pending = Pending();
  pending.erase(std::remove_if(pending.begin(), pending.end(),
                               [form](const PendingClose& p) { return p.form == form; }),
                pending.end());
}
}  // namespace dispatch
