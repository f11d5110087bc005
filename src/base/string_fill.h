#pragma once
// Filling a string through its buffer without clearing the room first.

#include <cstddef>
#include <string>

namespace tv {

// Gives s room for n characters without clearing them, lets fill write through the buffer and
// keeps the length fill returns (at most n).
template <class String, class Fill>
void ResizeAndFill(String& s, size_t n, Fill fill) {
#if defined(__cpp_lib_string_resize_and_overwrite)
  s.resize_and_overwrite(n, [&](char* p, size_t) { return fill(p); });
#else
  s.resize(n);
  s.resize(fill(s.data()));
#endif
}

}  // namespace tv
