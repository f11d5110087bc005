/*
 * Opens five system framework paths through a MappingLoader the first time LoadFrameworks is
 * called and does nothing on later calls, so a test can call it before looking up classes without
 * knowing which tests ran earlier.
 */
#pragma once
// Loads the stand-in frameworks into the test process once, through the simulation's loader.

#include <gtest/gtest.h>

#include "loader/mapping_loader.h"

namespace simmac::testing {

inline constexpr const char* kFrameworks[] = {
    "/System/Library/Frameworks/AppKit.framework/AppKit",
    "/System/Library/Frameworks/WebKit.framework/WebKit",
    "/System/Library/Frameworks/CoreGraphics.framework/CoreGraphics",
    "/System/Library/Frameworks/CoreFoundation.framework/CoreFoundation",
    "/System/Library/Frameworks/ApplicationServices.framework/ApplicationServices",
};

inline void LoadFrameworks() {
  // The static initialiser runs once per process, even with concurrent callers. A failed load is
  // reported in the test that called first and is not tried again.
  static bool loaded = [] {
    MappingLoader loader;
    for (const char* path : kFrameworks) {
      auto handle = loader.Load(path, 9);
      EXPECT_TRUE(handle.has_value()) << path;
    }
    return true;
  }();
  (void)loaded;
}

}  // namespace simmac::testing
