// Foundation's stand-in classes: NSString, NSURL, NSURLRequest, NSArray, NSMutableArray,
// NSDictionary, NSNumber, NSNotification, and NSObject's perform methods on the run loop.

#include "foundation/foundation.h"

#include <unistd.h>

#include <cctype>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <vector>

#include "foundation/run_loop.h"
#include "foundation/scenario.h"
#include "runtime/trace.h"

namespace simmac {

namespace {

// Looked up once on first use and then kept, as strings are made very often. The class must be
// registered before the first call.
Class stringClass() {
  static Class c = RequireClass("NSString");
  return c;
}

id newInstance(const char* className) { return Alloc(RequireClass(className)); }

// Characters a file path may carry into a URL as they are. '%', '?' and '#' are absent on purpose:
// left bare they would read back as an escape, a query or a fragment.
bool isUnreservedInPath(unsigned char c) { return std::isalnum(c) || std::strchr("-._~/!$&'()*+,;=:@", c) != nullptr; }

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Turns %XX into one byte, so %2F gives 2 * 16 + 15 = 47, a slash. A cut-off or non-hex escape
// sets *ok to false and returns what was decoded so far. *ok is never set to true, so the caller
// must start it that way.
std::string percentDecode(std::string_view text, bool* ok) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size() || hexDigit(text[i + 1]) < 0 || hexDigit(text[i + 2]) < 0) {
      *ok = false;
      return out;
    }
    out += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
    i += 2;
  }
  return out;
}

// What URLWithString: refuses: characters that may not stand in a URL unescaped.
bool acceptableURLText(std::string_view text) {
  if (text.empty()) return false;
  for (unsigned char c : text) {
    // Refuses control characters, the space, DEL and every byte outside ASCII, besides the listed
    // punctuation.
    if (c <= 0x20 || c >= 0x7f || std::strchr("\"<>\\^`{|}", c) != nullptr) return false;
  }
  // The text must also parse, which requires a scheme, so a relative address such as "page.html"
  // is refused.
  return ParseURL(text).valid;
}

// Shortest-form UTF-8 of scalar values only: no overlong forms, no surrogates, nothing above U+10FFFF.
bool validUTF8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    size_t length = 0;
    unsigned long value = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      // C0 and C1 never get here: as lead bytes they could only encode values below 0x80, which
      // have a one-byte form.
      length = 2;
      value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      value = lead & 0x07;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      // Each following byte adds six bits. For E2 82 AC the value goes from 2 to 130 to 8364,
      // which is U+20AC.
      value = (value << 6) | (next & 0x3F);
    }
    const unsigned long least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    // The lead byte alone cannot rule out every bad form. E0 80 80 decodes to 0, below the 0x800
    // that three bytes must reach, and ED A0 80 decodes to the surrogate 0xD800.
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

// NSString
id stringWithUTF8String(id, SEL, const char* text) {
  // NULL is a programming error and ends the run, whereas bad bytes only yield nil and a trace
  // line.
  if (text == nullptr) Crash("*** +[NSString stringWithUTF8String:]: NULL cString");
  // Bytes that are not UTF-8 make no string, as on macOS.
  if (!validUTF8(text)) {
    Trace("foundation.invalidUTF8", JsonObject().Int("length", static_cast<int64_t>(std::strlen(text))).str());
    return nullptr;
  }
  return NewString(text);
}
// The pointer belongs to the string object and must not be used after that object is gone.
const char* stringUTF8String(id self, SEL) { return As<StringPayload>(self)->text.c_str(); }
NSUInteger stringLength(id self, SEL) { return As<StringPayload>(self)->text.size(); }
BOOL stringIsEqualToString(id self, SEL, id other) {
  // The payload check comes first because TextOf gives "" for an object that is not a string,
  // which would then equal an empty string.
  return other != nullptr && As<StringPayload>(other) != nullptr && TextOf(other) == TextOf(self) ? YES : NO;
}

