// Stepping through a category of the gallery as a person does: 21 pictures
// of 12 megapixels, the next one chosen every 300 ms (the time a person
// takes to glance at one). Each step's wait runs from the selection to the
// picture painted in the gallery's picture area. BM_GalleryStep reports the
// median wait of the 20 steps with the pictures read ahead (wait_ms, goal
// <= 5 ms) and without (wait_ms_alone), taken in the same run.
//
// The pictures are written to a temporary disc at start-up (one photograph
// made in memory, copied under 21 names) and removed at the end. They are
// read from the page cache here; from a USB stick or an optical drive the
// wait without reading ahead grows by the time the read takes, the wait
// with it does not.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "gallery/photo_gallery.h"
#include "jpeg-maker/photo_like.h"
#include "widgets/application.h"
#include "widgets/image_aspect.h"
#include "widgets/list_box.h"
#include "widgets/window_system.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPictures = 21;
constexpr int kPauseMs = 300;

struct Disc {
  fs::path root;
  Disc() {
    root = fs::temp_directory_path() /
           ("tesselcd-gallery-step-bench-" + std::to_string(std::random_device()()));
    const fs::path figures = root / "Bedrock/Publications/Bulletin 15/Figures";
    fs::create_directories(figures);
    const jpegmaker::Bytes photo = jpegmaker::PhotoLike(4000, 3000);
    std::string index = "FileName;DrillCore;Outcrop;HandSample;Structure;Misc;Caption\r\n";
    for (int i = 0; i < kPictures; ++i) {
      const std::string name = "DC_" + std::to_string(100 + i) + ".JPG";
      std::ofstream(figures / name, std::ios::binary)
          .write(reinterpret_cast<const char*>(photo.data()),
                 static_cast<std::streamsize>(photo.size()));
      index += name + ";yes;no;no;no;no;Core box " + std::to_string(i) + "\r\n";
    }
    std::ofstream(figures / "photogallery.txt", std::ios::binary) << index;
  }
  ~Disc() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

struct SilentPresenter : Presenter {
  int Present(const MessageBoxRequest&) override { return IDOK; }
  void Beep(unsigned) override {}
};

void Pause(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) {
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The median wait in ms over the steps from the first picture to the last.
double StepThrough(const Disc& disc, bool readAhead) {
  Application()->OverrideExeName((disc.root / "TesselCD").string());
  auto form = NewForm<TPhotoForm>(nullptr);
  auto* list = form->findChild<TListBox*>("jpgListBox");
  auto* display = form->findChild<TImageAspect*>("ImageAspect1");
  if (!readAhead) display->SetPrefetchBudget(0);
  // The first picture was shown by the form's creation; with reading
  // ahead its neighbour is being read now.
  form->Show();
  QApplication::processEvents();
  std::vector<double> waits;
  for (int i = 1; i < list->Items().Count(); ++i) {
    Pause(kPauseMs);
    const Clock::time_point begin = Clock::now();
    list->SetItemIndex(i);  // what the Down arrow does, with its click handler
    form->jpgListBoxClick(list);
    display->repaint();
    waits.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
    if (display->Picture().Width() != 4000) return -1;
  }
  form.reset();
  Application()->OverrideExeName("");
  return Median(waits);
}

void BM_GalleryStep(benchmark::State& state) {
  SilentPresenter presenter;
  Presenter* old = Application()->SetPresenter(&presenter);
  Application()->SetTitle("Tessel Interactive CD");
  static Disc disc;
  double with = 0, without = 0;
  for (auto _ : state) {
    with = StepThrough(disc, true);
    without = StepThrough(disc, false);
  }
  Application()->SetPresenter(old);
  if (with < 0 || without < 0) {
    state.SkipWithError("a picture was not shown");
    return;
  }
  state.counters["steps"] = kPictures - 1;
  state.counters["wait_ms"] = with;
  state.counters["wait_ms_alone"] = without;
  std::printf("gallery step to a 12 MP picture, median of %d steps %d ms apart: %.1f ms with "
              "reading ahead (goal <= 5), %.1f ms without\n",
              kPictures - 1, kPauseMs, with, without);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  windowing::SetStandInScreen(QApplication::platformName() == QLatin1String("offscreen"));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // One run of each: the steps are the repetitions.
  benchmark::RegisterBenchmark("BM_GalleryStep", BM_GalleryStep)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
