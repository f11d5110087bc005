#pragma once
// Receives files sent in pieces: hidden part files in the target folder, committed under a safe,
// free name once complete. At most four transfers at a time.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/fs.h"

namespace tv::files {

struct EndResult {
  std::string path;
  bool clip = false;
};

class Receiver {
 public:
  using Work = std::function<Status()>;

  // Runs one unit of file work (folder choice and part-file creation, path choice and rename).
  std::function<Status(const Work&)> Exec;
  // The folder for incoming files.
  std::function<Result<std::string>()> Dir;
  // Optional folder for files meant for the pasteboard.
  std::function<Result<std::string>()> ClipDir;
  // Largest announced size accepted; 0 or less means no limit.
  int64_t MaxSize = 0;

  Receiver() = default;
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver();

  Status Start(uint32_t id, std::string_view name, int64_t size, bool clip);
  // Appends the next piece; gives the running total.
  Result<int64_t> Write(uint32_t id, std::string_view data);
  Result<EndResult> End(uint32_t id);
  void Cancel(uint32_t id);
  void CancelAll();

 private:
  struct incoming {
    fs::UniqueFd f;
    std::string part;
    std::string name;
    std::string dir;
    int64_t size = 0;
    int64_t received = 0;
    bool clip = false;
  };

  std::mutex mu;
  std::unique_ptr<std::map<uint32_t, std::unique_ptr<incoming>>> in;
};

}  // namespace tv::files
