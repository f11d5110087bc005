// A decoder allocates what the header declares before it reads a pixel, so a small file can ask for
// gigabytes; the header is read here so that such a picture is never handed to one.

#include "connector/picture_size.h"

namespace tv::connector {
namespace {

uint32_t bigEndian(std::string_view bytes, size_t at, size_t count) {
  uint32_t value = 0;
  for (size_t i = 0; i < count; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

std::optional<PictureSize> nonZero(uint32_t width, uint32_t height) {
  if (width == 0 || height == 0) return std::nullopt;
  return PictureSize{width, height};
}

// The IHDR chunk must come first: length 13, type, width, height.
std::optional<PictureSize> pngSize(std::string_view bytes) {
  constexpr size_t kChunk = kPngSignature.size();
  if (bytes.size() < kChunk + 8 + 13) return std::nullopt;
  if (bigEndian(bytes, kChunk, 4) != 13 || bytes.substr(kChunk + 4, 4) != "IHDR") return std::nullopt;
  return nonZero(bigEndian(bytes, kChunk + 8, 4), bigEndian(bytes, kChunk + 12, 4));
}

// A frame header (SOF0–SOF15 but DHT, JPG and DAC) names the size; the segments before it are
// stepped over by their lengths, so a thumbnail inside an APP segment is never taken for it.
std::optional<PictureSize> jpegSize(std::string_view bytes) {
  size_t at = 2;
  while (at + 4 <= bytes.size()) {
    if (static_cast<unsigned char>(bytes[at]) != 0xff) return std::nullopt;
    const auto marker = static_cast<unsigned char>(bytes[at + 1]);
    if (marker == 0xff) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xd8 || (marker >= 0xd0 && marker <= 0xd7) || marker == 0x01) {  // no length
      at += 2;
      continue;
    }
    if (marker == 0xd9 || marker == 0xda) return std::nullopt;  // end, or scan data before any frame
    const uint32_t length = bigEndian(bytes, at + 2, 2);
    if (length < 2) return std::nullopt;
    const bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
    if (frame) {
      if (length < 7 || at + 2 + 7 > bytes.size()) return std::nullopt;
      return nonZero(bigEndian(bytes, at + 7, 2), bigEndian(bytes, at + 5, 2));
    }
    at += 2 + length;
  }
  return std::nullopt;
}

}  // namespace

std::optional<PictureSize> DeclaredPictureSize(std::string_view bytes) {
  if (bytes.starts_with(kPngSignature)) return pngSize(bytes);
  if (bytes.starts_with(kJpegStart)) return jpegSize(bytes);
  return std::nullopt;
}

}  // namespace tv::connector
