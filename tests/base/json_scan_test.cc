// The wide scans must stop exactly where a byte-by-byte look would: at every byte value that ends a
// run, wherever it lies relative to the vector and word steps, and never on a byte that does not.

#include "base/json_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tv::json::scan {
namespace {

template <bool (*Stops)(unsigned char)>
size_t ByteByByte(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && !Stops(static_cast<unsigned char>(text[i]))) ++i;
  return i;
}

TEST(JsonScan, EveryByteValueAtEveryOffset) {
  for (int c = 0; c < 256; ++c) {
    for (size_t length : {1u, 7u, 8u, 15u, 16u, 17u, 31u, 32u, 33u, 47u, 64u, 70u}) {
      for (size_t at = 0; at < length; ++at) {
        // Plain bytes around it vary, so that no byte of the filler is taken for the one tested.
        std::string text;
        for (size_t i = 0; i < length; ++i) text.push_back(static_cast<char>('A' + i % 26));
        text[at] = static_cast<char>(c);
        ASSERT_EQ(ReaderPlainPrefix(text.data(), text.size()), ByteByByte<ReaderStops>(text))
            << "byte " << c << " at " << at << " of " << length;
        ASSERT_EQ(WriterPlainPrefix(text.data(), text.size()), ByteByByte<WriterStops>(text))
            << "byte " << c << " at " << at << " of " << length;
      }
    }
  }
}

// Runs long enough for the AVX2 loops (where the processor has them), with the stop byte around
// their 64-byte steps and in the tail they leave; the copying scan must copy exactly the run and
// write nothing past the text's length.
TEST(JsonScan, LongRunsAndTheCopyingScan) {
  for (size_t length : {255u, 256u, 257u, 319u, 320u, 383u, 1000u}) {
    std::string text;
    for (size_t i = 0; i < length; ++i) text.push_back(static_cast<char>('a' + i % 26));
    std::vector<size_t> positions;
    for (size_t at = 0; at < length; at += at < 64 || length - at < 80 ? 1 : 7) positions.push_back(at);
    for (const int c : {int{'"'}, int{'\\'}, int{'<'}, int{'>'}, int{'&'}, 0x00, 0x1f, 0x7f, 0x80, 0xff, int{'z'}}) {
      for (size_t at : positions) {
        std::string bad = text;
        bad[at] = static_cast<char>(c);
        const size_t reader = ByteByByte<ReaderStops>(bad);
        const size_t writer = ByteByByte<WriterStops>(bad);
        ASSERT_EQ(ReaderPlainPrefix(bad.data(), bad.size()), reader) << c << " at " << at << " of " << length;
        ASSERT_EQ(WriterPlainPrefix(bad.data(), bad.size()), writer) << c << " at " << at << " of " << length;
        std::string dst(length + 64, '#');
        ASSERT_EQ(CopyWriterPlainPrefix(bad.data(), bad.size(), dst.data()), writer) << c << " at " << at;
        EXPECT_EQ(dst.substr(0, writer), bad.substr(0, writer)) << c << " at " << at;
        EXPECT_EQ(dst.substr(length), std::string(64, '#')) << c << " at " << at;
      }
    }
  }
}

TEST(JsonScan, StopBytesOfEachRule) {
  for (int c = 0; c < 256; ++c) {
    const bool reader = c == '"' || c == '\\' || c < 0x20 || c >= 0x80;
    const bool writer = reader || c == '<' || c == '>' || c == '&';
    EXPECT_EQ(ReaderStops(static_cast<unsigned char>(c)), reader) << c;
    EXPECT_EQ(WriterStops(static_cast<unsigned char>(c)), writer) << c;
  }
}

TEST(JsonScan, FirstOfSeveralStopsAndEmptyText) {
  EXPECT_EQ(WriterPlainPrefix("", 0), 0u);
  std::string text(100, 'a');
  text[70] = '"';
  text[40] = '<';
  text[20] = 'b';
  EXPECT_EQ(WriterPlainPrefix(text.data(), text.size()), 40u);
  EXPECT_EQ(ReaderPlainPrefix(text.data(), text.size()), 70u);
  // A length short of the stop hides it.
  EXPECT_EQ(ReaderPlainPrefix(text.data(), 70), 70u);
  char dst[8] = {'#', '#'};
  EXPECT_EQ(CopyWriterPlainPrefix("", 0, dst), 0u);
  EXPECT_EQ(dst[0], '#');
}

}  // namespace
}  // namespace tv::json::scan
