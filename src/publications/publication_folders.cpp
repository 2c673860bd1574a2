/*
 * Maps an author and a type to a fixed folder, and collects the distinct folders by trying each
 * pair the table knows.
 */
#include "publications/publication_folders.h"

#include <algorithm>

const char* PublicationFolder(std::uint8_t author, std::uint8_t type) {
  if (author == 1) {
    switch (type) {
      case 0: return "Bedrock\\Publications\\Bulletin 15";
      case 1: return "Bedrock\\Publications\\Open Files";
      case 3: return "Bedrock\\Publications\\Figures";
      // Type 2 lands here, as do unknown types such as 255.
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
      // This compares text, not pointers. The pair (0, 3) has no folder, which leaves seven.
      if (folder && std::find(folders.begin(), folders.end(), folder) == folders.end())
        folders.emplace_back(folder);
    }
  }
  return folders;
}
