/*
 * Reads pictures ahead on one worker thread, so that showing one later needs no fresh decoding.
 * Request sets the wanted names and queues work for them; Work takes names from the front, decodes
 * and resamples without holding the lock, and moves the result to ready_ if it is still wanted;
 * Take hands a finished picture over to its caller. mutex_ guards these lists and the record of
 * what is being made. wake_ tells the worker of new work or the end, and done_ tells a waiting
 * Take that a picture is finished.
 */
#include "platform/picture_prefetch.h"

#include <algorithm>
#include <filesystem>

#include "disc/scaled_picture.h"
#include "platform/host.h"

FileStamp StampOf(const std::string& fileName) {
  namespace fs = std::filesystem;
  std::error_code ec;
#if defined(_WIN32)
  // A narrow path would be read in the user's code page.
  const fs::path path(host::ToWidePath(host::MapPath(fileName)));
#else
  const fs::path path(host::MapPath(fileName));
#endif
  FileStamp stamp;
  if (!fs::is_regular_file(path, ec) || ec) return stamp;
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec) return stamp;
  const fs::file_time_type modified = fs::last_write_time(path, ec);
  if (ec) return stamp;
  stamp.regular = true;
  stamp.size = size;
  stamp.modified = static_cast<std::int64_t>(modified.time_since_epoch().count());
  return stamp;
}

PicturePrefetch::PicturePrefetch(Fit fit, int budget)
    : fit_(std::move(fit)), budget_(std::max(0, budget)) {
  // Started in the body, once the members that Work uses have been constructed.
  worker_ = std::thread([this] { Work(); });
}

PicturePrefetch::~PicturePrefetch() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the lock, or the worker could miss the wake-up between testing stop_ and going to
    // sleep. The worker tests stop_ before it resets giveUp_, so the flag raised here stays
    // raised.
    stop_ = true;
    pending_.clear();
    giveUp_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

// Call with mutex_ held: both area_ and wanted_ are read here.
bool PicturePrefetch::Wanted(const std::string& fileName, const Area& area) const {
  return area == area_ && std::find(wanted_.begin(), wanted_.end(), fileName) != wanted_.end();
}

void PicturePrefetch::Request(const std::vector<std::string>& fileNames, const Area& area) {
  std::vector<Ready> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    wanted_.clear();
    for (const std::string& name : fileNames) {
      // With a budget of 2, the names A, A, B, C leave A and B wanted; a budget of 0 stops at
      // once.
      if (static_cast<int>(wanted_.size()) == budget_) break;
      if (std::find(wanted_.begin(), wanted_.end(), name) == wanted_.end())
        wanted_.push_back(name);
    }
    // Must be set before the sweep below, as Wanted compares with it: a new area drops even
    // pictures whose names are still asked for.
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
      if (!isReady && !(name == making_ && makingArea_ == area)) pending_.push_back(name);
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
    // If the flag comes too late to stop the decoding, the picture is still not kept, because
    // wanted_ is now empty when Work tests it.
    if (!making_.empty()) giveUp_ = true;
    dropped.swap(ready_);
  }
}

std::unique_ptr<ScaledPicture> PicturePrefetch::Take(const std::string& fileName,
                                                     const Area& area) {
  Ready found;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // Keeps the worker from starting on a file that is being asked for right now.
    pending_.erase(std::remove(pending_.begin(), pending_.end(), fileName), pending_.end());
    // Being made for this very area: nearer done than a load from scratch.
    if (making_ == fileName && makingArea_ == area)
      done_.wait(lock, [&] { return making_ != fileName; });
    const auto it = std::find_if(ready_.begin(), ready_.end(), [&](const Ready& r) {
      return r.fileName == fileName && r.area == area;
    });
    if (it == ready_.end()) return nullptr;
    found = std::move(*it);
    ready_.erase(it);
  }
  // Checked after the lock is released, so that the worker does not wait for the disk.
  if (StampOf(fileName) != found.stamp) return nullptr;  // changed since it was read
  return std::move(found.picture);
}

int PicturePrefetch::ReadyCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(ready_.size());
}

void PicturePrefetch::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || !pending_.empty(); });
    if (stop_) return;
    const std::string fileName = pending_.front();
    pending_.pop_front();
    const Area area = area_;
    making_ = fileName;
    makingArea_ = area;
    giveUp_ = false;
    lock.unlock();

    // The stamp is taken before the file is read and compared again afterwards, so a change during
    // loading shows.
    Ready made{fileName, area, StampOf(fileName), std::make_unique<ScaledPicture>()};
    made.picture->SetCancel(&giveUp_);
    bool ok = made.stamp.regular;
    if (ok) {
      try {
        made.picture->LoadFromFile(fileName,
                                   [&](QSize picture) { return fit_(area, picture); });
        made.picture->Render(fit_(area, made.picture->Size()), area.devicePixelRatio);
        // Read while it was being written: not what the file is now.
        ok = StampOf(fileName) == made.stamp;
      } catch (...) {
        ok = false;  // the display, loading it itself, meets the failure
      }
    }
    made.picture->SetCancel(nullptr);  // it may outlive this worker

    lock.lock();
    making_.clear();
    if (ok && Wanted(fileName, area)) ready_.push_back(std::move(made));
    done_.notify_all();
    // The move into ready_ empties made.picture, so one still held here failed or is no longer
    // wanted.
    if (made.picture) {
      // Not kept: freed outside the lock.
      lock.unlock();
      made.picture.reset();
      lock.lock();
    }
  }
}
