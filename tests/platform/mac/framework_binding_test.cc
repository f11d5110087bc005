/*
 * Tests how FrameworkBinding loads the system frameworks, looks up their C functions and answers
 * the two permission probes, and how NewDesktop builds on that. Each test makes a fresh
 * FakeFrameworks and usually a fresh binding over it, because a binding keeps the result of its
 * first load. The fake's settings decide which loads, symbols and permissions fail; its logs then
 * show what was loaded, looked up and called, and in which order.
 */
#include "platform/mac/framework_binding.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fake_frameworks.h"
#include "platform/mac/desktop.h"

namespace tv::platform::mac {
namespace {

using testing::FakeFrameworks;

// Must match the text that NewDesktop puts before the loader's own error, character for character.
const char* const kFailurePrefix = "macOS-Frameworks konnten nicht geladen werden: ";

TEST(FrameworkBinding, AFailedLoadIsKeptAndNeverRetried) {
  FakeFrameworks loader;
  loader.failingPaths[kCoreFoundationPath] = "CoreFoundation: image not found";
  FrameworkBinding binding(loader);

  // Even a clipboard-only desktop needs the frameworks, so the load error surfaces here.
  auto first = NewDesktop(Options{.HostMode = false, .SAS = {}, .ClipboardOnly = true}, binding);
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error().text(), std::string(kFailurePrefix) + "CoreFoundation: image not found");
  // Loading stops at the first failure: CoreGraphics succeeds, CoreFoundation fails, and the other
  // two paths are not tried.
  EXPECT_EQ(loader.loads, (std::vector<std::string>{kCoreGraphicsPath, kCoreFoundationPath}));

  // Other options, same binding: the kept error comes back and the load count stays at 2.
  auto second = NewDesktop(Options{.HostMode = false, .SAS = {}, .ClipboardOnly = false}, binding);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().text(), first.error().text());
  EXPECT_EQ(loader.loads.size(), 2u);

  // The probes answer false without touching anything.
  EXPECT_FALSE(binding.accessibilityTrusted(false));
  EXPECT_FALSE(binding.screenRecordingAllowed(true));
  EXPECT_TRUE(FakeFrameworks::calls().empty());
  EXPECT_EQ(loader.loads.size(), 2u);
}

TEST(FrameworkBinding, LoadsTheFourFrameworksAndBindsEachFunctionFromItsOwn) {
  FakeFrameworks loader;
  FrameworkBinding binding(loader);
  ASSERT_TRUE(binding.loadFrameworks());

  EXPECT_EQ(loader.loads,
            (std::vector<std::string>{kCoreGraphicsPath, kCoreFoundationPath, kApplicationServicesPath, kAppKitPath}));
  // The fake stores one mode per load, so this covers each of the four.
  for (int mode : loader.modes) EXPECT_EQ(mode, LazyGlobalMode());

  const std::string cg = std::string(kCoreGraphicsPath) + " ";
  const std::vector<std::string> required{
      cg + "CGGetActiveDisplayList",
      cg + "CGMainDisplayID",
      cg + "CGDisplayBounds",
      cg + "CGDisplayCreateImage",
      cg + "CGImageRelease",
      cg + "CGColorSpaceCreateDeviceRGB",
      cg + "CGColorSpaceRelease",
      cg + "CGBitmapContextCreate",
      cg + "CGContextRelease",
      cg + "CGContextSetInterpolationQuality",
      cg + "CGContextDrawImage",
      cg + "CGEventCreateMouseEvent",
      cg + "CGEventCreateKeyboardEvent",
      cg + "CGEventCreateScrollWheelEvent2",
      cg + "CGEventSetFlags",
      cg + "CGEventSetType",
      cg + "CGEventSetIntegerValueField",
      cg + "CGEventPost",
      std::string(kCoreFoundationPath) + " CFRelease",
      std::string(kApplicationServicesPath) + " AXIsProcessTrusted",
      std::string(kApplicationServicesPath) + " AXIsProcessTrustedWithOptions",
  };
  // Guards the range below, which would run past the end of a shorter list.
  ASSERT_GE(loader.lookups.size(), required.size());
  // Order counts here: the lookups must begin with exactly this sequence.
  EXPECT_EQ(std::vector<std::string>(loader.lookups.begin(), loader.lookups.begin() + required.size()), required);
  // After the required functions only the two screen capture functions may follow; their order and
  // number are left open.
  for (size_t index = required.size(); index < loader.lookups.size(); ++index) {
    EXPECT_TRUE(loader.lookups[index] == cg + "CGPreflightScreenCaptureAccess" ||
                loader.lookups[index] == cg + "CGRequestScreenCaptureAccess")
        << loader.lookups[index];
  }
  EXPECT_NE(binding.functions().CGPreflightScreenCaptureAccess, nullptr);
  EXPECT_NE(binding.functions().CGRequestScreenCaptureAccess, nullptr);

  // Bound once: later calls change nothing.
  const size_t lookups = loader.lookups.size();
  ASSERT_TRUE(binding.loadFrameworks());
  EXPECT_EQ(loader.loads.size(), 4u);
  EXPECT_EQ(loader.lookups.size(), lookups);
}

