// make_demo_content: draws the program's pictures and writes the demo disc.
//
// The outputs are committed; the normal build never runs this. After changing
// anything here, rerun it from the repository root and review the diff:
//
//   cmake -S . -B build-content
//   cmake --build build-content --target make_demo_content
//   build-content/tools/demo-content/make_demo_content          # this source tree
//   build-content/tools/demo-content/make_demo_content /tmp/x   # somewhere else
//
// It writes resources/{logo-glyph.bmp,about-logo.jpg,tesselcd.png,tesselcd.ico}
// and the generated files under demo-disc/ (home.jpg, the publications, the
// readme files, the GIS layers in Bedrock/GIS). Nothing else is touched or
// deleted, and the photo gallery list is only created when it is missing.
// The appendices' workbooks and databases (Surficial/Publications/Bulletin
// 11/Appendices) are not this tool's: tools/table-fixtures/make_workbooks.py
// --demo and make_databases.py --demo write them.
//
// Runs are repeatable: fixed seeds, no clocks (the PDF creation date is fixed).
// Text is drawn with the system's DejaVu fonts, so a different font version
// can change the text pixels.

#include <QFileInfo>
#include <QGuiApplication>
#include <QHashFunctions>
#include <cstdio>
#include <exception>

#include "disc_files.h"
#include "layers.h"
#include "output.h"
#include "pictures.h"

int main(int argc, char* argv[]) {
  // The PDF writer walks hash tables when it names and orders the embedded
  // fonts; a fixed seed keeps that order the same from run to run.
  QHashSeed::setDeterministicGlobalSeed();
  // No display needed: everything is painted into images and PDF files.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc > 2) {
    std::fputs("usage: make_demo_content [OUTPUT_ROOT]\n", stderr);
    return 2;
  }
  const QString root =
      argc == 2 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(TESSEL_SOURCE_DIR);
  try {
    demo::Output resources(root + QStringLiteral("/resources"));
    resources.Write(QStringLiteral("logo-glyph.bmp"), demo::EncodeBmp24(demo::DrawLogoGlyph()));
    resources.Write(QStringLiteral("about-logo.jpg"),
                    demo::EncodeBaselineJpeg(demo::DrawAboutLogo(), 92));
    resources.Write(QStringLiteral("tesselcd.png"), demo::EncodePng(demo::DrawAppIcon(256)));
    resources.Write(QStringLiteral("tesselcd.ico"),
                    demo::EncodeIco({demo::DrawAppIcon(16), demo::DrawAppIcon(32),
                                     demo::DrawAppIcon(48), demo::DrawAppIcon(256)}));

    demo::Output disc(root + QStringLiteral("/demo-disc"));
    disc.Write(QStringLiteral("home.jpg"), demo::EncodeBaselineJpeg(demo::DrawHomeScene(), 90));
    demo::WriteDiscTree(disc);
    demo::WriteLayers(root + QStringLiteral("/demo-disc"));

    for (const demo::Output* out : {&resources, &disc}) {
      for (const QString& file : out->written()) {
        std::printf("%8lld  %s\n", static_cast<long long>(QFileInfo(out->Path(file)).size()),
                    qPrintable(out->Path(file)));
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_demo_content: %s\n", e.what());
    return 1;
  }
  return 0;
}
