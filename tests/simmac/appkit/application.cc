// NSApplication, NSResponder and NSView: the run loop with its launch and termination sequence,
// the responder chain, key equivalents, and the scenario's user and system events.

#include <cstdlib>
#include <string>
#include <vector>

#include "appkit/appkit.h"
#include "foundation/foundation.h"
#include "foundation/run_loop.h"
#include "foundation/scenario.h"
#include "runtime/trace.h"

namespace simmac {

namespace {

// Runs the simulated application: launch, actions, scenario events and exit, with a trace record
// for most steps. run loads the scenario, performs its launch steps, tells the delegate that
// launching is finished and enters the main run loop. Scenario events then reach the delegate, a
// menu item's action or the key window, and quitting or closing the last window leads to
// terminate:, which exits the process from inside the loop. sharedApp and windows() are the state
// shared by these steps and by the window code. A constructor function defines the classes and
// registers the events when the binary is loaded.
struct ApplicationPayload : Payload {
  id delegate = nullptr;  // not retained, as AppKit's delegates are weak
  Strong mainMenu;
  NSInteger activationPolicy = 2;  // prohibited until set, as for an unbundled process
  bool running = false;
  bool terminating = false;
};

// Closing a window does not take it out of all, so WindowClosed checks the payload and visibility
// of each entry before it hands on key status.
struct Windows {
  std::vector<id> all;  // in creation order; never released here
  id key = nullptr;
};
// Allocated once and never deleted, so the list is still there while std::exit runs static
// destructors.
Windows& windows() {
  static Windows* w = new Windows;
  return *w;
}

// Null until the first +sharedApplication and never reset afterwards.
id sharedApp = nullptr;

// Does not check for a missing application; callers test sharedApp first.
ApplicationPayload& app() { return *As<ApplicationPayload>(sharedApp); }

// The result goes into the trace through Raw, so a nil delegate has to give the bare JSON word
// null.
std::string delegateJson(id delegate) {
  if (delegate == nullptr) return "null";
  return JsonObject()
      .String("class", ClassName(delegate))
      .Int("id", static_cast<int64_t>(ObjectNumber(delegate)))
      .Raw("protocols", JsonStrings(ProtocolNames(object_getClass(delegate))))
      .str();
}

// NSApplication
id sharedApplication(id self, SEL) {
  if (sharedApp == nullptr) {
    // In a class method self is the class, so the first receiver decides the class of the single
    // instance, a subclass included.
    sharedApp = Alloc(reinterpret_cast<Class>(self));
    Trace("app.sharedApplication", JsonObject().Int("id", static_cast<int64_t>(ObjectNumber(sharedApp))).str());
  }
  return sharedApp;
}

BOOL setActivationPolicy(id self, SEL, NSInteger policy) {
  RequireMainThread("-[NSApplication setActivationPolicy:]");
  Trace("app.setActivationPolicy", JsonObject().Int("policy", policy).str());
  // Only 0 to 2 are accepted. A value such as 3 is still traced, but gives NO and leaves the
  // earlier policy in place.
  if (policy < 0 || policy > 2) return NO;
  As<ApplicationPayload>(self)->activationPolicy = policy;
  return YES;
}

// The pointer is stored without a retain, so the caller has to keep the delegate alive as long as
// it is set.
void setDelegate(id self, SEL, id delegate) {
  RequireMainThread("-[NSApplication setDelegate:]");
  Trace("app.setDelegate", JsonObject().Raw("delegate", delegateJson(delegate)).str());
  As<ApplicationPayload>(self)->delegate = delegate;
}

id getDelegate(id self, SEL) { return As<ApplicationPayload>(self)->delegate; }

void setMainMenu(id self, SEL, id menu) {
  RequireMainThread("-[NSApplication setMainMenu:]");
  Trace("app.setMainMenu", MenuJson(menu));
  As<ApplicationPayload>(self)->mainMenu = Strong(menu);
}

id getMainMenu(id self, SEL) { return As<ApplicationPayload>(self)->mainMenu.get(); }

// Deprecated since macOS 14, whose flag no longer has an effect, but still there.
void activateIgnoringOtherApps(id self, SEL, BOOL flag) {
  RequireMainThread("-[NSApplication activateIgnoringOtherApps:]");
  Trace("app.activate",
        JsonObject().String("selector", "activateIgnoringOtherApps:").Bool("ignoringOtherApps", flag != 0).str());
}

// macOS 14 and later.
void activate(id self, SEL) {
  RequireMainThread("-[NSApplication activate]");
  Trace("app.activate", JsonObject().String("selector", "activate").str());
}

// The simulated system's major version: SIMMAC_MACOS_VERSION (such as 13.6), else 15.
int systemMajorVersion() {
  const char* version = std::getenv("SIMMAC_MACOS_VERSION");
  if (version == nullptr || *version == '\0') return 15;
  // atoi stops at the first character that is not part of a number, so 13.6 gives 13. Text without
  // a leading number gives 0, which counts as a system older than 14.
  return std::atoi(version);
}

// Asks the delegate, notifies it and exits. It returns to the caller only if the delegate cancels
// or a termination is already under way.
void terminate(id self, SEL, id sender) {
  RequireMainThread("-[NSApplication terminate:]");
  ApplicationPayload& state = *As<ApplicationPayload>(self);
  Trace("app.terminate", JsonObject().Raw("sender", ObjectJson(sender)).Bool("again", state.terminating).str());
  // A delegate that sends terminate: again from applicationWillTerminate: ends up here; without
  // this check the two would call each other endlessly.
  if (state.terminating) return;
  id delegate = state.delegate;
  if (RespondsTo(delegate, "applicationShouldTerminate:")) {
    NSUInteger reply = Send<NSUInteger>(delegate, "applicationShouldTerminate:", self);
    Trace("delegate.shouldTerminate", JsonObject().Int("reply", static_cast<int64_t>(reply)).str());
    // Only 0 cancels. Any other reply, NSTerminateLater included, goes on to exit at once. After a
    // cancel terminating is still false, so the next attempt asks the delegate again.
    if (reply == 0) return;  // NSTerminateCancel
  }
  // Set only after the delegate agreed, and before it is notified, so that a nested call is
  // recognised.
  state.terminating = true;
  if (RespondsTo(delegate, "applicationWillTerminate:")) {
    Trace("delegate.willTerminate");
    Send<void>(delegate, "applicationWillTerminate:", NewNotification("NSApplicationWillTerminateNotification", self));
    Trace("delegate.willTerminate.done");
  }
  // The process ends below, so this is the last chance to record what the program left on the
  // pasteboard.
  Trace("pasteboard.final", PasteboardItemsJson());
  Trace("app.exit", JsonObject().Int("status", 0).str());
  // std::exit runs exit handlers and static destructors but does not unwind the stack: locals of
  // the callers are not destroyed, and the lines after Run() in run are not reached.
  std::exit(0);
}

void run(id self, SEL) {
  RequireMainThread("-[NSApplication run]");
  ApplicationPayload& state = *As<ApplicationPayload>(self);
  if (state.running) Crash("-[NSApplication run]: the application is running already");
  state.running = true;
  // Taken before the launch steps, so the time handed to Start lies before them and before the
  // delegate's launch work.
  const double start = MonotonicSeconds();
  Trace("app.run", JsonObject()
                       .Int("activationPolicy", state.activationPolicy)
                       .Raw("delegate", delegateJson(state.delegate))
                       .Raw("mainMenu", MenuJson(state.mainMenu.get()))
                       .str());
  // Loaded once per process; if run returns and is called again, it goes on with the same Scenario
  // object.
  static Scenario* scenario = new Scenario(Scenario::Load());
  {
    // A pool of its own for the launch: what is autoreleased here is released at the pop, before
    // the loop starts, and does not live on for the whole run.
    void* pool = objc_autoreleasePoolPush();
    // These steps come before applicationDidFinishLaunching:, so an event raised by one of them
    // reaches the delegate earlier than that notification.
    scenario->RunLaunchSteps();
    if (RespondsTo(state.delegate, "applicationDidFinishLaunching:")) {
      Trace("delegate.didFinishLaunching");
      Send<void>(state.delegate, "applicationDidFinishLaunching:",
                 NewNotification("NSApplicationDidFinishLaunchingNotification", self));
      Trace("delegate.didFinishLaunching.done");
    }
    objc_autoreleasePoolPop(pool);
  }
  scenario->Start(start);
  RunLoop::Main().Run();
  // Reached only when the loop itself returns; terminate: exits from within it.
  state.running = false;
  Trace("app.run.returned");
}

// NSResponder and NSView
id viewInitWithFrame(id self, SEL, NSRect frame) {
  As<ViewPayload>(self)->frame = frame;
  return self;
}
void viewSetAutoresizingMask(id self, SEL, NSUInteger mask) {
  RequireMainThread("-[NSView setAutoresizingMask:]");
  Trace("view.setAutoresizingMask",
        JsonObject().String("class", ClassName(self)).Int("mask", static_cast<int64_t>(mask)).str());
  As<ViewPayload>(self)->autoresizingMask = mask;
}
NSUInteger viewAutoresizingMask(id self, SEL) { return As<ViewPayload>(self)->autoresizingMask; }
id viewWindow(id self, SEL) { return As<ViewPayload>(self)->window; }
// Plain views refuse, so makeFirstResponder: turns a view down unless its class overrides this
// method.
BOOL refusesFirstResponder(id, SEL) { return NO; }

// Scenario events that come from the user or from macOS.
void openURLsEvent(std::string_view arguments) {
  std::vector<std::string> texts;
  // Each TakeWord removes one word from arguments, and an empty word ends the loop; no arguments
  // therefore give an empty list, which is still delivered.
  for (std::string word = TakeWord(arguments); !word.empty(); word = TakeWord(arguments)) texts.push_back(word);
  std::vector<id> urls;
  for (const auto& text : texts) urls.push_back(NewURL(text));
  id delegate = ApplicationDelegate();
  if (!RespondsTo(delegate, "application:openURLs:")) {
    Trace("event.openURLs.unhandled", JsonObject().Raw("urls", JsonStrings(texts)).str());
    return;
  }
  Trace("event.openURLs", JsonObject().Raw("urls", JsonStrings(texts)).str());
  Send<void>(delegate, "application:openURLs:", SharedApplication(), NewArray(urls));
  Trace("event.openURLs.done");
}

void keyEvent(std::string_view arguments) {
  std::string key = TakeWord(arguments);
  if (key.empty()) ScenarioFailure("key needs a key");
  // app() may not be called before the application exists, so the menu is nil until then.
  id menu = sharedApp != nullptr ? app().mainMenu.get() : nullptr;
  id item = FindKeyEquivalent(menu, key);
  if (item == nullptr) {
    Trace("key.unhandled", JsonObject().String("key", key).str());
    return;
  }
  auto* payload = As<MenuItemPayload>(item);
  Trace("menu.keyEquivalent", JsonObject()
                                  .String("key", key)
                                  .String("title", payload->title)
                                  .String("action", payload->action ? sel_getName(payload->action) : nullptr)
                                  .str());
  // An item without an action still uses up the key: it is traced as found, and nothing is sent.
  if (payload->action == nullptr) return;
  // An explicit target gets the action directly, without a check that it responds and without the
  // responder chain. Only an item with no target goes through SendAction.
  if (payload->target != nullptr) {
    Send<void>(payload->target, sel_getName(payload->action), item);
    return;
  }
  SendAction(payload->action, item);
}

void quitEvent(std::string_view) {
  // The quit Apple event that the Dock or a log-out sends.
  Trace("event.quit");
  // The sender is nil, which tells this quit apart in the trace from the one in lastWindowClosed.
  // The delegate may still cancel it; otherwise the call does not return.
  Send<void>(SharedApplication(), "terminate:", nullptr);
}

void closeWindowEvent(std::string_view) {
  // The user clicks the close button of the key window.
  id window = KeyWindow();
  if (window == nullptr) ScenarioFailure("close-window: no window on screen");
  Trace("event.closeButton", ObjectJson(window));
  // Sends performClose: and not close, so a window without the closable style beeps and stays
  // open.
  Send<void>(window, "performClose:", nullptr);
}

// Runs from the main run loop, after the close that posted it has finished. A delegate without the
// method leaves the application running without windows.
void lastWindowClosed() {
  id delegate = ApplicationDelegate();
  if (!RespondsTo(delegate, "applicationShouldTerminateAfterLastWindowClosed:")) return;
  BOOL reply = Send<BOOL>(delegate, "applicationShouldTerminateAfterLastWindowClosed:", sharedApp);
  Trace("delegate.shouldTerminateAfterLastWindowClosed", JsonObject().Int("reply", reply).str());
  if (reply) Send<void>(sharedApp, "terminate:", sharedApp);
}

}  // namespace

std::string RectJson(const NSRect& rect) {
  return JsonObject().Number("x", rect.x).Number("y", rect.y).Number("w", rect.w).Number("h", rect.h).str();
}

// Goes through the message, so the application is made and traced here just as if the program had
// asked for it.
id SharedApplication() { return Send<id>(RequireClass("NSApplication"), "sharedApplication"); }

id ApplicationDelegate() { return sharedApp == nullptr ? nullptr : app().delegate; }

id KeyWindow() {
  id key = windows().key;
  return key != nullptr && As<WindowPayload>(key)->visible ? key : nullptr;
}

void WindowCreated(id window) { windows().all.push_back(window); }

void WindowOrderedFront(id window) { windows().key = window; }

// If the key window closes, the first other visible window in creation order becomes key, not the
// one used last: with A, B and C on screen and C key, closing C makes A key. If another window is
// key, it keeps its status.
void WindowClosed(id window) {
  Windows& w = windows();
  if (w.key == window) w.key = nullptr;
  for (id other : w.all) {
    if (other != window && As<WindowPayload>(other) != nullptr && As<WindowPayload>(other)->visible) {
      if (w.key == nullptr) w.key = other;
      // A window is still on screen, so the delegate is not asked about terminating.
      return;
    }
  }
  // AppKit asks the delegate once the closing event is done.
  RunLoop::Main().Post(lastWindowClosed);
}

// The whole chain is collected before anything is sent. The first object that responds gets the
// action and the rest never see it; without a key window only the application and its delegate are
// asked.
id SendAction(SEL action, id sender) {
  std::vector<id> chain;
  if (id window = KeyWindow()) {
    // The chain starts at the first responder; a window that never gave it to a view starts there.
    if (id responder = FirstResponder(window); responder != window) chain.push_back(responder);
    chain.push_back(window);
  }
  if (sharedApp != nullptr) {
    chain.push_back(sharedApp);
    if (app().delegate != nullptr) chain.push_back(app().delegate);
  }
  for (id responder : chain) {
    if (RespondsTo(responder, action)) {
      Trace("responder.action",
            JsonObject().String("action", sel_getName(action)).String("handledBy", ClassName(responder)).str());
      SendSel<void>(responder, action, sender);
      return responder;
    }
  }
  Trace("app.beep", JsonObject().String("action", sel_getName(action)).str());
  return nullptr;
}

// NSResponder has to be defined first, as the other classes here and NSWindow name it as their
// superclass.
void DefineApplication() {
  Class responder = DefineClass("NSResponder", "NSObject");
  // Each type string must match its C function: return type, then self and selector, then the
  // arguments. So v@:Q is a void method that takes one unsigned 64-bit value.
  InstanceMethod(responder, "acceptsFirstResponder", refusesFirstResponder, "B@:");
  Class view = DefineClass("NSView", "NSResponder", MakePayload<ViewPayload>);
  InstanceMethod(view, "initWithFrame:", viewInitWithFrame, "@@:{CGRect={CGPoint=dd}{CGSize=dd}}");
  InstanceMethod(view, "setAutoresizingMask:", viewSetAutoresizingMask, "v@:Q");
  InstanceMethod(view, "autoresizingMask", viewAutoresizingMask, "Q@:");
  InstanceMethod(view, "window", viewWindow, "@@:");

  Class application = DefineClass("NSApplication", "NSResponder", MakePayload<ApplicationPayload>);
  ClassMethod(application, "sharedApplication", sharedApplication, "@#:");
  InstanceMethod(application, "setActivationPolicy:", setActivationPolicy, "B@:q");
  InstanceMethod(application, "setDelegate:", setDelegate, "v@:@");
  InstanceMethod(application, "delegate", getDelegate, "@@:");
  InstanceMethod(application, "setMainMenu:", setMainMenu, "v@:@");
  InstanceMethod(application, "mainMenu", getMainMenu, "@@:");
  InstanceMethod(application, "activateIgnoringOtherApps:", activateIgnoringOtherApps, "v@:B");
  // Below 14 the method is not defined at all, so a program that asks whether the application
  // responds to activate sees the older system's answer.
  if (systemMajorVersion() >= 14) InstanceMethod(application, "activate", activate, "v@:");
  InstanceMethod(application, "terminate:", terminate, "v@:@");
  InstanceMethod(application, "run", run, "v@:");

  DefineFrameworkProtocol("NSApplicationDelegate");

  RegisterScenarioAction("open-urls", openURLsEvent);
  RegisterScenarioAction("key", keyEvent);
  RegisterScenarioAction("quit", quitEvent);
  RegisterScenarioAction("close-window", closeWindowEvent);
}

namespace {
__attribute__((constructor)) void defineAppKit() {
  // Has to come before DefineWindow, whose class derives from the NSResponder made here.
  DefineApplication();
  DefineWindow();
  DefineMenu();
  DefinePasteboard();
  DefineImageRep();
}
}  // namespace

}  // namespace simmac
