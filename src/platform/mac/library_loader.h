#pragma once
// Loading system libraries by path. Replaceable, so that tests can hand in a failing loader and the
// simulated macOS can map the framework paths to its stand-in libraries.

#include <string>

#include "base/error.h"

namespace tv::platform::mac {

// dlopen's RTLD_LAZY | RTLD_GLOBAL, the value 9 on macOS.
int LazyGlobalMode();

class LibraryLoader {
 public:
  virtual ~LibraryLoader() = default;
  // A handle, or an error with a readable text.
  [[nodiscard]] virtual Result<void*> Load(const std::string& path, int mode) = 0;
  // The symbol's address; nullptr when the library has no such symbol.
  virtual void* Symbol(void* handle, const std::string& name) = 0;
};

// dlopen and dlsym.
LibraryLoader& SystemLoader();

}  // namespace tv::platform::mac
