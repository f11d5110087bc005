// What the page and WebKit do to the application: script messages from a frame of some origin,
// navigation decisions through the published block layout, and new-window requests.

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "foundation/foundation.h"
#include "foundation/run_loop.h"
#include "foundation/scenario.h"
#include "runtime/trace.h"
#include "system/security.h"
#include "webkit/webkit.h"

namespace simmac {

namespace {

// The handler name the page's bridge script posts to.
constexpr const char* kPageHandlerName = "tarvelinde";

// decide compares the delegate's answer with this value. Other policy values are only recorded and
// lead to no commit.
constexpr NSInteger kPolicyAllow = 1;
constexpr NSInteger kURLErrorCannotConnectToHost = -1004;
constexpr const char* kCannotConnectReason = "Es konnte keine Verbindung zum Server hergestellt werden.";

// The field order follows the block ABI. Neither kind of block here sets the flag for copy and
// dispose helpers, so signature comes directly after size, where a reader that finds
// kBlockHasSignature set will look for it.
struct BlockDescriptor {
  unsigned long reserved;
  unsigned long size;
  const char* signature;
};

// A block literal as the block ABI lays it out, followed by what this block captures.
struct DecisionBlock {
  // The fields from isa to descriptor must keep this order and these types, because compiled
  // delegate code finds invoke at its fixed offset and calls it. Captured members may only follow
  // descriptor.
  void* isa;
  int32_t flags;
  int32_t reserved;
  // The block ABI passes the block itself as an untyped first argument.
  void (*invoke)(void*, NSInteger);
  const BlockDescriptor* descriptor;
  // captured
  std::string url;
  std::string target;
  Strong webView;
  // Counted up in decide and read by DecideNavigation once the delegate has returned. Both 0 at
  // that point and 2 at any time end in Crash.
  int calls = 0;
};

// The scenario's network: while it is down, every http and https page load fails.
std::atomic<bool> networkDown{false};

// Only the word "off" brings the network back; another word, or none at all, takes it down.
void networkDownAction(std::string_view arguments) {
  std::string mode = TakeWord(arguments);
  networkDown = mode != "off";
  Trace("network.down", JsonObject().Bool("down", networkDown.load()).str());
}

// Only the address is used: both kinds of block literal store it as their isa.
void* blockClass[8];  // stands in for the block runtime's class object
constexpr int32_t kBlockHasSignature = 1 << 30;
// The size covers the whole literal with its captures. The signature describes the same call as
// invoke: no return value, 16 bytes of arguments, the block at offset 0 and an integer at offset
// 8.
const BlockDescriptor decisionDescriptor{0, sizeof(DecisionBlock), "v16@?0q8"};

// Blocks stay alive for the whole run: WebKit keeps them until they are called.
std::vector<std::unique_ptr<DecisionBlock>>& decisionBlocks() {
  // The vector is allocated once and not deleted, so no destructor frees the blocks at exit. It
  // holds pointers, so a block keeps its address when the vector grows, and DecideNavigation can
  // go on using its raw pointer after the delegate call even if that call led to further
  // navigations.
  static auto* blocks = new std::vector<std::unique_ptr<DecisionBlock>>;
  return *blocks;
}

// The delegate gets here by calling the handler it was given, which jumps through invoke with the
// block itself as literal. The captured url, target and web view tell which navigation is being
// answered.
void decide(void* literal, NSInteger policy) {
  auto* block = static_cast<DecisionBlock*>(literal);
  RequireMainThread("WKNavigationDelegate decision handler");
  ++block->calls;
  Trace("navigation.decision", JsonObject()
                                   .String("url", block->url)
                                   .String("target", block->target)
                                   .Int("policy", policy)
                                   .Int("call", block->calls)
                                   .str());
  // Tested after the trace is written, so a second answer still appears there with call 2 before
  // the process ends.
  if (block->calls > 1) {
    Crash(
        "*** Completion handler passed to -[TarvelindeViewerController webView:decidePolicyForNavigationAction:decisionHandler:] was called more than once");
  }
  // Only an allowed main-frame navigation changes the document. For "sub" and "none" the recorded
  // decision is the whole effect.
  if (policy == kPolicyAllow && block->target == "main") {
    // Only addresses that start with "https:" or "http:" need the network, so about:blank still
    // commits while it is down.
    if (NetworkDown() && (block->url.rfind("https:", 0) == 0 || block->url.rfind("http:", 0) == 0)) {
      FailProvisionalNavigation(block->webView.get(), block->url, "NSURLErrorDomain", kURLErrorCannotConnectToHost,
                                kCannotConnectReason);
      return;
    }
    // The commit is posted to the run loop, so the delegate's method returns and
    // "navigation.returned" is traced before "webview.commit".
    CommitMainFrame(block->webView.get(), block->url);
  }
}

id newOrigin(const std::string& originText) {
  id origin = Alloc(RequireClass("WKSecurityOrigin"));
  URLParts parts = ParseURL(originText);
  auto* o = As<SecurityOriginPayload>(origin);
  o->protocol = parts.scheme;
  o->host = parts.host;
  o->port = parts.port;
  return Autorelease(origin);
}

// The result is autoreleased, like the origin inside it, so a caller that needs it for longer has
// to put it in a Strong, as the message and the navigation action do.
id newFrame(bool mainFrame, const std::string& originText, id webView) {
  id frame = Alloc(RequireClass("WKFrameInfo"));
  auto* f = As<FrameInfoPayload>(frame);
  f->mainFrame = mainFrame;
  f->securityOrigin = Strong(newOrigin(originText));
  f->webView = webView;
  return Autorelease(frame);
}

// Joins scheme, host and port and drops the rest: scheme https, host localhost and port 8443 give
// an origin ending in ":8443". Port 0 means none was named and is left out. Text that does not
// parse or has no host comes back unchanged.
std::string originOf(const std::string& url) {
  URLParts parts = ParseURL(url);
  if (!parts.valid || parts.host.empty()) return url;
  std::string origin = parts.scheme + "://" + parts.host;
  if (parts.port != 0) origin.append(":").append(std::to_string(parts.port));
  return origin;
}

// Callers ignore the result and rely on ScenarioFailure to stop the scenario on a wrong word.
// "none" is accepted only for navigations, which may lack a target frame; a script message always
// comes from a frame.
bool parseFrame(const std::string& word, const char* action, bool allowNone) {
  if (word == "main" || word == "sub" || (allowNone && word == "none")) return true;
  ScenarioFailure(std::string(action) + ": frame must be main, sub" + (allowNone ? " or none" : "") + ", not \"" +
                  word + "\"");
}

// A null result has already been recorded as "page.dropped", so the caller only has to return. An
// event that comes before the web view exists is therefore visible in the trace without failing
// the scenario.
id pageWebView(const char* event) {
  id webView = CurrentWebView();
  if (webView == nullptr)
    Trace("page.dropped", JsonObject().String("event", event).String("reason", "no web view").str());
  return webView;
}

void postScriptMessage(std::string_view arguments, bool nullBody) {
  const char* event = nullBody ? "script-message-null" : "script-message";
  std::string frame = TakeWord(arguments);
  parseFrame(frame, event, false);
  std::string origin = TakeWord(arguments);
  if (origin.empty()) ScenarioFailure(std::string(event) + ": missing origin");
  // What is left after the frame and the origin is the body, so JSON with spaces in it needs no
  // quoting.
  std::string body(arguments);
  id webView = pageWebView(event);
  if (webView == nullptr) return;
  if (!As<WebViewPayload>(webView)->contentAlive) {
    // No page runs until the next document commits.
    Trace("page.dropped", JsonObject().String("event", event).String("reason", "web content terminated").str());
    return;
  }
  auto* configuration = As<ConfigurationPayload>(As<WebViewPayload>(webView)->configuration.get());
  // A missing configuration, a missing controller and an unregistered name all leave handler null
  // and end in the same dropped message below.
  id controller = configuration != nullptr ? configuration->userContentController.get() : nullptr;
  id handler = nullptr;
  if (auto* content = As<UserContentPayload>(controller)) {
    for (const auto& [name, h] : content->handlers) {
      if (name == kPageHandlerName) handler = h.get();
    }
  }
  // Built before the handler is tested, so that the dropped and the delivered message are recorded
  // with the same fields.
  JsonObject json;
  json.String("frame", frame).String("origin", origin);
  if (nullBody) {
    json.Null("body");
  } else {
    json.String("body", body);
  }
  if (handler == nullptr) {
    // window.webkit.messageHandlers.tarvelinde does not exist: the page's post throws.
    Trace("page.dropped", json.String("reason", "no script message handler").str());
    return;
  }
  id message = Alloc(RequireClass("WKScriptMessage"));
  auto* m = As<ScriptMessagePayload>(message);
  // script-message-null gives the message no body object at all, which is different from
  // script-message with an empty rest of line, whose body is an empty string.
  m->body = nullBody ? Strong() : Strong(NewString(body));
  // The origin is the one the scenario line names, not the one of the loaded page, so a scenario
  // can post as a foreign origin or from a subframe.
  m->frameInfo = Strong(newFrame(frame == "main", origin, webView));
  m->name = kPageHandlerName;
  m->webView = webView;
  Autorelease(message);
  Trace("page.postMessage", json.str());
  // The call is synchronous: whatever the handler records during it stands between
  // "page.postMessage" and "page.postMessage.done".
  Send<void>(handler, "userContentController:didReceiveScriptMessage:", controller, message);
  Trace("page.postMessage.done");
}

// Before the first commit the web view's url may be empty. The target frame then takes its origin
// from the address being loaded, and there is no source frame. With target "none" the target frame
// stays null, as for a link that asks for a new window.
id newNavigationAction(id webView, const std::string& target, const std::string& url) {
  id action = Alloc(RequireClass("WKNavigationAction"));
  auto* a = As<NavigationActionPayload>(action);
  std::string current = As<WebViewPayload>(webView)->url;
  if (target != "none")
    a->targetFrame = Strong(newFrame(target == "main", originOf(current.empty() ? url : current), webView));
  if (!current.empty()) a->sourceFrame = Strong(newFrame(true, originOf(current), webView));
  id nsurl = NewURL(url);
  a->request = Strong(NewRequest(nsurl));
  return Autorelease(action);
}

// Shared by navigate and navigate-null-block. The second passes the delegate a null decision
// handler instead of a block.
void navigateAction(std::string_view arguments, bool nullBlock) {
  const char* event = nullBlock ? "navigate-null-block" : "navigate";
  std::string target = TakeWord(arguments);
  parseFrame(target, event, true);
  std::string url = TakeWord(arguments);
  id webView = pageWebView(event);
  if (webView == nullptr) return;
  DecideNavigation(webView, target, url, "page", nullBlock);
}

// The delegate's answer is only recorded. Whatever web view it returns, nothing is loaded into it
// here.
void newWindowAction(std::string_view arguments) {
  std::string url = TakeWord(arguments);
  id webView = pageWebView("new-window");
  if (webView == nullptr) return;
  auto* view = As<WebViewPayload>(webView);
  id delegate = view->uiDelegate;
  const char* selector = "webView:createWebViewWithConfiguration:forNavigationAction:windowFeatures:";
  if (!RespondsTo(delegate, selector)) {
    Trace("uidelegate.createWebView", JsonObject().String("url", url).Bool("implemented", false).str());
    return;
  }
  id action = newNavigationAction(webView, "none", url);
  id features = Autorelease(Alloc(RequireClass("WKWindowFeatures")));
  Trace("uidelegate.createWebView.call", JsonObject().String("url", url).str());
  id result = Send<id>(delegate, selector, webView, view->configuration.get(), action, features);
  Trace("uidelegate.createWebView",
        JsonObject().String("url", url).Bool("implemented", true).Raw("result", ObjectJson(result)).str());
}

// The load under way fails with this error: "NSURLErrorDomain -999" is a load that the next one
// replaced, "WebKitErrorDomain 102" one that a policy decision cancelled.
void navigationFailsAction(std::string_view arguments) {
  std::string domain = TakeWord(arguments);
  std::string code = TakeWord(arguments);
  char* end = nullptr;
  long value = std::strtol(code.c_str(), &end, 10);
  // The whole word must be a number: "-999" passes, while "12x" stops at the x and fails. An empty
  // code needs its own test, because strtol then leaves end at the terminator, which looks like
  // success.
  if (domain.empty() || code.empty() || *end != '\0') ScenarioFailure("navigation-fails: needs a domain and a code");
  id webView = pageWebView("navigation-fails");
  if (webView == nullptr) return;
  std::string reason(arguments);
  // Without a reason on the line the error text is made from the two words, for example
  // "NSURLErrorDomain -999".
  if (reason.empty()) reason = domain + " " + code;
  FailProvisionalNavigation(webView, As<WebViewPayload>(webView)->url, domain, value, reason);
}

// The web content process ends (a crash, the memory limit, a kill): the page is gone. WebKit tells
// the navigation delegate; without one that answers, it loads the page again itself.
void webContentTerminatedAction(std::string_view) {
  id webView = pageWebView("web-content-terminated");
  if (webView == nullptr) return;
  auto* view = As<WebViewPayload>(webView);
  // Cleared before the delegate hears of it, so script messages are dropped from now on.
  // CommitMainFrame sets it again when the next document commits.
  view->contentAlive = false;
  id delegate = view->navigationDelegate;
  const char* selector = "webViewWebContentProcessDidTerminate:";
  Trace("webview.contentTerminated",
        JsonObject().String("url", view->url).Bool("delegateAnswers", RespondsTo(delegate, selector)).str());
  if (!RespondsTo(delegate, selector)) {
    // The reload takes the ordinary decision path, so a delegate that decides on navigations is
    // asked about it too. The source word tells it apart from a page's own navigation in the
    // trace.
    DecideNavigation(webView, "main", view->url, "reloadAfterTermination", false);
    return;
  }
  Send<void>(delegate, selector, webView);
  Trace("webview.contentTerminated.done");
}

}  // namespace

bool NetworkDown() { return networkDown.load(); }

void FailProvisionalNavigation(id webView, const std::string& url, const std::string& domain, NSInteger code,
                               const std::string& reason) {
  // WebKit reports it on a later turn of the run loop, once the load has given up.
  Strong view(webView);
  // The strings are captured by value, since the caller's references may be gone when the task
  // runs. The delegate is looked up inside the task, so the one set at that time gets the error.
  RunLoop::Main().Post([view, url, domain, code, reason] {
    auto* payload = As<WebViewPayload>(view.get());
    id delegate = payload != nullptr ? payload->navigationDelegate : nullptr;
    const char* selector = "webView:didFailProvisionalNavigation:withError:";
    Trace("navigation.failProvisional", JsonObject()
                                            .String("url", url)
                                            .String("domain", domain)
                                            .Int("code", code)
                                            .Bool("delegateAnswers", RespondsTo(delegate, selector))
                                            .str());
    if (!RespondsTo(delegate, selector)) return;
    id navigation = Autorelease(Alloc(RequireClass("WKNavigation")));
    Send<void>(delegate, selector, view.get(), navigation, NewError(domain, code, reason));
    Trace("navigation.failProvisional.done");
  });
}

void CommitMainFrame(id webView, const std::string& url) {
  // The first bytes of the new document arrive on a later turn of the run loop; only then is it
  // the web view's document, and only main-frame commits reach the delegate.
  Strong view(webView);
  RunLoop::Main().Post([view, url] {
    auto* payload = As<WebViewPayload>(view.get());
    if (payload == nullptr) return;
    // The url and contentAlive are updated before the delegate is called, so code that runs in
    // didCommitNavigation already meets the new document. This is also what ends the dropped state
    // after a web content termination.
    payload->url = url;
    payload->contentAlive = true;
    id delegate = payload->navigationDelegate;
    const char* selector = "webView:didCommitNavigation:";
    Trace("webview.commit",
          JsonObject().String("url", url).Bool("delegateAnswers", RespondsTo(delegate, selector)).str());
    if (!RespondsTo(delegate, selector)) return;
    id navigation = Autorelease(Alloc(RequireClass("WKNavigation")));
    Send<void>(delegate, selector, view.get(), navigation);
    Trace("webview.commit.done");
  });
}

// The common path for page navigations and reloads: record the action, ask the delegate, then
// check that it answered. The answer itself is handled in decide, normally while the delegate call
// is still running, and a main-frame commit or failure follows on a later turn of the run loop.
void DecideNavigation(id webView, const std::string& target, const std::string& url, const char* source,
                      bool nullBlock) {
  auto* view = As<WebViewPayload>(webView);
  id delegate = view->navigationDelegate;
  const char* selector = "webView:decidePolicyForNavigationAction:decisionHandler:";
  Trace("navigation.action", JsonObject().String("url", url).String("target", target).String("source", source).str());
  if (!RespondsTo(delegate, selector)) {
    // Without a delegate that decides, WebKit allows.
    Trace("navigation.noDelegate", JsonObject().String("url", url).str());
    if (target == "main") CommitMainFrame(webView, url);
    return;
  }
  id action = newNavigationAction(webView, target, url);
  DecisionBlock* block = nullptr;
  if (!nullBlock) {
    auto owned = std::make_unique<DecisionBlock>();
    // The raw pointer stays valid after the move below, because only ownership passes to
    // decisionBlocks and the block itself does not move.
    block = owned.get();
    block->isa = blockClass;
    block->flags = kBlockHasSignature;
    block->reserved = 0;
    block->invoke = decide;
    block->descriptor = &decisionDescriptor;
    block->url = url;
    block->target = target;
    block->webView = Strong(webView);
    decisionBlocks().push_back(std::move(owned));
  }
  SendSel<void>(delegate, sel_registerName(selector), webView, action, static_cast<void*>(block));
  // With a null handler there is no block to count on, so calls is recorded as 0 and the check for
  // a missing answer below is skipped.
  Trace("navigation.returned", JsonObject()
                                   .String("url", url)
                                   .Bool("nullBlock", nullBlock)
                                   .Int("calls", block != nullptr ? block->calls : 0)
                                   .str());
  // A handler that the delegate neither called nor kept is released here, and WebKit raises for it.
  // No delegate here keeps one for later: the stand-in's blocks cannot be copied.
  if (block != nullptr && block->calls == 0) {
    Crash("*** Completion handler passed to -[" + ClassName(delegate) +
          " webView:decidePolicyForNavigationAction:decisionHandler:] was not called");
  }
}

// A server-trust challenge of a TLS connection to host, whose certificate signer signed, as WebKit
// sends it to the navigation delegate; without the delegate method WebKit handles it by its
// defaults. The answer is recorded with its disposition and whether it carries a credential for the
// challenge's own trust; a second answer ends the process, as WebKit raises for it.
struct ChallengeBlock {
  // The same leading layout as DecisionBlock, except that invoke takes a credential as a third
  // argument. New captures belong after descriptor here as well.
  void* isa;
  int32_t flags;
  int32_t reserved;
  void (*invoke)(void*, NSInteger, id);
  const BlockDescriptor* descriptor;
  // captured
  std::string host;
  // Stored when the challenge is sent, so the message about a second answer can name the class
  // without going back to the delegate.
  std::string delegateClass;
  Strong trust;
  int calls = 0;
};
// Three arguments of 8 bytes each make 24: the block at 0, the disposition at 8 and the credential
// object at 16.
const BlockDescriptor challengeDescriptor{0, sizeof(ChallengeBlock), "v24@?0q8@\"NSURLCredential\"16"};

std::vector<std::unique_ptr<ChallengeBlock>>& challengeBlocks() {
  static auto* blocks = new std::vector<std::unique_ptr<ChallengeBlock>>;
  return *blocks;
}

// Records the answer but does not evaluate the trust or start a load. credentialForTrust compares
// object identity, so it is false for a null credential and for one that carries a different trust
// object.
void answerChallenge(void* literal, NSInteger disposition, id credential) {
  auto* block = static_cast<ChallengeBlock*>(literal);
  RequireMainThread("WKNavigationDelegate authentication challenge handler");
  ++block->calls;
  auto* c = As<CredentialPayload>(credential);
  Trace("auth.answer", JsonObject()
                           .String("host", block->host)
                           .Int("disposition", disposition)
                           .Bool("credential", credential != nullptr)
                           .Bool("credentialForTrust", c != nullptr && c->trust.get() == block->trust.get())
                           .Int("call", block->calls)
                           .str());
  if (block->calls > 1) {
    Crash("*** Completion handler passed to -[" + block->delegateClass +
          " webView:didReceiveAuthenticationChallenge:completionHandler:] was called more than once");
  }
}

void authChallengeAction(std::string_view arguments) {
  std::string host = TakeWord(arguments);
  std::string signer = TakeWord(arguments);
  if (host.empty() || signer.empty()) ScenarioFailure("auth-challenge: HOST SIGNER expected");
  id view = CurrentWebView();
  // Unlike the page events, which are dropped, a challenge without a web view fails the scenario.
  if (view == nullptr) ScenarioFailure("auth-challenge: no web view yet");
  id delegate = As<WebViewPayload>(view)->navigationDelegate;
  const char* selector = "webView:didReceiveAuthenticationChallenge:completionHandler:";
  if (!RespondsTo(delegate, selector)) {
    Trace("auth.default", JsonObject().String("host", host).str());
    return;
  }
  // One trust object goes into both the protection space and the block. answerChallenge depends on
  // this when it compares the credential's trust with the block's.
  id trust = NewServerTrust(host, signer);
  id space = Autorelease(Alloc(RequireClass("NSURLProtectionSpace")));
  auto* s = As<ProtectionSpacePayload>(space);
  s->authenticationMethod = "NSURLAuthenticationMethodServerTrust";
  s->host = host;
  s->serverTrust = Strong(trust);
  id challenge = Autorelease(Alloc(RequireClass("NSURLAuthenticationChallenge")));
  As<AuthenticationChallengePayload>(challenge)->protectionSpace = Strong(space);

  auto owned = std::make_unique<ChallengeBlock>();
  ChallengeBlock* block = owned.get();
  block->isa = blockClass;
  block->flags = kBlockHasSignature;
  block->reserved = 0;
  block->invoke = answerChallenge;
  block->descriptor = &challengeDescriptor;
  block->host = host;
  block->delegateClass = ClassName(delegate);
  block->trust = Strong(trust);
  challengeBlocks().push_back(std::move(owned));
  // Recorded before the delegate is called, so "auth.challenge" precedes its "auth.answer" in the
  // trace.
  Trace("auth.challenge", JsonObject().String("host", host).String("signer", signer).str());
  SendSel<void>(delegate, sel_registerName(selector), view, challenge, static_cast<void*>(block));
  // The answer has to come before the delegate method returns; one given later would be too late
  // for this test.
  if (block->calls == 0) {
    Crash("*** Completion handler passed to -[" + ClassName(delegate) + " " + selector + "] was not called");
  }
}

// Each name is the word a scenario script writes after the time, as in "at 0.3 navigate main", and
// the action parses the rest of the line itself. The small lambdas only fix the flag that
// separates the null variants from the ordinary ones.
void DefinePageEvents() {
  RegisterScenarioAction("auth-challenge", authChallengeAction);
  RegisterScenarioAction("script-message", [](std::string_view a) { postScriptMessage(a, false); });
  RegisterScenarioAction("script-message-null", [](std::string_view a) { postScriptMessage(a, true); });
  RegisterScenarioAction("navigate", [](std::string_view a) { navigateAction(a, false); });
  RegisterScenarioAction("navigate-null-block", [](std::string_view a) { navigateAction(a, true); });
  RegisterScenarioAction("new-window", newWindowAction);
  RegisterScenarioAction("network-down", networkDownAction);
  RegisterScenarioAction("navigation-fails", navigationFailsAction);
  RegisterScenarioAction("web-content-terminated", webContentTerminatedAction);
}

}  // namespace simmac
