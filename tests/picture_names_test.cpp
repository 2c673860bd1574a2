// Which names are pictures, and of which kind: the rule the controls, the
// gallery and the checker share (disc/picture_names.h).

#include "disc/picture_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "host/exceptions.h"
#include "host/sysutils.h"
#include "support/escaped.h"

namespace {

constexpr auto kJpeg = PictureKind::kJpeg;
constexpr auto kRaster = PictureKind::kRaster;

TEST(PictureNames, KindGalleryRuleAndMessageOfEachName) {
  struct Case {
    std::string name;
    std::optional<PictureKind> kind;
    bool gallery;
    std::string unknown;  // the extension named when it is no picture
  };
  const Case cases[] = {
      {"DC_014.JPG", kJpeg, true, ""},
      {"dc_014.jpg", kJpeg, true, ""},
      {"a.JpG", kJpeg, true, ""},
      {".jpg", kJpeg, true, ""},
      {"a.pdf.jpg", kJpeg, true, ""},
      {"C:\\Disc\\Figures\\core 1.jpg", kJpeg, true, ""},
      {"/media/disc/home.jpg", kJpeg, true, ""},
      // JPEG to the controls, but not shown by the gallery.
      {"photo.jpeg", kJpeg, false, ""},
      {"PHOTO.JPEG", kJpeg, false, ""},
      {"logo.bmp", kRaster, false, ""},
      {":/logo-glyph.BMP", kRaster, false, ""},
      {"icon.ico", kRaster, false, ""},
      // No picture.
      {"report.pdf", std::nullopt, false, "pdf"},
      {"picture.GIF", std::nullopt, false, "gif"},
      {"a.jpg.pdf", std::nullopt, false, "pdf"},
      {"a.jpg ", std::nullopt, false, "jpg "},
      {"a.jp", std::nullopt, false, "jp"},
      {"a.jpgg", std::nullopt, false, "jpgg"},
      {"a.tesselcd.png", std::nullopt, false, "png"},
      {"x.\xe9xt", std::nullopt, false, "\xc9xt"},  // named by its capital outside ASCII
      {"folder.jpg\\readme", std::nullopt, false, ""},
      {"folder.jpg/", std::nullopt, false, ""},
      {"C:jpg", std::nullopt, false, ""},
      {"noext", std::nullopt, false, ""},
      {"trailing.", std::nullopt, false, ""},
      {"", std::nullopt, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Escaped(c.name));
    EXPECT_EQ(PictureKindOfName(c.name), c.kind);
    EXPECT_EQ(IsGalleryPictureName(c.name), c.gallery);
    if (c.kind) {
      EXPECT_EQ(PictureKindOf(c.name), *c.kind);
      continue;
    }
    try {
      PictureKindOf(c.name);
      ADD_FAILURE() << "no error";
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(e.Message(), "Unknown picture file extension (." + c.unknown + ")");
    }
  }
}

// The rule compares ASCII letters only; that is the comparison of
// Windows-1252 capitals (AnsiUpperCase) for every byte in every place of
// every extension.
TEST(PictureNames, AsciiComparisonIsTheWindows1252One) {
  const auto byCapitals = [](const std::string& name) -> std::optional<PictureKind> {
    const std::string ext = AnsiUpperCase(ExtractFileExt(name));
    if (ext == ".JPG" || ext == ".JPEG") return kJpeg;
    if (ext == ".BMP" || ext == ".ICO") return kRaster;
    return std::nullopt;
  };
  for (const std::string ext : {".jpg", ".jpeg", ".bmp", ".ico"}) {
    for (std::size_t at = 0; at < ext.size(); ++at) {
      for (int byte = 0; byte < 256; ++byte) {
        std::string name = "a" + ext;
        name[1 + at] = static_cast<char>(byte);
        SCOPED_TRACE(Escaped(name));
        EXPECT_EQ(PictureKindOfName(name), byCapitals(name));
        EXPECT_EQ(IsGalleryPictureName(name), AnsiUpperCase(ExtractFileExt(name)) == ".JPG");
      }
    }
  }
}

}  // namespace
