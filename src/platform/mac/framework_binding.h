#pragma once
// The one-time binding of the system frameworks: four libraries loaded by full path and a fixed
// list of C functions bound from them, with the outcome of the first attempt kept for good. Also
// the two permission probes, the only callers of the bound functions.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "platform/mac/library_loader.h"

namespace tv::platform::mac {

// Laid out as the C structures of the same meaning.
struct cgPoint {
  double X;
  double Y;
};
struct cgSize {
  double Width;
  double Height;
};
struct cgRect {
  cgPoint Origin;
  cgSize Size;
};

// The C type of the accessibility functions' answers.
using Boolean = unsigned char;

// One entry per bound function, with its exact C signature. Unbound entries are null: the two
// screen-capture functions on systems that lack them, and any other that the system no longer has.
struct BoundFunctions {
  int32_t (*CGGetActiveDisplayList)(uint32_t, uint32_t*, uint32_t*) = nullptr;
  uint32_t (*CGMainDisplayID)() = nullptr;
  cgRect (*CGDisplayBounds)(uint32_t) = nullptr;
  void* (*CGDisplayCreateImage)(uint32_t) = nullptr;
  void (*CGImageRelease)(void*) = nullptr;
  void* (*CGColorSpaceCreateDeviceRGB)() = nullptr;
  void (*CGColorSpaceRelease)(void*) = nullptr;
  void* (*CGBitmapContextCreate)(void*, uint64_t, uint64_t, uint64_t, uint64_t, void*, uint32_t) = nullptr;
  void (*CGContextRelease)(void*) = nullptr;
  void (*CGContextSetInterpolationQuality)(void*, int32_t) = nullptr;
  void (*CGContextDrawImage)(void*, cgRect, void*) = nullptr;
  void* (*CGEventCreateMouseEvent)(void*, uint32_t, cgPoint, uint32_t) = nullptr;
  void* (*CGEventCreateKeyboardEvent)(void*, uint16_t, bool) = nullptr;
  void* (*CGEventCreateScrollWheelEvent2)(void*, uint32_t, uint32_t, int32_t, int32_t, int32_t) = nullptr;
  void (*CGEventSetFlags)(void*, uint64_t) = nullptr;
  void (*CGEventSetType)(void*, uint32_t) = nullptr;
  void (*CGEventSetIntegerValueField)(void*, uint32_t, int64_t) = nullptr;
  void (*CGEventPost)(uint32_t, void*) = nullptr;
  void (*CFRelease)(void*) = nullptr;
  Boolean (*AXIsProcessTrusted)() = nullptr;
  Boolean (*AXIsProcessTrustedWithOptions)(void*) = nullptr;
  // Only on systems that have them.
  bool (*CGPreflightScreenCaptureAccess)() = nullptr;
  bool (*CGRequestScreenCaptureAccess)() = nullptr;
};

inline constexpr const char* kCoreGraphicsPath = "/System/Library/Frameworks/CoreGraphics.framework/CoreGraphics";
inline constexpr const char* kCoreFoundationPath = "/System/Library/Frameworks/CoreFoundation.framework/CoreFoundation";
inline constexpr const char* kApplicationServicesPath =
    "/System/Library/Frameworks/ApplicationServices.framework/ApplicationServices";
inline constexpr const char* kAppKitPath = "/System/Library/Frameworks/AppKit.framework/AppKit";

class FrameworkBinding {
 public:
  // The loader must outlive the binding.
  explicit FrameworkBinding(LibraryLoader& loader);
  FrameworkBinding(const FrameworkBinding&) = delete;
  FrameworkBinding& operator=(const FrameworkBinding&) = delete;

  // Binds everything on the first call; every call gives the outcome of that first attempt. Safe
  // from any thread: callers that arrive during the binding wait for it. Only a framework that
  // cannot be loaded fails it; a function the system lacks is left unbound and listed in
  // missingFunctions().
  [[nodiscard]] Status loadFrameworks();

  // False when the binding failed. With prompt set the system asks the user to grant access.
  bool accessibilityTrusted(bool prompt);
  // False when the binding failed; true on systems without the screen-capture check. With request
  // set, a missing permission makes the system ask the user for it.
  bool screenRecordingAllowed(bool request);

  // Written only during the binding; read only after a successful loadFrameworks().
  const BoundFunctions& functions() const { return functions_; }
  // The functions of the fixed list that the system did not have, in list order (the optional
  // screen-capture pair is not counted). Read only after loadFrameworks().
  const std::vector<std::string>& missingFunctions() const { return missing_; }
  // The loader the frameworks are loaded with, for libraries bound elsewhere.
  LibraryLoader& loader() const { return loader_; }

 private:
  [[nodiscard]] Status bind();

  LibraryLoader& loader_;
  std::once_flag once_;
  std::optional<Error> failure_;
  BoundFunctions functions_;
  std::vector<std::string> missing_;
};

// The binding of this process, made with the loader of the first call (later calls get the same
// binding, whatever loader they name).
FrameworkBinding& ProcessFrameworkBinding(LibraryLoader& loader);

}  // namespace tv::platform::mac
