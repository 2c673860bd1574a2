// The photo gallery's costs, each beside a bare baseline measured in the
// same run; every case with a baseline reports `ratio` (its wall time per
// iteration over the baseline's):
//
//   Picture  choosing a 12 / 24 megapixel JPEG until its scaled image is
//            ready to paint, beside a bare libjpeg-turbo full-size decode of
//            the same bytes into a reused buffer. Goal: ratio <= 0.8.
//            BM_ScaleChoice does the same decode and resample at the
//            power-of-two scale the display uses and at the smallest M/8.
//   Index    loading a 100,000-line photo index, beside reading the file
//            whole and splitting it into line and field views, the two
//            taking turns; medians of the runs. Goal: ratio <= 2.
//   List     listing a category of 100,000 records in the gallery, beside a
//            bare QListView over a QStringListModel with uniform item
//            sizes. Goal <= 2.
//   Oriented a 12 megapixel portrait stored on its side with Exif orientation
//            6 (4000 x 3000, turned upright after the scaled decode), shown
//            as BM_PictureShow shows it, beside the same portrait stored
//            upright (3000 x 4000) without the tag: the same picture on the
//            screen. Goal: ratio <= 1.1.
//   Memory   peak memory (ru_maxrss growth of a fresh child process) while
//            a 24 megapixel picture is shown, and for a file whose header
//            claims 65500 x 65500 pixels, with the time that one takes to
//            fail. Goal: fails in under a second, peak under 64 MB.
//
// The pictures and the index are generated into a temporary folder at
// start-up (the 24 megapixel one takes a few seconds) and removed at the end.

#include <benchmark/benchmark.h>
#ifdef __linux__
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <QApplication>
#include <QListView>
#include <QStringListModel>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "disc/photo_index.h"
#include "gallery/photo_gallery.h"
#include "jpeg-maker/photo_like.h"
#include "jpeg/jpeg_decoder.h"
#include "widgets/application.h"
#include "widgets/image_aspect.h"
#include "widgets/list_box.h"
#include "widgets/radio_group.h"
#include "widgets/window_system.h"

// jpeglib.h needs size_t and FILE declared before it.
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

double Now() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

// --- generated content ---------------------------------------------------------------

using jpegmaker::PhotoLike;

// A small valid file whose frame header claims 65500 x 65500 pixels.
Bytes HugeHeader() { return jpegmaker::WithClaimedSize(PhotoLike(16, 16), 65500, 65500); }

