// The gallery's read-ahead worker on its own, driven through its maker: each
// job waits, as a decode in progress does, until the test lets it finish or
// the worker gives it up, so every step is ordered without a fixed wait.

#include "picture/picture_prefetch.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "picture/scaled_picture.h"

namespace {

using Area = PicturePrefetch::Area;

const Area kArea{QSize(320, 240), 1};

QSize FitWhole(const Area& area, QSize) { return area.size; }

class GatedMaker {
 public:
  PicturePrefetch::Make Maker() {
    return [this](const std::string& fileName, const Area&, const std::atomic<bool>& giveUp) {
      return Make(fileName, giveUp);
    };
  }

  // Waits until `fileName` has been started `times` times in all.
  void WaitStarted(const std::string& fileName, int times = 1) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return Count(started_, fileName) >= times; });
  }
  // Lets every job, now and to come, finish.
  void Open() { open_ = true; }
  // Jobs of this file fail as an allocation does.
  void FailWithBadAlloc(const std::string& fileName) {
    std::lock_guard<std::mutex> lock(mutex_);
    failing_.push_back(fileName);
  }

  int Started(const std::string& fileName) {
    std::lock_guard<std::mutex> lock(mutex_);
    return Count(started_, fileName);
  }
  int GivenUp(const std::string& fileName) {
    std::lock_guard<std::mutex> lock(mutex_);
    return Count(givenUp_, fileName);
  }

 private:
  static int Count(const std::vector<std::string>& names, const std::string& name) {
    return static_cast<int>(std::count(names.begin(), names.end(), name));
  }

  std::unique_ptr<ScaledPicture> Make(const std::string& fileName,
                                      const std::atomic<bool>& giveUp) {
    bool fails = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      started_.push_back(fileName);
      fails = Count(failing_, fileName) > 0;
    }
    changed_.notify_all();
    if (fails) throw std::bad_alloc();
    // The decoder looks at the flag every few rows; so does this.
    while (!open_ && !giveUp) std::this_thread::yield();
    if (giveUp) {
      std::lock_guard<std::mutex> lock(mutex_);
      givenUp_.push_back(fileName);
      throw std::runtime_error("given up");  // as the decoder fails
    }
    return std::make_unique<ScaledPicture>();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> started_;
  std::vector<std::string> givenUp_;
  std::vector<std::string> failing_;
  std::atomic<bool> open_{false};
};

class PicturePrefetchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "prefetch.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) std::ofstream(Path(name)) << name;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string Path(const std::string& name) const { return folder_ + "/" + name; }

  std::string folder_;
  GatedMaker maker_;
};

// A picture given up while being made and then asked for again must be made
// again: the first attempt comes to nothing.
TEST_F(PicturePrefetchTest, GivenUpThenWantedAgainIsMadeAgain) {
  struct Case {
    const char* how;
    std::function<void(PicturePrefetch&, const std::string& other)> giveUp;
  };
  const Case cases[] = {
      {"Cancel (a change of category)", [](PicturePrefetch& p, const std::string&) { p.Cancel(); }},
      {"a request for another file",
       [](PicturePrefetch& p, const std::string& other) { p.Request({other}, kArea); }},
      {"a request for another area",
       [](PicturePrefetch& p, const std::string&) {
         p.Request({}, Area{QSize(100, 100), 1});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    GatedMaker maker;
    PicturePrefetch prefetch(FitWhole, 2, maker.Maker());
    const std::string a = Path("a.jpg");
    prefetch.Request({a}, kArea);
    maker.WaitStarted(a);
    c.giveUp(prefetch, Path("b.jpg"));
    prefetch.Request({a}, kArea);
    maker.Open();
    prefetch.WaitIdle();

    EXPECT_EQ(maker.Started(a), 2);
    EXPECT_EQ(maker.GivenUp(a), 1);
    ASSERT_EQ(prefetch.ReadyCount(), 1);
    EXPECT_NE(prefetch.Take(a, kArea), nullptr);
  }
}

// Still wanted while it is being made: it is not started again.
TEST_F(PicturePrefetchTest, StillWantedIsMadeOnce) {
  PicturePrefetch prefetch(FitWhole, 2, maker_.Maker());
  const std::string a = Path("a.jpg");
  prefetch.Request({a}, kArea);
  maker_.WaitStarted(a);
  prefetch.Request({a, Path("b.jpg")}, kArea);
  maker_.Open();
  prefetch.WaitIdle();
  EXPECT_EQ(maker_.Started(a), 1);
  EXPECT_EQ(prefetch.ReadyCount(), 2);
  EXPECT_NE(prefetch.Take(a, kArea), nullptr);
}

// Closing the gallery while a picture is being made: the decode is given up,
// the worker ends, what was still waiting is never started.
TEST_F(PicturePrefetchTest, ClosingDuringADecodeGivesItUp) {
  const std::string a = Path("a.jpg");
  const std::string b = Path("b.jpg");
  {
    PicturePrefetch prefetch(FitWhole, 2, maker_.Maker());
    prefetch.Request({a, b}, kArea);
    maker_.WaitStarted(a);
  }
  EXPECT_EQ(maker_.GivenUp(a), 1);
  EXPECT_EQ(maker_.Started(b), 0);
}

// No memory while making one picture: that one is not ready (the display
// loads it itself and reports what it meets); the worker goes on.
TEST_F(PicturePrefetchTest, AnAllocationFailureLosesOnlyThatPicture) {
  const std::string a = Path("a.jpg");
  const std::string b = Path("b.jpg");
  maker_.FailWithBadAlloc(a);
  maker_.Open();
  PicturePrefetch prefetch(FitWhole, 2, maker_.Maker());
  prefetch.Request({a, b}, kArea);
  prefetch.WaitIdle();
  EXPECT_EQ(prefetch.ReadyCount(), 1);
  EXPECT_EQ(prefetch.Take(a, kArea), nullptr);
  EXPECT_NE(prefetch.Take(b, kArea), nullptr);

  // And it serves the next request.
  const std::string c = Path("c.jpg");
  prefetch.Request({c}, kArea);
  prefetch.WaitIdle();
  EXPECT_NE(prefetch.Take(c, kArea), nullptr);
}

// A file that is gone is never handed to the maker.
TEST_F(PicturePrefetchTest, AMissingFileIsNotMade) {
  maker_.Open();
  PicturePrefetch prefetch(FitWhole, 2, maker_.Maker());
  const std::string gone = Path("gone.jpg");
  prefetch.Request({gone}, kArea);
  prefetch.WaitIdle();
  EXPECT_EQ(maker_.Started(gone), 0);
  EXPECT_EQ(prefetch.ReadyCount(), 0);
}

}  // namespace
