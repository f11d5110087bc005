#pragma once
// A library loader that records what is asked of it and refuses chosen paths.

#include <map>
#include <string>
#include <vector>

#include "platform/mac/library_loader.h"

namespace tv::viewer::mac::testing {

class FailingLoader final : public platform::mac::LibraryLoader {
 public:
  // Refuses every path that has an entry, with that text; "*" refuses all.
  explicit FailingLoader(std::map<std::string, std::string> refusals) : refusals_(std::move(refusals)) {}

  Result<void*> Load(const std::string& path, int mode) override {
    loads.push_back(path);
    modes.push_back(mode);
    if (auto refused = refusals_.find(path); refused != refusals_.end()) return Fail(refused->second);
    if (auto all = refusals_.find("*"); all != refusals_.end()) return Fail(all->second);
    return reinterpret_cast<void*>(loads.size());
  }
  void* Symbol(void*, const std::string&) override { return nullptr; }

  std::vector<std::string> loads;
  std::vector<int> modes;

 private:
  std::map<std::string, std::string> refusals_;
};

}  // namespace tv::viewer::mac::testing
