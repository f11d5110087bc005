#include "viewer/mac/mac_shell.h"

#include <memory>
#include <utility>

#include "platform/dialogs.h"
#include "platform/mac/appkit.h"
#include "platform/mac/desktop.h"
#include "platform/mac/objc.h"
#include "platform/mac/webkit.h"
#include "viewer/bridge_script.h"
#include "viewer/mac/application_name.h"
#include "viewer/mac/ns_string.h"
#include "viewer/mac/user_folders.h"
#include "viewer/main_thread_clipboard.h"
#include "viewer/navigation.h"

namespace tv::viewer::mac {

using namespace platform::mac;

namespace {

constexpr NSRect kViewerFrame{{0.0, 0.0}, {1280.0, 800.0}};
constexpr NSWindowStyleMask kWindowStyle = NSWindowStyleMask::Titled | NSWindowStyleMask::Closable |
                                           NSWindowStyleMask::Miniaturizable | NSWindowStyleMask::Resizable;
constexpr NSAutoresizingMaskOptions kWebViewSizing =
    NSAutoresizingMaskOptions::WidthSizable | NSAutoresizingMaskOptions::HeightSizable;
static_assert(std::to_underlying(kWindowStyle) == 15 && std::to_underlying(kWebViewSizing) == 18);

// The web view's configuration, carrying the page bridge and the controller as script-message
// handler. The web view keeps what it needs of it, so it is let go once the web view is made.
// Website data (service workers, storage, caches) lives in memory only: nothing a page registered
// in one session may answer the next session's viewer page. WebKit reads the store when the web
// view is made, so it is set before.
Owned makeWebViewConfiguration(id controller) {
  Owned configuration = Owned::adopt(NSObject::init(WKWebViewConfiguration::alloc()));
  WKWebViewConfiguration::setWebsiteDataStore(configuration.get(), WKWebsiteDataStore::nonPersistentDataStore());
  id contentController = WKWebViewConfiguration::userContentController(configuration.get());
  // The user content controller holds the script from here on.
  Owned script = Owned::adopt(WKUserScript::initWithSource(
      WKUserScript::alloc(), nsString(bridgeScript(bridgeScriptTemplate, TV_PORTAL_ORIGIN, TV_VERSION)),
      WKUserScriptInjectionTime::AtDocumentStart, YES));
  WKUserContentController::addUserScript(contentController, script.get());
  WKUserContentController::addScriptMessageHandler(contentController, controller, nsString("tarvelinde"));
  return configuration;
}

// Lives until the process ends: closing it does not free it.
id makeWindow() {
  id window =
      NSWindow::initWithContentRect(NSWindow::alloc(), kViewerFrame, kWindowStyle, NSBackingStoreType::Buffered, NO);
  NSWindow::setTitle(window, nsString(kApplicationName));
  NSWindow::setReleasedWhenClosed(window, NO);
  return window;
}

// Lives until the process ends; the controller decides its navigations and new windows.
id makeWebView(id configuration, id controller) {
  id web = WKWebView::initWithFrame(WKWebView::alloc(), kViewerFrame, configuration);
  NSView::setAutoresizingMask(web, kWebViewSizing);
  WKWebView::setNavigationDelegate(web, controller);
  WKWebView::setUIDelegate(web, controller);
  return web;
}

// Since macOS 14 the flag of activateIgnoringOtherApps: has no effect, and the window may stay
// behind the browser that started the viewer; activate is the call there.
void activateApplication(id application) {
  if (NSObject::respondsToSelector(application, selector<"activate">()) == YES) {
    NSApplication::activate(application);
  } else {
    NSApplication::activateIgnoringOtherApps(application, YES);
  }
}

void showWindow(id window, id web) {
  NSWindow::setContentView(window, web);
  NSWindow::center(window);
  NSWindow::makeKeyAndOrderFront(window, nil);
  NSWindow::zoom(window, nil);
  // Typing and the edit menu's commands go to the first responder, which would be the window itself.
  NSWindow::makeFirstResponder(window, web);
  activateApplication(NSApplication::sharedApplication());
}

void loadPage(id web, const std::string& address) {
  id url = NSURL::URLWithString(nsString(address));
  WKWebView::loadRequest(web, NSURLRequest::requestWithURL(url));
}

}  // namespace

MacShell::MacShell(FrameworkBinding& frameworks, std::string token)
    : app(*this, std::move(token)), frameworks_(frameworks) {}

void MacShell::PostDrain() {
  // The worker has no run loop and so no pool of its own; what the perform autoreleases (and the
  // clipboard hand-off posts through here too) is freed when this returns.
  AutoreleasePool pool;
  NSObject::performSelectorOnMainThread(controller, selector<"drainQueue:">(), nil, NO);
}

void MacShell::EvaluateScript(const std::string& script) {
  // Text that is not UTF-8 makes no string, and WebKit raises for a nil script.
  id source = nsString(script);
  if (source == nil) return;
  WKWebView::evaluateJavaScript(web, source, nil);
}

void MacShell::CloseWindow() { NSWindow::performClose(window, nil); }

void MacShell::Terminate() { NSApplication::terminate(NSApplication::sharedApplication(), nil); }

void MacShell::ScheduleNoLaunchLink(double seconds) {
  NSObject::performSelectorAfterDelay(controller, selector<"noLaunchLink:">(), nil, seconds);
}

void MacShell::ShowMessage(const std::string& title, const std::string& text, DialogIcon icon) {
  const char* word = icon == DialogIcon::Stop ? "stop" : icon == DialogIcon::Caution ? "caution" : "note";
  platform::Message(title, text, word);
}

Result<std::string> MacShell::UserRecordingsFolder() { return UserMoviesFolder(); }

std::string MacShell::DragRefusedText() const { return kDragRefusedText; }

void MacShell::loadViewerPage() {
  AutoreleasePool pool;
  loadPage(web, reload_.address());
}

void MacShell::DocumentCommitted() {
  app.documentCommitted();
  id url = web != nil ? WKWebView::URL(web) : nil;
  if (url != nil) reload_.committed(utf8Text(NSURL::absoluteString(url)));
}

Status MacShell::OpenViewer(const std::string& token) {
  auto cacheFolder = UserCacheFolder();
  if (!cacheFolder) return std::unexpected(cacheFolder.error());
  auto desktop = NewDesktop(Options{.HostMode = false, .SAS = {}, .ClipboardOnly = true}, frameworks_);
  if (!desktop) return std::unexpected(desktop.error());
  // The connector calls its clipboard from the worker; the pasteboard is served on the main thread.
  auto clipboard = std::make_shared<MainThreadClipboard>(AnsweringAtOnce(*desktop), app.mainThread());
  if (auto started = app.createHost(std::move(clipboard), *cacheFolder); !started) return started;

  {
    // The window is made between the configuration and the web view, the order AppKit and WebKit
    // have always been asked in.
    Owned configuration = makeWebViewConfiguration(controller);
    window = makeWindow();
    web = makeWebView(configuration.get(), controller);
  }
  showWindow(window, web);

  app.startWorker();

  reload_ = ReloadAddress(viewerPageAddress(token));
  loadPage(web, reload_.address());
  return Ok();
}

}  // namespace tv::viewer::mac
