#pragma once
// The platform desktop. This program uses it only as the connector's clipboard; the screen and
// input operations that a full desktop has are not built.

#include <functional>
#include <memory>

#include "base/error.h"
#include "connector/clipboard.h"
#include "platform/mac/framework_binding.h"
#include "platform/mac/library_loader.h"

namespace tv::platform::mac {

struct Options {
  bool HostMode = false;
  // Optional; empty when absent.
  std::function<Status()> SAS;
  // Pasteboard only: the permission probes are skipped.
  bool ClipboardOnly = false;
};

class Desktop : public connector::Clipboard {
 public:
  // Owns nothing that needs releasing; reports no error.
  [[nodiscard]] virtual Status Close() = 0;
};

// Binds the frameworks (the stored outcome of the first attempt) and makes a desktop. Without
// ClipboardOnly it first makes the system ask for the screen-recording and then the accessibility
// permission where they are missing.
[[nodiscard]] Result<std::shared_ptr<Desktop>> NewDesktop(const Options& options, FrameworkBinding& binding);
// The same with the process's binding.
[[nodiscard]] Result<std::shared_ptr<Desktop>> NewDesktop(const Options& options, LibraryLoader& loader);

}  // namespace tv::platform::mac
