// CoreFoundation's one function the platform layer binds, recording its calls. An object a stand-in
// made under the create rule is released; the stand-ins' other CF values are static.

#include "runtime/simmac.h"
#include "runtime/trace.h"

extern "C" void CFRelease(const void* object) {
  simmac::Trace("cf.call", simmac::JsonObject().String("function", "CFRelease").str());
  simmac::ReleaseCFObject(object);
}
