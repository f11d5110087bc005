#pragma once
// The local files offered to the page by "clipboard-read" and read back by "read".

#include <cstdint>
#include <map>
#include <string>

#include "base/fs.h"

namespace tv::connector {

// One offered local file, kept open from the offer on, so that "read" reads the very file that
// was offered even when something else is put at its path meanwhile.
struct LocalFile {
  fs::UniqueFd file;
  std::string path;  // the path it was opened from, for error texts
  int64_t size = 0;  // its size when offered: a read that ends short of it means the file shrank
};

// The offers of the latest "clipboard-read", by offer id. The table hands out the ids itself,
// counting up over the host's whole life, so that an id of an earlier offer never names a later
// file.
class OfferTable {
 public:
  // Enters file under a fresh id and gives the id.
  uint32_t Add(LocalFile file);
  // The offer under id, or nullptr.
  const LocalFile* Find(uint32_t id) const;
  // Closes and forgets every offer; the ids go on counting.
  void Clear();

 private:
  std::map<uint32_t, LocalFile> local;
  uint32_t next = 0;  // the last offer id handed out; 0 before the first, so that ids start at 1
};

}  // namespace tv::connector
