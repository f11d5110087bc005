#include "base/block_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/string_fill.h"

namespace tv {
namespace {

bool OnAPageStart(const BlockBuffer& b) { return reinterpret_cast<uintptr_t>(b.data()) % kPageAlignment == 0; }

// However a block's room is made (at once, by growing, by filling, by taking a spare), a block of
// a page or more starts on a page boundary.
TEST(BlockBuffer, RoomOfAPageOrMoreStartsOnAPage) {
  for (size_t size : {size_t{4095}, size_t{4096}, size_t{65536}, size_t{65546}, size_t{200000}}) {
    BlockBuffer made(size, 'x');
    EXPECT_TRUE(OnAPageStart(made)) << size;
    BlockBuffer grown = "ab";
    for (int i = 0; i < 20 && grown.size() < size; ++i) grown += grown;
    grown.resize(size, 'y');
    EXPECT_TRUE(OnAPageStart(grown)) << size;
    BlockBuffer filled;
    ResizeAndFill(filled, size, [&](char* p) {
      p[0] = 'z';
      return size;
    });
    EXPECT_TRUE(OnAPageStart(filled)) << size;
    BlockBuffer taken = std::move(filled);
    taken.clear();
    taken.append(size / 2, 'w');
    EXPECT_TRUE(OnAPageStart(taken)) << size;
  }
  BlockBuffer small = "abc";
  EXPECT_EQ(small, std::string("abc"));
  EXPECT_FALSE(small == std::string("abd"));
}

}  // namespace
}  // namespace tv
