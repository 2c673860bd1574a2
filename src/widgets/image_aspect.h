#pragma once
// The aspect-keeping picture display: shows one picture scaled to fit,
// keeping its proportions, anchored at the top left.

#include <QImage>
#include <QRect>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "picture/scaled_picture.h"

class PicturePrefetch;

class TImageAspect;

// The display's picture (Picture->LoadFromFile in the program's words).
// A successful load makes the display repaint; a failed one raises and
// keeps the previous picture.
class TAspectPicture {
 public:
  void LoadFromFile(const std::string& fileName);
  // The picture's own size in pixels; 0 when there is none.
  int Width() const;
  int Height() const;
  bool Empty() const;

 private:
  friend class TImageAspect;
  explicit TAspectPicture(TImageAspect* owner) : owner_(owner) {}
  TImageAspect* owner_;
};

// Painting: the picture fills AspectRect(display size, picture size) and
// small pictures are enlarged. The rest of the display is not painted, so
// what lies behind shows there. The picture is resampled to the rectangle's
// size in device pixels and drawn 1:1, so it stays sharp on high-density
// screens.
class TImageAspect : public QWidget {
  Q_OBJECT
 public:
  explicit TImageAspect(QWidget* parent = nullptr);
  ~TImageAspect() override;

  TAspectPicture& Picture() { return picture_; }
  const TAspectPicture& Picture() const { return picture_; }

  // The stored scale factor: every painting replaces it by the factor used
  // (sx or sy). It changes nothing that is shown.
  double Aspect() const { return aspect_; }
  void setAspect(double aspect) { aspect_ = aspect; }
  // Kept as a setting; the display's size always comes from its alignment.
  bool AutoSize() const { return autoSize_; }
  void setAutoSize(bool autoSize) { autoSize_ = autoSize; }

  // The painting rule's rectangle and factor (AspectRect, AspectScale).
  static QRect DrawRect(QSize area, QSize picture) { return AspectRect(area, picture); }
  static double ScaleFactor(QSize area, QSize picture) { return AspectScale(area, picture); }
  QRect DrawRect() const;
  // The file name (without its folder) of the picture shown, for display;
  // "" while none has been loaded.
  QString ShownName() const { return shownName_; }

  // Makes the image for the current size ready to be drawn at the given
  // device pixel ratio (painting does this itself) and returns it: null
  // when there is nothing to draw.
  const QImage& Prepare(qreal devicePixelRatio);
  const ScaledPicture& Held() const { return *held_; }

  // Reads and decodes these files (program paths, the likeliest first) on
  // a worker thread, ready to be shown at the display's present size and
  // screen; a later call replaces the list. Loading one of them then only
  // takes the paint, unless the file changed since it was read or the
  // display's size did. At most PrefetchBudget() pictures are kept.
  void Prefetch(const std::vector<std::string>& fileNames);
  // Drops every picture read ahead and everything asked for.
  void CancelPrefetch();
  int PrefetchBudget() const { return prefetchBudget_; }
  // 0 reads nothing ahead.
  void SetPrefetchBudget(int pictures);
  // Pictures ready now (for tests).
  int PrefetchedCount() const;
  // Waits until the read-ahead has nothing waiting to be made and nothing
  // being made (for tests); returns at once when nothing is read ahead.
  void WaitPrefetchIdle();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  friend class TAspectPicture;
  QSize DeviceSize(const QRect& rect, qreal devicePixelRatio) const;

  TAspectPicture picture_;
  std::unique_ptr<ScaledPicture> held_;
  QString shownName_;
  double aspect_ = 0;
  bool autoSize_ = false;
  int prefetchBudget_ = 2;
  // Last, so that its worker stops first.
  std::unique_ptr<PicturePrefetch> prefetch_;
};
