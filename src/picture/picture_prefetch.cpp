#include "picture/picture_prefetch.h"

#include <algorithm>

#include "host/host.h"
#include "picture/scaled_picture.h"

namespace {
// The maker of the program: the file read and decoded at the scale the
// area needs, and resampled to the size it is painted at.
PicturePrefetch::Make ScaledPictureMaker(PicturePrefetch::Fit fit) {
  return [fit = std::move(fit)](const std::string& fileName, const PicturePrefetch::Area& area,
                                const std::atomic<bool>& giveUp) {
    auto picture = std::make_unique<ScaledPicture>();
    picture->SetCancel(&giveUp);
    picture->LoadFromFile(fileName, [&](QSize size) { return fit(area, size); });
    picture->Render(fit(area, picture->Size()), area.devicePixelRatio);
    picture->SetCancel(nullptr);  // it may outlive the worker
    return picture;
  };
}
}  // namespace

PicturePrefetch::PicturePrefetch(Fit fit, int budget, Make make)
    : fit_(std::move(fit)),
      budget_(std::max(0, budget)),
      make_(make ? std::move(make) : ScaledPictureMaker(fit_)) {
  worker_ = std::thread([this] { Work(); });
}

PicturePrefetch::~PicturePrefetch() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    pending_.clear();
    giveUp_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

bool PicturePrefetch::Wanted(const std::string& fileName, const Area& area) const {
  return area == area_ && std::find(wanted_.begin(), wanted_.end(), fileName) != wanted_.end();
}

void PicturePrefetch::Request(const std::vector<std::string>& fileNames, const Area& area) {
  std::vector<Ready> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    wanted_.clear();
    for (const std::string& name : fileNames) {
      if (static_cast<int>(wanted_.size()) == budget_) break;
      if (std::find(wanted_.begin(), wanted_.end(), name) == wanted_.end())
        wanted_.push_back(name);
    }
    area_ = area;
    for (auto it = ready_.begin(); it != ready_.end();) {
      if (Wanted(it->fileName, it->area)) {
        ++it;
      } else {
        dropped.push_back(std::move(*it));
        it = ready_.erase(it);
      }
    }
    pending_.clear();
    if (!making_.empty() && !Wanted(making_, makingArea_)) giveUp_ = true;
    for (const std::string& name : wanted_) {
      const bool isReady = std::any_of(ready_.begin(), ready_.end(),
                                       [&](const Ready& r) { return r.fileName == name; });
      // The picture being made for this area finishes and is kept, unless
      // it was given up (by Cancel or an earlier request): then it comes to
      // nothing, so it is made again.
      const bool beingMade = name == making_ && makingArea_ == area && !giveUp_;
      if (!isReady && !beingMade) pending_.push_back(name);
    }
  }
  wake_.notify_all();
  // `dropped` frees its pictures here, outside the lock.
}

void PicturePrefetch::Cancel() {
  std::vector<Ready> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    wanted_.clear();
    pending_.clear();
    if (!making_.empty()) giveUp_ = true;
    dropped.swap(ready_);
  }
}

std::unique_ptr<ScaledPicture> PicturePrefetch::Take(const std::string& fileName,
                                                     const Area& area) {
  Ready found;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    pending_.erase(std::remove(pending_.begin(), pending_.end(), fileName), pending_.end());
    // Being made for this very area: nearer done than a load from scratch.
    // One given up comes to nothing, so it is not waited for.
    if (making_ == fileName && makingArea_ == area && !giveUp_)
      done_.wait(lock, [&] { return making_ != fileName; });
    const auto it = std::find_if(ready_.begin(), ready_.end(), [&](const Ready& r) {
      return r.fileName == fileName && r.area == area;
    });
    if (it == ready_.end()) return nullptr;
    found = std::move(*it);
    ready_.erase(it);
  }
  if (StampOf(fileName) != found.stamp) return nullptr;  // changed since it was read
  return std::move(found.picture);
}

int PicturePrefetch::ReadyCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(ready_.size());
}

void PicturePrefetch::WaitIdle() {
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [&] { return pending_.empty() && making_.empty(); });
}

void PicturePrefetch::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || !pending_.empty(); });
    if (stop_) return;
    // The whole job runs inside the try, its bookkeeping too: a failure of
    // any kind (no memory for a name or a stamp) loses this one picture,
    // never the process, and the display then loads it itself.
    Ready made;
    try {
      made.fileName = std::move(pending_.front());
      pending_.pop_front();
      made.area = area_;
      making_ = made.fileName;
      makingArea_ = made.area;
      giveUp_ = false;
      lock.unlock();

      bool ok = false;
      made.stamp = StampOf(made.fileName);
      if (made.stamp.regular) {
        made.picture = make_(made.fileName, made.area, giveUp_);
        // Read while it was being written: not what the file is now.
        ok = made.picture && StampOf(made.fileName) == made.stamp;
      }

      lock.lock();
      if (ok && Wanted(made.fileName, made.area)) {
        // Asked for again while it was being made: made now.
        pending_.erase(std::remove(pending_.begin(), pending_.end(), made.fileName),
                       pending_.end());
        ready_.push_back(std::move(made));
      }
    } catch (...) {
      // Not ready; the display, loading it itself, meets the failure if
      // there is one.
    }
    if (!lock.owns_lock()) lock.lock();
    making_.clear();
    done_.notify_all();
    if (made.picture) {
      // Not kept: freed outside the lock.
      lock.unlock();
      made.picture.reset();
      lock.lock();
    }
  }
}
