#pragma once
// Which files are pictures, and of which kind: the one rule the program's
// picture loading (controls, the gallery's display, resources) and the disc
// checker share. Only the extension counts, compared without regard to
// letter case; names are the program's single-byte text, and no byte
// outside ASCII has an ASCII capital in Windows-1252, so comparing the
// ASCII letters alone is the same as comparing in Windows-1252 capitals.

#include <optional>
#include <string_view>

// How a picture is decoded: by the JPEG decoder, or by Qt's image readers.
enum class PictureKind { kJpeg, kRaster };

namespace picture_names {

// From the last "." after the last path delimiter ("\\", ":", "/") to the
// end, dot included; empty when there is none (ExtractFileExt's rule).
constexpr std::string_view Extension(std::string_view name) {
  const std::size_t dot = name.find_last_of(".\\:/");
  if (dot == std::string_view::npos || name[dot] != '.') return {};
  return name.substr(dot);
}

// True when `text` is `capitals` (ASCII capitals, digits and dots) in any
// letter case.
constexpr bool EqualsIgnoringCase(std::string_view text, std::string_view capitals) {
  if (text.size() != capitals.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c =
        text[i] >= 'a' && text[i] <= 'z' ? static_cast<char>(text[i] - 'a' + 'A') : text[i];
    if (c != capitals[i]) return false;
  }
  return true;
}

}  // namespace picture_names

// ".jpg" and ".jpeg" are JPEG, ".bmp" and ".ico" raster; any other name is
// no picture (nullopt).
constexpr std::optional<PictureKind> PictureKindOfName(std::string_view fileName) {
  const std::string_view ext = picture_names::Extension(fileName);
  if (picture_names::EqualsIgnoringCase(ext, ".JPG") ||
      picture_names::EqualsIgnoringCase(ext, ".JPEG"))
    return PictureKind::kJpeg;
  if (picture_names::EqualsIgnoringCase(ext, ".BMP") ||
      picture_names::EqualsIgnoringCase(ext, ".ICO"))
    return PictureKind::kRaster;
  return std::nullopt;
}

// The same, raising EInvalidGraphic "Unknown picture file extension (.<ext>)"
// (the extension without its dot, in lower case) for a name that is no
// picture.
PictureKind PictureKindOf(std::string_view fileName);

// The gallery's own, narrower rule: it shows a name as a picture only when
// its extension is ".JPG" in any letter case (so not ".jpeg", ".bmp" or
// ".ico"). Any other name is "Trying to display PDF".
constexpr bool IsGalleryPictureName(std::string_view name) {
  return picture_names::EqualsIgnoringCase(picture_names::Extension(name), ".JPG");
}
