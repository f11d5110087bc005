#pragma once
// The C interface of the simulated Objective-C runtime, with the types and semantics of the x86-64
// macOS runtime: BOOL is a signed char, NSInteger/NSUInteger are 64-bit, a SEL is an interned name.
// Production code declares what it needs itself; the stand-in frameworks and tests include this.

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct objc_object* id;
typedef struct objc_class* Class;
typedef const struct objc_selector* SEL;
typedef struct objc_method* Method;
typedef struct objc_protocol Protocol;
typedef void (*IMP)(void);
typedef signed char BOOL;
typedef long NSInteger;
typedef unsigned long NSUInteger;

#define YES ((BOOL)1)
#define NO ((BOOL)0)

// Cast to the exact function type of each call before use.
void objc_msgSend(void);

Class objc_getClass(const char* name);
Class objc_lookUpClass(const char* name);
Class objc_allocateClassPair(Class superclass, const char* name, size_t extraBytes);
void objc_registerClassPair(Class cls);
Protocol* objc_getProtocol(const char* name);
Protocol* objc_allocateProtocol(const char* name);
void objc_registerProtocol(Protocol* protocol);
const char* protocol_getName(Protocol* protocol);

SEL sel_registerName(const char* name);
SEL sel_getUid(const char* name);
const char* sel_getName(SEL sel);

BOOL class_addMethod(Class cls, SEL name, IMP imp, const char* types);
BOOL class_addProtocol(Class cls, Protocol* protocol);
BOOL class_conformsToProtocol(Class cls, Protocol* protocol);
BOOL class_respondsToSelector(Class cls, SEL sel);
Method class_getInstanceMethod(Class cls, SEL sel);
Method class_getClassMethod(Class cls, SEL sel);
IMP class_getMethodImplementation(Class cls, SEL sel);
const char* class_getName(Class cls);
Class class_getSuperclass(Class cls);
BOOL class_isMetaClass(Class cls);
// malloc'd arrays in definition order; the caller frees them.
Protocol** class_copyProtocolList(Class cls, unsigned int* count);
Method* class_copyMethodList(Class cls, unsigned int* count);

SEL method_getName(Method m);
IMP method_getImplementation(Method m);
const char* method_getTypeEncoding(Method m);

Class object_getClass(id obj);
const char* object_getClassName(id obj);

id objc_retain(id obj);
void objc_release(id obj);
id objc_autorelease(id obj);
void* objc_autoreleasePoolPush(void);

// Associated objects. Only the assign and retain policies are simulated (a copy policy aborts), and
// only on instances, not on classes.
typedef uintptr_t objc_AssociationPolicy;
#define OBJC_ASSOCIATION_ASSIGN ((objc_AssociationPolicy)0)
#define OBJC_ASSOCIATION_RETAIN_NONATOMIC ((objc_AssociationPolicy)1)
#define OBJC_ASSOCIATION_RETAIN ((objc_AssociationPolicy)01401)
void objc_setAssociatedObject(id object, const void* key, id value, objc_AssociationPolicy policy);
id objc_getAssociatedObject(id object, const void* key);
void objc_removeAssociatedObjects(id object);
void objc_autoreleasePoolPop(void* pool);

#ifdef __cplusplus
}
#endif
