// Associated objects: values kept with an instance under a key, retained or not, and let go when
// the instance is freed (runtime.cc) or the association is replaced.

#include <string>
#include <vector>

#include "runtime/internal.h"

namespace simmac {

namespace {

detail::Instance* instanceFor(id object, const char* function) {
  if (object == nullptr) return nullptr;
  if (detail::isClassObject(object)) {
    Crash(std::string(function) + ": associations on classes are not simulated");
  }
  return static_cast<detail::Instance*>(object);
}

bool retains(objc_AssociationPolicy policy) {
  switch (policy) {
    case OBJC_ASSOCIATION_ASSIGN: return false;
    case OBJC_ASSOCIATION_RETAIN_NONATOMIC:
    case OBJC_ASSOCIATION_RETAIN: return true;
    default: Crash("objc_setAssociatedObject: policy " + std::to_string(policy) + " is not simulated");
  }
}

}  // namespace

}  // namespace simmac

using namespace simmac;

extern "C" {

void objc_setAssociatedObject(id object, const void* key, id value, objc_AssociationPolicy policy) {
  detail::Instance* instance = instanceFor(object, "objc_setAssociatedObject");
  if (instance == nullptr) return;
  const bool retained = value != nullptr && retains(policy);
  if (retained) Retain(value);
  detail::Association old{key, nullptr, false};
  {
    std::lock_guard lock(instance->associationsMu);
    auto& all = instance->associations;
    auto found = all.begin();
    while (found != all.end() && found->key != key) ++found;
    if (found != all.end()) {
      old = *found;
      all.erase(found);
    }
    if (value != nullptr) all.push_back({key, value, retained});
  }
  // Outside the lock: releasing the old value may free objects that have associations of their own.
  if (old.retained) Release(old.value);
}

id objc_getAssociatedObject(id object, const void* key) {
  detail::Instance* instance = instanceFor(object, "objc_getAssociatedObject");
  if (instance == nullptr) return nullptr;
  std::lock_guard lock(instance->associationsMu);
  for (const detail::Association& a : instance->associations) {
    if (a.key == key) return a.value;
  }
  return nullptr;
}

void objc_removeAssociatedObjects(id object) {
  detail::Instance* instance = instanceFor(object, "objc_removeAssociatedObjects");
  if (instance == nullptr) return;
  std::vector<detail::Association> removed;
  {
    std::lock_guard lock(instance->associationsMu);
    removed.swap(instance->associations);
  }
  for (const detail::Association& a : removed) {
    if (a.retained) Release(a.value);
  }
}

}  // extern "C"
