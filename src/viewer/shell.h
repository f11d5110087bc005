#pragma once
// What the platform-neutral application core needs of the platform shell. The macOS shell
// implements it with Objective-C messages; tests implement it with plain C++ fakes.

#include <string>

#include "base/error.h"

namespace tv::viewer {

class Shell {
 public:
  virtual ~Shell() = default;
  // Asks the main thread to run drain() soon, without waiting (any thread).
  virtual void PostDrain() = 0;
  // Evaluates a script in the web view; the result is not observed (main thread).
  virtual void EvaluateScript(const std::string& script) = 0;
  // Closes the viewer window (main thread).
  virtual void CloseWindow() = 0;
  // Terminates the application (main thread).
  virtual void Terminate() = 0;
  // Makes the run loop call noLaunchLink() after the delay (main thread).
  virtual void ScheduleNoLaunchLink(double seconds) = 0;
  // A modal message; returns when the user has closed it (main thread).
  virtual void ShowMessage(const std::string& title, const std::string& text, const std::string& icon) = 0;
  // Opens the viewer window for an accepted token; the error's text is shown to the user.
  virtual Status OpenViewer(const std::string& token) = 0;
};

}  // namespace tv::viewer
