// Start-up to the main window shown, on the demo disc, beside a bare Qt
// window; and loading "home.jpg" beside a bare libjpeg-turbo decode of it.
// Both pairs run in the same process, so their ratio is what to read.

#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <QApplication>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "main/main_form.h"
#include "platform/application.h"
#include "platform/graphics.h"

namespace {

struct SilentPresenter : Presenter {
  int Present(const MessageBoxRequest&) override { return IDOK; }
  void Beep(unsigned) override {}
};



void BM_BareWindowShown(benchmark::State& state) {
  for (auto _ : state) {
    QWidget w;
    w.resize(604, 544);
    w.setWindowTitle("bare");
    w.show();
    QApplication::processEvents();
    benchmark::DoNotOptimize(w.isVisible());
  }
}

void BM_MainWindowShown(benchmark::State& state) {
  SilentPresenter presenter;
  Application()->SetPresenter(&presenter);
  for (auto _ : state) {
    Application()->Initialize();
    Application()->SetTitle("Tessel Interactive CD");
    TForm1* form = Application()->CreateForm<TForm1>();
    form->Show();
    QApplication::processEvents();
    benchmark::DoNotOptimize(form->isVisible());
    Application()->DestroyForms();
  }
  Application()->SetPresenter(nullptr);
}

std::vector<unsigned char> ReadHome() {
  std::ifstream in("home.jpg", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void BM_BareLibjpegDecodeHome(benchmark::State& state) {
  std::vector<unsigned char> out;
  for (auto _ : state) {
    const std::vector<unsigned char> bytes = ReadHome();
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), bytes.size());
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    const std::size_t stride = static_cast<std::size_t>(cinfo.output_width) * 3;
    out.resize(stride * cinfo.output_height);
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = out.data() + stride * cinfo.output_scanline;
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    benchmark::DoNotOptimize(out.data());
  }
}

void BM_PictureLoadHome(benchmark::State& state) {
  for (auto _ : state) {
    TPicture picture;
    picture.LoadFromFile("home.jpg");
    benchmark::DoNotOptimize(picture.Width());
  }
}

BENCHMARK(BM_BareWindowShown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainWindowShown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLibjpegDecodeHome)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PictureLoadHome)->Unit(benchmark::kMillisecond);

// Prints each pair's ratio once all runs are done.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (!r.error_occurred) times_[r.run_name.function_name] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    auto ratio = [&](const char* ours, const char* bare, const char* what) {
      if (times_.count(ours) && times_.count(bare) && times_[bare] > 0)
        std::printf("%-44s %6.2fx\n", what, times_[ours] / times_[bare]);
    };
    std::printf("\nRatios (ours / bare, same run):\n");
    ratio("BM_MainWindowShown", "BM_BareWindowShown", "start-up to main window shown / bare window");
    ratio("BM_PictureLoadHome", "BM_BareLibjpegDecodeHome", "home.jpg picture load / bare libjpeg decode");
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  // The program looks for its background in the current folder: the disc root.
  std::filesystem::current_path(TESSEL_DEMO_DISC_DIR);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
