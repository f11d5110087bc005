/*
 * Runs the viewer as a child process against a prepared folder and turns what it left behind into
 * data a test can check. A sandbox first lays out its home and program folders; each run then
 * builds an environment and argument list, spawns the program, polls it until it ends or the
 * deadline passes, and waits for late recorder lines before loading the trace and standard error.
 * The trace is read once into time-ordered events. The dialog and address helpers at the end work
 * purely on that loaded trace, picking out the recorder's process.run events by program name.
 */
#include "driver/scenario_run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <tuple>

#include "base/eintr.h"
#include "platform/spawn_settings.h"
#include "support/files.h"

extern char** environ;

namespace simmac::driver {

namespace {

constexpr double kRecorderSettleSeconds = 10;

// Seconds on the steady clock, so a change of the wall clock during a run can neither cut a
// deadline short nor stretch it.
double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Matches variables a run sets for itself. The first two names end in "=", so PATH_EXTRA=x is
// passed on, while SIMMAC_ is a bare prefix and drops the whole family.
bool isSandboxVariable(std::string_view entry) {
  for (std::string_view name : {"HOME=", "PATH=", "SIMMAC_"}) {
    if (entry.substr(0, name.size()) == name) return true;
  }
  return false;
}

size_t countLines(const std::string& path, std::string_view event) {
  std::ifstream in(path);
  std::string line;
  size_t count = 0;
  while (std::getline(in, line)) {
    size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    size_t end = line.find(' ', space + 1);
    if (std::string_view(line).substr(space + 1, end - space - 1) == event) ++count;
  }
  return count;
}

}  // namespace

// Each line is a time, a name and JSON text, parted by the first two spaces; later spaces belong
// to the JSON. A line without both spaces or with unreadable JSON goes to broken_ rather than
// ending the read. A file that cannot be opened gives an empty trace.
Trace Trace::Read(const std::string& path) {
  Trace trace;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    size_t first = line.find(' ');
    size_t second = first == std::string::npos ? std::string::npos : line.find(' ', first + 1);
    if (second == std::string::npos) {
      trace.broken_.push_back(line);
      continue;
    }
    Event event;
    event.time = std::strtod(line.substr(0, first).c_str(), nullptr);
    event.name = line.substr(first + 1, second - first - 1);
    auto data = Json::Parse(std::string_view(line).substr(second + 1));
    if (!data) {
      trace.broken_.push_back(line);
      continue;
    }
    event.data = std::move(*data);
    trace.events_.push_back(std::move(event));
  }
  // Lines of several processes share the file; order them by time, keeping file order on ties.
  std::stable_sort(trace.events_.begin(), trace.events_.end(),
                   [](const Event& a, const Event& b) { return a.time < b.time; });
  // Numbered only after the sort, so index equals the position in events_ and First(name, e.index
  // + 1) carries on the search behind event e.
  for (size_t i = 0; i < trace.events_.size(); ++i) trace.events_[i].index = i;
  return trace;
}

// The pointers lead into events_, so they hold only as long as this Trace lives and is not
// assigned to.
std::vector<const Event*> Trace::All(std::string_view name) const {
  std::vector<const Event*> found;
  for (const Event& e : events_) {
    if (e.name == name) found.push_back(&e);
  }
  return found;
}

const Event* Trace::First(std::string_view name, size_t from) const {
  for (size_t i = from; i < events_.size(); ++i) {
    if (events_[i].name == name) return &events_[i];
  }
  return nullptr;
}

size_t Trace::Count(std::string_view name) const { return All(name).size(); }

std::string Trace::Text() const {
  std::ostringstream out;
  for (const Event& e : events_) {
    std::string data = e.data.dump();
    // Keeps one large payload from swamping a failure message; the event itself stays whole.
    if (data.size() > 300) data = data.substr(0, 300) + "...";
    out << e.index << " " << e.name << " " << data << "\n";
  }
  for (const auto& line : broken_) out << "(unreadable) " << line << "\n";
  return out.str();
}

std::string RunResult::Describe() const {
  std::ostringstream out;
  out << "exit status " << exitStatus << (timedOut ? " (timed out, killed)" : "") << "\n--- standard error ---\n"
      << standardError << "\n--- trace ---\n"
      << trace.Text();
  return out.str();
}

// root_ is declared before home_ and bin_, so the folder exists by the time their paths are built
// from it.
Sandbox::Sandbox() : home_(root_ / "home"), bin_(root_ / "bin") {
  std::filesystem::create_directory(home_);
  std::filesystem::create_directory(bin_);
  for (const char* program : {"osascript", "open"}) {
    // Both names link to the same recorder program; the trace tells them apart by its "program"
    // member.
    std::filesystem::create_symlink(SIMMAC_RECORD_PATH, bin_ + "/" + program);
  }
}

// The viewer may have left folders without write permission for the owner; the folder's removal
// sees to those.
Sandbox::~Sandbox() {
  const char* keep = std::getenv("SIMMAC_KEEP");
  if (keep != nullptr && std::string_view(keep) == "1") root_.Keep();
}