// NSURL
id urlWithString(id, SEL, id string) {
  if (string == nullptr) return nullptr;
  std::string text = TextOf(string);
  // Refused text gives nil, not an error, so callers have to check the result.
  if (!acceptableURLText(text)) return nullptr;
  return NewURL(text);
}
id fileURLWithPath(id, SEL, id path) {
  if (path == nullptr) Crash("*** -[NSURL initFileURLWithPath:]: nil string parameter");
  return NewFileURL(TextOf(path));
}
id urlAbsoluteString(id self, SEL) { return NewString(As<URLPayload>(self)->text); }
// Parsed afresh from the stored text on each call. The result is percent-decoded and has no query,
// fragment or trailing slash, unlike absoluteString, which returns the text unchanged.
id urlPath(id self, SEL) {
  URLParts parts = ParseURL(As<URLPayload>(self)->text);
  return NewString(parts.path);
}
BOOL urlIsFileURL(id self, SEL) { return IsFileURL(As<URLPayload>(self)->text) ? YES : NO; }

// NSURLRequest
id requestWithURL(id, SEL, id url) { return NewRequest(url); }
id requestURL(id self, SEL) { return As<RequestPayload>(self)->url.get(); }

// NSArray and NSMutableArray
id arrayWithObject(id self, SEL, id obj) {
  if (obj == nullptr) Crash("*** +[NSArray arrayWithObject:]: attempt to insert nil object");
  // Here self is the class that received the message, so the same function serves NSMutableArray
  // and makes a mutable array for it.
  id array = Alloc(reinterpret_cast<Class>(self));
  As<ArrayPayload>(array)->items.emplace_back(obj);
  return Autorelease(array);
}
id arrayArray(id self, SEL) { return Autorelease(Alloc(reinterpret_cast<Class>(self))); }
id arrayWithObjectsCount(id self, SEL, const id* objects, NSUInteger count) {
  id array = Alloc(reinterpret_cast<Class>(self));
  for (NSUInteger i = 0; i < count; ++i) {
    if (objects[i] == nullptr) Crash("*** +[NSArray arrayWithObjects:count:]: attempt to insert nil object");
    As<ArrayPayload>(array)->items.emplace_back(objects[i]);
  }
  return Autorelease(array);
}
NSUInteger arrayCount(id self, SEL) { return As<ArrayPayload>(self)->items.size(); }
id arrayObjectAtIndex(id self, SEL, NSUInteger index) {
  auto& items = As<ArrayPayload>(self)->items;
  // The size is turned into a signed number before 1 is taken off, so the message for an empty
  // array says -1 and not a huge unsigned value.
  if (index >= items.size()) {
    Crash("*** -[NSArray objectAtIndex:]: index " + std::to_string(index) + " beyond bounds [0 .. " +
          std::to_string(static_cast<long>(items.size()) - 1) + "]");
  }
  // The array keeps its reference and the caller gets none, so an item kept beyond the array's
  // life must be retained.
  return items[index].get();
}
void mutableArrayAddObject(id self, SEL, id obj) {
  if (obj == nullptr) Crash("*** -[NSMutableArray addObject:]: object cannot be nil");
  As<ArrayPayload>(self)->items.emplace_back(obj);
}

// NSDictionary
id dictionaryWithObjectForKey(id self, SEL, id object, id key) {
  if (object == nullptr || key == nullptr) Crash("*** +[NSDictionary dictionaryWithObject:forKey:]: nil object or key");
  id dictionary = Alloc(reinterpret_cast<Class>(self));
  // Holds references to both the key and the value. The key object is not copied.
  As<DictionaryPayload>(dictionary)->entries.emplace_back(Strong(key), Strong(object));
  return Autorelease(dictionary);
}

