#pragma once
// The library loader of the simulated macOS: the framework paths under /System/Library/Frameworks
// lead to the stand-in libraries; every other path fails as a missing library does.
//
// SIMMAC_FAIL_LOAD: comma-separated framework paths (or short names such as "WebKit") whose
//   loading fails.
// SIMMAC_CG_NO_SCREEN_CAPTURE=1: CoreGraphics without the screen-capture permission functions,
//   as on older systems.

#include <string>

#include "platform/mac/library_loader.h"

namespace simmac {

class MappingLoader final : public tv::platform::mac::LibraryLoader {
 public:
  tv::Result<void*> Load(const std::string& path, int mode) override;
  void* Symbol(void* handle, const std::string& name) override;

  // The stand-in library for a framework path, or "" when there is none.
  static std::string StandInFor(const std::string& path);
};

}  // namespace simmac