void WriteFile(const fs::path& path, const void* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

struct Content {
  fs::path folder;
  std::map<int, Bytes> photos;  // by megapixels
  std::string index;            // 100,000 records
  std::string indexPath;

  Content() {
    folder = fs::temp_directory_path() /
             ("tesselcd-gallery-bench-" + std::to_string(std::random_device()()));
    fs::create_directories(folder);
    photos[12] = PhotoLike(4000, 3000);
    photos[24] = PhotoLike(6000, 4000);
    for (const auto& [mp, bytes] : photos) WriteFile(PhotoPath(mp), bytes.data(), bytes.size());
    for (const int orientation : {1, 6}) {
      const Bytes portrait = PhotoLike(3000, 4000, {.orientation = orientation});
      WriteFile(PortraitPath(orientation), portrait.data(), portrait.size());
    }
    const Bytes huge = HugeHeader();
    WriteFile(folder / "huge.jpg", huge.data(), huge.size());

    index = "FileName;DrillCore;Outcrop;HandSample;Structure;Misc;Caption\r\n";
    for (int i = 0; i < 100000; ++i) {
      // Every record in Outcrop and Hand Sample, so both list 100,000.
      index += "dc_" + std::to_string(i) + ".pdf;no;yes;yes;no;no;Core box " +
               std::to_string(i % 97) + ", " + std::to_string(i % 500) + ".5 m, sample " +
               std::to_string(i) + "\r\n";
    }
    indexPath = (folder / "photogallery.txt").string();
    WriteFile(indexPath, index.data(), index.size());
  }
  ~Content() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  std::string PhotoPath(int mp) const {
    return (folder / ("photo_" + std::to_string(mp) + "mp.jpg")).string();
  }
  // The 12 MP portrait, stored upright (1) or on its side (6).
  std::string PortraitPath(int orientation) const {
    return (folder / ("portrait_" + std::to_string(orientation) + ".jpg")).string();
  }
};

Content& Data() {
  static Content content;
  return content;
}

// Seconds per iteration of the latest baseline run, by case.
std::map<std::string, double>& Baseline() {
  static std::map<std::string, double> seconds;
  return seconds;
}

void ReportRatio(benchmark::State& state, const std::string& baseline, double seconds) {
  const auto it = Baseline().find(baseline);
  if (it != Baseline().end() && it->second > 0 && state.iterations() > 0)
    state.counters["ratio"] = seconds / static_cast<double>(state.iterations()) / it->second;
}

// --- picture ---------------------------------------------------------------------

void BM_PictureBareDecode(benchmark::State& state) {
  const int mp = static_cast<int>(state.range(0));
  const Bytes& jpeg = Data().photos[mp];
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  Bytes pixels;
  auto decode = [&] {
    jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    const std::size_t stride = std::size_t{cinfo.output_width} * 3;
    pixels.resize(stride * cinfo.output_height);
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = pixels.data() + stride * cinfo.output_scanline;
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    benchmark::DoNotOptimize(pixels.data());
  };
  decode();  // the buffer is reused from here on
  const double begin = Now();
  for (auto _ : state) decode();
  Baseline()["picture/" + std::to_string(mp)] =
      (Now() - begin) / static_cast<double>(state.iterations());
  state.counters["file_MB"] = static_cast<double>(jpeg.size()) / 1e6;
  jpeg_destroy_decompress(&cinfo);
}

// Loads the file into a display of the given size, as choosing it in the
// list does; LoadFromFile returns with the scaled image ready to paint.
void BM_PictureShow(benchmark::State& state) {
  const int mp = static_cast<int>(state.range(0));
  TImageAspect display;
  display.resize(static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
  const std::string path = Data().PhotoPath(mp);
  display.Picture().LoadFromFile(path);  // buffers are reused from here on
  const double begin = Now();
  for (auto _ : state) {
    display.Picture().LoadFromFile(path);
    benchmark::DoNotOptimize(display.Prepare(1).constBits());
  }
  ReportRatio(state, "picture/" + std::to_string(mp), Now() - begin);
  state.counters["decode_scale"] = display.Held().DecodeScale();
}

// The portrait shown as BM_PictureShow shows a picture: range(0) 1 stored
// upright (the baseline, run first), 6 stored on its side and turned.
void BM_PictureOriented(benchmark::State& state) {
  const int orientation = static_cast<int>(state.range(0));
  TImageAspect display;
  display.resize(static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
  const std::string path = Data().PortraitPath(orientation);
  const std::string key = "portrait/" + std::to_string(state.range(1));
  display.Picture().LoadFromFile(path);
  const double begin = Now();
  for (auto _ : state) {
    display.Picture().LoadFromFile(path);
    benchmark::DoNotOptimize(display.Prepare(1).constBits());
  }
  const double seconds = Now() - begin;
  if (orientation == 1) Baseline()[key] = seconds / static_cast<double>(state.iterations());
  else ReportRatio(state, key, seconds);
  state.counters["decode_scale"] = display.Held().DecodeScale();
}

// The window grows past what was decoded: the next paint decodes again.
void BM_PictureGrow(benchmark::State& state) {
  const int mp = static_cast<int>(state.range(0));
  TImageAspect display;
  const std::string path = Data().PhotoPath(mp);
  double grown = 0;
  for (auto _ : state) {
    state.PauseTiming();
    display.resize(551, 483);
    display.Picture().LoadFromFile(path);
    display.resize(1600, 1000);
    state.ResumeTiming();
    const double begin = Now();
    benchmark::DoNotOptimize(display.Prepare(1).constBits());
    grown += Now() - begin;
  }
  ReportRatio(state, "picture/" + std::to_string(mp), grown);
  state.counters["decode_scale"] = display.Held().DecodeScale();
}

// The two ways to a picture of the area's size, decode and smooth resample
// as the display does them: range(3) 0 decodes at the smallest of 1/1, 1/2,
// 1/4, 1/8 that covers the area, 1 at the smallest M/8. The display uses
// whichever JpegScaleFor picks; these two show why.
void BM_ScaleChoice(benchmark::State& state) {
  const int mp = static_cast<int>(state.range(0));
  const QSize area(static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
  const bool eighths = state.range(3) != 0;
  const Bytes& jpeg = Data().photos[mp];
  Bytes pixels;
  QSize decoded;
  const double begin = Now();
  for (auto _ : state) {
    JpegDecompressor decoder;
    decoder.Open(jpeg.data(), jpeg.size());
    const QSize full(decoder.ImageWidth(), decoder.ImageHeight());
    const QSize target = TImageAspect::DrawRect(area, full).size();
    const int num = eighths ? JpegScaleEighthsFor(full.width(), full.height(), target.width(),
                                                  target.height())
                            : 1;
    const int denom = eighths ? 8
                              : JpegScaleDenomFor(full.width(), full.height(), target.width(),
                                                  target.height());
    decoder.Start(num, denom);
    decoded = QSize(decoder.OutputWidth(), decoder.OutputHeight());
    const std::size_t stride = (static_cast<std::size_t>(decoded.width()) * 3 + 3) & ~std::size_t{3};
    if (pixels.size() < stride * decoded.height()) pixels.resize(stride * decoded.height());
    decoder.ReadInto(pixels.data(), stride);
    QImage image(pixels.data(), decoded.width(), decoded.height(), static_cast<qsizetype>(stride),
                 QImage::Format_RGB888);
    image.convertTo(QImage::Format_RGB32);
    const QImage out = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    benchmark::DoNotOptimize(out.constBits());
  }
  ReportRatio(state, "picture/" + std::to_string(mp), Now() - begin);
  state.counters["decoded_w"] = decoded.width();
}

// --- index ---------------------------------------------------------------------------

// The file read whole into a fresh buffer and split into line and field
// views, as a loader that copies nothing would: what a new gallery window
// must do at the least.
struct SplitFile {
  std::unique_ptr<char[]> text;
  std::vector<std::string_view> fields;
};

SplitFile ReadWholeAndSplit(const std::string& path) {
  SplitFile out;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  std::fseek(f, 0, SEEK_END);
  const std::size_t size = static_cast<std::size_t>(std::ftell(f));
  std::fseek(f, 0, SEEK_SET);
  out.text.reset(new char[size]);
  const std::size_t got = std::fread(out.text.get(), 1, size, f);
  std::fclose(f);
  out.fields.reserve(size / 8);
  std::string_view text(out.text.get(), got);
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    for (int k = 0; k < 6; ++k) {
      const std::size_t p = line.find(';');
      out.fields.push_back(line.substr(0, p));
      line.remove_prefix(p == std::string_view::npos ? line.size() : p + 1);
    }
    out.fields.push_back(line);
  }
  return out;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// The baseline and the load take turns within every iteration, so that both
// meet the same state of the machine (caches, clock speed, other work), and
// each reports the median of its runs: `ratio` is load over baseline.
void BM_IndexLoad(benchmark::State& state) {
  std::vector<double> baseline, load;
  std::size_t records = 0;
  for (auto _ : state) {
    double t0 = Now();
    {
      auto split = std::make_unique<SplitFile>(ReadWholeAndSplit(Data().indexPath));
      benchmark::DoNotOptimize(split->fields.data());
      baseline.push_back(Now() - t0);
    }
    auto index = std::make_unique<PhotoIndex>();
    t0 = Now();
    LoadPhotoIndexFile(Data().indexPath, *index);
    load.push_back(Now() - t0);
    records = index->Count();
    benchmark::DoNotOptimize(records);
  }
  const double base = Median(baseline), loaded = Median(load);
  state.counters["baseline_ms"] = base * 1e3;
  state.counters["load_ms"] = loaded * 1e3;
  state.counters["ratio"] = base > 0 ? loaded / base : 0;
  state.counters["records"] = static_cast<double>(records);
  state.counters["file_MB"] = static_cast<double>(Data().index.size()) / 1e6;
  std::printf("index: load %.2f ms, baseline %.2f ms (medians of %zu), ratio %.2f\n", loaded * 1e3,
              base * 1e3, load.size(), base > 0 ? loaded / base : 0.0);
}

// --- list ------------------------------------------------------------------------------

struct SilentPresenter : Presenter {
  int Present(const MessageBoxRequest&) override { return IDOK; }
  void Beep(unsigned) override {}
};

std::vector<std::string> IndexNames() {
  PhotoIndex index;
  LoadPhotoIndexFile(Data().indexPath, index);
  std::vector<std::string> names;
  for (std::size_t i = 0; i < index.Count(); ++i) names.emplace_back(index.Field(i, 1));
  return names;
}

// Per iteration: the names become the model's strings, row 0 is selected
// and the view lays itself out.
void BM_ListBaseline(benchmark::State& state) {
  const std::vector<std::string> names = IndexNames();
  QListView view;
  QStringListModel model;
  view.setUniformItemSizes(true);
  view.setModel(&model);
  view.resize(185, 393);
  view.show();
  QApplication::processEvents();
  const double begin = Now();
  for (auto _ : state) {
    QStringList list;
    list.reserve(static_cast<qsizetype>(names.size()));
    for (const std::string& n : names)
      list.append(QString::fromLatin1(n.data(), static_cast<qsizetype>(n.size())));
    model.setStringList(list);
    view.setCurrentIndex(model.index(0));
    view.doItemsLayout();
    QApplication::processEvents();
  }
  Baseline()["list"] = (Now() - begin) / static_cast<double>(state.iterations());
}

// Switches the gallery between two categories of 100,000 records each: the
// list is emptied, filled, its first item selected and shown.
void BM_ListCategory(benchmark::State& state) {
  SilentPresenter presenter;
  Presenter* old = Application()->SetPresenter(&presenter);
  Application()->SetTitle("Tessel Interactive CD");
  const fs::path disc = Data().folder / "disc";
  fs::create_directories(disc / "Bedrock/Publications/Bulletin 15/Figures");
  fs::copy_file(Data().indexPath,
                disc / "Bedrock/Publications/Bulletin 15/Figures/photogallery.txt",
                fs::copy_options::overwrite_existing);
  Application()->OverrideExeName((disc / "TesselCD").string());
  {
    auto form = NewForm<TPhotoForm>(nullptr);
    form->Show();
    auto* group = form->findChild<TRadioGroup*>("CatGroup");
    auto* list = form->findChild<TListBox*>("jpgListBox");
    QApplication::processEvents();
    int k = 1;
    const double begin = Now();
    for (auto _ : state) {
      group->SetItemIndex(k);
      list->doItemsLayout();
      QApplication::processEvents();
      k = 3 - k;
    }
    ReportRatio(state, "list", Now() - begin);
    state.counters["items"] = list->Items().Count();
  }
  Application()->OverrideExeName("");
  Application()->SetPresenter(old);
}

// --- memory ------------------------------------------------------------------------------
#ifdef __linux__  // the child is this program again, found through /proc

long MaxRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Runs in a fresh child process (this program with --memory-child=PATH):
// shows one picture in a display of the designed size and prints the peak
// memory growth in kB and the load time in ms.
int MemoryChild(const std::string& path) {
  int argc = 1;
  char name[] = "gallery_bench";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  TImageAspect display;
  display.resize(551, 483);
  display.show();
  QApplication::processEvents();
  const long before = MaxRssKb();
  const double begin = Now();
  bool loaded = true;
  try {
    display.Picture().LoadFromFile(path);
  } catch (const Exception&) {
    loaded = false;
  }
  const double ms = (Now() - begin) * 1000;
  display.repaint();
  QApplication::processEvents();
  std::printf("%ld %.3f %d\n", MaxRssKb() - before, ms, loaded ? 1 : 0);
  return 0;
}

std::string SelfPath() {
  char path[4096];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

void BM_Memory(benchmark::State& state, const std::string& file, bool mustLoad) {
  long peakKb = 0;
  double ms = 0;
  for (auto _ : state) {
    const std::string command = "'" + SelfPath() + "' --memory-child='" + file + "'";
    std::FILE* child = ::popen(command.c_str(), "r");
    int loaded = -1;
    if (!child || std::fscanf(child, "%ld %lf %d", &peakKb, &ms, &loaded) != 3) loaded = -1;
    if (child) ::pclose(child);
    if (loaded < 0 || (loaded == 1) != mustLoad) {
      state.SkipWithError(mustLoad ? "the picture did not load" : "the picture loaded");
      return;
    }
  }
  state.counters["peak_MB"] = static_cast<double>(peakKb) / 1024;
  state.counters["load_ms"] = ms;
}

#endif

// Ratios need many iterations of both sides whatever --benchmark_min_time
// says: a single one mostly measures first-touch page faults.
constexpr double kMinSeconds = 1.0;

void RegisterAll() {
  for (int mp : {12, 24}) {
    // The baseline first: the ratios read its latest time.
    benchmark::RegisterBenchmark("BM_PictureBareDecode", BM_PictureBareDecode)
        ->ArgNames({"MP"})
        ->Arg(mp)
        ->UseRealTime()
        ->MinTime(kMinSeconds)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_PictureShow", BM_PictureShow)
        ->ArgNames({"MP", "W", "H"})
        ->Args({mp, 551, 483})    // the designed window
        ->Args({mp, 1600, 1000})  // a maximised one
        ->UseRealTime()
        ->MinTime(kMinSeconds)
        ->Unit(benchmark::kMillisecond);
    for (int eighths : {0, 1}) {
      benchmark::RegisterBenchmark("BM_ScaleChoice", BM_ScaleChoice)
          ->ArgNames({"MP", "W", "H", "eighths"})
          ->Args({mp, 551, 483, eighths})
          ->Args({mp, 1600, 1000, eighths})
          ->UseRealTime()
          ->MinTime(kMinSeconds)
          ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("BM_PictureGrow", BM_PictureGrow)
        ->ArgNames({"MP"})
        ->Arg(mp)
        ->UseRealTime()
        ->MinTime(kMinSeconds)
        ->Unit(benchmark::kMillisecond);
  }
  for (const auto& [w, h] : {std::pair{551, 483}, std::pair{1600, 1000}}) {
    for (int orientation : {1, 6}) {  // the upright one first: the ratio reads its time
      benchmark::RegisterBenchmark("BM_PictureOriented", BM_PictureOriented)
          ->ArgNames({"orientation", "W", "H"})
          ->Args({orientation, w, h})
          ->UseRealTime()
          ->MinTime(kMinSeconds)
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::RegisterBenchmark("BM_IndexLoad", BM_IndexLoad)
      ->UseRealTime()
      ->Iterations(41)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_ListBaseline", BM_ListBaseline)
      ->UseRealTime()
      ->MinTime(kMinSeconds)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_ListCategory", BM_ListCategory)
      ->UseRealTime()
      ->MinTime(kMinSeconds)
      ->Unit(benchmark::kMillisecond);
#ifdef __linux__
  benchmark::RegisterBenchmark("BM_Memory/shown_24MP", BM_Memory, Data().PhotoPath(24), true)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_Memory/header_65500x65500", BM_Memory,
                               (Data().folder / "huge.jpg").string(), false)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
#endif
}

}  // namespace

int main(int argc, char** argv) {
#ifdef __linux__
  const char kChild[] = "--memory-child=";
  if (argc == 2 && std::strncmp(argv[1], kChild, sizeof kChild - 1) == 0)
    return MemoryChild(argv[1] + sizeof kChild - 1);
#endif
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  windowing::SetStandInScreen(QApplication::platformName() == QLatin1String("offscreen"));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Data();
  RegisterAll();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
