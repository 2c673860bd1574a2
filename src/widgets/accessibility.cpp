#include "widgets/accessibility.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <utility>

#include "host/host.h"
#include "widgets/application.h"
#include "widgets/controls.h"
#include "widgets/forms.h"
#include "widgets/image_aspect.h"
#include "widgets/radio_group.h"
#include "widgets/status_bar.h"

namespace {

// A window: the main window is a frame, every other form a dialog; modal
// while it runs its modal loop.
class FormAccessible : public QAccessibleWidget {
 public:
  explicit FormAccessible(TForm* form) : QAccessibleWidget(form, QAccessible::Dialog) {}
  QAccessible::Role role() const override {
    const TApplication* app = Application();
    return app && app->MainForm() == widget() ? QAccessible::Window : QAccessible::Dialog;
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.modal = static_cast<const TForm*>(widget())->IsModal();
    return s;
  }
};

// A widget with one action, which does what a click does while the widget
// is enabled (`action`; the press action is taken for it as well).
class ClickAccessible : public QAccessibleWidget {
 public:
  ClickAccessible(QWidget* w, QAccessible::Role role, QString action)
      : QAccessibleWidget(w, role), action_(std::move(action)) {}
  QStringList actionNames() const override {
    QStringList names;
    if (widget()->isEnabled()) names << action_;
    return names << QAccessibleWidget::actionNames();
  }
  void doAction(const QString& name) override {
    if (name == action_ || name == pressAction()) {
      if (widget()->isEnabled()) Click();
      return;
    }
    QAccessibleWidget::doAction(name);
  }

 protected:
  virtual void Click() = 0;

 private:
  QString action_;
};

// An item of a radio group. The group keeps the one selection itself (its
// items are not exclusive among themselves, which Qt would report as check
// boxes); toggling an item is a click on it, so the group's rule and its
// click handler apply.
class RadioItemAccessible : public ClickAccessible {
 public:
  explicit RadioItemAccessible(QAbstractButton* item)
      : ClickAccessible(item, QAccessible::RadioButton, toggleAction()) {}
  QAbstractButton* Item() const { return static_cast<QAbstractButton*>(widget()); }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return Item()->text();
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.checkable = true;
    s.checked = Item()->isChecked();
    return s;
  }

 protected:
  void Click() override { Item()->click(); }
};

// A link label: its caption, its address as description; pressing it does
// what a click does.
class LinkAccessible : public ClickAccessible {
 public:
  explicit LinkAccessible(TAsUrlLabel* link)
      : ClickAccessible(link, QAccessible::Link, pressAction()) {}
  TAsUrlLabel* Link() const { return static_cast<TAsUrlLabel*>(widget()); }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return Link()->Caption();
    if (t == QAccessible::Description && widget()->accessibleDescription().isEmpty())
      return Link()->Url();
    return QAccessibleWidget::text(t);
  }

 protected:
  void Click() override { Link()->Click(); }
};

// The status bar: its text is its name.
class StatusBarAccessible : public QAccessibleWidget {
 public:
  explicit StatusBarAccessible(TStatusBar* bar) : QAccessibleWidget(bar, QAccessible::StatusBar) {}
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
      return QString::fromStdString(
          host::ToDisplayUtf8(static_cast<const TStatusBar*>(widget())->SimpleText()));
    return QAccessibleWidget::text(t);
  }
};

// The gallery's picture: named by its file; the caption is the description
// the gallery gives it.
class PictureAccessible : public QAccessibleWidget {
 public:
  explicit PictureAccessible(TImageAspect* display) : QAccessibleWidget(display, QAccessible::Graphic) {}
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
      return static_cast<const TImageAspect*>(widget())->ShownName();
    return QAccessibleWidget::text(t);
  }
};

QAccessibleInterface* Factory(const QString& className, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  if (className == QLatin1String("TForm")) return new FormAccessible(static_cast<TForm*>(object));
  if (className == QLatin1String("TAsUrlLabel"))
    return new LinkAccessible(static_cast<TAsUrlLabel*>(object));
  if (className == QLatin1String("TStatusBar"))
    return new StatusBarAccessible(static_cast<TStatusBar*>(object));
  if (className == QLatin1String("TImageAspect"))
    return new PictureAccessible(static_cast<TImageAspect*>(object));
  if (className == QLatin1String("QRadioButton") && qobject_cast<TRadioGroup*>(object->parent()))
    return new RadioItemAccessible(static_cast<QAbstractButton*>(object));
  return nullptr;
}

}  // namespace

void InstallAccessibility() { QAccessible::installFactory(&Factory); }
