/*
 * Defines small Objective-C classes in the simulated runtime and makes objects of them. The
 * classes share one payload struct, and each binds its selectors to functions on the fields it
 * uses, so an object is described by the values its maker fills in. The first maker called
 * triggers classes(), which registers all of them once; make() then allocates, keeps and fills the
 * object.
 */
#include "test_objects.h"

#include <vector>

namespace tv::viewer::mac::testing {

namespace {

// What a field means depends on the class: first is the address string of a URL, the URL of a
// request, the origin of a frame, the target frame of an action and the frame of a message. number
// is a port or a count of closes.
struct Fields : simmac::Payload {
  std::string text;
  std::string host;
  long number = 0;
  BOOL flag = NO;
  id first = nullptr;
  id second = nullptr;
};

Fields* fields(id self) { return simmac::As<Fields>(self); }

// The pointer leads into the object's own text, so it holds as long as that text is neither
// changed nor destroyed.
const char* utf8String(id self, SEL) { return fields(self)->text.c_str(); }
id first(id self, SEL) { return fields(self)->first; }
id second(id self, SEL) { return fields(self)->second; }
BOOL flag(id self, SEL) { return fields(self)->flag; }
NSInteger number(id self, SEL) { return fields(self)->number; }
id protocolString(id self, SEL) { return testString(fields(self)->text); }
id hostString(id self, SEL) { return testString(fields(self)->host); }
void performClose(id self, SEL, id) { ++fields(self)->number; }

Class defineClass(const char* name) { return simmac::DefineClass(name, "NSObject", simmac::MakePayload<Fields>); }

struct TestClasses {
  Class string = defineClass("ShellTestString");
  Class url = defineClass("ShellTestURL");
  Class request = defineClass("ShellTestRequest");
  Class frame = defineClass("ShellTestFrame");
  Class origin = defineClass("ShellTestOrigin");
  Class action = defineClass("ShellTestAction");
  Class message = defineClass("ShellTestScriptMessage");
  Class window = defineClass("ShellTestWindow");

  TestClasses() {
    // The last argument is the Objective-C type encoding and has to fit the function: r* is a
    // returned const char*, @ an object, : the selector, B a bool, q a 64-bit integer and v no
    // result.
    simmac::InstanceMethod(string, "UTF8String", utf8String, "r*@:");
    simmac::InstanceMethod(url, "absoluteString", first, "@@:");
    simmac::InstanceMethod(request, "URL", first, "@@:");
    simmac::InstanceMethod(frame, "isMainFrame", flag, "B@:");
    simmac::InstanceMethod(frame, "securityOrigin", first, "@@:");
    simmac::InstanceMethod(origin, "protocol", protocolString, "@@:");
    simmac::InstanceMethod(origin, "host", hostString, "@@:");
    simmac::InstanceMethod(origin, "port", number, "q@:");
    simmac::InstanceMethod(action, "targetFrame", first, "@@:");
    simmac::InstanceMethod(action, "request", second, "@@:");
    simmac::InstanceMethod(message, "frameInfo", first, "@@:");
    simmac::InstanceMethod(message, "body", second, "@@:");
    simmac::InstanceMethod(window, "performClose:", performClose, "v@:@");
  }
};

const TestClasses& classes() {
  static const TestClasses defined;
  return defined;
}

// Test objects live until the test program ends.
id make(Class cls, const std::function<void(Fields&)>& fill) {
  // Allocated with new and never deleted, so the list outlasts the destruction of static objects
  // at exit.
  static auto* kept = new std::vector<id>;
  id object = simmac::Alloc(cls);
  kept->push_back(object);
  fill(*fields(object));
  return object;
}

}  // namespace

id testString(const std::string& text) {
  return make(classes().string, [&](Fields& f) { f.text = text; });
}
id testURL(id absoluteString) {
  return make(classes().url, [&](Fields& f) { f.first = absoluteString; });
}
id testRequest(id url) {
  return make(classes().request, [&](Fields& f) { f.first = url; });
}
id testFrame(bool mainFrame, id securityOrigin) {
  return make(classes().frame, [&](Fields& f) {
    f.flag = mainFrame ? YES : NO;
    f.first = securityOrigin;
  });
}
id testOrigin(const std::string& protocol, const std::string& host, long port) {
  return make(classes().origin, [&](Fields& f) {
    f.text = protocol;
    f.host = host;
    f.number = port;
  });
}
id testAction(id targetFrame, id request) {
  return make(classes().action, [&](Fields& f) {
    f.first = targetFrame;
    f.second = request;
  });
}
id testScriptMessage(id frameInfo, id body) {
  return make(classes().message, [&](Fields& f) {
    f.first = frameInfo;
    f.second = body;
  });
}
id testWindow() {
  return make(classes().window, [](Fields&) {});
}
// Reads the counter that performClose: raises from 0; window has to come from testWindow(), as an
// origin keeps its port in the same field.
int performCloseCount(id window) { return static_cast<int>(fields(window)->number); }

}  // namespace tv::viewer::mac::testing
