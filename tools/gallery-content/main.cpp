// make_gallery_content: paints the demo disc's gallery photographs and writes
// its photo index into Bedrock/Publications/Bulletin 15/Figures/.
//
// The outputs are committed; the normal build never runs this. After changing
// anything here, rerun it and review the diff:
//
//   cmake --build build --target make_gallery_content
//   build/tools/gallery-content/make_gallery_content              # this source tree
//   build/tools/gallery-content/make_gallery_content /tmp/disc    # another disc root
//
// Runs are repeatable: fixed seeds, no clocks. Labels are drawn with the
// system's DejaVu fonts, so another font version changes a few pixels.

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QSaveFile>
#include <cstdio>
#include <functional>

#include "scenes.h"

namespace {

struct Photo {
  const char* file;
  QSize size;
  std::function<QImage(QSize, unsigned)> paint;
  unsigned seed;
};

// The index as the disc carries it: Windows-1252 text with CR LF line ends,
// written by hand by the publisher, so its style varies from line to line.
// It names every photograph, one PDF figure and one picture that is not on
// the disc, so every path of the gallery window can be seen.
const char kIndex[] =
    "FileName;DrillCore;Outcrop;HandSample;Structure;Misc;Caption\r\n"
    "dc_014.jpg; Yes ;no;NO;no ;no; Core box 3, 41.2 m to 44.9 m: banded iron formation\r\n"
    "dc_015.jpg;yes;no;no;no;no;Core box 4, 44.9 m to 48.6 m; chlorite schist with "
    "quartz\x96"
    "carbonate veins\r\n"
    "dc_022.jpg;yes;no;yes;no;no;Split core at 112.4 m: disseminated pyrite and chalcopyrite\r\n"
    "oc_001.jpg;no;yes;no;no;no;Pillowed basalt at km 12 on the Tarsk road, hammer for scale\r\n"
    "oc_007.jpg;no;yes;no;yes;no;Sandstone beds dipping 35\xB0 to the north-east, Vorn ridge\r\n"
    "oc_011.jpg no yes no no no Cliff section through the Vorn conglomerate, about 18 m high\r\n"
    "hs_003.jpg;no;no;yes;no;no;Garnet\x96"
    "biotite schist, sample VG-03-117\r\n"
    "hs_009.jpg;no;no;yes;no;no;Quartz vein with pyrite cubes; coin 2 cm across\r\n"
    "st_002.jpg;no;no;no;yes;no;Tight upright folds in banded chert, pencil for scale\r\n"
    "st_005.jpg;no;no;no;yes;no;Brittle fault offsetting a mafic dyke by about 1.4 m\r\n"
    "st_009.jpg;no;no;no;yes;no;Mylonite in the Orsa shear zone (not on this disc)\r\n"
    "ms_001.jpg;no;no;no;no;yes;Field camp at Lake Orsa, July 2001\r\n"
    "ms_004.jpg;no;no;no;no;yes;Gabbro in thin section, crossed polars, field of view 4 mm\r\n"
    "fig_07.pdf;no;no;no;no;yes;Figure 7: stratigraphic column of the Tarsk group\r\n";

QByteArray EncodeJpeg(const QImage& image, int quality) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "JPG", quality)) return {};
  return bytes;
}

bool Write(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(bytes);
  return file.commit();
}

}  // namespace

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc > 2) {
    std::fputs("usage: make_gallery_content [DISC_ROOT]\n", stderr);
    return 2;
  }
  const QString root =
      argc == 2 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(TESSEL_SOURCE_DIR "/demo-disc");
  const QString folder = root + QStringLiteral("/Bedrock/Publications/Bulletin 15/Figures/");
  if (!QDir().mkpath(folder)) {
    std::fprintf(stderr, "make_gallery_content: cannot create %s\n", qPrintable(folder));
    return 1;
  }
  using namespace gallery;
  const Photo photos[] = {
      {"dc_014.jpg",
       {2048, 1536},
       [](QSize s, unsigned k) { return DrillCoreBox(s, k, true); },
       14},
      {"dc_015.jpg",
       {2048, 1536},
       [](QSize s, unsigned k) { return DrillCoreBox(s, k, false); },
       15},
      {"dc_022.jpg", {1536, 2048}, SplitCore, 22},
      {"oc_001.jpg", {4000, 3000}, PillowBasalt, 1},  // 12 megapixels
      {"oc_007.jpg", {1600, 1200}, TiltedBeds, 7},
      {"oc_011.jpg", {1200, 1600}, ConglomerateCliff, 11},
      {"hs_003.jpg", {1600, 1200}, SchistSample, 3},
      {"hs_009.jpg", {1200, 1600}, VeinSample, 9},
      {"st_002.jpg", {2048, 1365}, UprightFold, 2},
      {"st_005.jpg", {1600, 1200}, FaultedDyke, 5},
      {"ms_001.jpg", {1600, 1067}, FieldCamp, 101},
      {"ms_004.jpg", {1400, 1400}, ThinSection, 104},
  };
  for (const Photo& photo : photos) {
    QImage image = photo.paint(photo.size, photo.seed);
    CameraFinish(image, photo.seed);
    const QByteArray jpeg = EncodeJpeg(image, 85);
    const QString path = folder + QString::fromLatin1(photo.file);
    if (jpeg.isEmpty() || !Write(path, jpeg)) {
      std::fprintf(stderr, "make_gallery_content: cannot write %s\n", qPrintable(path));
      return 1;
    }
    std::printf("%9lld  %s (%d x %d)\n", static_cast<long long>(jpeg.size()), qPrintable(path),
                photo.size.width(), photo.size.height());
  }
  const QString index = folder + QStringLiteral("photogallery.txt");
  if (!Write(index, QByteArray(kIndex, sizeof kIndex - 1))) {
    std::fprintf(stderr, "make_gallery_content: cannot write %s\n", qPrintable(index));
    return 1;
  }
  std::printf("%9zu  %s\n", sizeof kIndex - 1, qPrintable(index));
  return 0;
}
