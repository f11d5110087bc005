// The mapping loader: framework paths lead to the stand-ins, anything else fails like a missing
// library, and the environment can make a given framework fail or be the older CoreGraphics.

#include <dlfcn.h>

#include <string>

#include "runtime/objc.h"
#include "runtime_tests/frameworks.h"
#include "support/scoped_env.h"

namespace {

// Looked up in both the default and the older CoreGraphics. The two screen-capture functions are
// kept out of this list because the older variant must lack them while still having everything
// named here.
constexpr const char* kRequiredCoreGraphics[] = {
    "CGGetActiveDisplayList",
    "CGMainDisplayID",
    "CGDisplayBounds",
    "CGDisplayCreateImage",
    "CGImageRelease",
    "CGColorSpaceCreateDeviceRGB",
    "CGColorSpaceRelease",
    "CGBitmapContextCreate",
    "CGContextRelease",
    "CGContextSetInterpolationQuality",
    "CGContextDrawImage",
    "CGEventCreateMouseEvent",
    "CGEventCreateKeyboardEvent",
    "CGEventCreateScrollWheelEvent2",
    "CGEventSetFlags",
    "CGEventSetType",
    "CGEventSetIntegerValueField",
    "CGEventPost",
};

using tv::test::ScopedEnv;

// Loading alone must make the classes and protocols known to the runtime: the test creates no
// object and asks only for names.
TEST(MappingLoader, FrameworksRegisterTheirClassesAndProtocols) {
  simmac::testing::LoadFrameworks();
  for (const char* name : {"NSApplication", "NSWindow", "NSMenu", "NSMenuItem", "NSPasteboard", "NSString", "NSURL",
                           "NSURLRequest", "NSArray", "NSMutableArray", "NSDictionary", "NSNumber", "NSAutoreleasePool",
                           "WKWebView", "WKWebViewConfiguration", "WKUserScript", "WKUserContentController"}) {
    EXPECT_NE(objc_getClass(name), nullptr) << name;
  }
  for (const char* name : {"WKScriptMessageHandler", "WKNavigationDelegate", "WKUIDelegate"}) {
    EXPECT_NE(objc_getProtocol(name), nullptr) << name;
  }
  // No binary on macOS references it, so the runtime does not know it (unless SIMMAC_WITH_PROTOCOLS
  // names it).
  EXPECT_EQ(objc_getProtocol("NSApplicationDelegate"), nullptr);
}

// Binds functions by name through the handles of three frameworks, each looked up in the framework
// it was loaded from.
TEST(MappingLoader, ResolvesEveryBoundFunction) {
  simmac::MappingLoader loader;
  auto cg = loader.Load("/System/Library/Frameworks/CoreGraphics.framework/CoreGraphics", 9);
  auto cf = loader.Load("/System/Library/Frameworks/CoreFoundation.framework/CoreFoundation", 9);
  auto as = loader.Load("/System/Library/Frameworks/ApplicationServices.framework/ApplicationServices", 9);
  // Stops the test here on a failed load, because the lookups below dereference all three results.
  ASSERT_TRUE(cg && cf && as);
  for (const char* name : kRequiredCoreGraphics) EXPECT_NE(loader.Symbol(*cg, name), nullptr) << name;
  EXPECT_NE(loader.Symbol(*cg, "CGPreflightScreenCaptureAccess"), nullptr);
  EXPECT_NE(loader.Symbol(*cg, "CGRequestScreenCaptureAccess"), nullptr);
  EXPECT_NE(loader.Symbol(*cf, "CFRelease"), nullptr);
  EXPECT_NE(loader.Symbol(*as, "AXIsProcessTrusted"), nullptr);
  EXPECT_NE(loader.Symbol(*as, "AXIsProcessTrustedWithOptions"), nullptr);
  EXPECT_EQ(loader.Symbol(*cg, "CGNoSuchFunction"), nullptr);
}

TEST(MappingLoader, OlderCoreGraphicsLacksTheScreenCaptureFunctions) {
  // Set before the loader is created and before the load, so it is in force whichever of the two
  // steps reads it.
  ScopedEnv old("SIMMAC_CG_NO_SCREEN_CAPTURE", "1");
  simmac::MappingLoader loader;
  auto cg = loader.Load("/System/Library/Frameworks/CoreGraphics.framework/CoreGraphics", 9);
  ASSERT_TRUE(cg);
  EXPECT_EQ(loader.Symbol(*cg, "CGPreflightScreenCaptureAccess"), nullptr);
  EXPECT_EQ(loader.Symbol(*cg, "CGRequestScreenCaptureAccess"), nullptr);
  for (const char* name : kRequiredCoreGraphics) EXPECT_NE(loader.Symbol(*cg, name), nullptr) << name;
}

TEST(MappingLoader, UnknownPathsAndRequestedFailuresFail) {
  simmac::MappingLoader loader;
  // One framework outside the known set, one plain library, one known folder with another
  // framework's binary name, and one bare name. The last two show that the whole path has to
  // match, not just a part of it.
  for (const char* path : {"/System/Library/Frameworks/Metal.framework/Metal", "/usr/lib/libobjc.dylib",
                           "/System/Library/Frameworks/AppKit.framework/WebKit", "AppKit"}) {
    auto result = loader.Load(path, 9);
    ASSERT_FALSE(result) << path;
    EXPECT_NE(result.error().text().find(path), std::string::npos) << result.error().text();
  }
  // The list is separated by commas and takes both forms: a short framework name and a full path.
  // The loader already exists at this point, so the variable must take effect at load time.
  ScopedEnv fail("SIMMAC_FAIL_LOAD", "CoreFoundation,/System/Library/Frameworks/WebKit.framework/WebKit");
  auto webkit = loader.Load("/System/Library/Frameworks/WebKit.framework/WebKit", 9);
  ASSERT_FALSE(webkit);
  // The whole message is compared. The mode 9 given to Load appears in it as 0x0009, and the path
  // appears twice.
  EXPECT_EQ(webkit.error().text(),
            "dlopen(/System/Library/Frameworks/WebKit.framework/WebKit, 0x0009): tried: "
            "'/System/Library/Frameworks/WebKit.framework/WebKit' (no such file)");
  EXPECT_FALSE(loader.Load("/System/Library/Frameworks/CoreFoundation.framework/CoreFoundation", 9));
  // AppKit is not in the list and still loads, so a requested failure touches only the frameworks
  // it names.
  EXPECT_TRUE(loader.Load("/System/Library/Frameworks/AppKit.framework/AppKit", 9));
}

}  // namespace
