#pragma once
// Clang's thread-safety attributes, and a mutex and scoped lock that carry them. Built with
// -Wthread-safety, clang then proves at compile time that state marked TV_GUARDED_BY is only
// touched with its lock held, and that helpers marked TV_REQUIRES are only called so. Other
// compilers see no attributes at all.
//
// std::mutex itself is annotated only in libc++, and only on request, so locks that should be
// checked use tv::Mutex and tv::MutexLock.

#include <mutex>

#if defined(__clang__)
#define TV_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define TV_THREAD_ANNOTATION(x)
#endif

// A type that is a lock.
#define TV_CAPABILITY(x) TV_THREAD_ANNOTATION(capability(x))
// A type whose objects hold a lock from construction to destruction.
#define TV_SCOPED_CAPABILITY TV_THREAD_ANNOTATION(scoped_lockable)
// A member that may only be read or written with the lock held.
#define TV_GUARDED_BY(x) TV_THREAD_ANNOTATION(guarded_by(x))
// A pointer member whose target may only be used with the lock held.
#define TV_PT_GUARDED_BY(x) TV_THREAD_ANNOTATION(pt_guarded_by(x))
// A function that must be called with the locks held, and leaves them held.
#define TV_REQUIRES(...) TV_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
// A function that must not be called with the locks held (it takes them itself).
#define TV_EXCLUDES(...) TV_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
// A function that takes the locks (none named: the object itself) and returns holding them.
#define TV_ACQUIRE(...) TV_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
// A function that releases the locks (none named: the object itself).
#define TV_RELEASE(...) TV_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
// A function that takes the lock only when it returns the given value.
#define TV_TRY_ACQUIRE(...) TV_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
// A function that returns a reference to the given lock, for annotations that name it.
#define TV_RETURN_CAPABILITY(x) TV_THREAD_ANNOTATION(lock_returned(x))
// Turns the analysis off for one function whose locking it cannot follow; say why beside it.
#define TV_NO_THREAD_SAFETY_ANALYSIS TV_THREAD_ANNOTATION(no_thread_safety_analysis)

namespace tv {

// A plain, non-reentrant mutual-exclusion lock. lock, unlock and try_lock keep the standard's
// names, so that std::unique_lock and std::condition_variable_any take it as well.
class TV_CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock() TV_ACQUIRE() { mu_.lock(); }
  void unlock() TV_RELEASE() { mu_.unlock(); }
  bool try_lock() TV_TRY_ACQUIRE(true) { return mu_.try_lock(); }

 private:
  std::mutex mu_;
};

// Holds a Mutex for the lifetime of the object.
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
