#include "publications/publication_folders.h"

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
