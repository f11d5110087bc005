/*
 * Builds the application's delegate class at run time from plain C++ functions and makes its
 * controller object. AppKit and WebKit call the controller; the callbacks that need state find the
 * MacShell tied to it and pass the event to the shell or its app. registerController runs the
 * steps in order: define the class, make the instance, tie the record. The MacShell must outlive
 * the callbacks, since the controller holds just its address.
 */
#include "viewer/mac/controller.h"

#include <string>
#include <utility>
#include <vector>

#include "platform/mac/foundation.h"
#include "platform/mac/objc.h"
#include "viewer/launch.h"
#include "viewer/mac/navigation_policy.h"
#include "viewer/mac/script_message.h"
#ifdef TV_TEST_TLS
#include "viewer/mac/test_trust.h"
#endif

namespace tv::viewer::mac {

using namespace platform::mac;

namespace {

// The key under which each controller keeps its record. The record is a C++ object, so it is
// associated unretained: the runtime never sends it a message.
constexpr char kRecordKey = 0;

// The address of kRecordKey is the key, not its value, so newController must use the same object.
// The result is dereferenced unchecked: the record has to be tied before a callback that reads it
// can run.
MacShell& recordOf(id self) { return *reinterpret_cast<MacShell*>(objc_getAssociatedObject(self, &kRecordKey)); }

void applicationDidFinishLaunching(id self, SEL, id) { recordOf(self).app.didFinishLaunching(); }

void applicationOpenURLs(id self, SEL, id, id urls) {
  // URLs after the first good link are not looked at.
  const NSUInteger count = NSArray::count(urls);
  // Links are tried one at a time, so one without a token does not hide a good one behind it: of
  // three where the second is the first with a token, the second is opened. If none has a token,
  // nothing happens here.
  for (NSUInteger index = 0; index < count; ++index) {
    id url = NSArray::objectAtIndex(urls, index);
    std::string address = url != nil ? utf8Text(NSURL::absoluteString(url)) : std::string();
    if (!launchToken({address}).empty()) {
      recordOf(self).app.openURLs({address});
      return;
    }
  }
}

// Closing the last window therefore ends the application, and applicationWillTerminate shuts the
// app down on the way.
BOOL applicationShouldTerminateAfterLastWindowClosed(id, SEL, id) { return YES; }

void applicationWillTerminate(id self, SEL, id) { recordOf(self).app.shutdown(); }

void userContentControllerDidReceiveScriptMessage(id self, SEL, id, id message) {
  // Checked before the text is read, so a message that fails never reaches the app.
  if (!fromPortalMainFrame(message)) return;
  recordOf(self).app.message(messageText(message));
}

void webViewDecidePolicyForNavigationAction(id self, SEL, id, id action, id decisionHandler) {
  // WebKit requires the decision handler to be called exactly once for an action; both outcomes go
  // through this one call. The shell is asked first, so a load failure page it admits is not put
  // to navigationPolicy.
  callPolicyHandler(decisionHandler,
                    recordOf(self).AdmitsLoadFailurePage(action) ? kPolicyAllow : navigationPolicy(action));
}

// Provisional means that no document of this navigation was committed yet.
void webViewDidFailProvisionalNavigation(id self, SEL, id, id, id error) { recordOf(self).ShowLoadFailure(error); }

// WebKit sends it for main-frame navigations only: each is a new document, which never asked what
// the one before it asked.
void webViewDidCommitNavigation(id self, SEL, id, id) { recordOf(self).DocumentCommitted(); }

void webViewWebContentProcessDidTerminate(id self, SEL, id) { recordOf(self).WebContentEnded(); }

#ifdef TV_TEST_TLS
void webViewDidReceiveAuthenticationChallenge(id self, SEL, id, id challenge, id completionHandler) {
  AnswerTestChallenge(challenge, completionHandler, recordOf(self).loader());
}
#endif

// Answering nil makes no new web view; the address that asked for one goes to openExternal
// instead.
id webViewCreateWebView(id, SEL, id, id, id action, id) {
  openExternal(urlOf(action));
  return nil;
}

void drainQueue(id self, SEL, id) { recordOf(self).app.drain(); }

void noLaunchLink(id self, SEL, id) { recordOf(self).app.noLaunchLink(); }

// The type encoding of a method that answers a BOOL and takes one object: "B@:@" on arm64, "c@:@"
// on x86-64.
constexpr char kBoolOfObjectTypes[] = {kBoolEncoding, '@', ':', '@', '\0'};

// One row for class_addMethod. The types give the result, the receiver, the selector and then the
// arguments: "v@:@@" returns nothing and takes two objects, and "@?" is a block. The runtime does
// not check them against the function, so both must be changed together.
struct MethodEntry {
  const char* selector;
  IMP entry;
  const char* types;
};

// The cast drops the signature. The caller jumps straight to the function with the arguments its
// selector implies, so a wrong parameter list shows up neither here nor at registration.
template <class Function>
IMP entryOf(Function* function) {
  return reinterpret_cast<IMP>(function);
}

const std::vector<MethodEntry>& controllerMethods() {
  static const std::vector<MethodEntry> methods{
      {"applicationDidFinishLaunching:", entryOf(applicationDidFinishLaunching), "v@:@"},
      {"application:openURLs:", entryOf(applicationOpenURLs), "v@:@@"},
      {"applicationShouldTerminateAfterLastWindowClosed:", entryOf(applicationShouldTerminateAfterLastWindowClosed),
       kBoolOfObjectTypes},
      {"applicationWillTerminate:", entryOf(applicationWillTerminate), "v@:@"},
      {"userContentController:didReceiveScriptMessage:", entryOf(userContentControllerDidReceiveScriptMessage),
       "v@:@@"},
      {"webView:decidePolicyForNavigationAction:decisionHandler:", entryOf(webViewDecidePolicyForNavigationAction),
       "v@:@@@?"},
      {"webView:createWebViewWithConfiguration:forNavigationAction:windowFeatures:", entryOf(webViewCreateWebView),
       "@@:@@@@"},
      {"drainQueue:", entryOf(drainQueue), "v@:@"},
      {"noLaunchLink:", entryOf(noLaunchLink), "v@:@"},
      {"webView:didFailProvisionalNavigation:withError:", entryOf(webViewDidFailProvisionalNavigation), "v@:@@@"},
      {"webView:didCommitNavigation:", entryOf(webViewDidCommitNavigation), "v@:@@"},
      {"webViewWebContentProcessDidTerminate:", entryOf(webViewWebContentProcessDidTerminate), "v@:@"},
  };
  // Only a test build answers authentication challenges: without the method WebKit handles them
  // all by its defaults, and a product's program holds no code of the test trust.
#ifdef TV_TEST_TLS
  static const std::vector<MethodEntry> testBuildMethods = [] {
    // A copy, as the shared table is const. The extra method goes last, so the numbers in failure
    // texts stay the same for the others.
    std::vector<MethodEntry> all = methods;
    all.push_back({"webView:didReceiveAuthenticationChallenge:completionHandler:",
                   entryOf(webViewDidReceiveAuthenticationChallenge), "v@:@@@?"});
    return all;
  }();
  return testBuildMethods;
#else
  return methods;
#endif
}

constexpr const char* kProtocolNames[] = {"NSApplicationDelegate", "WKScriptMessageHandler", "WKNavigationDelegate",
                                          "WKUIDelegate"};

}  // namespace

// Works once per process: the runtime refuses a class name already in use, so another call after a
// success returns the first failure below.
Result<Class> defineControllerClass() {
  struct FoundProtocol {
    const char* name;
    Protocol* protocol;
  };
  std::vector<FoundProtocol> protocols;
  for (const char* name : kProtocolNames) {
    // A protocol this runtime does not know is left out.
    if (Protocol* protocol = objc_getProtocol(name); protocol != nullptr) protocols.push_back({name, protocol});
  }
  Class superclass = classNamed("NSObject");

  Class cls = objc_allocateClassPair(superclass, kControllerClassName, 0);
  if (cls == nullptr) {
    return Fail(std::string("Die Klasse ") + kControllerClassName + " konnte nicht angelegt werden");
  }
  // Protocols and methods are added while the class is still unregistered, so no instance can
  // exist with part of them.
  for (const FoundProtocol& found : protocols) {
    if (class_addProtocol(cls, found.protocol) == NO) {
      return Fail(std::string("Das Protokoll ") + found.name + " konnte der Klasse " + kControllerClassName +
                  " nicht hinzugef\xC3\xBCgt werden");
    }
  }
  const std::vector<MethodEntry>& methods = controllerMethods();
  for (size_t index = 0; index < methods.size(); ++index) {
    const MethodEntry& method = methods[index];
    // Refused when this class already has a method for the selector, so a selector listed twice in
    // the table fails here. The text counts from one: a failure at index 1 names method 2,
    // application:openURLs:.
    if (class_addMethod(cls, sel(method.selector), method.entry, method.types) == NO) {
      return Fail("Die Methode " + std::to_string(index + 1) + " (" + method.selector + ") konnte der Klasse " +
                  kControllerClassName + " nicht hinzugef\xC3\xBCgt werden");
    }
  }
  // A class must be registered before it is instantiated, so newController can run only after
  // this.
  objc_registerClassPair(cls);
  return cls;
}

id newController(Class cls, MacShell& record) {
  id controller = NSObject::init(NSObject::alloc(cls));
  // Assign stores the bare pointer. A retaining policy would send retain to a C++ object, which is
  // no Objective-C object.
  objc_setAssociatedObject(controller, &kRecordKey, reinterpret_cast<id>(&record),
                           std::to_underlying(AssociationPolicy::Assign));
  return controller;
}

// A failure to define the class is passed on, and no controller is made then.
Result<id> registerController(MacShell& record) {
  auto cls = defineControllerClass();
  if (!cls) return std::unexpected(cls.error());
  return newController(*cls, record);
}

}  // namespace tv::viewer::mac
