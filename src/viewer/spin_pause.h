#pragma once
// One round of a busy wait: tells the processor that the thread spins, so that it saves power and
// gives way to a sibling hardware thread.

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace tv::viewer {

inline void SpinPause() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#elif defined(__aarch64__)
  asm volatile("yield" ::: "memory");
#endif
}

}  // namespace tv::viewer
