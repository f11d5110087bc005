#include "viewer/mac/mac_shell.h"

#include <memory>
#include <utility>

#include "platform/dialogs.h"
#include "platform/mac/desktop.h"
#include "platform/mac/objc.h"
#include "viewer/bridge_script.h"
#include "viewer/main_thread_clipboard.h"
#include "viewer/mac/ns_string.h"
#include "viewer/mac/user_folders.h"

namespace tv::viewer::mac {

using namespace platform::mac;

namespace {

constexpr NSRect kViewerFrame{{0.0, 0.0}, {1280.0, 800.0}};
constexpr NSUInteger kWindowStyle = 15;  // titled, closable, miniaturizable, resizable
constexpr NSUInteger kBackingBuffered = 2;
constexpr NSUInteger kWidthAndHeightSizable = 18;
constexpr NSInteger kAtDocumentStart = 0;

id make(const char* className) {
  return send<id>(send<id>(classNamed(className), coreSelectors().alloc), coreSelectors().init);
}

id sharedApplication() { return send<id>(classNamed("NSApplication"), sel("sharedApplication")); }

}  // namespace

std::string viewerPageAddress(const std::string& token) {
  return std::string(TV_PORTAL_ORIGIN) + "/viewer/local?t=" + token;
}

MacShell::MacShell(FrameworkBinding& frameworks, std::string token)
    : app(*this, std::move(token)), frameworks_(frameworks) {}

void MacShell::PostDrain() {
  // The worker has no run loop and so no pool of its own; what the perform autoreleases (and the
  // clipboard hand-off posts through here too) is freed when this returns.
  AutoreleasePool pool;
  static const SEL perform = sel("performSelectorOnMainThread:withObject:waitUntilDone:");
  static const SEL drainQueue = sel("drainQueue:");
  send<void>(controller, perform, drainQueue, nil, NO);
}

void MacShell::EvaluateScript(const std::string& script) {
  static const SEL evaluate = sel("evaluateJavaScript:completionHandler:");
  // Text that is not UTF-8 makes no string, and WebKit raises for a nil script.
  id source = nsString(script);
  if (source == nil) return;
  send<void>(web, evaluate, source, nil);
}

void MacShell::CloseWindow() { send<void>(window, sel("performClose:"), nil); }

void MacShell::Terminate() { send<void>(sharedApplication(), sel("terminate:"), nil); }

void MacShell::ScheduleNoLaunchLink(double seconds) {
  send<void>(controller, sel("performSelector:withObject:afterDelay:"), sel("noLaunchLink:"), nil, seconds);
}

void MacShell::ShowMessage(const std::string& title, const std::string& text, DialogIcon icon) {
  const char* word = icon == DialogIcon::Stop ? "stop" : icon == DialogIcon::Caution ? "caution" : "note";
  platform::Message(title, text, word);
}

Result<std::string> MacShell::UserRecordingsFolder() { return UserMoviesFolder(); }

std::string MacShell::DragRefusedText() const { return kDragRefusedText; }

Status MacShell::OpenViewer(const std::string& token) {
  auto cacheFolder = UserCacheFolder();
  if (!cacheFolder) return std::unexpected(cacheFolder.error());
  auto desktop = NewDesktop(Options{.HostMode = false, .SAS = {}, .ClipboardOnly = true}, frameworks_);
  if (!desktop) return std::unexpected(desktop.error());
  // The connector calls its clipboard from the worker; the pasteboard is served on the main thread.
  auto clipboard = std::make_shared<MainThreadClipboard>(AnsweringAtOnce(*desktop), app.mainThread());
  if (auto started = app.createHost(std::move(clipboard), *cacheFolder); !started) return started;

  // Nothing made here is ever released: window and web view live until the process ends.
  id configuration = make("WKWebViewConfiguration");
  id contentController = send<id>(configuration, sel("userContentController"));
  id script =
      send<id>(send<id>(classNamed("WKUserScript"), coreSelectors().alloc),
               sel("initWithSource:injectionTime:forMainFrameOnly:"),
               nsString(bridgeScript(bridgeScriptTemplate, TV_PORTAL_ORIGIN, TV_VERSION)), kAtDocumentStart, YES);
  send<void>(contentController, sel("addUserScript:"), script);
  send<void>(contentController, sel("addScriptMessageHandler:name:"), controller, nsString("tarvelinde"));

  window =
      send<id>(send<id>(classNamed("NSWindow"), coreSelectors().alloc),
               sel("initWithContentRect:styleMask:backing:defer:"), kViewerFrame, kWindowStyle, kBackingBuffered, NO);
  send<void>(window, sel("setTitle:"), nsString("Tarvelinde Viewer"));
  send<void>(window, sel("setReleasedWhenClosed:"), NO);

  web = send<id>(send<id>(classNamed("WKWebView"), coreSelectors().alloc), sel("initWithFrame:configuration:"),
                 kViewerFrame, configuration);
  send<void>(web, sel("setAutoresizingMask:"), kWidthAndHeightSizable);
  send<void>(web, sel("setNavigationDelegate:"), controller);
  send<void>(web, sel("setUIDelegate:"), controller);

  send<void>(window, sel("setContentView:"), web);
  send<void>(window, sel("center"));
  send<void>(window, sel("makeKeyAndOrderFront:"), nil);
  send<void>(window, sel("zoom:"), nil);
  // Typing and the edit menu's commands go to the first responder, which would be the window itself.
  send<BOOL>(window, sel("makeFirstResponder:"), web);
  send<void>(sharedApplication(), sel("activateIgnoringOtherApps:"), YES);

  app.startWorker();

  pageAddress_ = viewerPageAddress(token);
  id url = send<id>(classNamed("NSURL"), sel("URLWithString:"), nsString(pageAddress_));
  id request = send<id>(classNamed("NSURLRequest"), sel("requestWithURL:"), url);
  send<void>(web, sel("loadRequest:"), request);
  return Ok();
}

}  // namespace tv::viewer::mac
