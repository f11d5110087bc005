#pragma once
// The two settings objects of posix_spawn, owned: initialised when made, destroyed with their
// owner. Initialising can fail (for lack of memory); error() says so, and an object that was never
// initialised is never destroyed either.

#include <spawn.h>

namespace tv::platform {

template <class Object, int (*Init)(Object*), int (*Destroy)(Object*)>
class SpawnSetting {
 public:
  SpawnSetting() : error_(Init(&object_)) {}
  ~SpawnSetting() {
    if (error_ == 0) Destroy(&object_);
  }
  SpawnSetting(const SpawnSetting&) = delete;
  SpawnSetting& operator=(const SpawnSetting&) = delete;

  // 0, or the error number initialising gave; the object must not be used then.
  int error() const { return error_; }
  Object* get() { return &object_; }

 private:
  Object object_;
  int error_;
};

using SpawnFileActions =
    SpawnSetting<posix_spawn_file_actions_t, posix_spawn_file_actions_init, posix_spawn_file_actions_destroy>;
using SpawnAttributes = SpawnSetting<posix_spawnattr_t, posix_spawnattr_init, posix_spawnattr_destroy>;

}  // namespace tv::platform
