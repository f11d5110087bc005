// WebKit's stand-in classes: the configuration, user content controller and user script, the web
// view, and the objects a page event carries (script message, frame info, security origin,
// navigation action).

#include "webkit/webkit.h"

#include "foundation/foundation.h"
#include "foundation/run_loop.h"
#include "runtime/trace.h"

namespace simmac {

namespace {

// Stands in for WebKit's Objective-C classes: plain functions are registered as methods, and each
// reads its object's state from a payload through As. A program builds a configuration, adds
// scripts and handlers to its user content controller, then makes a web view, which keeps its own
// copy and becomes the current one. Load calls render nothing; they write a trace entry and post a
// navigation decision to the main run loop. Initialisers and setters insist on the main thread.
// The list of views below is shared by WebViewCreated and CurrentWebView, and a load-time
// constructor registers everything.
std::vector<id>& webViews() {
  // The vector is never freed, so it stays usable while other static objects are destroyed at
  // exit.
  static auto* views = new std::vector<id>;
  return *views;
}

// Conformance is only recorded, not enforced: a delegate that does not declare the protocol is
// still accepted, and the trace shows conforms as false. A nil delegate becomes the bare JSON word
// null, which is why callers add the result with Raw and not String.
std::string delegateJson(id delegate, const char* protocol) {
  if (delegate == nullptr) return "null";
  return JsonObject()
      .String("class", ClassName(delegate))
      .Int("id", static_cast<int64_t>(ObjectNumber(delegate)))
      .Bool("conforms", ConformsTo(delegate, protocol))
      .str();
}

// WKWebViewConfiguration
id configurationInit(id self, SEL) {
  RequireMainThread("-[WKWebViewConfiguration init]");
  // alloc gives an owned reference. The payload takes its own through Strong before Release hands
  // that first one back, so the configuration ends as the controller's owner.
  id controller = Send<id>(Send<id>(RequireClass("WKUserContentController"), "alloc"), "init");
  As<ConfigurationPayload>(self)->userContentController = Strong(controller);
  Release(controller);
  return self;
}
// The copy shares the user content controller and the data store, as WebKit's does.
id configurationCopy(id self, SEL) {
  // Uses the object's own class, so a subclass copies to the same subclass. init is skipped on
  // purpose of sharing: it would only make a new controller that the next line replaces. The
  // caller owns the result, as with any copy method, and webViewInit releases it.
  id copy = Alloc(object_getClass(self));
  As<ConfigurationPayload>(copy)->userContentController = As<ConfigurationPayload>(self)->userContentController;
  As<ConfigurationPayload>(copy)->websiteDataStore = As<ConfigurationPayload>(self)->websiteDataStore;
  return copy;
}
void configurationSetWebsiteDataStore(id self, SEL, id store) {
  RequireMainThread("-[WKWebViewConfiguration setWebsiteDataStore:]");
  // Nil is accepted and returns the configuration to the default store. Another kind of object has
  // no such payload, so As gives null and the call crashes here instead of failing later in
  // dataStoreJson.
  if (store != nullptr && As<WebsiteDataStorePayload>(store) == nullptr) {
    Crash("*** -[WKWebViewConfiguration setWebsiteDataStore:]: not a WKWebsiteDataStore");
  }
  As<ConfigurationPayload>(self)->websiteDataStore = Strong(store);
}

// WKWebsiteDataStore
id nonPersistentDataStore(id, SEL) {
  // A new payload starts out persistent, so the flag must be cleared before the store is handed
  // out. The result is autoreleased because the method's name gives the caller no ownership.
  id store = Alloc(RequireClass("WKWebsiteDataStore"));
  As<WebsiteDataStorePayload>(store)->persistent = false;
  return Autorelease(store);
}

// What the web view's copy of the configuration holds as its data store.
std::string dataStoreJson(id configuration) {
  // A view made without a configuration and one whose configuration has no store report the same
  // thing: set false, persistent true, since WebKit's default store is persistent. A store from
  // nonPersistentDataStore gives set true, persistent false.
  auto* c = As<ConfigurationPayload>(configuration);
  id store = c != nullptr ? c->websiteDataStore.get() : nullptr;
  if (store == nullptr) return JsonObject().Bool("set", false).Bool("persistent", true).str();
  return JsonObject().Bool("set", true).Bool("persistent", As<WebsiteDataStorePayload>(store)->persistent).str();
}
id configurationUserContentController(id self, SEL) {
  return As<ConfigurationPayload>(self)->userContentController.get();
}

// WKUserContentController
void addUserScript(id self, SEL, id script) {
  RequireMainThread("-[WKUserContentController addUserScript:]");
  auto* s = As<UserScriptPayload>(script);
  // The lines below use s without another check, so they rely on Crash not returning.
  if (s == nullptr) Crash("*** -[WKUserContentController addUserScript:]: not a WKUserScript");
  Trace("usercontent.addUserScript", JsonObject()
                                         .String("source", s->source)
                                         .Int("injectionTime", s->injectionTime)
                                         .Bool("mainFrameOnly", s->mainFrameOnly)
                                         .str());
  // Builds a Strong in place, so the controller keeps the script alive. Order of adding is kept
  // and duplicates are allowed.
  As<UserContentPayload>(self)->userScripts.emplace_back(script);
}

void addScriptMessageHandler(id self, SEL, id handler, id name) {
  RequireMainThread("-[WKUserContentController addScriptMessageHandler:name:]");
  std::string text = TextOf(name);
  // Traced before the duplicate check, so a refused registration still shows in the trace. Adding
  // "a" twice gives two entries: the first is stored, the second crashes in the loop below.
  Trace("usercontent.addHandler",
        JsonObject().String("name", text).Raw("handler", delegateJson(handler, "WKScriptMessageHandler")).str());
  auto& handlers = As<UserContentPayload>(self)->handlers;
  for (const auto& entry : handlers) {
    if (entry.first == text) {
      Crash(
          "*** -[WKUserContentController addScriptMessageHandler:name:]: Attempt to add script message handler with name '" +
          text + "' when one already exists.");
    }
  }
  // Reached only for a new name, so each name occurs at most once in the list.
  handlers.emplace_back(text, Strong(handler));
}

// WKUserScript
id userScriptInit(id self, SEL, id source, NSInteger injectionTime, BOOL mainFrameOnly) {
  RequireMainThread("-[WKUserScript initWithSource:injectionTime:forMainFrameOnly:]");
  auto* s = As<UserScriptPayload>(self);
  // Text is copied into the payload, so the script does not depend on the source string staying
  // alive.
  s->source = TextOf(source);
  s->injectionTime = injectionTime;
  s->mainFrameOnly = mainFrameOnly != 0;
  return self;
}
id userScriptSource(id self, SEL) { return NewString(As<UserScriptPayload>(self)->source); }

// WKWebView
id webViewInit(id self, SEL, NSRect frame, id configuration) {
  RequireMainThread("-[WKWebView initWithFrame:configuration:]");
  auto* view = As<WebViewPayload>(self);
  view->frame = frame;
  // WebKit keeps a copy: what the caller does with its own object later does not reach the view.
  id copy = configuration != nullptr ? Send<id>(configuration, "copy") : nullptr;
  // The view must hold the copy before the next line gives up the reference that copy returned; in
  // the other order the copy would have no owner.
  view->configuration = Strong(copy);
  Release(copy);
  size_t scripts = 0;
  // Counts on the caller's configuration, but the copy shares the same controller, so the number
  // holds for both. Two addUserScript calls before this point give 2; scripts added later reach
  // the view's controller without appearing in this trace entry.
  if (auto* c = As<ConfigurationPayload>(configuration)) {
    if (auto* u = As<UserContentPayload>(c->userContentController.get())) scripts = u->userScripts.size();
  }
  Trace("webview.init", JsonObject()
                            .Int("id", static_cast<int64_t>(ObjectNumber(self)))
                            .Number("x", frame.x)
                            .Number("y", frame.y)
                            .Number("w", frame.w)
                            .Number("h", frame.h)
                            .Raw("configuration", ObjectJson(configuration))
                            .Raw("configurationCopy", ObjectJson(copy))
                            .Int("userScripts", static_cast<int64_t>(scripts))
                            .Raw("websiteDataStore", dataStoreJson(copy))
                            .str());
  // From here on CurrentWebView returns this view, so its payload is filled in first.
  WebViewCreated(self);
  return self;
}

void webViewSetAutoresizingMask(id self, SEL, NSUInteger mask) {
  RequireMainThread("-[WKWebView setAutoresizingMask:]");
  Trace("webview.setAutoresizingMask", JsonObject().Int("mask", static_cast<int64_t>(mask)).str());
  // The field is inherited through ViewPayload, not declared in WebViewPayload.
  As<WebViewPayload>(self)->autoresizingMask = mask;
}

void setNavigationDelegate(id self, SEL, id delegate) {
  RequireMainThread("-[WKWebView setNavigationDelegate:]");
  Trace("webview.setNavigationDelegate",
        JsonObject().Raw("delegate", delegateJson(delegate, "WKNavigationDelegate")).str());
  // Stored as a plain pointer without a retain, so whoever owns the delegate must keep it alive or
  // set nil first. The UI delegate follows the same rule.
  As<WebViewPayload>(self)->navigationDelegate = delegate;
}
id navigationDelegate(id self, SEL) { return As<WebViewPayload>(self)->navigationDelegate; }

void setUIDelegate(id self, SEL, id delegate) {
  RequireMainThread("-[WKWebView setUIDelegate:]");
  Trace("webview.setUIDelegate", JsonObject().Raw("delegate", delegateJson(delegate, "WKUIDelegate")).str());
  As<WebViewPayload>(self)->uiDelegate = delegate;
}
id uiDelegate(id self, SEL) { return As<WebViewPayload>(self)->uiDelegate; }
id webViewConfiguration(id self, SEL) { return As<WebViewPayload>(self)->configuration.get(); }

id loadRequest(id self, SEL, id request) {
  RequireMainThread("-[WKWebView loadRequest:]");
  id url = Send<id>(request, "URL");
  std::string text = URLText(url);
  // A nil URL is traced as a null string, which keeps it apart from a URL with empty text.
  Trace("webview.loadRequest", JsonObject().String("url", url != nullptr ? text.c_str() : nullptr).str());
  // WebKit asks the navigation delegate first, later from its own run loop turn.
  Strong view(self);
  // The lambda owns a Strong to the view and a copy of the text, so both outlive this call even if
  // the caller drops the view at once. The payload's url is not touched here: on a new view, URL
  // still answers nil right after loadRequest returns.
  RunLoop::Main().Post([view, text] { DecideNavigation(view.get(), "main", text, "loadRequest", false); });
  // A fresh object without a payload; nothing links it to the posted decision.
  return Autorelease(Alloc(RequireClass("WKNavigation")));
}

id loadHTMLString(id self, SEL, id html, id baseURL) {
  RequireMainThread("-[WKWebView loadHTMLString:baseURL:]");
  if (html == nullptr) Crash("*** -[WKWebView loadHTMLString:baseURL:]: nil string");
  // Without a base the document is loaded at about:blank, and the delegate is asked about that.
  std::string address = baseURL != nullptr ? URLText(baseURL) : std::string("about:blank");
  // The trace keeps what the caller passed, not the address derived from it. With a nil base it
  // shows baseURL as null, while the delegate is asked about about:blank. The HTML itself goes
  // only into the trace.
  JsonObject json;
  json.String("html", TextOf(html));
  if (baseURL != nullptr) {
    json.String("baseURL", address);
  } else {
    json.Null("baseURL");
  }
  Trace("webview.loadHTMLString", json.str());
  Strong view(self);
  RunLoop::Main().Post([view, address] { DecideNavigation(view.get(), "main", address, "loadHTMLString", false); });
  return Autorelease(Alloc(RequireClass("WKNavigation")));
}

void evaluateJavaScript(id self, SEL, id script, void* completionHandler) {
  RequireMainThread("-[WKWebView evaluateJavaScript:completionHandler:]");
  if (script == nullptr) Crash("*** -[WKWebView evaluateJavaScript:completionHandler:]: nil script");
  Trace("webview.evaluate",
        JsonObject().String("script", TextOf(script)).Bool("completionHandler", completionHandler != nullptr).str());
  // The script is not run. The handler is called before this method returns, with nil for both
  // result and error, so the block need not be copied to outlive the call.
  if (completionHandler != nullptr) {
    // Block layout: isa, flags, reserved, invoke(block, result, error).
    struct Literal {
      void* isa;
      int flags, reserved;
      // Must stay the fourth field: on a 64-bit platform it sits at offset 16, after an 8-byte
      // pointer and two 4-byte ints. Its first argument is the block itself, through which the
      // block's code reaches its captured variables.
      void (*invoke)(void*, id, id);
    };
    auto* block = static_cast<Literal*>(completionHandler);
    block->invoke(block, nullptr, nullptr);
  }
}

id webViewURL(id self, SEL) {
  const std::string& url = As<WebViewPayload>(self)->url;
  // Nil until a main-frame address has been committed.
  return url.empty() ? nullptr : NewURL(url);
}

// A web view takes the keyboard focus, so typing and editing commands reach its page.
BOOL acceptsFirstResponder(id, SEL) { return YES; }

// One function serves copy:, cut:, paste: and selectAll:. The selector it was called with tells
// them apart in the trace; no clipboard or page is touched.
void editCommand(id self, SEL action, id sender) {
  RequireMainThread("-[WKWebView editing command]");
  Trace("webview.editCommand",
        JsonObject().String("action", sel_getName(action)).Raw("sender", ObjectJson(sender)).str());
}

// Objects of page events.
id messageBody(id self, SEL) { return As<ScriptMessagePayload>(self)->body.get(); }
id messageFrameInfo(id self, SEL) { return As<ScriptMessagePayload>(self)->frameInfo.get(); }
id messageName(id self, SEL) { return NewString(As<ScriptMessagePayload>(self)->name); }
// A plain pointer in the payload, unlike body and frameInfo, so the message does not keep its web
// view alive.
id messageWebView(id self, SEL) { return As<ScriptMessagePayload>(self)->webView; }

BOOL frameIsMainFrame(id self, SEL) { return As<FrameInfoPayload>(self)->mainFrame ? YES : NO; }
id frameSecurityOrigin(id self, SEL) { return As<FrameInfoPayload>(self)->securityOrigin.get(); }
id frameRequest(id self, SEL) { return As<FrameInfoPayload>(self)->request.get(); }
id frameWebView(id self, SEL) { return As<FrameInfoPayload>(self)->webView; }

id originProtocol(id self, SEL) { return NewString(As<SecurityOriginPayload>(self)->protocol); }
id originHost(id self, SEL) { return NewString(As<SecurityOriginPayload>(self)->host); }
NSInteger originPort(id self, SEL) { return As<SecurityOriginPayload>(self)->port; }

// Nil unless a frame was set, which is how WebKit presents a navigation into a new window.
id actionTargetFrame(id self, SEL) { return As<NavigationActionPayload>(self)->targetFrame.get(); }
id actionSourceFrame(id self, SEL) { return As<NavigationActionPayload>(self)->sourceFrame.get(); }
id actionRequest(id self, SEL) { return As<NavigationActionPayload>(self)->request.get(); }
NSInteger actionNavigationType(id self, SEL) { return As<NavigationActionPayload>(self)->navigationType; }

}  // namespace

id CurrentWebView() { return webViews().empty() ? nullptr : webViews().back(); }

// Appends, so the last view initialised is the current one: after A and then B, CurrentWebView
// gives B. The list takes no reference.
void WebViewCreated(id webView) { webViews().push_back(webView); }

// Each type string lists the return type, then self and the selector, then the arguments, and must
// match the C++ function. For userScriptInit, "@@:@qB" reads: returns an object; takes self, the
// selector, an object, a 64-bit integer and a bool. The payload type given to DefineClass must be
// the one the methods request through As.
void DefineWebKitClasses() {
  Class configuration = DefineClass("WKWebViewConfiguration", "NSObject", MakePayload<ConfigurationPayload>);
  InstanceMethod(configuration, "init", configurationInit, "@@:");
  InstanceMethod(configuration, "copy", configurationCopy, "@@:");
  InstanceMethod(configuration, "userContentController", configurationUserContentController, "@@:");
  InstanceMethod(configuration, "setWebsiteDataStore:", configurationSetWebsiteDataStore, "v@:@");

  Class dataStore = DefineClass("WKWebsiteDataStore", "NSObject", MakePayload<WebsiteDataStorePayload>);
  // The # marks self as a class, since this method is called on the class itself.
  ClassMethod(dataStore, "nonPersistentDataStore", nonPersistentDataStore, "@#:");

  Class userContent = DefineClass("WKUserContentController", "NSObject", MakePayload<UserContentPayload>);
  InstanceMethod(userContent, "addUserScript:", addUserScript, "v@:@");
  InstanceMethod(userContent, "addScriptMessageHandler:name:", addScriptMessageHandler, "v@:@@");

  Class userScript = DefineClass("WKUserScript", "NSObject", MakePayload<UserScriptPayload>);
  InstanceMethod(userScript, "initWithSource:injectionTime:forMainFrameOnly:", userScriptInit, "@@:@qB");
  InstanceMethod(userScript, "source", userScriptSource, "@@:");

  Class webView = DefineClass("WKWebView", "NSView", MakePayload<WebViewPayload>);
  // The frame is passed by value as nested structs of four doubles: x, y, width, height.
  InstanceMethod(webView, "initWithFrame:configuration:", webViewInit, "@@:{CGRect={CGPoint=dd}{CGSize=dd}}@");
  InstanceMethod(webView, "setAutoresizingMask:", webViewSetAutoresizingMask, "v@:Q");
  InstanceMethod(webView, "setNavigationDelegate:", setNavigationDelegate, "v@:@");
  InstanceMethod(webView, "navigationDelegate", navigationDelegate, "@@:");
  InstanceMethod(webView, "setUIDelegate:", setUIDelegate, "v@:@");
  InstanceMethod(webView, "UIDelegate", uiDelegate, "@@:");
  InstanceMethod(webView, "configuration", webViewConfiguration, "@@:");
  InstanceMethod(webView, "loadRequest:", loadRequest, "@@:@");
  // The code @? means a block, which the function receives as a plain pointer.
  InstanceMethod(webView, "evaluateJavaScript:completionHandler:", evaluateJavaScript, "v@:@@?");
  InstanceMethod(webView, "loadHTMLString:baseURL:", loadHTMLString, "@@:@@");
  InstanceMethod(webView, "URL", webViewURL, "@@:");
  InstanceMethod(webView, "acceptsFirstResponder", acceptsFirstResponder, "B@:");
  for (const char* action : {"copy:", "cut:", "paste:", "selectAll:"})
    InstanceMethod(webView, action, editCommand, "v@:@");

  DefineClass("WKNavigation", "NSObject");
  DefineClass("WKWindowFeatures", "NSObject");

  Class message = DefineClass("WKScriptMessage", "NSObject", MakePayload<ScriptMessagePayload>);
  InstanceMethod(message, "body", messageBody, "@@:");
  InstanceMethod(message, "frameInfo", messageFrameInfo, "@@:");
  InstanceMethod(message, "name", messageName, "@@:");
  InstanceMethod(message, "webView", messageWebView, "@@:");

  Class frame = DefineClass("WKFrameInfo", "NSObject", MakePayload<FrameInfoPayload>);
  InstanceMethod(frame, "isMainFrame", frameIsMainFrame, "B@:");
  InstanceMethod(frame, "securityOrigin", frameSecurityOrigin, "@@:");
  InstanceMethod(frame, "request", frameRequest, "@@:");
  InstanceMethod(frame, "webView", frameWebView, "@@:");

  Class origin = DefineClass("WKSecurityOrigin", "NSObject", MakePayload<SecurityOriginPayload>);
  InstanceMethod(origin, "protocol", originProtocol, "@@:");
  InstanceMethod(origin, "host", originHost, "@@:");
  InstanceMethod(origin, "port", originPort, "q@:");

  Class action = DefineClass("WKNavigationAction", "NSObject", MakePayload<NavigationActionPayload>);
  InstanceMethod(action, "targetFrame", actionTargetFrame, "@@:");
  InstanceMethod(action, "sourceFrame", actionSourceFrame, "@@:");
  InstanceMethod(action, "request", actionRequest, "@@:");
  InstanceMethod(action, "navigationType", actionNavigationType, "q@:");

  // These are the same three names that delegateJson is given when a handler or delegate is set.
  DefineFrameworkProtocol("WKScriptMessageHandler");
  DefineFrameworkProtocol("WKNavigationDelegate");
  DefineFrameworkProtocol("WKUIDelegate");
}

namespace {
// Runs when the binary is loaded, before main, so the classes exist by the time the program's own
// code looks them up by name.
__attribute__((constructor)) void defineWebKit() {
  DefineWebKitClasses();
  DefinePageEvents();
}
}  // namespace

}  // namespace simmac
