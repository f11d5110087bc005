// CoreGraphics' C functions as harmless stand-ins that record each call. Built twice: with the
// screen-capture permission functions of newer systems, and without them (SIMMAC_NO_SCREEN_CAPTURE).

#include <cstdint>

#include "runtime/trace.h"

namespace {

// Exports C functions under CoreGraphics' names that draw and post nothing: each writes a
// "cg.call" event and, where it returns a value, gives a fixed answer. The answers agree with one
// another, describing one display with ID 1 and bounds of 1440 by 900. Image, colour space,
// context and event pointers are addresses of static integers, so there is nothing to free and the
// release functions only record. The structs travel by value and must keep the memory layout that
// callers expect.
struct CGPoint {
  double x, y;
};
struct CGSize {
  double width, height;
};
// Four doubles in a row, origin before size. CGDisplayBounds returns it by value and
// CGContextDrawImage receives it so, hence a changed order would mix up position and size for
// callers.
struct CGRect {
  CGPoint origin;
  CGSize size;
};

// Opaque objects the functions hand out; never dereferenced by callers.
int image, colorSpace, context, event;

// Nests the arguments as raw JSON inside the event. A function without recorded arguments still
// gets an empty object, so readers of the trace always find the "arguments" key.
void record(const char* function, const simmac::JsonObject& arguments = simmac::JsonObject()) {
  simmac::Trace("cg.call", simmac::JsonObject().String("function", function).Raw("arguments", arguments.str()).str());
}

}  // namespace

extern "C" {

// Writes the display only if there is an array with room, but reports the count either way. A
// caller passing maxDisplays 0 and no array thus learns that one display exists, and can call
// again with space for it. The result 0 means success.
int32_t CGGetActiveDisplayList(uint32_t maxDisplays, uint32_t* displays, uint32_t* count) {
  record("CGGetActiveDisplayList", simmac::JsonObject().Int("maxDisplays", maxDisplays));
  if (displays != nullptr && maxDisplays > 0) displays[0] = 1;
  if (count != nullptr) *count = 1;
  return 0;
}

uint32_t CGMainDisplayID(void) {
  record("CGMainDisplayID");
  return 1;
}

CGRect CGDisplayBounds(uint32_t display) {
  record("CGDisplayBounds", simmac::JsonObject().Int("display", display));
  return CGRect{{0, 0}, {1440, 900}};
}

// Hands out the same address on every call, so images can't be told apart by pointer. Whether
// creations and releases balance shows only in the counts of their events.
void* CGDisplayCreateImage(uint32_t display) {
  record("CGDisplayCreateImage", simmac::JsonObject().Int("display", display));
  return &image;
}

void CGImageRelease(void*) { record("CGImageRelease"); }

void* CGColorSpaceCreateDeviceRGB(void) {
  record("CGColorSpaceCreateDeviceRGB");
  return &colorSpace;
}

void CGColorSpaceRelease(void*) { record("CGColorSpaceRelease"); }

// The pixel buffer and colour space are ignored and the buffer is never written. Only the
// dimensions and format reach the trace.
void* CGBitmapContextCreate(void*, uint64_t width, uint64_t height, uint64_t bitsPerComponent, uint64_t bytesPerRow,
                            void*, uint32_t bitmapInfo) {
  record("CGBitmapContextCreate", simmac::JsonObject()
                                      .Int("width", static_cast<int64_t>(width))
                                      .Int("height", static_cast<int64_t>(height))
                                      .Int("bitsPerComponent", static_cast<int64_t>(bitsPerComponent))
                                      .Int("bytesPerRow", static_cast<int64_t>(bytesPerRow))
                                      .Int("bitmapInfo", bitmapInfo));
  return &context;
}

void CGContextRelease(void*) { record("CGContextRelease"); }

void CGContextSetInterpolationQuality(void*, int32_t quality) {
  record("CGContextSetInterpolationQuality", simmac::JsonObject().Int("quality", quality));
}

// Records the size but not the origin of the target rectangle.
void CGContextDrawImage(void*, CGRect rect, void*) {
  record("CGContextDrawImage", simmac::JsonObject().Number("w", rect.size.width).Number("h", rect.size.height));
}

// All three event creators return the same address, so a later CGEventPost can be matched to its
// event only by the order of the trace.
void* CGEventCreateMouseEvent(void*, uint32_t type, CGPoint position, uint32_t button) {
  record("CGEventCreateMouseEvent",
         simmac::JsonObject().Int("type", type).Number("x", position.x).Number("y", position.y).Int("button", button));
  return &event;
}

void* CGEventCreateKeyboardEvent(void*, uint16_t key, bool down) {
  record("CGEventCreateKeyboardEvent", simmac::JsonObject().Int("key", key).Bool("down", down));
  return &event;
}

void* CGEventCreateScrollWheelEvent2(void*, uint32_t units, uint32_t wheelCount, int32_t wheel1, int32_t wheel2,
                                     int32_t wheel3) {
  record("CGEventCreateScrollWheelEvent2", simmac::JsonObject()
                                               .Int("units", units)
                                               .Int("wheelCount", wheelCount)
                                               .Int("wheel1", wheel1)
                                               .Int("wheel2", wheel2)
                                               .Int("wheel3", wheel3));
  return &event;
}

// The flags are recorded as a signed number, so a value with bit 63 set would appear negative.
void CGEventSetFlags(void*, uint64_t flags) {
  record("CGEventSetFlags", simmac::JsonObject().Int("flags", static_cast<int64_t>(flags)));
}

void CGEventSetType(void*, uint32_t type) { record("CGEventSetType", simmac::JsonObject().Int("type", type)); }

void CGEventSetIntegerValueField(void*, uint32_t field, int64_t value) {
  record("CGEventSetIntegerValueField", simmac::JsonObject().Int("field", field).Int("value", value));
}

void CGEventPost(uint32_t tap, void*) { record("CGEventPost", simmac::JsonObject().Int("tap", tap)); }

#ifndef SIMMAC_NO_SCREEN_CAPTURE
// Always answers that permission is missing, so a caller takes the path for a system without
// consent. Compiling with SIMMAC_NO_SCREEN_CAPTURE removes the symbol itself, and a lookup then
// fails.
bool CGPreflightScreenCaptureAccess(void) {
  record("CGPreflightScreenCaptureAccess");
  return false;
}

// Asking does not change anything: the answer stays false and later preflight calls agree with it.
bool CGRequestScreenCaptureAccess(void) {
  record("CGRequestScreenCaptureAccess");
  return false;
}
#endif

}  // extern "C"
