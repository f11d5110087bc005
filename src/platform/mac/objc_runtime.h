#pragma once
// The few Objective-C runtime types and functions this program uses, declared from what the code
// needs. On macOS they come from libobjc; on Linux the simulated runtime exports the same symbols.

#include <cstddef>
#include <cstdint>

// The runtime's own structure tags, at global scope like the runtime's, so that these declarations
// name the same types wherever the runtime's functions are declared.
struct objc_object;
struct objc_class;
struct objc_selector;
struct objc_protocol;

namespace tv::platform::mac {

using id = ::objc_object*;
using Class = ::objc_class*;
// Selectors are interned names and never written through.
using SEL = const ::objc_selector*;
using Protocol = ::objc_protocol;
// A method entry; it is stored as an untyped function and called with the method's real type.
using IMP = void (*)();
// BOOL is the C bool on arm64 and a signed char on x86-64, as the system declares it for each; a
// method registered here names it by the same architecture's type encoding.
#if defined(__aarch64__) || defined(__arm64__)
using BOOL = bool;
inline constexpr char kBoolEncoding = 'B';
#else
using BOOL = signed char;
inline constexpr char kBoolEncoding = 'c';
#endif
using NSInteger = long;
using NSUInteger = unsigned long;

// objc_AssociationPolicy: how an associated value is held. The runtime's functions take its plain
// word, as their other declarations do.
enum class AssociationPolicy : std::uintptr_t { Assign = 0, RetainNonatomic = 1 };

inline constexpr id nil = nullptr;
// Other declarations of the runtime define these as macros of the same values.
#ifndef YES
inline constexpr BOOL YES = 1;
#endif
#ifndef NO
inline constexpr BOOL NO = 0;
#endif

struct NSPoint {
  double X;
  double Y;
};
struct NSSize {
  double Width;
  double Height;
};
struct NSRect {
  NSPoint Origin;
  NSSize Size;
};

extern "C" {
// Declared without a prototype of its own: every call casts it to the exact type of the message.
void objc_msgSend();
Class objc_getClass(const char* name);
SEL sel_registerName(const char* name);
Protocol* objc_getProtocol(const char* name);
Class objc_allocateClassPair(Class superclass, const char* name, std::size_t extraBytes);
BOOL class_addProtocol(Class cls, Protocol* protocol);
BOOL class_addMethod(Class cls, SEL name, IMP imp, const char* types);
void objc_registerClassPair(Class cls);
void objc_setAssociatedObject(id object, const void* key, id value, std::uintptr_t policy);
id objc_getAssociatedObject(id object, const void* key);
}

}  // namespace tv::platform::mac

static_assert(sizeof(tv::platform::mac::NSInteger) == sizeof(void*), "NSInteger is a machine word");
static_assert(sizeof(tv::platform::mac::NSRect) == 32, "NSRect is four doubles");
