// Classes, selectors, protocols, method lookup and objects of the simulated runtime.

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <unordered_set>

#include "runtime/declared_methods.h"
#include "runtime/internal.h"
#include "runtime/trace.h"

namespace simmac {

namespace {

struct Registry {
  std::shared_mutex mu;  // classes, their methods and protocols
  std::unordered_map<std::string, Class> classes;
  // Names allocated but not yet registered: they block a second allocation, yet objc_getClass does
  // not find them.
  std::unordered_set<std::string> pendingNames;
  std::unordered_map<std::string, std::unique_ptr<objc_protocol>> protocols;

  std::mutex selectorMu;
  // The character array is the selector: sel_registerName hands out its address, so an entry must
  // never be freed or replaced. Equal names share one array, which makes equal selectors equal
  // pointers.
  std::unordered_map<std::string, std::unique_ptr<char[]>> selectors;

  std::vector<id> zombies;  // under selectorMu

  std::atomic<uint64_t> nextNumber{1};
  std::atomic<int64_t> liveObjects{0};
  std::atomic<uint64_t> poolsCreated{0};
  std::atomic<uint64_t> poolsReleased{0};
  std::atomic<uint64_t> autoreleasedWithoutPool{0};
};

// Never destroyed: threads keep sending messages while the process exits.
Registry& registry() {
  static Registry* r = new Registry;
  return *r;
}

// The caller holds mu, at least shared. The nearest class wins, so an override hides the inherited
// method. Starting from a metaclass, the walk passes the root metaclass and ends at the root
// class: a class message can therefore find an instance method of the root class.
objc_method* findMethodLocked(Class cls, SEL sel) {
  for (Class c = cls; c != nullptr; c = c->superclass) {
    auto it = c->methods.find(sel);
    if (it != c->methods.end()) return it->second.get();
  }
  return nullptr;
}

// A metaclass that is its own isa is the root metaclass and ends the loop. Other metaclasses point
// straight at it, so the loop takes at most one step.
Class rootMetaclassOf(Class superclass) {
  if (superclass == nullptr) return nullptr;
  Class meta = superclass->isa;
  while (meta->isa != meta) meta = meta->isa;
  return meta;
}

// The caller holds mu exclusively. A null name, or one already registered or pending, gives
// nullptr before anything is allocated. Class and metaclass carry the same name, and only the meta
// flag tells them apart.
Class allocateClassPairLocked(Registry& r, Class superclass, const char* name, size_t extraBytes) {
  if (name == nullptr || r.classes.count(name) != 0 || r.pendingNames.count(name) != 0) return nullptr;
  auto* cls = new objc_class;
  auto* meta = new objc_class;
  cls->name = name;
  meta->name = name;
  meta->meta = true;
  cls->extraBytes = extraBytes;
  cls->superclass = superclass;
  cls->isa = meta;
  if (superclass == nullptr) {
    // A root class: its metaclass inherits from the class itself and is its own isa's end.
    meta->superclass = cls;
    meta->isa = meta;
  } else {
    // The metaclass chain runs parallel to the class chain, which is how class methods are
    // inherited. For B under A, B's metaclass has A's metaclass as superclass and the root
    // metaclass as isa.
    meta->superclass = superclass->isa;
    meta->isa = rootMetaclassOf(superclass);
  }
  r.pendingNames.insert(name);
  return cls;
}

// The caller holds mu exclusively and has made sure the name is pending, because emplace would
// leave an existing entry in place.
void registerLocked(Registry& r, Class cls) {
  r.pendingNames.erase(cls->name);
  cls->registered = true;
  cls->isa->registered = true;
  r.classes.emplace(cls->name, cls);
}

// Only the class's own methods are checked for a duplicate, so overriding an inherited method
// works while redefining one returns NO and keeps the first.
BOOL addMethodLocked(Class cls, SEL sel, IMP imp, const char* types) {
  if (cls == nullptr || sel == nullptr || imp == nullptr) return NO;
  if (cls->methods.count(sel) != 0) return NO;
  auto method = std::make_unique<objc_method>(objc_method{sel, types != nullptr ? types : "", imp});
  // The map owns the method and this list only points to it. The pointer must be taken before the
  // move below empties the unique_ptr; the method itself does not move.
  cls->methodOrder.push_back(method.get());
  cls->methods.emplace(sel, std::move(method));
  return YES;
}

// Opens a message such as "-[Name", which callers complete with the selector and "]". The receiver
// must not be nil. For a class object, isa is the metaclass, which has the class's own name.
std::string receiverText(id receiver) {
  Class cls = receiver->isa;
  return std::string(detail::isClassObject(receiver) ? "+[" : "-[") + cls->name;
}

// The caller holds mu, since the lists are read here without locking. Class methods are the
// methods of the metaclass; each method becomes a pair of selector and encoding, in definition
// order.
void traceRegistration(Class cls) {
  JsonArray protocols;
  for (Protocol* p : cls->protocols) protocols.String(p->name);
  JsonArray methods;
  for (objc_method* m : cls->methodOrder) {
    methods.Raw(JsonArray().String(sel_getName(m->name)).String(m->types).str());
  }
  JsonArray classMethods;
  for (objc_method* m : cls->isa->methodOrder) {
    classMethods.Raw(JsonArray().String(sel_getName(m->name)).String(m->types).str());
  }
  Trace("runtime.registerClass", JsonObject()
                                     .String("name", cls->name)
                                     .String("superclass", cls->superclass ? cls->superclass->name.c_str() : nullptr)
                                     .Int("extraBytes", static_cast<int64_t>(cls->extraBytes))
                                     .Raw("protocols", protocols.str())
                                     .Raw("methods", methods.str())
                                     .Raw("classMethods", classMethods.str())
                                     .str());
}

}  // namespace

namespace detail {
void countPoolCreated() { ++registry().poolsCreated; }
void countPoolReleased(uint64_t pools) { registry().poolsReleased += pools; }
void countAutoreleasedWithoutPool() { ++registry().autoreleasedWithoutPool; }
}  // namespace detail

[[noreturn]] void Crash(std::string_view message) {
  Trace("runtime.crash", JsonObject().String("message", message).str());
  std::string line(message);
  line += '\n';
  // Written straight to the descriptor, because abort need not flush buffered output. A failed
  // write is ignored: the process ends either way.
  ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
  (void)ignored;
  std::abort();
}

// On Linux the initial thread's id equals the process id, so no thread has to be recorded at
// startup.
bool IsMainThread() { return ::syscall(SYS_gettid) == ::getpid(); }

void RequireMainThread(const char* method) {
  if (!IsMainThread()) Crash(std::string(method) + " must be used from the main thread only");
}

// One exclusive lock spans the superclass lookup, allocation and registration, so no other thread
// can take the name in between or find the class before its factory is set. A null superclass
// makes a root class; otherwise the superclass must be defined first.
Class DefineClass(const char* name, const char* superclass, PayloadFactory factory) {
  Registry& r = registry();
  std::unique_lock lock(r.mu);
  Class super = nullptr;
  if (superclass != nullptr) {
    auto it = r.classes.find(superclass);
    if (it == r.classes.end())
      Crash(std::string("simmac: superclass ") + superclass + " of " + name + " is not defined");
    super = it->second;
  }
  Class cls = allocateClassPairLocked(r, super, name, 0);
  if (cls == nullptr) Crash(std::string("simmac: class ") + name + " defined twice");
  // Set before any method is added, since class_addMethod compares encodings with the protocol
  // table unless this flag is set.
  cls->builtin = true;
  cls->factory = factory;
  registerLocked(r, cls);
  return cls;
}

Protocol* DefineProtocol(const char* name) {
  Protocol* p = objc_allocateProtocol(name);
  if (p == nullptr) Crash(std::string("simmac: protocol ") + name + " defined twice");
  objc_registerProtocol(p);
  return p;
}

void AddMethod(Class cls, const char* selector, IMP imp, const char* types) {
  if (!class_addMethod(cls, sel_registerName(selector), imp, types)) {
    Crash(std::string("simmac: method ") + selector + " added twice to " + class_getName(cls));
  }
}

// A class method is an instance method of the metaclass, which is the class's isa.
void AddClassMethod(Class cls, const char* selector, IMP imp, const char* types) {
  AddMethod(cls->isa, selector, imp, types);
}

Class RequireClass(const char* name) {
  Class cls = objc_getClass(name);
  if (cls == nullptr) Crash(std::string("simmac: class ") + name + " is not loaded");
  return cls;
}

id Alloc(Class cls) {
  Registry& r = registry();
  auto* obj = new detail::Instance;
  obj->isa = cls;
  // Numbering starts at 1, which leaves 0 for nil and class objects in ObjectNumber.
  obj->number = r.nextNumber++;
  PayloadFactory factory = nullptr;
  {
    std::shared_lock lock(r.mu);
    for (Class c = cls; c != nullptr && factory == nullptr; c = c->superclass) factory = c->factory;
  }
  if (factory != nullptr) obj->payload = factory();
  ++r.liveObjects;
  return obj;
}

// Class objects are ruled out before the cast, because they are not Instances and have no payload.
Payload* PayloadOf(id obj) {
  if (obj == nullptr || detail::isClassObject(obj)) return nullptr;
  return static_cast<detail::Instance*>(obj)->payload.get();
}

id Retain(id obj) {
  if (obj == nullptr || detail::isClassObject(obj)) return obj;
  // Relaxed order is enough: the caller already holds a reference, so the object cannot go away
  // meanwhile.
  static_cast<detail::Instance*>(obj)->refs.fetch_add(1, std::memory_order_relaxed);
  return obj;
}

void Release(id obj) {
  if (obj == nullptr || detail::isClassObject(obj)) return;
  auto* instance = static_cast<detail::Instance*>(obj);
  // The value before the subtraction decides: 2 leaves the object alive, 1 means this call dropped
  // the last reference, and 0 is one release too many, as on a zombie whose count has already run
  // out. Acquire-release order makes other threads' earlier writes visible to the thread that
  // deletes.
  long before = instance->refs.fetch_sub(1, std::memory_order_acq_rel);
  if (before <= 0) Crash(receiverText(obj) + " release]: message sent to deallocated instance");
  if (before == 1) {
    if (instance->zombie.load()) return;  // kept so that later messages are caught
    --registry().liveObjects;
    // As the real runtime does while deallocating: the object is gone before its values go.
    std::vector<detail::Association> associations;
    {
      std::lock_guard lock(instance->associationsMu);
      // Taking the list out lets the values be released with no lock held; each of those releases
      // may destroy further objects in turn.
      associations.swap(instance->associations);
    }
    delete instance;
    for (const detail::Association& a : associations) {
      // An assign association never took a reference, so there is none to give back.
      if (a.retained) Release(a.value);
    }
  }
}

// Changes no reference count. The flag makes simmac_lookup abort on later messages and makes the
// last Release return before deleting, so the object also stays in the liveObjects count.
void Zombify(id obj) {
  if (obj == nullptr || detail::isClassObject(obj)) return;
  static_cast<detail::Instance*>(obj)->zombie.store(true);
  // Zombies are kept for the rest of the run, reachable from here.
  Registry& r = registry();
  std::lock_guard lock(r.selectorMu);
  r.zombies.push_back(obj);
}

bool IsClass(id obj) { return obj != nullptr && detail::isClassObject(obj); }

std::string ClassName(id obj) { return obj == nullptr ? std::string("nil") : obj->isa->name; }

namespace {
std::mutex cfObjectsMutex;
std::unordered_set<const void*>& cfObjects() {
  static auto* objects = new std::unordered_set<const void*>;
  return *objects;
}
}  // namespace

// Records the address without retaining: the reference the caller already holds is the one
// ReleaseCFObject later drops.
id AdoptCFObject(id obj) {
  std::lock_guard lock(cfObjectsMutex);
  if (obj != nullptr) cfObjects().insert(obj);
  return obj;
}

// Unknown pointers are only compared, never dereferenced. The erase tests and removes in one step,
// so of two calls for one adoption only the first releases.
bool ReleaseCFObject(const void* object) {
  {
    std::lock_guard lock(cfObjectsMutex);
    if (cfObjects().erase(object) == 0) return false;
  }
  // Outside the lock, because destroying the object may lead back into these functions and the
  // mutex is not recursive.
  Release(static_cast<id>(const_cast<void*>(object)));
  return true;
}

uint64_t ObjectNumber(id obj) {
  if (obj == nullptr) return 0;
  if (detail::isClassObject(obj)) return 0;
  return static_cast<detail::Instance*>(obj)->number;
}

// For a class object, isa is the metaclass, so this asks about class methods.
bool RespondsTo(id obj, SEL sel) {
  if (obj == nullptr) return false;
  return class_respondsToSelector(obj->isa, sel) == YES;
}

bool RespondsTo(id obj, const char* selector) { return RespondsTo(obj, sel_registerName(selector)); }

bool ConformsTo(id obj, const char* protocol) {
  if (obj == nullptr) return false;
  Protocol* p = objc_getProtocol(protocol);
  return p != nullptr && class_conformsToProtocol(obj->isa, p) == YES;
}

// Lists what the class itself adopted; protocols of its superclasses are not included.
std::vector<std::string> ProtocolNames(Class cls) {
  Registry& r = registry();
  std::shared_lock lock(r.mu);
  std::vector<std::string> names;
  for (Protocol* p : cls->protocols) names.push_back(p->name);
  return names;
}

// The four counters are read one after another, so with other threads running they need not belong
// to the same moment.
RuntimeStats Stats() {
  Registry& r = registry();
  return RuntimeStats{r.poolsCreated.load(), r.poolsReleased.load(), r.liveObjects.load(),
                      r.autoreleasedWithoutPool.load()};
}

}  // namespace simmac