id dictionaryEmpty(id self, SEL) { return Autorelease(Alloc(reinterpret_cast<Class>(self))); }
// Looks the key up by its text, so a different string object with equal characters finds the
// entry.
id dictionaryObjectForKey(id self, SEL, id key) { return DictionaryValue(self, TextOf(key)); }
NSUInteger dictionaryCount(id self, SEL) { return As<DictionaryPayload>(self)->entries.size(); }

// NSNumber
id numberWithBool(id self, SEL, BOOL value) {
  id number = Alloc(reinterpret_cast<Class>(self));
  As<NumberPayload>(number)->isBool = true;
  // Any non-zero input is stored as 1, so integerValue of a boolean number is 0 or 1.
  As<NumberPayload>(number)->value = value != 0;
  return Autorelease(number);
}
id numberWithInteger(id self, SEL, NSInteger value) {
  id number = Alloc(reinterpret_cast<Class>(self));
  As<NumberPayload>(number)->value = value;
  return Autorelease(number);
}
BOOL numberBoolValue(id self, SEL) { return As<NumberPayload>(self)->value != 0 ? YES : NO; }
NSInteger numberIntegerValue(id self, SEL) { return As<NumberPayload>(self)->value; }

// NSNotification
id notificationName(id self, SEL) { return NewString(As<NotificationPayload>(self)->name); }
id notificationObject(id self, SEL) { return As<NotificationPayload>(self)->object.get(); }

// NSError
id errorDomain(id self, SEL) { return NewString(As<ErrorPayload>(self)->domain); }
NSInteger errorCode(id self, SEL) { return As<ErrorPayload>(self)->code; }
id errorLocalizedDescription(id self, SEL) { return NewString(As<ErrorPayload>(self)->description); }

// NSObject (NSThreadPerformAdditions, NSDelayedPerforming)
void sendWithObject(id target, SEL selector, id argument) { SendSel<void>(target, selector, argument); }

// The scenario's perform hold: work performed on the main thread from other threads is kept back
// until the release, as if the main thread were busy elsewhere.
struct PerformHold {
  // Guards both held and kept, which are touched by the main thread and by any thread that
  // performs work on it.
  std::mutex mu;
  bool held = false;
  std::vector<std::function<void()>> kept;
};
PerformHold& performHold() {
  // Allocated once and never freed, so a thread still running while the process exits does not
  // meet a destroyed mutex.
  static auto* hold = new PerformHold;
  return *hold;
}

// Queues work for the main run loop. Only work from other threads can be held back; what the main
// thread posts itself goes straight to the queue even during a hold.
void postToMainThread(std::function<void()> work, const char* selector) {
  if (!IsMainThread()) {
    PerformHold& hold = performHold();
    std::unique_lock lock(hold.mu);
    if (hold.held) {
      hold.kept.push_back(std::move(work));
      // Released before tracing, so other threads do not wait on the hold while the line is
      // written.
      lock.unlock();
      Trace("perform.held", JsonObject().String("selector", selector).str());
      return;
    }
  }
  RunLoop::Main().Post(std::move(work));
}

void performHoldAction(std::string_view) {
  std::lock_guard lock(performHold().mu);
  performHold().held = true;
  Trace("perform.hold");
}

// Ends the hold and posts the kept work in the order it arrived.
void performReleaseAction(std::string_view) {
  std::vector<std::function<void()>> kept;
  {
    std::lock_guard lock(performHold().mu);
    performHold().held = false;
    // Taking the list in the same locked step that clears held means nothing can be added to it
    // afterwards and be left behind. The posting then happens without the lock.
    kept.swap(performHold().kept);
  }
  Trace("perform.release", JsonObject().Int("kept", static_cast<int64_t>(kept.size())).str());
  for (auto& work : kept) RunLoop::Main().Post(std::move(work));
}

