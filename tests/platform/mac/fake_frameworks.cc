/*
 * Stands in for the system's library loader: Load gives out small made-up handles, and Symbol maps
 * names to local functions, of which the permission ones record their calls. Those functions have
 * no parameter for a context, so they find their answers through the current pointer, which the
 * constructor sets and the destructor clears. The call log and the trust options are static and
 * shared between instances; constructing an instance empties both.
 */
#include "fake_frameworks.h"

#include "foundation/foundation.h"
#include "platform/mac/framework_binding.h"

namespace tv::platform::mac::testing {

namespace {

// Points to the instance constructed last. The destructor of any instance sets it to null, so the
// fakes that read an answer need a live instance.
FakeFrameworks* current = nullptr;

void unused() {}

bool preflight() {
  FakeFrameworks::calls().push_back("CGPreflightScreenCaptureAccess");
  return current->preflightAnswer;
}
bool requestCapture() {
  FakeFrameworks::calls().push_back("CGRequestScreenCaptureAccess");
  return false;
}
Boolean trusted() {
  FakeFrameworks::calls().push_back("AXIsProcessTrusted");
  return current->trustedAnswer ? 1 : 0;
}
Boolean trustedWithOptions(void* options) {
  FakeFrameworks::calls().push_back("AXIsProcessTrustedWithOptions");
  auto& entries = FakeFrameworks::lastTrustOptions();
  entries.clear();
  // If the options are no dictionary, the list just stays empty.
  if (auto* dictionary = simmac::As<simmac::DictionaryPayload>(static_cast<id>(options))) {
    for (const auto& [key, value] : dictionary->entries) {
      entries.push_back(simmac::TextOf(key.get()) + "=" + (simmac::BoolValue(value.get()) ? "true" : "false"));
    }
  }
  return current->trustedAnswer ? 1 : 0;
}

// The order fixes the handles, which are index plus one: CoreGraphics gets 1 and AppKit gets 4. A
// null handle is thus never given out.
const std::vector<std::string> kPaths{kCoreGraphicsPath, kCoreFoundationPath, kApplicationServicesPath, kAppKitPath};

}  // namespace

FakeFrameworks::FakeFrameworks() {
  current = this;
  calls().clear();
  lastTrustOptions().clear();
}

FakeFrameworks::~FakeFrameworks() { current = nullptr; }

std::vector<std::string>& FakeFrameworks::calls() {
  static std::vector<std::string> recorded;
  return recorded;
}

std::vector<std::string>& FakeFrameworks::lastTrustOptions() {
  static std::vector<std::string> entries;
  return entries;
}

Result<void*> FakeFrameworks::Load(const std::string& path, int mode) {
  // Recorded before the outcome is known, so failed attempts count too.
  loads.push_back(path);
  modes.push_back(mode);
  if (auto failing = failingPaths.find(path); failing != failingPaths.end()) return Fail(failing->second);
  for (size_t index = 0; index < kPaths.size(); ++index) {
    if (kPaths[index] == path) return reinterpret_cast<void*>(index + 1);
  }
  return Fail(path + ": no such framework");
}

void* FakeFrameworks::Symbol(void* handle, const std::string& name) {
  // A null handle wraps around to a huge index and is logged as "?".
  const size_t index = reinterpret_cast<size_t>(handle) - 1;
  lookups.push_back((index < kPaths.size() ? kPaths[index] : std::string("?")) + " " + name);
  if (missingSymbols.count(name) != 0) return nullptr;
  if (name == "CGPreflightScreenCaptureAccess") return reinterpret_cast<void*>(&preflight);
  if (name == "CGRequestScreenCaptureAccess") return reinterpret_cast<void*>(&requestCapture);
  if (name == "AXIsProcessTrusted") return reinterpret_cast<void*>(&trusted);
  if (name == "AXIsProcessTrustedWithOptions") return reinterpret_cast<void*>(&trustedWithOptions);
  return reinterpret_cast<void*>(&unused);
}

}  // namespace tv::platform::mac::testing
