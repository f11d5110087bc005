#pragma once
// The scenario script named by SIMMAC_SCRIPT: the events that a user, macOS and the page cause, in
// order, each no earlier than its time after NSApplication's run began. See README.md.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace simmac {

// An action gets the rest of its line after the action name.
using ScenarioAction = std::function<void(std::string_view arguments)>;
// The frameworks register their actions when they are loaded.
void RegisterScenarioAction(const std::string& name, ScenarioAction action);

// Runs a registered action at once, as a script step would.
void RunScenarioAction(const std::string& name, std::string_view arguments);

// Splits off the first word of text (blank-separated); text keeps the remainder, trimmed.
std::string TakeWord(std::string_view& text);
// Ends the process with a script error (status 3), naming what was wrong.
[[noreturn]] void ScenarioFailure(std::string_view message);

class Scenario {
 public:
  // Reads and checks SIMMAC_SCRIPT; without it the scenario is empty. A bad script fails at once.
  static Scenario Load();
  // Runs the steps marked "at launch", before the application has finished launching.
  void RunLaunchSteps();
  // Schedules the remaining steps on the main run loop, times counted from start.
  void Start(double start);

  struct Step {
    int line = 0;
    bool atLaunch = false;
    double at = 0;
    std::string action;  // "wait" for a pause
    std::string arguments;
    int repeat = 1;
    long first = 0;
  };

 private:
  void scheduleNext();
  void runStep(const Step& step);

  std::vector<Step> steps_;
  size_t next_ = 0;
  double start_ = 0;
};

}  // namespace simmac
