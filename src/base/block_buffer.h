#pragma once
// A string for a file block's bytes whose room starts on a page boundary. The kernel copies a
// written block out of it, and a read block into it, at a speed that depends on where it lies in
// its page: from a buffer near a page's end a 64 KiB write took up to twice as long, and from one
// not 32-byte aligned about a tenth longer, than from one at a page's start.

#include <cstddef>
#include <new>
#include <string>
#include <string_view>

namespace tv {

inline constexpr size_t kPageAlignment = 4096;

// Room of a page or more starts on a page boundary; smaller room is allocated as usual.
template <class T>
struct PageAlignedAllocator {
  using value_type = T;

  PageAlignedAllocator() = default;
  template <class U>
  PageAlignedAllocator(const PageAlignedAllocator<U>&) {}

  T* allocate(size_t n) {
    const size_t bytes = n * sizeof(T);
    if (bytes < kPageAlignment) return static_cast<T*>(::operator new(bytes));
    return static_cast<T*>(::operator new(bytes, std::align_val_t{kPageAlignment}));
  }
  void deallocate(T* p, size_t n) {
    const size_t bytes = n * sizeof(T);
    if (bytes < kPageAlignment) {
      ::operator delete(p, bytes);
    } else {
      ::operator delete(p, bytes, std::align_val_t{kPageAlignment});
    }
  }
  template <class U>
  bool operator==(const PageAlignedAllocator<U>&) const {
    return true;
  }
};

using BlockBuffer = std::basic_string<char, std::char_traits<char>, PageAlignedAllocator<char>>;

// A block compares with any text by its bytes.
inline bool operator==(const BlockBuffer& block, std::string_view text) { return std::string_view(block) == text; }

}  // namespace tv
