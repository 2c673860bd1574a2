/*
 * Decodes JPEG bytes in memory and returns only the status; the pixels are discarded.
 */
#include "tools_shared/picture_decode.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tools {

JpegStatus DecodeJpeg(const std::string& bytes, Decode depth) {
  JpegDecompressor decoder;
  JpegStatus status =
      decoder.Open(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  if (!status.ok() || depth == Decode::kHeader) return status;
  status = decoder.Start(depth == Decode::kEighth ? 8 : 1);
  if (!status.ok()) return status;
  // The size is known only after Start, which sets the scale. Three bytes per pixel: 100 pixels
  // make a 300-byte row.
  const std::size_t stride = static_cast<std::size_t>(decoder.OutputWidth()) * 3;
  std::vector<std::uint8_t> pixels(stride * static_cast<std::size_t>(decoder.OutputHeight()));
  return decoder.ReadInto(pixels.data(), stride);
}

}  // namespace tools
