#pragma once
// The pixel size a PNG or JPEG declares in its header, read without decoding it.

#include <cstdint>
#include <optional>
#include <string_view>

namespace tv::connector {

struct PictureSize {
  uint32_t width = 0;
  uint32_t height = 0;
};

// The size from a PNG's IHDR chunk or a JPEG's first frame header; nothing when the bytes do not
// carry one where the format puts it, or when either side is zero.
[[nodiscard]] std::optional<PictureSize> DeclaredPictureSize(std::string_view bytes);

}  // namespace tv::connector
