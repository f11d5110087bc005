// The accessibility trust probes of ApplicationServices, recording their calls. The process is
// not trusted, as a freshly installed application is not.

#include "foundation/foundation.h"
#include "runtime/trace.h"

extern "C" {

bool AXIsProcessTrusted(void) {
  simmac::Trace("ax.call", simmac::JsonObject().String("function", "AXIsProcessTrusted").str());
  return false;
}

bool AXIsProcessTrustedWithOptions(void* options) {
  id dictionary = static_cast<id>(options);
  bool prompt = simmac::BoolValue(simmac::DictionaryValue(dictionary, "AXTrustedCheckOptionPrompt"));
  simmac::Trace("ax.call", simmac::JsonObject()
                               .String("function", "AXIsProcessTrustedWithOptions")
                               .Bool("options", options != nullptr)
                               .Bool("prompt", prompt)
                               .str());
  return false;
}

}  // extern "C"
