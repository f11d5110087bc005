/*
 * Offers live in a map keyed by a running counter.
 */
#include "connector/offer_table.h"

#include <utility>

namespace tv::connector {

uint32_t OfferTable::Add(LocalFile file) {
  ++next;
  local.insert_or_assign(next, std::move(file));
  return next;
}

const LocalFile* OfferTable::Find(uint32_t id) const {
  auto found = local.find(id);
  // Points into the map: later additions leave it valid, Clear does not.
  return found == local.end() ? nullptr : &found->second;
}

void OfferTable::Clear() { local.clear(); }

}  // namespace tv::connector
