#pragma once
// The application's one record on Linux: the GTK application, the viewer window and its web view
// next to the platform-neutral core, and the Shell through which the core reaches GTK and WebKit.

#include <memory>
#include <string>
#include <string_view>

#include "platform/linux/gtk_clipboard.h"
#include "viewer/app.h"
#include "viewer/shell.h"
#include "viewer/web_process_recovery.h"

typedef struct _GtkApplication GtkApplication;
typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;

namespace tv::viewer::linux_shell {

// The script world in which the bridge, its message handler and the reply scripts live.
inline constexpr const char* kBridgeWorld = "tarvelinde-bridge";
inline constexpr const char* kHandlerName = "tarvelinde";
// The name the window, the menu and the dialogs share.
inline constexpr const char* kApplicationName = kDialogTitle;
inline constexpr const char* kDragRefusedText =
    "Drag & Drop in den Dateimanager wird nicht unterst\xC3\xBCtzt. Bitte Strg+V im Dateimanager verwenden.";

class GtkShell final : public Shell {
 public:
  // Made on the main thread once GTK has started up; the application is held until a viewer
  // window exists, so that waiting for a link does not end it.
  GtkShell(GtkApplication* application, std::string token);

  void PostDrain() override;
  void EvaluateScript(const std::string& script) override;
  // Replies run in the bridge's world, where every top document has a reply function (the bridge's,
  // or one that does nothing): the plain call, which the engine parses several times faster.
  std::string_view ReplyPrefix() const override;
  void CloseWindow() override;
  void Terminate() override;
  void ScheduleNoLaunchLink(double seconds) override;
  void ShowMessage(const std::string& title, const std::string& text, DialogIcon icon) override;
  // Builds and shows the window with its web view, starts the host, starts the worker and loads
  // the viewer page for the token.
  [[nodiscard]] Status OpenViewer(const std::string& token) override;
  void RunEventsUntil(const std::function<bool()>& done) override;
  [[nodiscard]] Result<std::string> UserRecordingsFolder() override;
  std::string DragRefusedText() const override;

  // Ends the web content process now, as part of quitting (main thread).
  void EndWebProcess();
  // On the application's shut-down: ends the web content process, closes the host, then hands clipboard files to a
  // clipboard manager so that they can still be pasted once the process has gone.
  void Shutdown();

  // A page message from the bridge's world; dropped unless the view shows a viewer document.
  void ScriptMessage(std::string_view text);

  // The web content process has ended under the page, for the reason given in German words:
  // reloads the viewer (its last viewer document), or shows the failure panel if it ended shortly before too. The host
  // and its session stay.
  void WebProcessTerminated(const char* reason);
  // The window or its web view is being destroyed: from now on nothing is done with either.
  void ViewGone();
  // Brings the viewer's window, where there is one, to the front with the keyboard (as far as the
  // desktop allows).
  void PresentWindow();

  App app;

 private:
  GtkApplication* application_;
  // Both cleared when the window or the view is destroyed, so that a reply, a close or a dialog
  // that comes later finds nothing rather than a freed object.
  GtkWindow* window_ = nullptr;
  WebKitWebView* web_ = nullptr;
  WebProcessRecovery recovery_;
  bool shuttingDown_ = false;
  std::shared_ptr<platform::linux_desktop::GtkClipboard> clipboard_;
};

}  // namespace tv::viewer::linux_shell