TEST(FrameworkBinding, AMissingFunctionIsNotedAndStopsNothing) {
  // CGDisplayCreateImage is obsolete in newer SDKs; a system may drop any of them.
  struct Case {
    std::set<std::string> missing;
    // In the order of binding, not of the set: for the second case CGEventPost comes first, as
    // CoreGraphics functions are looked up before CFRelease and the accessibility functions.
    std::vector<std::string> noted;
  };
  const std::vector<Case> cases{
      {{"CGDisplayCreateImage"}, {"CGDisplayCreateImage"}},
      {{"CFRelease", "CGEventPost", "AXIsProcessTrusted"}, {"CGEventPost", "CFRelease", "AXIsProcessTrusted"}},
  };
  // A new loader and binding for each case, since a binding looks its functions up only once.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.noted.front());
    FakeFrameworks loader;
    loader.missingSymbols = c.missing;
    FrameworkBinding binding(loader);
    ASSERT_TRUE(binding.loadFrameworks());
    EXPECT_EQ(binding.missingFunctions(), c.noted);
    // Every function after a missing one is still looked up and bound.
    EXPECT_EQ(loader.lookups.back(), std::string(kCoreGraphicsPath) + " CGRequestScreenCaptureAccess");
    EXPECT_NE(binding.functions().AXIsProcessTrustedWithOptions, nullptr);
    EXPECT_NE(binding.functions().CGPreflightScreenCaptureAccess, nullptr);
    // Missing functions do not keep a desktop from being made; a failed library load does.
    EXPECT_TRUE(NewDesktop(Options{.HostMode = false, .SAS = {}, .ClipboardOnly = true}, binding));
    EXPECT_TRUE(FakeFrameworks::calls().empty());
  }
}

TEST(FrameworkBinding, WithoutTheAccessibilityFunctionsTheProcessCountsAsNotTrusted) {
  for (const char* missing : {"AXIsProcessTrusted", "AXIsProcessTrustedWithOptions"}) {
    SCOPED_TRACE(missing);
    FakeFrameworks loader;
    loader.trustedAnswer = true;
    loader.missingSymbols = {missing};
    FrameworkBinding binding(loader);
    // The prompt flag decides which function the probe uses, so each round picks the flag that
    // leads to the missing one. With the plain function missing the flag is false, otherwise true.
    const bool prompt = std::string(missing) == "AXIsProcessTrustedWithOptions";
    // The probe binds on its own; no loadFrameworks call comes before it. The answer is false
    // although the fake is set to answer true.
    EXPECT_FALSE(binding.accessibilityTrusted(prompt));
    EXPECT_TRUE(FakeFrameworks::calls().empty());
  }
}

TEST(FrameworkBinding, NothingIsNotedWhenEveryFunctionIsThere) {
  FakeFrameworks loader;
  FrameworkBinding binding(loader);
  ASSERT_TRUE(binding.loadFrameworks());
  EXPECT_TRUE(binding.missingFunctions().empty());
}

TEST(FrameworkBinding, WithoutTheCaptureCheckScreenRecordingCountsAsAllowed) {
  FakeFrameworks loader;
  loader.missingSymbols = {"CGPreflightScreenCaptureAccess"};
  FrameworkBinding binding(loader);
  ASSERT_TRUE(binding.loadFrameworks());
  EXPECT_EQ(binding.functions().CGPreflightScreenCaptureAccess, nullptr);
  // Only the preflight function was made missing, yet the request function stays null as well: the
  // request is not bound without the check.
  EXPECT_EQ(binding.functions().CGRequestScreenCaptureAccess, nullptr);
  // Asked to request permission, the probe still calls nothing, because there is no check to run
  // first.
  EXPECT_TRUE(binding.screenRecordingAllowed(true));
  EXPECT_TRUE(FakeFrameworks::calls().empty());
}

