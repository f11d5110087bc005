/*
 * Plays a line-based script, named by an environment variable, on the main run loop through
 * actions registered by name. Load parses the script and looks up its actions up front, so they
 * must be registered before it. RunLaunchSteps then runs the leading launch steps directly, and
 * Start hands the rest to scheduleNext, which queues one step at a time, with next_ as the shared
 * position. The queued timers hold a pointer to the Scenario, so it must stay in place until the
 * script is done. A script error ends the process.
 */
#include "foundation/scenario.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

#include "foundation/run_loop.h"
#include "runtime/simmac.h"
#include "runtime/trace.h"

namespace simmac {

namespace {

constexpr double kDefaultWaitTimeout = 20.0;
constexpr double kWaitPollSeconds = 0.005;

struct Actions {
  std::mutex mu;
  std::map<std::string, ScenarioAction> byName;
};
Actions& actions() {
  static Actions* a = new Actions;
  return *a;
}

// Returns a copy, so the action runs without the lock held and may register or run other actions.
// An unknown name gives an empty function, which tests as false.
ScenarioAction findAction(const std::string& name) {
  std::lock_guard lock(actions().mu);
  auto it = actions().byName.find(name);
  return it == actions().byName.end() ? ScenarioAction() : it->second;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// The whole word must be a number: "1.5" passes, "1.5s" does not.
bool parseNumber(const std::string& word, double* value) {
  if (word.empty()) return false;
  char* end = nullptr;
  *value = std::strtod(word.c_str(), &end);
  return end != nullptr && *end == '\0';
}

bool parseCount(const std::string& word, long* value) {
  if (word.empty()) return false;
  char* end = nullptr;
  *value = std::strtol(word.c_str(), &end, 10);
  return end != nullptr && *end == '\0' && *value >= 0;
}

[[noreturn]] void lineFailure(int line, const std::string& message) {
  ScenarioFailure("line " + std::to_string(line) + ": " + message);
}

// Replaces each "$n" with the number, so "tab-$n" with 4 gives "tab-4". A lone "$" at the end is
// copied as it is, since compare stops at the end of the text.
std::string substitute(const std::string& text, long n) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "$n") == 0) {
      out += std::to_string(n);
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

void RegisterScenarioAction(const std::string& name, ScenarioAction action) {
  std::lock_guard lock(actions().mu);
  actions().byName[name] = std::move(action);
}

void RunScenarioAction(const std::string& name, std::string_view arguments) {
  ScenarioAction action = findAction(name);
  if (!action) ScenarioFailure("unknown action \"" + name + "\"");
  action(arguments);
}

// Cuts the first word off text and leaves the trimmed remainder there: "open  a b" returns "open"
// and leaves "a b". With nothing left it returns an empty word, which callers treat as a missing
// argument.
std::string TakeWord(std::string_view& text) {
  text = trim(text);
  size_t end = text.find_first_of(" \t");
  std::string word(text.substr(0, end));
  text = end == std::string_view::npos ? std::string_view() : trim(text.substr(end));
  return word;
}

void ScenarioFailure(std::string_view message) {
  Trace("script.error", JsonObject().String("message", message).str());
  std::string line = "simmac: scenario script: " + std::string(message) + "\n";
  // Written straight to the descriptor, because _exit flushes no stdio buffers and runs no
  // destructors.
  ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
  (void)ignored;
  ::_exit(3);
}

Scenario Scenario::Load() {
  Scenario scenario;
  const char* path = std::getenv("SIMMAC_SCRIPT");
  // Without a script there are no steps, and Start goes straight to the script.done trace.
  if (path == nullptr || *path == '\0') return scenario;
  std::ifstream in(path);
  if (!in) ScenarioFailure(std::string("cannot read ") + path);
  std::string raw;
  int number = 0;
  double last = 0;
  while (std::getline(in, raw)) {
    ++number;
    std::string_view rest = trim(raw);
    if (rest.empty() || rest.front() == '#') continue;
    Step step;
    step.line = number;
    std::string head = TakeWord(rest);
    if (head == "wait") {
      // wait <event> [<count>] [<timeout seconds>]
      step.action = "wait";
      step.at = last;
      step.arguments = std::string(rest);
      // Only the event name is checked here; scheduleNext parses the count and timeout when the
      // wait is reached.
      std::string_view check = rest;
      if (TakeWord(check).empty()) lineFailure(number, "wait needs an event name");
      scenario.steps_.push_back(step);
      continue;
    }
    if (head != "at") lineFailure(number, "a step begins with \"at\" or \"wait\"");
    std::string when = TakeWord(rest);
    if (when == "launch") {
      step.atLaunch = true;
    } else if (!parseNumber(when, &step.at) || step.at < 0) {
      lineFailure(number, "bad time \"" + when + "\"");
    } else if (step.at < last) {
      lineFailure(number, "times must not decrease");
    }
    if (!step.atLaunch) last = step.at;
    step.action = TakeWord(rest);
    // For example, "at 2 repeat 3 5 open tab-$n" runs open with tab-5, tab-6 and tab-7, all in the
    // same turn of the loop. A count of 0 runs nothing.
    if (step.action == "repeat") {
      long count = 0;
      if (!parseCount(TakeWord(rest), &count) || !parseCount(TakeWord(rest), &step.first)) {
        lineFailure(number, "repeat <count> <first> <action> ...");
      }
      step.repeat = static_cast<int>(count);
      step.action = TakeWord(rest);
    }
    if (step.action.empty()) lineFailure(number, "missing action");
    if (!findAction(step.action)) lineFailure(number, "unknown action \"" + step.action + "\"");
    step.arguments = std::string(rest);
    scenario.steps_.push_back(step);
  }
  // Comparing neighbours is enough: in any wrong order some launch step directly follows one that
  // is not. A wait counts as such a step too.
  for (size_t i = 0; i < scenario.steps_.size(); ++i) {
    bool launch = scenario.steps_[i].atLaunch;
    if (launch && i > 0 && !scenario.steps_[i - 1].atLaunch) {
      lineFailure(scenario.steps_[i].line, "\"at launch\" steps come first");
    }
  }
  return scenario;
}

void Scenario::runStep(const Step& step) {
  ScenarioAction action = findAction(step.action);
  for (int i = 0; i < step.repeat; ++i) {
    std::string arguments =
        step.repeat > 1 || step.first != 0 ? substitute(step.arguments, step.first + i) : step.arguments;
    // Traced before the action runs, so the step appears ahead of what it causes.
    Trace("script.step",
          JsonObject().Int("line", step.line).String("action", step.action).String("arguments", arguments).str());
    action(arguments);
  }
}

void Scenario::RunLaunchSteps() {
  while (next_ < steps_.size() && steps_[next_].atLaunch) runStep(steps_[next_++]);
}

// The start time is on the MonotonicSeconds clock, and step times count from it. Launch steps must
// have run by now, as scheduleNext would treat leftovers as timed steps.
void Scenario::Start(double start) {
  start_ = start;
  scheduleNext();
}

void Scenario::scheduleNext() {
  if (next_ >= steps_.size()) {
    Trace("script.done");
    return;
  }
  const Step& step = steps_[next_];
  if (step.action == "wait") {
    std::string_view rest = step.arguments;
    std::string event = TakeWord(rest);
    long count = 1;
    double timeout = kDefaultWaitTimeout;
    std::string countWord = TakeWord(rest);
    if (!countWord.empty() && !parseCount(countWord, &count)) lineFailure(step.line, "bad count \"" + countWord + "\"");
    std::string timeoutWord = TakeWord(rest);
    if (!timeoutWord.empty() && !parseNumber(timeoutWord, &timeout)) lineFailure(step.line, "bad timeout");
    const double deadline = MonotonicSeconds() + timeout;
    const int line = step.line;
    // Polls from the run loop, so the main thread keeps serving everything else meanwhile. Only
    // the pending timer holds the poll, so it goes away once the condition held.
    auto check = std::make_shared<std::function<void()>>();
    // A strong pointer captured here would make the function own itself and never be freed.
    std::weak_ptr<std::function<void()>> weak = check;
    *check = [this, event, count, deadline, line, weak] {
      // Tested before the deadline, so a late poll still succeeds if the events have arrived. A
      // count of 0 holds at once.
      if (TraceCount(event) >= static_cast<uint64_t>(count)) {
        Trace("script.waited", JsonObject().Int("line", line).String("event", event).Int("count", count).str());
        // Must move on before scheduleNext, or the same wait would be set up again.
        ++next_;
        scheduleNext();
        return;
      }
      if (MonotonicSeconds() > deadline) {
        lineFailure(line, "gave up waiting for " + std::to_string(count) + " \"" + event + "\" events (saw " +
                              std::to_string(TraceCount(event)) + ")");
      }
      if (auto self = weak.lock()) RunLoop::Main().After(kWaitPollSeconds, [self] { (*self)(); });
    };
    RunLoop::Main().After(0, [check] { (*check)(); });
    return;
  }
  // With start 100, a step at 2.5 and the clock at 101, the delay is 1.5. If a long wait has
  // passed the step's time, the delay is negative and After treats it as zero, so later steps keep
  // their original times.
  double delay = start_ + step.at - MonotonicSeconds();
  RunLoop::Main().After(delay, [this] {
    // The next step is queued only once this one returns, so steps cannot overtake each other even
    // if an action serves the run loop itself.
    runStep(steps_[next_]);
    ++next_;
    scheduleNext();
  });
}

}  // namespace simmac
