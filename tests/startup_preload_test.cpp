// The start-up helper and the window's load of the background picture: what
// the window shows or raises is what its own load would, and a file the
// helper has read is not read again.

#include "app/startup_preload.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QColor>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "host/exceptions.h"
#include "jpeg-maker/jpeg_maker.h"
#include "picture/scaled_picture.h"
#include "widgets/graphics.h"

// The helper loads the font configuration for the whole process, for Qt to
// find ready; in this test no one frees it, which the leak checker of a
// sanitizer build would otherwise report.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

using jpegmaker::Bytes;
namespace fs = std::filesystem;

const Bytes kRed = jpegmaker::Solid(16, 16, 255, 0, 0, 90);
const Bytes kBlue = jpegmaker::Solid(24, 24, 0, 0, 255, 90);  // another size than kRed
// A JPEG cut in its entropy-coded data, and text of the same length: each
// fails with its own error.
const Bytes kTruncated(kRed.begin(), kRed.begin() + static_cast<long>(kRed.size()) - 40);
const Bytes kText(kTruncated.size(), 'x');

class StartupPreloadTest : public ::testing::Test {
 public:  // for the cases' steps
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "preload.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    file_ = folder_ + "/home.jpg";
  }
  void TearDown() override { fs::remove_all(folder_); }

  void Write(const Bytes& bytes) const {
    std::ofstream out(file_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // Text of the same length in its place, with the modification time put
  // back: a load that read the file again would see it, one that takes the
  // helper's result does not.
  void SwapBehindItsBack() const {
    const fs::file_time_type modified = fs::last_write_time(file_);
    Write(Bytes(fs::file_size(file_), 'x'));
    fs::last_write_time(file_, modified);
  }

  // The window's load: the colour of the top-left pixel, or the error's message.
  std::string WindowLoad() const {
    TPicture picture;
    try {
      picture.LoadFromFile(file_);
    } catch (const Exception& e) {
      return "error: " + e.Message();
    }
    const QColor c = picture.Image().pixelColor(0, 0);
    if (c.red() > 200 && c.green() < 40 && c.blue() < 40) return "red";
    if (c.blue() > 200 && c.red() < 40 && c.green() < 40) return "blue";
    return "other colour";
  }

  // The message of the error a plain load of these bytes raises.
  std::string ErrorOf(const Bytes& bytes) const {
    try {
      DecodePicture(PictureKind::kJpeg, bytes.data(), bytes.size());
    } catch (const Exception& e) {
      return "error: " + e.Message();
    }
    return "loads";
  }

  std::string folder_;
  std::string file_;
};

TEST_F(StartupPreloadTest, TheWindowShowsOrRaisesWhatTheFileHolds) {
  struct Case {
    const char* what;
    std::optional<Bytes> atStart;               // the file when the helper runs (none: missing)
    std::function<void(StartupPreloadTest&)> then;  // before the window loads it
    std::string shown;
  };
  const std::string cannotOpen = "error: Cannot open file ";
  const Case cases[] = {
      {"unchanged", kRed, nullptr, "red"},
      {"unchanged: not read again", kRed, [](auto& t) { t.SwapBehindItsBack(); }, "red"},
      {"changed since", kRed, [](auto& t) { t.Write(kBlue); }, "blue"},
      {"removed since", kRed, [](auto& t) { fs::remove(t.file_); }, cannotOpen},
      {"missing", std::nullopt, nullptr, cannotOpen},
      {"missing, then made", std::nullopt, [](auto& t) { t.Write(kBlue); }, "blue"},
      {"not a JPEG", kText, nullptr, ErrorOf(kText)},
      {"a cut JPEG: the helper's error, not read again", kTruncated,
       [](auto& t) { t.SwapBehindItsBack(); }, ErrorOf(kTruncated)},
      {"a cut JPEG, changed since", kTruncated, [](auto& t) { t.Write(kRed); }, "red"},
  };
  ASSERT_NE(ErrorOf(kText), ErrorOf(kTruncated));
  ASSERT_NE(ErrorOf(kText), "loads");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(file_);
    if (c.atStart) Write(*c.atStart);
    {
      StartupPreload preload(file_);
      preload.Wait();
    }
    if (c.then) c.then(*this);
    std::string expected = c.shown;
    if (expected == cannotOpen) expected += file_;
    EXPECT_EQ(WindowLoad(), expected);
  }
}

// A thread that cannot start leaves the work to the window, which reads
// the file itself.
TEST_F(StartupPreloadTest, AHelperThatCannotStartLeavesTheLoadToTheWindow) {
  Write(kRed);
  bool asked = false;
  StartupPreload preload(file_, [&](std::function<void()>) -> std::thread {
    asked = true;
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  });
  preload.Wait();
  EXPECT_TRUE(asked);
  Write(kBlue);  // what the window reads is what is there now
  EXPECT_EQ(WindowLoad(), "blue");
}

}  // namespace