using simmac::registry;

extern "C" {

// Called by objc_msgSend with a non-nil receiver; never returns null.
__attribute__((visibility("default"))) IMP simmac_lookup(id receiver, SEL sel) {
  if (sel == nullptr) simmac::Crash(simmac::receiverText(receiver) + " (null)]: message sent with a null selector");
  // Only instances carry the zombie flag, hence the class test first. The check comes before the
  // lookup so that a selector the class does implement is caught too.
  if (!simmac::detail::isClassObject(receiver) && static_cast<simmac::detail::Instance*>(receiver)->zombie.load()) {
    simmac::Crash(simmac::receiverText(receiver) + " " + sel_getName(sel) + "]: message sent to deallocated instance");
  }
  objc_method* method;
  {
    // Held for the lookup only, so the method that is then called may itself define classes or add
    // methods. The pointer outlives the lock because a method, once added, is never replaced.
    std::shared_lock lock(registry().mu);
    method = simmac::findMethodLocked(receiver->isa, sel);
  }
  if (method == nullptr)
    simmac::Crash(simmac::receiverText(receiver) + " " + sel_getName(sel) + "]: unrecognized selector");
  return method->imp;
}

Class objc_getClass(const char* name) {
  if (name == nullptr) return nullptr;
  auto& r = registry();
  std::shared_lock lock(r.mu);
  auto it = r.classes.find(name);
  return it == r.classes.end() ? nullptr : it->second;
}

Class objc_lookUpClass(const char* name) { return objc_getClass(name); }

Class objc_allocateClassPair(Class superclass, const char* name, size_t extraBytes) {
  auto& r = registry();
  std::unique_lock lock(r.mu);
  return simmac::allocateClassPairLocked(r, superclass, name, extraBytes);
}

void objc_registerClassPair(Class cls) {
  if (cls == nullptr) return;
  auto& r = registry();
  {
    std::unique_lock lock(r.mu);
    // Refuses a class registered before, a metaclass passed in place of its class, and a class
    // whose name is not pending.
    if (cls->registered || cls->meta || r.pendingNames.count(cls->name) == 0) {
      lock.unlock();
      simmac::Crash(std::string("objc_registerClassPair: class '") + cls->name +
                    "' was not allocated with objc_allocateClassPair");
    }
    simmac::registerLocked(r, cls);
  }
  if (!cls->builtin) {
    // The exclusive lock must be gone by now, as the mutex is not recursive. The trace shows what
    // was added before registration; later methods and protocols do not appear in it.
    std::shared_lock lock(r.mu);
    simmac::traceRegistration(cls);
  }
}

Protocol* objc_getProtocol(const char* name) {
  if (name == nullptr) return nullptr;
  auto& r = registry();
  std::shared_lock lock(r.mu);
  auto it = r.protocols.find(name);
  // A protocol that is allocated but not registered counts as missing here, although its name is
  // already taken.
  return it == r.protocols.end() || !it->second->registered ? nullptr : it->second.get();
}

Protocol* objc_allocateProtocol(const char* name) {
  if (name == nullptr) return nullptr;
  auto& r = registry();
  std::unique_lock lock(r.mu);
  if (r.protocols.count(name) != 0) return nullptr;
  auto protocol = std::make_unique<objc_protocol>();
  protocol->name = name;
  // Read before the move: afterwards the map owns the protocol and the local pointer is empty.
  Protocol* p = protocol.get();
  r.protocols.emplace(name, std::move(protocol));
  return p;
}

void objc_registerProtocol(Protocol* protocol) {
  if (protocol == nullptr) return;
  std::unique_lock lock(registry().mu);
  protocol->registered = true;
}

const char* protocol_getName(Protocol* protocol) { return protocol == nullptr ? nullptr : protocol->name.c_str(); }

// The first use of a name stores a copy and later uses return the same pointer, so the caller's
// string need not outlive the call.
SEL sel_registerName(const char* name) {
  if (name == nullptr) return nullptr;
  auto& r = registry();
  std::lock_guard lock(r.selectorMu);
  auto it = r.selectors.find(name);
  if (it == r.selectors.end()) {
    size_t length = std::strlen(name);
    auto chars = std::make_unique<char[]>(length + 1);
    // The extra byte copies the terminating zero, which sel_getName relies on when it returns the
    // selector as a C string.
    std::memcpy(chars.get(), name, length + 1);
    it = r.selectors.emplace(name, std::move(chars)).first;
  }
  return reinterpret_cast<SEL>(it->second.get());
}

SEL sel_getUid(const char* name) { return sel_registerName(name); }

const char* sel_getName(SEL sel) { return sel == nullptr ? "<null selector>" : reinterpret_cast<const char*>(sel); }

BOOL class_addMethod(Class cls, SEL name, IMP imp, const char* types) {
  // A method the frameworks call must have the encoding its protocol declares: the frameworks call
  // it with the declared types, whatever the application registered. Stricter than macOS, which
  // takes any encoding and calls with the declared one.
  if (cls != nullptr && !cls->builtin && name != nullptr) {
    const simmac::DeclaredMethod* declared = simmac::DeclaredMethodOf(sel_getName(name));
    // The selector alone picks the declaration, whether or not the class has adopted the protocol.
    // For applicationDidFinishLaunching:, "v24@0:8@16" is reduced to "v@:@" and passes; "B@:@" for
    // applicationShouldTerminateAfterLastWindowClosed: differs from "c@:@" and aborts. Null types
    // compare as an empty encoding.
    if (declared != nullptr && simmac::WithoutOffsets(types != nullptr ? types : "") != declared->types) {
      simmac::Crash(std::string("class_addMethod: -[") + cls->name + " " + sel_getName(name) + "] registered with \"" +
                    (types != nullptr ? types : "") + "\"; the protocol " + declared->protocol + " declares \"" +
                    declared->types + "\"");
    }
  }
  std::unique_lock lock(registry().mu);
  return simmac::addMethodLocked(cls, name, imp, types);
}

// Returns NO only for null arguments or a protocol this class already lists; adoption by a
// superclass does not count.
BOOL class_addProtocol(Class cls, Protocol* protocol) {
  if (cls == nullptr || protocol == nullptr) return NO;
  std::unique_lock lock(registry().mu);
  for (Protocol* p : cls->protocols) {
    if (p == protocol) return NO;
  }
  cls->protocols.push_back(protocol);
  return YES;
}

BOOL class_conformsToProtocol(Class cls, Protocol* protocol) {
  if (cls == nullptr || protocol == nullptr) return NO;
  std::shared_lock lock(registry().mu);
  // A metaclass is checked by itself: following its superclasses would reach the root class and
  // report the protocols of its instances.
  for (Class c = cls; c != nullptr; c = c->meta ? nullptr : c->superclass) {
    for (Protocol* p : c->protocols) {
      if (p == protocol) return YES;
    }
  }
  return NO;
}

BOOL class_respondsToSelector(Class cls, SEL sel) {
  if (cls == nullptr || sel == nullptr) return NO;
  std::shared_lock lock(registry().mu);
  return simmac::findMethodLocked(cls, sel) != nullptr ? YES : NO;
}

Method class_getInstanceMethod(Class cls, SEL sel) {
  if (cls == nullptr || sel == nullptr) return nullptr;
  std::shared_lock lock(registry().mu);
  return simmac::findMethodLocked(cls, sel);
}

Method class_getClassMethod(Class cls, SEL sel) {
  if (cls == nullptr) return nullptr;
  return class_getInstanceMethod(cls->isa, sel);
}

// Gives nullptr for a missing method, where sending the message would abort.
IMP class_getMethodImplementation(Class cls, SEL sel) {
  Method m = class_getInstanceMethod(cls, sel);
  return m == nullptr ? nullptr : m->imp;
}

const char* class_getName(Class cls) { return cls == nullptr ? "nil" : cls->name.c_str(); }

Class class_getSuperclass(Class cls) { return cls == nullptr ? nullptr : cls->superclass; }

BOOL class_isMetaClass(Class cls) { return cls != nullptr && cls->meta ? YES : NO; }

Protocol** class_copyProtocolList(Class cls, unsigned int* count) {
  // Set first, so that the count is also valid when a null class or an empty list returns nullptr.
  if (count != nullptr) *count = 0;
  if (cls == nullptr) return nullptr;
  std::shared_lock lock(registry().mu);
  if (count != nullptr) *count = static_cast<unsigned int>(cls->protocols.size());
  if (cls->protocols.empty()) return nullptr;
  // The additional zeroed slot ends the array with a null pointer that is not counted: two
  // protocols take three slots and report 2.
  auto** list = static_cast<Protocol**>(std::calloc(cls->protocols.size() + 1, sizeof(Protocol*)));
  for (size_t i = 0; i < cls->protocols.size(); ++i) list[i] = cls->protocols[i];
  return list;
}

// Covers the class's own methods, not inherited ones; pass the metaclass for class methods. The
// caller frees the array only, as the methods still belong to the class.
Method* class_copyMethodList(Class cls, unsigned int* count) {
  if (count != nullptr) *count = 0;
  if (cls == nullptr) return nullptr;
  std::shared_lock lock(registry().mu);
  if (count != nullptr) *count = static_cast<unsigned int>(cls->methodOrder.size());
  if (cls->methodOrder.empty()) return nullptr;
  auto* list = static_cast<Method*>(std::calloc(cls->methodOrder.size() + 1, sizeof(Method)));
  for (size_t i = 0; i < cls->methodOrder.size(); ++i) list[i] = cls->methodOrder[i];
  return list;
}

SEL method_getName(Method m) { return m == nullptr ? nullptr : m->name; }
IMP method_getImplementation(Method m) { return m == nullptr ? nullptr : m->imp; }
const char* method_getTypeEncoding(Method m) { return m == nullptr ? nullptr : m->types.c_str(); }

Class object_getClass(id obj) { return obj == nullptr ? nullptr : obj->isa; }
const char* object_getClassName(id obj) { return obj == nullptr ? "nil" : obj->isa->name.c_str(); }

}  // extern "C"
