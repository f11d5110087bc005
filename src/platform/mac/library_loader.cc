/*
 * Implements LibraryLoader with dlopen and dlsym; handles are never closed, so addresses bound
 * from them stay valid.
 */
#include "platform/mac/library_loader.h"

#include <dlfcn.h>

namespace tv::platform::mac {

int LazyGlobalMode() { return RTLD_LAZY | RTLD_GLOBAL; }

namespace {

class DlopenLoader final : public LibraryLoader {
 public:
  Result<void*> Load(const std::string& path, int mode) override {
    void* handle = ::dlopen(path.c_str(), mode);
    if (handle == nullptr) {
      // Read straight after the failure: dlerror reports the latest error once and then clears it,
      // and it may give null.
      const char* why = ::dlerror();
      return Fail(why != nullptr ? std::string(why) : path + ": cannot be loaded");
    }
    return handle;
  }
  void* Symbol(void* handle, const std::string& name) override { return ::dlsym(handle, name.c_str()); }
};

}  // namespace

LibraryLoader& SystemLoader() {
  static DlopenLoader loader;
  return loader;
}

}  // namespace tv::platform::mac
