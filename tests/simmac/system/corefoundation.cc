// CoreFoundation's one function the platform layer binds, recording its calls.

#include "runtime/trace.h"

extern "C" void CFRelease(const void*) {
  simmac::Trace("cf.call", simmac::JsonObject().String("function", "CFRelease").str());
}
