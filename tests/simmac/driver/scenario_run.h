#pragma once
// Runs the simulated viewer as a child process in a sandbox of its own: a fresh HOME, the
// recording osascript and open first on PATH, a scenario script, and a trace to read afterwards.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/json.h"
#include "support/temp_dir.h"

namespace simmac::driver {

struct Event {
  double time = 0;
  std::string name;
  Json data;
  size_t index = 0;
};

class Trace {
 public:
  static Trace Read(const std::string& path);

  const std::vector<Event>& events() const { return events_; }
  std::vector<const Event*> All(std::string_view name) const;
  // The first event of that name at or after position from; nullptr if none.
  const Event* First(std::string_view name, size_t from = 0) const;
  size_t Count(std::string_view name) const;
  // The trace as text, for failure messages.
  std::string Text() const;
  // Lines that could not be read as events.
  const std::vector<std::string>& broken() const { return broken_; }

 private:
  std::vector<Event> events_;
  std::vector<std::string> broken_;
};

struct RunOptions {
  std::vector<std::string> arguments;
  std::string script;  // scenario text; none when empty
  std::map<std::string, std::string> environment;  // HOME here replaces the sandbox's
  bool withoutHome = false;
  bool testBuild = false;  // the viewer built as a test build (TV_TEST_TLS)
  double timeoutSeconds = 60;
};

struct RunResult {
  int exitStatus = -1;  // -N when ended by signal N
  bool timedOut = false;
  Trace trace;
  std::string standardError;
  // For failure messages: status, standard error and trace.
  std::string Describe() const;
};

// The folder goes at the end, unless SIMMAC_KEEP=1 keeps it for a look.
class Sandbox {
 public:
  Sandbox();
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  const std::string& root() const { return root_.path(); }
  const std::string& home() const { return home_; }
  RunResult Run(const RunOptions& options) const;

 private:
  tv::test::TempDir root_{"simmac"};
  std::string home_, bin_;
};

// The viewer page address for a token and the launch link that carries it.
std::string ViewerAddress(const std::string& token);
std::string LaunchLink(const std::string& token);
// The reply script for a response's JSON text.
std::string ReplyScript(const std::string& json);

// What the recording osascript received, in dialog order: message text and icon per dialog.
struct Dialog {
  std::string text;
  std::string title;
  std::string icon;
  double time = 0;
};
std::vector<Dialog> Dialogs(const Trace& trace);
// The addresses the recording open received, in order.
std::vector<std::string> OpenedAddresses(const Trace& trace);

}  // namespace simmac::driver
