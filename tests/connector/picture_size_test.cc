// The size a picture's header declares, read without decoding it.

#include "connector/picture_size.h"

#include <gtest/gtest.h>

#include <string>

namespace tv::connector {
namespace {

using namespace std::string_literals;

// The s suffix keeps the embedded zero bytes, at which a plain C string would end. Width and
// height are big-endian: 0x0280 is 640 and 0x01e0 is 480.
const std::string kIhdr640x480 = "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x02\x80\0\0\x01\xe0\x08\x06\0\0\0"s;
const std::string kSoi = "\xff\xd8"s;
// The length 0x0010 counts its own two bytes plus the 14 that follow, so a reader that skips 16
// bytes after the marker lands on the next one.
const std::string kApp0 = "\xff\xe0\0\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0"s;
// A frame header 1024 wide and 768 high: length, precision, height, width, one component.
std::string Frame(char marker) { return "\xff"s + marker + "\0\x0b\x08\x03\x00\x04\x00\x01\x01\x11\x00"s; }

TEST(DeclaredPictureSize, ReadsThePngHeaderAndTheFirstJpegFrame) {
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<PictureSize> size;
  };
  // An empty last field means no size is expected. The cut PNG keeps 20 bytes: signature 8, chunk
  // length 4, type 4 and width 4, so its height is missing. The cut JPEG frame stops after the
  // first of its two height bytes.
  const Case cases[] = {
      {"PNG", kIhdr640x480 + "rest", PictureSize{640, 480}},
      {"baseline JPEG after an application segment", kSoi + kApp0 + Frame('\xc0'), PictureSize{1024, 768}},
      {"progressive JPEG after fill bytes", kSoi + "\xff\xff"s + Frame('\xc2'), PictureSize{1024, 768}},
      // A Huffman table shares the frame markers' range but names no size.
      {"JPEG tables before the frame", kSoi + "\xff\xc4\0\x04\x01\x02"s + Frame('\xc1'), PictureSize{1024, 768}},
      {"PNG whose first chunk is not its header", "\x89PNG\r\n\x1a\n\0\0\0\x0dIDAT\0\0\x02\x80\0\0\x01\xe0\x08"s, {}},
      {"PNG cut inside its header", kIhdr640x480.substr(0, 20), {}},
      {"PNG of zero width", "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\0\0\0\x01\xe0\x08\x06\0\0\0"s, {}},
      {"JPEG whose scan comes before any frame", kSoi + "\xff\xda\0\x02"s + Frame('\xc0'), {}},
      {"JPEG cut inside its frame header", kSoi + Frame('\xc0').substr(0, 6), {}},
      {"JPEG with a segment running past its end", kSoi + "\xff\xe1\xff\xff"s + Frame('\xc0'), {}},
      {"JPEG with a zero length", kSoi + "\xff\xe1\0\0"s + Frame('\xc0'), {}},
      {"neither", "GIF89a\x01\0\x01\0"s, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto size = DeclaredPictureSize(c.bytes);
    // This must be an ASSERT: it ends the test on a mismatch, so the check of size alone below
    // also guarantees that c.size holds a value.
    ASSERT_EQ(size.has_value(), c.size.has_value());
    if (size) {
      EXPECT_EQ(size->width, c.size->width);
      EXPECT_EQ(size->height, c.size->height);
    }
  }
}

}  // namespace
}  // namespace tv::connector