RunResult Sandbox::Run(const RunOptions& options) const {
  static int runNumber = 0;
  // The counter is shared by all sandboxes in the process, so repeated runs write to separate
  // trace, script and error files.
  const std::string tag = std::to_string(++runNumber);
  const std::string tracePath = root_ / ("trace-" + tag + ".log");
  const std::string scriptPath = root_ / ("script-" + tag + ".txt");
  const std::string errorPath = root_ / ("stderr-" + tag + ".txt");
  if (!options.script.empty()) tv::test::WriteFile(scriptPath, options.script);

  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    // Dropping these first means the entries added below are not preceded by an inherited value of
    // the same name.
    if (!isSandboxVariable(*entry)) environment.emplace_back(*entry);
  }
  const char* path = std::getenv("PATH");
  // The sandbox's bin_ comes first, so a search of PATH finds the recording osascript and open
  // before the system's.
  environment.push_back("PATH=" + bin_ + ":" + (path != nullptr ? path : "/usr/bin:/bin"));
  if (!options.withoutHome && options.environment.count("HOME") == 0) environment.push_back("HOME=" + home_);
  environment.push_back("SIMMAC_TRACE=" + tracePath);
  if (!options.script.empty()) environment.push_back("SIMMAC_SCRIPT=" + scriptPath);
  for (const auto& [name, value] : options.environment) environment.push_back(name + "=" + value);

  std::vector<std::string> arguments{options.testBuild ? SIMMAC_TEST_BUILD_VIEWER_PATH : SIMMAC_VIEWER_PATH};
  arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
  std::vector<char*> argv, envp;
  // argv and envp point into the strings of arguments and environment, so neither vector may
  // change from here until the spawn. Both lists need the closing null pointer.
  for (auto& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  tv::platform::SpawnFileActions actions;
  // Carries the first error through the setup: once it is non-zero, the remaining file actions and
  // the spawn are skipped.
  int spawned = actions.error();
  if (spawned == 0) {
    for (const auto& [fd, path, flags] :
         {std::tuple{STDIN_FILENO, "/dev/null", O_RDONLY}, std::tuple{STDOUT_FILENO, "/dev/null", O_WRONLY},
          std::tuple{STDERR_FILENO, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC}}) {
      if (spawned == 0) spawned = posix_spawn_file_actions_addopen(actions.get(), fd, path, flags, 0600);
    }
  }
  pid_t pid = -1;
  if (spawned == 0) spawned = posix_spawn(&pid, argv[0], actions.get(), nullptr, argv.data(), envp.data());

  RunResult result;
  if (spawned != 0) {
    // posix_spawn returns its error number instead of setting errno. The result keeps exit status
    // -1 and an empty trace, and the reason appears as standard error.
    result.standardError = std::string("posix_spawn ") + argv[0] + ": " + std::strerror(spawned);
    return result;
  }
  const double deadline = now() + options.timeoutSeconds;
  int status = 0;
  for (;;) {
    // WNOHANG returns 0 while the child still runs, which leaves room to check the deadline
    // between polls.
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) break;
    if (now() > deadline) {
      result.timedOut = true;
      ::kill(pid, SIGKILL);
      (void)tv::RetryOnEintr([&] { return ::waitpid(pid, &status, 0); });
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // An exit code is kept as it is and a signal becomes negative, so a child ended by SIGKILL on
  // timeout gives -9.
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? -WTERMSIG(status) : -1;

  // Programs the viewer started without waiting may still be writing their line.
  const double settle = now() + kRecorderSettleSeconds;
  // A process.spawn line without its process.run line means a recorder is still at work. The wait
  // ends once the counts match, or at the settle limit if a started program never reports.
  while (countLines(tracePath, "process.run") < countLines(tracePath, "process.spawn") && now() < settle) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  result.trace = Trace::Read(tracePath);
  result.standardError = tv::test::ReadFile(errorPath);
  return result;
}

std::string ViewerAddress(const std::string& token) {
  return std::string(TV_PORTAL_ORIGIN) + "/viewer/local?t=" + token;
}

std::string LaunchLink(const std::string& token) { return "tarvelinde-viewer:" + token; }

std::string ReplyScript(const std::string& json) {
  // The && makes the script do nothing on a page that has not defined the reply function, where a
  // bare call would throw. The JSON text is placed directly as the argument expression.
  return "window.__tarvelindeNativeReply && window.__tarvelindeNativeReply(" + json + ")";
}

std::vector<Dialog> Dialogs(const Trace& trace) {
  std::vector<Dialog> dialogs;
  for (const Event* e : trace.All("process.run")) {
    if (e->data["program"].string() != "osascript") continue;
    const Json& argv = e->data["argv"];
    Dialog dialog;
    dialog.time = e->time;
    // -e <script> -- <text> <title> <default button> <give up> <buttons...>
    const std::string& script = argv[1].string();
    size_t icon = script.find("with icon ");
    if (icon != std::string::npos) {
      // "with icon " is 10 characters long, so start is the first letter of the icon's name, which
      // runs to the next space or line end. For "with icon caution" this gives "caution".
      size_t start = icon + 10;
      size_t end = script.find_first_of(" \n", start);
      dialog.icon = script.substr(start, end - start);
    }
    dialog.text = argv[3].string();
    dialog.title = argv[4].string();
    dialogs.push_back(dialog);
  }
  return dialogs;
}

std::vector<std::string> OpenedAddresses(const Trace& trace) {
  std::vector<std::string> addresses;
  for (const Event* e : trace.All("process.run")) {
    if (e->data["program"].string() != "open") continue;
    std::string joined;
    // Gives one string per run of open, with all its arguments joined by spaces, so options passed
    // along with an address show up too.
    for (const Json& a : e->data["argv"].items()) joined += (joined.empty() ? "" : " ") + a.string();
    addresses.push_back(joined);
  }
  return addresses;
}

}  // namespace simmac::driver
