#include "disc/disc_paths.h"

#include <algorithm>

const char* InstallerRelativePath(InstallerKind kind) {
  switch (kind) {
    case kArcExplorerSetup: return "software\\arcexplorer2\\ae2setup.exe";
    case kAcrobatReaderSetup: return "software\\acrobat5\\ar505enu.exe";
    default: return nullptr;
  }
}

const char* PublicationFolder(std::uint8_t author, std::uint8_t type) {
  if (author == 1) {
    switch (type) {
      case 0: return "Bedrock\\Publications\\Bulletin 15";
      case 1: return "Bedrock\\Publications\\Open Files";
      case 3: return "Bedrock\\Publications\\Figures";
      default: return "Bedrock\\Publications\\Vorn";
    }
  }
  switch (type) {
    case 0: return "Surficial\\Publications\\Bulletin 11";
    case 1: return "Surficial\\Publications\\Open Files";
    case 2: return "Surficial\\Publications\\Vorn";
    default: return nullptr;
  }
}

std::vector<std::string> AllPublicationFolders() {
  std::vector<std::string> folders;
  for (std::uint8_t author = 0; author <= 1; ++author) {
    for (std::uint8_t type = 0; type <= 3; ++type) {
      const char* folder = PublicationFolder(author, type);
      if (folder && std::find(folders.begin(), folders.end(), folder) == folders.end())
        folders.emplace_back(folder);
    }
  }
  return folders;
}

const char* AppendixFileName(int index) {
  // The blank before ".xls" in the first name is the name on the disc.
  static const char* const kNames[] = {
      "\\Appendix 1 - 1998 Tarsk case study geochemistry .xls",
      "\\Appendix 2 - 1998 and 1999 Regional Geochemistry.xls",
      "\\Appendix 2 - 1998 Regional Till Sample forms and geochemistry.mdb",
      "\\Appendix 2 - 1999 Regional Till Sample forms and geochemistry.mdb",
  };
  return index >= 0 && index < 4 ? kNames[index] : nullptr;
}

bool IsGalleryFileName(std::string_view name) {
  if (name.empty() || name.front() == '\\' || name.front() == '/') return false;
  for (char c : name) {
    // A drive ("X:"), and bytes no file name on the disc can hold.
    if (c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
  }
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view part = name.substr(start, end - start);
    // Windows drops trailing dots and blanks, so ". ." and "..." can mean
    // ".." there: refuse every component of dots and blanks with two dots.
    if (part.find_first_not_of(". ") == std::string_view::npos &&
        std::count(part.begin(), part.end(), '.') >= 2)
      return false;
    start = end + 1;
  }
  return true;
}