TEST(FrameworkBinding, ScreenRecordingProbeAsksOnlyWhenTold) {
  // The fake's preflight answer, the argument of the probe, the expected result and the expected
  // calls.
  struct Case {
    bool preflight;
    bool request;
    bool allowed;
    std::vector<std::string> calls;
  };
  // In the second row the check answers false, so the request follows; the fake's request answers
  // false as well, and the probe gives false. The first row shows that a granted check makes the
  // request needless, and the third that a refused check alone does not trigger it.
  const std::vector<Case> cases{
      {true, true, true, {"CGPreflightScreenCaptureAccess"}},
      {false, true, false, {"CGPreflightScreenCaptureAccess", "CGRequestScreenCaptureAccess"}},
      {false, false, false, {"CGPreflightScreenCaptureAccess"}},
  };
  for (const Case& c : cases) {
    FakeFrameworks loader;
    loader.preflightAnswer = c.preflight;
    FrameworkBinding binding(loader);
    EXPECT_EQ(binding.screenRecordingAllowed(c.request), c.allowed);
    EXPECT_EQ(FakeFrameworks::calls(), c.calls);
  }
}

// Compare the full desktop test below, where the variant with options is called instead.
TEST(FrameworkBinding, AccessibilityProbeWithoutPromptAsksThePlainFunction) {
  for (bool answer : {true, false}) {
    FakeFrameworks loader;
    loader.trustedAnswer = answer;
    FrameworkBinding binding(loader);
    EXPECT_EQ(binding.accessibilityTrusted(false), answer);
    EXPECT_EQ(FakeFrameworks::calls(), std::vector<std::string>{"AXIsProcessTrusted"});
  }
}

TEST(FrameworkBinding, ConcurrentCallersShareOneBinding) {
  FakeFrameworks loader;
  FrameworkBinding binding(loader);
  std::vector<std::thread> callers;
  // Eight threads may all arrive before the first load has finished. Without a shared binding
  // there could be up to 32 loads instead of 4.
  for (int i = 0; i < 8; ++i) {
    callers.emplace_back([&binding] { EXPECT_TRUE(binding.loadFrameworks()); });
  }
  // The fake's vectors have no lock, so they are read only after all threads have ended.
  for (auto& caller : callers) caller.join();
  EXPECT_EQ(loader.loads.size(), 4u);
}

TEST(NewDesktop, ClipboardOnlyAsksForNoPermission) {
  FakeFrameworks loader;
  FrameworkBinding binding(loader);
  auto desktop = NewDesktop(Options{.HostMode = false, .SAS = {}, .ClipboardOnly = true}, binding);
  ASSERT_TRUE(desktop);
  // The result holds a pointer, so success alone would not prove that there is a desktop.
  ASSERT_NE(*desktop, nullptr);
  EXPECT_TRUE(FakeFrameworks::calls().empty());
  EXPECT_TRUE((*desktop)->Close());
}

TEST(NewDesktop, AFullDesktopAsksForScreenRecordingThenAccessibility) {
  FakeFrameworks loader;
  // Both answers are negative so that the whole sequence runs; with a granted preflight the
  // request call would be left out.
  loader.preflightAnswer = false;
  loader.trustedAnswer = false;
  FrameworkBinding binding(loader);
  auto desktop = NewDesktop(Options{.HostMode = true, .SAS = {}, .ClipboardOnly = false}, binding);
  ASSERT_TRUE(desktop);  // the answers do not matter
  EXPECT_EQ(FakeFrameworks::calls(),
            (std::vector<std::string>{"CGPreflightScreenCaptureAccess", "CGRequestScreenCaptureAccess",
                                      "AXIsProcessTrustedWithOptions"}));
  // The system is asked to prompt: the options hold the prompt key set to true.
  EXPECT_EQ(FakeFrameworks::lastTrustOptions(), std::vector<std::string>{"AXTrustedCheckOptionPrompt=true"});
}

// Compares addresses: passing a different loader does not create a second binding.
TEST(ProcessFrameworkBinding, IsOneBindingForTheProcess) {
  FakeFrameworks first;
  FakeFrameworks second;
  EXPECT_EQ(&ProcessFrameworkBinding(first), &ProcessFrameworkBinding(second));
}

}  // namespace
}  // namespace tv::platform::mac
