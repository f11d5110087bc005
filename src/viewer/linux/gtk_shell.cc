#include "viewer/linux/gtk_shell.h"

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <chrono>
#include <cstdio>
#include <utility>

#include "base/path.h"
#include "platform/linux/gtk_dialog.h"
#include "platform/linux/xdg_folders.h"
#include "viewer/linux/bench_variant.h"
#include "viewer/linux/load_failure_panel.h"
#include "viewer/linux/main_menu.h"
#include "viewer/linux/navigation_guard.h"
#include "viewer/linux/reply_probe.h"
#include "viewer/linux/viewer_web_view.h"
#include "viewer/load_failure_page.h"
#include "viewer/main_thread_clipboard.h"
#include "viewer/navigation.h"

namespace tv::viewer::linux_shell {

using namespace platform::linux_desktop;

namespace {

void viewGone(GtkWidget*, gpointer shell) { static_cast<GtkShell*>(shell)->ViewGone(); }

gboolean closeRequested(GtkWindow*, gpointer shell) {
  // The window goes, and with it the application: the web process goes first, while the view that
  // can end it is still there.
  static_cast<GtkShell*>(shell)->EndWebProcess();
  return FALSE;
}

void loadChanged(WebKitWebView* web, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto* shell = static_cast<GtkShell*>(data);
  // Replies to the documents before this one must not reach it: it never sent their requests.
  shell->app.documentCommitted();
  if (ReplyProbeAsked()) shell->EvaluateScript(ProbeReply(shell->ReplyPrefix(), webkit_web_view_get_uri(web)));
}

const char* terminationText(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED: return kDisplayCrashedText;
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return kDisplayMemoryLimitText;
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API: return kDisplayStoppedText;
  }
  return kDisplayUnknownText;
}

void webProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer shell) {
  static_cast<GtkShell*>(shell)->WebProcessTerminated(terminationText(reason));
}

}  // namespace

GtkShell::GtkShell(GtkApplication* application, std::string token)
    : app(*this, std::move(token)), application_(application) {
  g_application_hold(G_APPLICATION(application_));
}

void GtkShell::PostDrain() {
  // Safe from any thread: the source is attached to the main context, which wakes up for it.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        static_cast<GtkShell*>(data)->app.drain();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
}

void GtkShell::EvaluateScript(const std::string& script) {
  if (web_ == nullptr) return;
  webkit_web_view_evaluate_javascript(web_, script.data(), static_cast<gssize>(script.size()), kBridgeWorld, nullptr,
                                      nullptr, ReplyOutcomeCallback(), nullptr);
}

std::string_view GtkShell::ReplyPrefix() const {
  static const std::string_view prefix = BenchReplyPrefix(kPlainReplyPrefix);
  return prefix;
}

void GtkShell::CloseWindow() {
  if (window_ != nullptr) gtk_window_close(window_);
}

void GtkShell::Terminate() { g_application_quit(G_APPLICATION(application_)); }

void GtkShell::ScheduleNoLaunchLink(double seconds) {
  g_timeout_add(
      static_cast<guint>(seconds * 1000.0),
      [](gpointer data) -> gboolean {
        static_cast<GtkShell*>(data)->app.noLaunchLink();
        return G_SOURCE_REMOVE;
      },
      this);
}

void GtkShell::ShowMessage(const std::string& title, const std::string& text, DialogIcon icon) {
  const MessageKind kind = icon == DialogIcon::Stop      ? MessageKind::Error
                           : icon == DialogIcon::Caution ? MessageKind::Warning
                                                         : MessageKind::Info;
  // Also on standard error, where a desktop session keeps it in its log: a dialog leaves no trace.
  std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
  ShowModalMessage(window_, title, text, kind);
}

