#include "disc/picture_names.h"

#include <cctype>
#include <string>

#include "host/exceptions.h"
#include "host/sysutils.h"

PictureKind PictureKindOf(std::string_view fileName) {
  if (const std::optional<PictureKind> kind = PictureKindOfName(fileName)) return *kind;
  // Windows-1252 capitals, then ASCII small letters: a letter outside ASCII
  // is named as its capital.
  std::string ext = AnsiUpperCase(picture_names::Extension(fileName));
  if (!ext.empty()) ext.erase(0, 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  throw EInvalidGraphic("Unknown picture file extension (." + ext + ")");
}