// Three ways lead to the target: a waiting call on the main thread runs at once, a call that does
// not wait is queued, and a waiting call from another thread is queued and blocks until the work
// has run. The trace line is written first in all three cases.
void performOnMainThread(id self, SEL, SEL selector, id argument, BOOL wait) {
  Trace("perform.onMainThread", JsonObject()
                                    .String("target", ClassName(self))
                                    .String("selector", sel_getName(selector))
                                    .Bool("wait", wait != 0)
                                    .Bool("fromMainThread", IsMainThread())
                                    .str());
  // Foundation hands the run loop modes on as an autoreleased array: a thread that performs
  // without a pool of its own leaks it, as on macOS.
  (void)NewArray({NewString("kCFRunLoopCommonModes")});
  // Queueing here would hang: the main thread would wait for work that only its own run loop can
  // carry out.
  if (wait && IsMainThread()) {
    sendWithObject(self, selector, argument);
    return;
  }
  // These references travel into the queued closure, so the target and argument stay alive until
  // the message is sent, even if the caller releases them right after this call.
  Strong target(self), arg(argument);
  if (!wait) {
    postToMainThread([target, arg, selector] { sendWithObject(target.get(), selector, arg.get()); },
                     sel_getName(selector));
    return;
  }
  struct Done {
    std::mutex mu;
    std::condition_variable cv;
    bool done = false;
  };
  // Shared by the waiting thread and the queued closure, so the mutex and condition stay valid
  // until both have finished with them, whichever is last.
  auto done = std::make_shared<Done>();
  postToMainThread(
      [target, arg, selector, done] {
        sendWithObject(target.get(), selector, arg.get());
        std::lock_guard lock(done->mu);
        // Set under the lock and only after the method has returned, so the waiting thread sees
        // all of its effects.
        done->done = true;
        done->cv.notify_all();
      },
      sel_getName(selector));
  std::unique_lock lock(done->mu);
  // The condition is tested before sleeping and after each wake-up, which covers work that
  // finished early as well as spurious wake-ups. During a perform hold this blocks until
  // perform-release.
  done->cv.wait(lock, [&] { return done->done; });
}

void performAfterDelay(id self, SEL, SEL selector, id argument, double delay) {
  // Only the main thread runs a run loop in this simulation; elsewhere the timer would never fire.
  RequireMainThread("-[NSObject performSelector:withObject:afterDelay:]");
  // Records the target's number as well as its class, so timers of two objects of one class can be
  // told apart in the trace.
  Trace("timer.schedule", JsonObject()
                              .String("target", ClassName(self))
                              .Int("targetId", static_cast<int64_t>(ObjectNumber(self)))
                              .String("selector", sel_getName(selector))
                              .Raw("object", ObjectJson(argument))
                              .Number("delay", delay)
                              .str());
  // Keeps both objects alive until the timer has fired, as Foundation does for delayed performs.
  Strong target(self), arg(argument);
  RunLoop::Main().After(delay, [target, arg, selector] {
    // Written before the message is sent, so whatever the method traces comes after its timer.fire
    // line.
    Trace("timer.fire",
          JsonObject().String("target", ClassName(target.get())).String("selector", sel_getName(selector)).str());
    sendWithObject(target.get(), selector, arg.get());
  });
}

// Sends at once on the calling thread and passes the method's result back, with no run loop
// involved.
id performWithObject(id self, SEL, SEL selector, id argument) { return SendSel<id>(self, selector, argument); }

