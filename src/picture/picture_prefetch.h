#pragma once
// Pictures read and decoded before they are asked for, on one worker thread,
// so that stepping to the next picture of a list only has to paint it.
//
// The display names the files it is likely to show next (the likeliest
// first) and the area it shows them in; the worker reads each file, decodes
// it at the scale that area needs and resamples it to the size it will be
// painted at. At most `budget` pictures are kept, only those last asked for
// and only for that area. A picture is handed out only when its file still
// has the size and modification time it had when it was read; anything
// that failed or changed is simply not ready, and the display then loads it
// itself, with the same outcome as without the prefetch. A picture being
// decoded when it stops being wanted (another request, Cancel, destruction)
// is given up within a few rows; asked for again, it is made again.

#include <QSize>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/file_stamp.h"

class ScaledPicture;

class PicturePrefetch {
 public:
  // Where pictures are shown: the area's size and its device pixel ratio.
  struct Area {
    QSize size;
    double devicePixelRatio = 1;
    bool operator==(const Area&) const = default;
  };
  // The size in device pixels a picture of `picture` pixels is painted at
  // in `area`.
  using Fit = std::function<QSize(const Area& area, QSize picture)>;
  // Makes the picture of one file for `area`, giving up (with an error)
  // soon after `giveUp` is raised; any failure raises. Empty: the file is
  // read into a ScaledPicture, decoded at the scale `fit` needs and
  // resampled to the painted size. Tests put their own maker in place.
  using Make = std::function<std::unique_ptr<ScaledPicture>(
      const std::string& fileName, const Area& area, const std::atomic<bool>& giveUp)>;

  PicturePrefetch(Fit fit, int budget, Make make = {});
  // Drops what is waiting and waits for the picture being decoded, if any.
  ~PicturePrefetch();
  PicturePrefetch(const PicturePrefetch&) = delete;
  PicturePrefetch& operator=(const PicturePrefetch&) = delete;

  // The files to have ready for `area`, the likeliest first; replaces the
  // previous request. Ready pictures of files still asked for are kept, the
  // others dropped.
  void Request(const std::vector<std::string>& fileNames, const Area& area);
  // Drops every request and every ready picture.
  void Cancel();
  // The picture of `fileName` made for `area`, taken out, when it is ready
  // and the file is unchanged since it was read; waits when it is being
  // made just now. Null otherwise.
  std::unique_ptr<ScaledPicture> Take(const std::string& fileName, const Area& area);

  int Budget() const { return budget_; }
  // The number of pictures ready now (for tests).
  int ReadyCount();
  // Waits until no picture is waiting to be made and none is being made
  // (for tests).
  void WaitIdle();

 private:
  struct Ready {
    std::string fileName;
    Area area;
    FileStamp stamp;
    std::unique_ptr<ScaledPicture> picture;
  };
  void Work();
  bool Wanted(const std::string& fileName, const Area& area) const;

  const Fit fit_;
  const int budget_;
  const Make make_;
  std::mutex mutex_;
  std::condition_variable wake_;  // to the worker: a job, or stop
  std::condition_variable done_;  // from the worker: a job ended
  std::vector<std::string> wanted_;
  Area area_;
  std::deque<std::string> pending_;
  std::vector<Ready> ready_;
  std::string making_;  // the file being made now, "" when none
  Area makingArea_;
  std::atomic<bool> giveUp_{false};  // raised when making_ is no longer wanted
  bool stop_ = false;
  std::thread worker_;
};
