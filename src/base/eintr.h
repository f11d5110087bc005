#pragma once
// A system call that a signal interrupted (EINTR) did nothing and is made again. close is the
// exception: its descriptor's state after EINTR is unspecified, so UniqueFd::Close never repeats it.

#include <cerrno>

namespace tv {

// Makes call() until it succeeds or fails for another reason than EINTR. The call reports as the
// POSIX calls do: a result below 0 is a failure with errno set. Gives the last result, and errno
// stays as that call left it. Calls that give their error number as the result (posix_spawn, the
// pthread functions) are never interrupted this way and need no retry.
template <class Call>
auto RetryOnEintr(Call&& call) -> decltype(call()) {
  for (;;) {
    auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

}  // namespace tv