Status GtkShell::OpenViewer(const std::string& token) {
  // The session folders with their received files go where the web process's sandbox does not
  // reach: it binds the whole cache folder.
  auto cacheFolder = UserStateFolder();
  if (!cacheFolder) return std::unexpected(cacheFolder.error());

  // The window comes before the host: the host's start reads the clipboard, and an owner that does
  // not answer holds that read for its whole deadline. The window is there meanwhile (the read runs
  // the events while it waits), and a link that comes then finds it.
  web_ = MakeViewerWebView(*this);
  g_signal_connect(web_, "load-changed", G_CALLBACK(loadChanged), this);
  g_signal_connect(web_, "web-process-terminated", G_CALLBACK(webProcessTerminated), this);
  // The view can go before its window does (a window's disposal lets its child go first).
  g_signal_connect(web_, "destroy", G_CALLBACK(viewGone), this);
  GtkWidget* window = gtk_application_window_new(application_);
  window_ = GTK_WINDOW(window);
  g_signal_connect(window, "close-request", G_CALLBACK(closeRequested), this);
  g_signal_connect(window, "destroy", G_CALLBACK(viewGone), this);
  gtk_window_set_title(window_, kApplicationName);
  gtk_window_set_default_size(window_, 1280, 800);
  gtk_window_set_child(window_, GTK_WIDGET(web_));
  InstallMainMenu(application_, GTK_APPLICATION_WINDOW(window), web_);
  gtk_window_present(window_);
  gtk_window_maximize(window_);
  // A link that came while the notice without a link was up: the notice is answered by this
  // window, and is the only message that can be up before it.
  CloseModalMessages();
  // Typing and the editing keys go to the page from the start.
  gtk_widget_grab_focus(GTK_WIDGET(web_));
  // From now on the window keeps the application alive, and closing it ends it.
  g_application_release(G_APPLICATION(application_));

  clipboard_ = std::make_shared<GtkClipboard>();
  auto clipboard = std::make_shared<MainThreadClipboard>(clipboard_, app.mainThread());
  if (auto started = app.createHost(clipboard, *cacheFolder); !started) return started;
  // Closed while the host started: the application is ending, and there is nothing to load into.
  if (web_ == nullptr) return Ok();

  app.startWorker();
  const std::string handOff = viewerPageAddress(token);
  SetHandOffAddress(web_, handOff);
  webkit_web_view_load_uri(web_, handOff.c_str());
  return Ok();
}

void GtkShell::RunEventsUntil(const std::function<bool()>& done) {
  while (!done()) g_main_context_iteration(nullptr, TRUE);
}

Result<std::string> GtkShell::UserRecordingsFolder() { return UserVideosFolder(); }

std::string GtkShell::DragRefusedText() const { return kDragRefusedText; }

void GtkShell::EndWebProcess() {
  // Its end is no news from now on, and nothing is to be brought back.
  shuttingDown_ = true;
  // The engine would leave it running for seconds after the viewer, longer still while it is held
  // in a dialog loop or a script that never yields.
  if (web_ != nullptr) webkit_web_view_terminate_web_process(web_);
}

void GtkShell::Shutdown() {
  EndWebProcess();
  app.shutdown();
  // Only files the page put there are ours to keep; anything else on the clipboard is not.
  if (clipboard_) clipboard_->StoreForLater(2000);
}

void GtkShell::ScriptMessage(std::string_view text) {
  if (!ShowsViewerDocument(web_)) return;
  // The page can dispatch the event that carries its requests to the bridge's world itself.
  app.bridgeMessage(text);
}

void GtkShell::WebProcessTerminated(const char* reason) {
  // The window is closing or the application ending: an end then is no news, and nothing is to
  // be brought back.
  if (web_ == nullptr || shuttingDown_) return;
  std::fprintf(stderr, "%s\n", DisplayEndedLine(reason).c_str());
  switch (recovery_.onTerminated(std::chrono::steady_clock::now())) {
    case Recovery::Reload: ReloadViewer(web_); break;
    case Recovery::ShowFailure: ShowLoadFailure(web_, kDisplayEndedReason, kDisplayEndedAdvice); break;
  }
}

void GtkShell::PresentWindow() {
  if (window_ != nullptr) gtk_window_present(window_);
}

void GtkShell::ViewGone() {
  window_ = nullptr;
  web_ = nullptr;
}

}  // namespace tv::viewer::linux_shell
