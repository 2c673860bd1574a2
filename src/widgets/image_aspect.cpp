/*
 * Shows one picture scaled to the widget, with TAspectPicture as a front that works directly on
 * its owner's private members. A load first asks the read-ahead for a finished picture, and
 * otherwise decodes into held_ and scales it at once. Painting goes through the same Prepare, so a
 * resize or a failed early scaling gets its image there.
 */
#include "widgets/image_aspect.h"

#include <QAccessible>
#include <QPainter>
#include <memory>

#include "host/host.h"
#include "picture/picture_prefetch.h"

// --- TAspectPicture ---------------------------------------------------------------

namespace {

// A loaded picture names the display for screen readers.
void SetShownName(TImageAspect& display, QString& shown, const std::string& fileName) {
  const std::size_t slash = fileName.find_last_of("\\/");
  const std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
  const QString now = QString::fromStdString(host::ToDisplayUtf8(name));
  if (now == shown) return;
  shown = now;
  QAccessibleEvent changed(&display, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&changed);
}

}  // namespace

void TAspectPicture::LoadFromFile(const std::string& fileName) {
  TImageAspect& display = *owner_;
  const qreal dpr = display.devicePixelRatioF();
  if (display.prefetch_) {
    if (auto ready = display.prefetch_->Take(fileName, {display.size(), dpr})) {
      // The previous ScaledPicture is destroyed here, so a reference got earlier from Held() must
      // not be kept across a load.
      display.held_ = std::move(ready);
      SetShownName(display, display.shownName_, fileName);
      display.update();
      return;
    }
  }
  // If this throws, neither the name change nor the repaint below is reached. The callback borrows
  // locals, so it must not outlive this function.
  display.held_->LoadFromFile(fileName, [&](QSize picture) {
    return display.DeviceSize(TImageAspect::DrawRect(display.size(), picture), dpr);
  });
  try {
    display.Prepare(dpr);
  } catch (...) {
    // The picture is loaded; painting tries again.
  }
  SetShownName(display, display.shownName_, fileName);
  display.update();
}

int TAspectPicture::Width() const { return owner_->held_->Size().width(); }
int TAspectPicture::Height() const { return owner_->held_->Size().height(); }
bool TAspectPicture::Empty() const { return owner_->held_->Empty(); }

// --- TImageAspect ---------------------------------------------------------------

TImageAspect::TImageAspect(QWidget* parent)
    : QWidget(parent), picture_(this), held_(std::make_unique<ScaledPicture>()) {}

TImageAspect::~TImageAspect() = default;

void TImageAspect::Prefetch(const std::vector<std::string>& fileNames) {
  if (prefetchBudget_ == 0) return;
  if (!prefetch_) {
    // The lambda captures nothing and works from its arguments alone, so it never reads the
    // widget's changing size.
    prefetch_ = std::make_unique<PicturePrefetch>(
        [](const PicturePrefetch::Area& area, QSize picture) {
          return ToDevicePixels(DrawRect(area.size, picture), area.devicePixelRatio);
        },
        prefetchBudget_);
  }
  prefetch_->Request(fileNames, {size(), devicePixelRatioF()});
}

void TImageAspect::CancelPrefetch() {
  if (prefetch_) prefetch_->Cancel();
}

void TImageAspect::SetPrefetchBudget(int pictures) {
  // A budget of -3 becomes 0. The budget is handed over at construction, so the old read-ahead
  // goes, with what it held, and the next Prefetch builds another unless the budget is 0.
  prefetchBudget_ = std::max(0, pictures);
  prefetch_.reset();
}

int TImageAspect::PrefetchedCount() const { return prefetch_ ? prefetch_->ReadyCount() : 0; }

void TImageAspect::WaitPrefetchIdle() {
  if (prefetch_) prefetch_->WaitIdle();
}

QRect TImageAspect::DrawRect() const { return DrawRect(size(), held_->Size()); }

QSize TImageAspect::DeviceSize(const QRect& rect, qreal devicePixelRatio) const {
  return ToDevicePixels(rect, devicePixelRatio);
}

const QImage& TImageAspect::Prepare(qreal devicePixelRatio) {
  return held_->Render(DeviceSize(DrawRect(), devicePixelRatio), devicePixelRatio);
}

void TImageAspect::paintEvent(QPaintEvent*) {
  if (held_->Empty()) return;
  aspect_ = ScaleFactor(size(), held_->Size());
  QPainter p(this);
  // The ratio of the device painted on, which can differ from the widget's own when it is rendered
  // into an image.
  const qreal dpr = p.device()->devicePixelRatioF();
  const QImage* image = nullptr;
  try {
    image = &Prepare(dpr);
  } catch (...) {
    return;  // out of memory: leave the area unpainted rather than fail the paint
  }
  if (!image->isNull()) p.drawImage(QPointF(0, 0), *image);
}