// Runs at load time, before main, and needs NSObject to be registered already. Besides the classes
// it registers the two perform-hold actions under the names a scenario uses.
__attribute__((constructor)) void defineFoundation() {
  Class object = RequireClass("NSObject");
  // In the type string, v is the result, @ and the first colon are self and the selector being
  // called; the second colon is the selector to perform, followed by its argument and the wait
  // flag.
  InstanceMethod(object, "performSelectorOnMainThread:withObject:waitUntilDone:", performOnMainThread, "v@::@B");
  InstanceMethod(object, "performSelector:withObject:afterDelay:", performAfterDelay, "v@::@d");
  InstanceMethod(object, "performSelector:withObject:", performWithObject, "@@::@");
  RegisterScenarioAction("perform-hold", performHoldAction);
  RegisterScenarioAction("perform-release", performReleaseAction);

  Class string = DefineClass("NSString", "NSObject", MakePayload<StringPayload>);
  ClassMethod(string, "stringWithUTF8String:", stringWithUTF8String, "@#:r*");
  InstanceMethod(string, "UTF8String", stringUTF8String, "r*@:");
  InstanceMethod(string, "length", stringLength, "Q@:");
  InstanceMethod(string, "isEqualToString:", stringIsEqualToString, "B@:@");

  Class url = DefineClass("NSURL", "NSObject", MakePayload<URLPayload>);
  ClassMethod(url, "URLWithString:", urlWithString, "@#:@");
  ClassMethod(url, "fileURLWithPath:", fileURLWithPath, "@#:@");
  InstanceMethod(url, "absoluteString", urlAbsoluteString, "@@:");
  InstanceMethod(url, "path", urlPath, "@@:");
  InstanceMethod(url, "isFileURL", urlIsFileURL, "B@:");

  Class request = DefineClass("NSURLRequest", "NSObject", MakePayload<RequestPayload>);
  ClassMethod(request, "requestWithURL:", requestWithURL, "@#:@");
  InstanceMethod(request, "URL", requestURL, "@@:");

  Class array = DefineClass("NSArray", "NSObject", MakePayload<ArrayPayload>);
  ClassMethod(array, "arrayWithObject:", arrayWithObject, "@#:@");
  ClassMethod(array, "array", arrayArray, "@#:");
  ClassMethod(array, "arrayWithObjects:count:", arrayWithObjectsCount, "@#:^@Q");
  InstanceMethod(array, "count", arrayCount, "Q@:");
  InstanceMethod(array, "objectAtIndex:", arrayObjectAtIndex, "@@:Q");
  // Names no payload maker of its own and builds on NSArray, whose ArrayPayload addObject: appends
  // to. NSArray must therefore be defined first.
  Class mutableArray = DefineClass("NSMutableArray", "NSArray");
  InstanceMethod(mutableArray, "addObject:", mutableArrayAddObject, "v@:@");

  Class dictionary = DefineClass("NSDictionary", "NSObject", MakePayload<DictionaryPayload>);
  ClassMethod(dictionary, "dictionaryWithObject:forKey:", dictionaryWithObjectForKey, "@#:@@");
  ClassMethod(dictionary, "dictionary", dictionaryEmpty, "@#:");
  InstanceMethod(dictionary, "objectForKey:", dictionaryObjectForKey, "@@:@");
  InstanceMethod(dictionary, "count", dictionaryCount, "Q@:");

  Class number = DefineClass("NSNumber", "NSObject", MakePayload<NumberPayload>);
  ClassMethod(number, "numberWithBool:", numberWithBool, "@#:B");
  ClassMethod(number, "numberWithInteger:", numberWithInteger, "@#:q");
  InstanceMethod(number, "boolValue", numberBoolValue, "B@:");
  InstanceMethod(number, "integerValue", numberIntegerValue, "q@:");

  Class error = DefineClass("NSError", "NSObject", MakePayload<ErrorPayload>);
  InstanceMethod(error, "domain", errorDomain, "@@:");
  InstanceMethod(error, "code", errorCode, "q@:");
  InstanceMethod(error, "localizedDescription", errorLocalizedDescription, "@@:");

  Class notification = DefineClass("NSNotification", "NSObject", MakePayload<NotificationPayload>);
  InstanceMethod(notification, "name", notificationName, "@@:");
  InstanceMethod(notification, "object", notificationObject, "@@:");
}

}  // namespace

// Copies the text into a new autoreleased string. Unlike stringWithUTF8String: it does not check
// the encoding, so the caller answers for valid UTF-8.
id NewString(std::string_view text) {
  id s = Alloc(stringClass());
  As<StringPayload>(s)->text = std::string(text);
  return Autorelease(s);
}

