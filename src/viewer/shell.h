#pragma once
// What the platform-neutral application core needs of the platform shell. The macOS shell
// implements it with Objective-C messages, the Linux shell with GTK and WebKitGTK; tests implement
// it with plain C++ fakes. Everything the platforms name differently (user folders, dialog icons,
// the words of a platform's file manager) comes from here, so the core holds none of it.

#include <functional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "viewer/reply_script.h"

namespace tv::viewer {

enum class DialogIcon { Note, Caution, Stop };

class Shell {
 public:
  virtual ~Shell() = default;
  // Asks the main thread to run drain() soon, without waiting (any thread).
  virtual void PostDrain() = 0;
  // Evaluates a script in the web view; the result is not observed (main thread).
  virtual void EvaluateScript(const std::string& script) = 0;
  // How a reply script begins: the guarded call, unless the shell evaluates replies in a world where
  // every document has a reply function (the text must outlive the shell).
  virtual std::string_view ReplyPrefix() const { return kReplyPrefix; }
  // Closes the viewer window (main thread).
  virtual void CloseWindow() = 0;
  // Terminates the application (main thread).
  virtual void Terminate() = 0;
  // Makes the run loop call noLaunchLink() after the delay (main thread).
  virtual void ScheduleNoLaunchLink(double seconds) = 0;
  // A modal message; returns when the user has closed it (main thread).
  virtual void ShowMessage(const std::string& title, const std::string& text, DialogIcon icon) = 0;
  // Opens the viewer window for an accepted token; the error's text is shown to the user.
  [[nodiscard]] virtual Status OpenViewer(const std::string& token) = 0;
  // Runs the main thread's events until done() holds. Only called on the main thread, by a
  // main-thread call that waits for a platform answer which arrives as a later event.
  virtual void RunEventsUntil(const std::function<bool()>& done) = 0;

  // The user's folder for recordings (the cache root's folder comes to createHost from the shell's
  // own open); an error leaves recordings refused.
  [[nodiscard]] virtual Result<std::string> UserRecordingsFolder() = 0;
  // The answer to a drag of received files, in the words of the platform's file manager.
  virtual std::string DragRefusedText() const = 0;
};

}  // namespace tv::viewer
