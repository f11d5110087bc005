#pragma once
// The application's one record on macOS: the controller, window and web view references next to
// the platform-neutral core, and the Shell that the core reaches AppKit and WebKit through.

#include <string>

#include "platform/mac/framework_binding.h"
#include "platform/mac/objc_runtime.h"
#include "viewer/app.h"
#include "viewer/reload_address.h"
#include "viewer/shell.h"
#include "viewer/web_process_recovery.h"

namespace tv::viewer::mac {

class MacShell final : public Shell {
 public:
  MacShell(platform::mac::FrameworkBinding& frameworks, std::string token);

  void PostDrain() override;
  void EvaluateScript(const std::string& script) override;
  void CloseWindow() override;
  void Terminate() override;
  void ScheduleNoLaunchLink(double seconds) override;
  void ShowMessage(const std::string& title, const std::string& text, DialogIcon icon) override;
  // Makes the clipboard desktop (served on the main thread) and starts the host, builds the window
  // with its web view and gives the web view the focus, starts the worker and loads the viewer
  // page for the token.
  [[nodiscard]] Status OpenViewer(const std::string& token) override;
  // Every pasteboard call answers before it returns, so there is never an event to wait for.
  void RunEventsUntil(const std::function<bool()>& done) override {}
  [[nodiscard]] Result<std::string> UserRecordingsFolder() override;
  std::string DragRefusedText() const override;

  // The viewer page failed to load (WebKit's provisional-navigation error): writes one line to
  // standard error and shows the reason in the window with a link that loads the page again.
  // Loads that were only cancelled or replaced are no failure (main thread).
  void ShowLoadFailure(platform::mac::id error);
  // The web content process ended (a crash, the memory limit, a kill): writes one line to standard
  // error, keeps the host and its session, and loads the viewer page again; when it ends again
  // within a minute, shows the failure page with its retry link instead (main thread).
  void WebContentEnded();
  // The main frame committed a new document (main thread): answers to the ones before it are not
  // delivered, and a viewer document becomes what a reload loads.
  void DocumentCommitted();
  // True once for the navigation that loads the page ShowLoadFailure or WebContentEnded put in the
  // window, which the navigation policy would otherwise cancel as not the viewer page (main thread).
  bool AdmitsLoadFailurePage(platform::mac::id action);
  // The loader of the system's libraries (main thread).
  platform::mac::LibraryLoader& loader() const { return frameworks_.loader(); }

  // Set by start-up before the run loop, read by every method afterwards (the worker too).
  platform::mac::id controller = platform::mac::nil;
  // Set by OpenViewer before the worker starts; never changed afterwards.
  platform::mac::id window = platform::mac::nil;
  platform::mac::id web = platform::mac::nil;
  App app;

 private:
  // Puts the failure page for reason in the window (main thread).
  void showFailurePage(const std::string& reason);
  // Loads the viewer again: the last viewer document that committed, or the hand-off address while
  // none has (main thread).
  void loadViewerPage();

  platform::mac::FrameworkBinding& frameworks_;
  // What a reload loads, from the hand-off address that OpenViewer gives it on; the failure page's
  // link loads it too.
  ReloadAddress reload_;
  bool failurePagePending_ = false;
  WebProcessRecovery recovery_;
};

}  // namespace tv::viewer::mac
