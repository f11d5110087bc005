#pragma once
// Receives files sent in pieces: hidden part files in the target folder, committed under a safe,
// free name once complete. At most four transfers at a time.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/fs.h"
#include "base/thread_annotations.h"

namespace tv::files {

struct EndResult {
  std::string path;
  bool clip = false;
};

class Receiver {
 public:
  using Work = std::function<Status()>;

  // Runs one unit of file work (folder choice and part-file creation, path choice and rename) and
  // gives its result. When unset, the work runs at once on the calling thread.
  std::function<Status(const Work&)> Exec;
  // The folder for incoming files, held open: the part file is made, renamed and removed through
  // it, so a link put in its place is never followed.
  std::function<Result<fs::Folder>()> Dir;
  // Optional folder for files meant for the pasteboard.
  std::function<Result<fs::Folder>()> ClipDir;
  // Largest announced size accepted; 0 or less means no limit.
  int64_t MaxSize = 0;

  static constexpr size_t kMaxTransfers = 4;

  Receiver() = default;
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver();

  // Announces a transfer and creates its hidden part file ".tarvelinde-<number>.part" in the
  // folder that Dir (or, with clip, ClipDir) gives.
  [[nodiscard]] Status Start(uint32_t id, std::string_view name, int64_t size, bool clip) TV_EXCLUDES(mu);
  // Start without clip for an owner that has the folder at hand: the part file goes straight into
  // dir, and neither folder function is asked. The work still runs through Exec.
  [[nodiscard]] Status StartIn(uint32_t id, std::string_view name, int64_t size, const fs::Folder& dir) TV_EXCLUDES(mu);
  // Appends the next piece; gives the running total. A piece past the announced size or a failed
  // write cancels the transfer: after any failure the id is unknown and its part file gone, so the
  // caller has nothing left to cancel here.
  [[nodiscard]] Result<int64_t> Write(uint32_t id, std::string_view data) TV_EXCLUDES(mu);
  // Makes the complete part file durable and moves it to a free name in its folder; the id is free
  // afterwards, and a failure leaves no part file.
  [[nodiscard]] Result<EndResult> End(uint32_t id) TV_EXCLUDES(mu);
  // Drops a transfer and its part file; an unknown id does nothing.
  void Cancel(uint32_t id) TV_EXCLUDES(mu);
  void CancelAll() TV_EXCLUDES(mu);

  // Calls for one id must not overlap: Write and End use the transfer outside the table's lock.

 private:
  struct incoming {
    fs::UniqueFd f;
    std::string part;      // full path, for error texts
    std::string partName;  // the part file's name inside dir
    std::string name;
    fs::Folder dir;
    int64_t size = 0;
    int64_t received = 0;
    bool clip = false;
  };

  [[nodiscard]] Status run(const Work& work);
  // Start and StartIn; given, when set, is the folder in place of the folder functions.
  [[nodiscard]] Status start(uint32_t id, std::string_view name, int64_t size, bool clip, const fs::Folder* given)
      TV_EXCLUDES(mu);
  // Removes the transfer from the table; the caller owns it from then on.
  std::unique_ptr<incoming> take(uint32_t id) TV_EXCLUDES(mu);

  Mutex mu;
  // The running transfers. The table owns its records, but Write and End use a record outside the
  // lock, which is why calls for one id must not overlap.
  std::map<uint32_t, std::unique_ptr<incoming>> in TV_GUARDED_BY(mu);
};

}  // namespace tv::files
