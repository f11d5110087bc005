/*
 * Defines the memory behind id, Class, Method and Protocol. Classes and instances both start with
 * objc_object, so an id can point to either. isClassObject tells them apart by whether isa is a
 * metaclass; it needs a non-null object and must come before a cast to Instance.
 */
#pragma once
// Layout of the runtime's objects, shared by the runtime's own files only.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/simmac.h"

struct objc_object {
  Class isa;
};

struct objc_method {
  SEL name;
  std::string types;
  IMP imp;
};

struct objc_protocol {
  std::string name;
  bool registered = false;
};

struct objc_class : objc_object {
  std::string name;
  Class superclass = nullptr;
  bool meta = false;
  bool registered = false;
  // Defined by a stand-in framework rather than through objc_allocateClassPair.
  bool builtin = false;
  size_t extraBytes = 0;
  simmac::PayloadFactory factory = nullptr;
  std::unordered_map<SEL, std::unique_ptr<objc_method>> methods;
  // Keeps definition order, which the hash map loses. The pointers are borrowed from methods,
  // whose unique_ptrs keep them valid when the map grows.
  std::vector<objc_method*> methodOrder;
  std::vector<Protocol*> protocols;
};

namespace simmac::detail {

struct Association {
  const void* key;
  id value;
  bool retained;
};

struct Instance : objc_object {
  // Starts at 1: the creator holds the first reference.
  std::atomic<long> refs{1};
  std::atomic<bool> zombie{false};
  uint64_t number = 0;
  std::unique_ptr<Payload> payload;
  std::mutex associationsMu;
  std::vector<Association> associations;  // under associationsMu
};

inline bool isClassObject(id obj) { return static_cast<objc_class*>(obj->isa)->meta; }

void countPoolCreated();
void countPoolReleased(uint64_t pools);
void countAutoreleasedWithoutPool();

}  // namespace simmac::detail
