#pragma once
// A library loader that hands out fake framework handles and fake C functions, recording every
// load, every symbol lookup and every call of the permission functions.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/mac/library_loader.h"

namespace tv::platform::mac::testing {

class FakeFrameworks final : public LibraryLoader {
 public:
  FakeFrameworks();
  ~FakeFrameworks() override;

  Result<void*> Load(const std::string& path, int mode) override;
  void* Symbol(void* handle, const std::string& name) override;

  // Settings.
  std::map<std::string, std::string> failingPaths;  // path → loader's error text
  std::set<std::string> missingSymbols;
  bool preflightAnswer = false;
  bool trustedAnswer = true;

  // What happened.
  std::vector<std::string> loads;
  std::vector<int> modes;
  std::vector<std::string> lookups;  // "<library path> <symbol>"
  // Calls of the permission functions, in order.
  static std::vector<std::string>& calls();
  // The options of the last AXIsProcessTrustedWithOptions call, read while the call ran: its
  // entries as "key=value" texts.
  static std::vector<std::string>& lastTrustOptions();
};

}  // namespace tv::platform::mac::testing