id NewData(std::string_view bytes) {
  id data = newInstance("NSData");
  As<DataPayload>(data)->bytes = std::string(bytes);
  return Autorelease(data);
}

// Gives null for nil and for objects that are not data, which keeps those apart from empty data.
// The pointer is into the object and lives no longer than it does.
const std::string* DataBytes(id data) {
  auto* payload = data != nullptr ? As<DataPayload>(data) : nullptr;
  return payload != nullptr ? &payload->bytes : nullptr;
}

id NewURL(std::string_view absoluteText) {
  id url = newInstance("NSURL");
  As<URLPayload>(url)->text = std::string(absoluteText);
  return Autorelease(url);
}

id NewFileURL(std::string_view path) {
  std::string absolute(path);
  if (absolute.empty() || absolute[0] != '/') {
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) != nullptr) absolute = std::string(cwd) + "/" + absolute;
  }
  std::string text = "file://";
  // Reading bytes as unsigned keeps the escape at two digits for bytes of 0x80 and above: the
  // UTF-8 pair C3 A9 becomes %C3%A9. The buffer's four bytes hold the percent sign, two digits and
  // the closing zero.
  for (unsigned char c : absolute) {
    if (isUnreservedInPath(c)) {
      text += static_cast<char>(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      text += escaped;
    }
  }
  return NewURL(text);
}

id NewRequest(id url) {
  id request = newInstance("NSURLRequest");
  As<RequestPayload>(request)->url = Strong(url);
  return Autorelease(request);
}

id NewArray(const std::vector<id>& items) {
  id array = newInstance("NSArray");
  for (id item : items) As<ArrayPayload>(array)->items.emplace_back(item);
  return Autorelease(array);
}

id NewNotification(std::string_view name, id object) {
  id n = newInstance("NSNotification");
  As<NotificationPayload>(n)->name = std::string(name);
  As<NotificationPayload>(n)->object = Strong(object);
  return Autorelease(n);
}

id NewError(std::string_view domain, NSInteger code, std::string_view localizedDescription) {
  id error = newInstance("NSError");
  auto* e = As<ErrorPayload>(error);
  e->domain = std::string(domain);
  e->code = code;
  e->description = std::string(localizedDescription);
  return Autorelease(error);
}

// Returns "" for anything that is not a string, so a caller that must tell this from an empty
// string has to check the payload itself.
std::string TextOf(id string) {
  auto* payload = As<StringPayload>(string);
  return payload == nullptr ? std::string() : payload->text;
}

std::string URLText(id url) {
  auto* payload = As<URLPayload>(url);
  return payload == nullptr ? std::string() : payload->text;
}

// The returned pointers carry no references of their own; they hold as long as the array keeps its
// items.
std::vector<id> ArrayItems(id array) {
  std::vector<id> items;
  if (auto* payload = As<ArrayPayload>(array)) {
    for (const Strong& item : payload->items) items.push_back(item.get());
  }
  return items;
}

id DictionaryValue(id dictionary, std::string_view key) {
  auto* payload = As<DictionaryPayload>(dictionary);
  if (payload == nullptr) return nullptr;
  for (const auto& [k, v] : payload->entries) {
    // Keys that are not strings are skipped explicitly, because their TextOf would be "" and match
    // an empty key. If a key occurs twice, the first entry wins.
    if (As<StringPayload>(k.get()) != nullptr && TextOf(k.get()) == key) return v.get();
  }
  return nullptr;
}

bool BoolValue(id number) {
  auto* payload = As<NumberPayload>(number);
  return payload != nullptr && payload->value != 0;
}

