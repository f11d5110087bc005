#pragma once
// Clang's thread-safety attributes, so that a build with -Wthread-safety proves at compile time that
// guarded state is touched only with its lock held. Other compilers see nothing. std::mutex carries no
// such attributes in libstdc++ (libc++ only on request), hence the small annotated Mutex and
// MutexLock beside them.

#include <mutex>

#if defined(__has_attribute)
#if __has_attribute(guarded_by)
#define TV_THREAD_ANNOTATION(x) __attribute__((x))
#endif
#endif
#ifndef TV_THREAD_ANNOTATION
#define TV_THREAD_ANNOTATION(x)
#endif

#define TV_CAPABILITY(name) TV_THREAD_ANNOTATION(capability(name))
#define TV_SCOPED_CAPABILITY TV_THREAD_ANNOTATION(scoped_lockable)
#define TV_GUARDED_BY(x) TV_THREAD_ANNOTATION(guarded_by(x))
#define TV_REQUIRES(...) TV_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define TV_EXCLUDES(...) TV_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define TV_ACQUIRE(...) TV_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define TV_RELEASE(...) TV_THREAD_ANNOTATION(release_capability(__VA_ARGS__))

namespace tv {

// A std::mutex the analysis knows as a lock.
class TV_CAPABILITY("mutex") Mutex {
 public:
  void lock() TV_ACQUIRE() { mu_.lock(); }
  void unlock() TV_RELEASE() { mu_.unlock(); }

 private:
  std::mutex mu_;
};

// Holds a Mutex for its scope.
class TV_SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mu) TV_ACQUIRE(mu) : mu_(mu) { mu_.lock(); }
  ~MutexLock() TV_RELEASE() { mu_.unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  Mutex& mu_;
};

}  // namespace tv
