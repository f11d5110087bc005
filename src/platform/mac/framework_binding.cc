#include "platform/mac/framework_binding.h"

#include <string>

#include "platform/mac/foundation.h"
#include "platform/mac/objc.h"

namespace tv::platform::mac {

namespace {

// Binds one function of the exact type of the entry; a missing symbol leaves the entry null.
template <class Function>
bool bindFunction(LibraryLoader& loader, void* library, const char* name, Function& entry) {
  void* address = loader.Symbol(library, name);
  if (address == nullptr) return false;
  entry = reinterpret_cast<Function>(address);
  return true;
}

}  // namespace

FrameworkBinding::FrameworkBinding(LibraryLoader& loader) : loader_(loader) {}

Status FrameworkBinding::loadFrameworks() {
  std::call_once(once_, [this] {
    if (auto bound = bind(); !bound) {
      failure_ = Error("macOS-Frameworks konnten nicht geladen werden: " + bound.error().text());
    }
  });
  if (failure_) return Fail(*failure_);
  return Ok();
}

Status FrameworkBinding::bind() {
  const int mode = LazyGlobalMode();
  auto coreGraphics = loader_.Load(kCoreGraphicsPath, mode);
  if (!coreGraphics) return Fail(coreGraphics.error());
  auto coreFoundation = loader_.Load(kCoreFoundationPath, mode);
  if (!coreFoundation) return Fail(coreFoundation.error());
  auto applicationServices = loader_.Load(kApplicationServicesPath, mode);
  if (!applicationServices) return Fail(applicationServices.error());
  // Loaded for its Objective-C classes (the pasteboard); no function is bound from it.
  auto appKit = loader_.Load(kAppKitPath, mode);
  if (!appKit) return Fail(appKit.error());

  void* cg = *coreGraphics;
  void* cf = *coreFoundation;
  void* as = *applicationServices;
  BoundFunctions& f = functions_;
  // A function the system no longer has (CGDisplayCreateImage is obsolete in newer SDKs) stays
  // unbound and is noted: nothing this program does calls any of them, and the probes look at
  // their own entries. Only a framework that does not load ends the binding.
  auto step = [&](void* library, const char* name, auto& entry) {
    if (!bindFunction(loader_, library, name, entry)) missing_.emplace_back(name);
  };
  step(cg, "CGGetActiveDisplayList", f.CGGetActiveDisplayList);
  step(cg, "CGMainDisplayID", f.CGMainDisplayID);
  step(cg, "CGDisplayBounds", f.CGDisplayBounds);
  step(cg, "CGDisplayCreateImage", f.CGDisplayCreateImage);
  step(cg, "CGImageRelease", f.CGImageRelease);
  step(cg, "CGColorSpaceCreateDeviceRGB", f.CGColorSpaceCreateDeviceRGB);
  step(cg, "CGColorSpaceRelease", f.CGColorSpaceRelease);
  step(cg, "CGBitmapContextCreate", f.CGBitmapContextCreate);
  step(cg, "CGContextRelease", f.CGContextRelease);
  step(cg, "CGContextSetInterpolationQuality", f.CGContextSetInterpolationQuality);
  step(cg, "CGContextDrawImage", f.CGContextDrawImage);
  step(cg, "CGEventCreateMouseEvent", f.CGEventCreateMouseEvent);
  step(cg, "CGEventCreateKeyboardEvent", f.CGEventCreateKeyboardEvent);
  step(cg, "CGEventCreateScrollWheelEvent2", f.CGEventCreateScrollWheelEvent2);
  step(cg, "CGEventSetFlags", f.CGEventSetFlags);
  step(cg, "CGEventSetType", f.CGEventSetType);
  step(cg, "CGEventSetIntegerValueField", f.CGEventSetIntegerValueField);
  step(cg, "CGEventPost", f.CGEventPost);
  step(cf, "CFRelease", f.CFRelease);
  step(as, "AXIsProcessTrusted", f.AXIsProcessTrusted);
  step(as, "AXIsProcessTrustedWithOptions", f.AXIsProcessTrustedWithOptions);

  // Older systems lack the screen-capture check; that is no failure and is not noted.
  if (loader_.Symbol(cg, "CGPreflightScreenCaptureAccess") != nullptr) {
    bindFunction(loader_, cg, "CGPreflightScreenCaptureAccess", f.CGPreflightScreenCaptureAccess);
    bindFunction(loader_, cg, "CGRequestScreenCaptureAccess", f.CGRequestScreenCaptureAccess);
  }
  return Ok();
}

bool FrameworkBinding::accessibilityTrusted(bool prompt) {
  if (!loadFrameworks()) return false;
  // A system without the function cannot say that the process is trusted.
  if (!prompt) return functions_.AXIsProcessTrusted != nullptr && functions_.AXIsProcessTrusted() != 0;
  if (functions_.AXIsProcessTrustedWithOptions == nullptr) return false;
  return withAutoreleasePool([this] {
    id yes = NSNumber::numberWithBool(YES);
    id options = NSDictionary::dictionaryWithObject(yes, nsString("AXTrustedCheckOptionPrompt"));
    return functions_.AXIsProcessTrustedWithOptions(options) != 0;
  });
}

bool FrameworkBinding::screenRecordingAllowed(bool request) {
  if (!loadFrameworks()) return false;
  if (functions_.CGPreflightScreenCaptureAccess == nullptr) return true;
  if (functions_.CGPreflightScreenCaptureAccess()) return true;
  if (request && functions_.CGRequestScreenCaptureAccess != nullptr) functions_.CGRequestScreenCaptureAccess();
  return false;
}

FrameworkBinding& ProcessFrameworkBinding(LibraryLoader& loader) {
  static FrameworkBinding binding(loader);
  return binding;
}

}  // namespace tv::platform::mac