URLParts ParseURL(std::string_view text) {
  URLParts parts;
  size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return parts;
  for (size_t i = 0; i < colon; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    bool ok = std::isalpha(c) || (i > 0 && (std::isdigit(c) || c == '+' || c == '-' || c == '.'));
    // A scheme starts with a letter and goes on with letters, digits, '+', '-' or '.'. It is
    // stored in lower case, so later comparisons need only one spelling.
    if (!ok) return parts;
    parts.scheme += static_cast<char>(std::tolower(c));
  }
  std::string_view rest = text.substr(colon + 1);
  size_t end = rest.find_first_of("?#");
  std::string_view hierarchical = rest.substr(0, end);
  // Without "//" there is no host and everything after the scheme is the path, as in "mailto:x".
  std::string_view pathText = hierarchical;
  if (hierarchical.substr(0, 2) == "//") {
    std::string_view authority = hierarchical.substr(2);
    size_t slash = authority.find('/');
    pathText = slash == std::string_view::npos ? std::string_view() : authority.substr(slash);
    authority = authority.substr(0, slash);
    // The last '@' ends the user information, so whatever precedes it can never be mistaken for
    // the host.
    size_t at = authority.rfind('@');
    if (at != std::string_view::npos) authority = authority.substr(at + 1);
    size_t portColon = authority.rfind(':');
    // An authority with a bracket, such as [::1], is left whole, since its colons belong to the
    // address.
    if (portColon != std::string_view::npos && authority.find(']') == std::string_view::npos) {
      std::string_view port = authority.substr(portColon + 1);
      authority = authority.substr(0, portColon);
      // A colon with nothing after it is accepted and leaves the port at its default.
      if (!port.empty()) {
        long value = 0;
        for (char c : port) {
          if (c < '0' || c > '9' || value > 65535) return parts;
          value = value * 10 + (c - '0');
        }
        parts.port = value;
      }
    }
    parts.host = std::string(authority);
  }
  bool ok = true;
  // Decoding comes after splitting, so an escaped %3F or %2F becomes part of the path text and
  // never acts as a separator.
  parts.path = percentDecode(pathText, &ok);
  if (!ok) return parts;
  // NSURL's path drops one trailing slash, except for the root.
  if (parts.path.size() > 1 && parts.path.back() == '/') parts.path.pop_back();
  parts.valid = true;
  return parts;
}

bool IsFileURL(std::string_view text) { return ParseURL(text).scheme == "file"; }

// Describes an object in the trace by class and number, or as null for nil. The result is finished
// JSON, so it is inserted with Raw and not as a string.
std::string ObjectJson(id obj) {
  if (obj == nullptr) return "null";
  return JsonObject().String("class", ClassName(obj)).Int("id", static_cast<int64_t>(ObjectNumber(obj))).str();
}

}  // namespace simmac

namespace simmac {

// Registers a protocol unless the environment says it should be missing, so a test can see how the
// viewer copes without it.
void DefineFrameworkProtocol(const char* name) {
  const char* omitted = std::getenv("SIMMAC_OMIT_PROTOCOLS");
  // Commas around the list and around the name make only whole entries match: with "NSFooBar"
  // listed, a search for ",NSFoo," finds nothing.
  std::string list = omitted != nullptr ? std::string(",") + omitted + "," : std::string();
  const char* added = std::getenv("SIMMAC_WITH_PROTOCOLS");
  std::string extra = added != nullptr ? std::string(",") + added + "," : std::string();
  // The runtime only knows a protocol that some loaded binary references; nothing on macOS
  // references NSApplicationDelegate, so it is missing unless asked for.
  const bool unreferenced = std::string_view(name) == "NSApplicationDelegate" &&
                            extra.find(std::string(",") + name + ",") == std::string::npos;
  // The omit list is checked independently of the added one, so a name in both is left out. The
  // trace line shows that the gap was intended.
  if (unreferenced || list.find(std::string(",") + name + ",") != std::string::npos) {
    Trace("runtime.protocolOmitted", JsonObject().String("name", name).str());
    return;
  }
  DefineProtocol(name);
}

}  // namespace simmac
