#pragma once
// The pixel size a PNG or JPEG declares in its header, read without decoding it.

#include <cstdint>
#include <optional>
#include <string_view>

namespace tv::connector {

// The first bytes that name the two picture formats.
inline constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";
inline constexpr std::string_view kJpegStart = "\xff\xd8\xff";

struct PictureSize {
  uint32_t width = 0;
  uint32_t height = 0;
};

// The size from a PNG's IHDR chunk or a JPEG's first frame header; nothing when the bytes do not
// carry one where the format puts it, or when either side is zero.
[[nodiscard]] std::optional<PictureSize> DeclaredPictureSize(std::string_view bytes);

}  // namespace tv::connector
