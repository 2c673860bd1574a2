#pragma once
// JPEG bytes decoded with the program's own decoder, as deep as a tool needs.

#include <string>

#include "jpeg/jpeg_decoder.h"

namespace tools {

// The header only, at 1/8 scale (which still reads every scan), or at full
// size as the program shows it.
enum class Decode { kHeader, kEighth, kFull };
JpegStatus DecodeJpeg(const std::string& bytes, Decode depth);

}  // namespace tools
