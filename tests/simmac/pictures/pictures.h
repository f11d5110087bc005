#pragma once
// Small drawn pictures in the image forms the pasteboard carries, and their pixels read back, so
// that a test can tell that an image crossed a conversion unchanged. GDK's loaders and writers do
// the work.

#include <optional>
#include <string>
#include <string_view>

namespace simmac::pictures {

struct Pixels {
  int width = 0;
  int height = 0;
  std::string bytes;  // R, G, B, A a pixel, rows without padding
  bool operator==(const Pixels&) const = default;
};

// An opaque picture whose pixels all differ from their neighbours.
Pixels Drawn(int width, int height);
std::string Png(const Pixels& pixels);
std::string Tiff(const Pixels& pixels);
// The pixels of image bytes of any form GDK reads, taken as opaque; none when they do not decode.
std::optional<Pixels> Decode(std::string_view bytes);

}  // namespace simmac::pictures
