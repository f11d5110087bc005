/*
 * Wraps simulated Foundation objects in a minimal script message and checks the text messageText()
 * takes from them. messageWith() makes an autoreleased message whose body getter returns the given
 * object, so the test opens an autorelease pool before its first call.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/foundation.h"
#include "platform/mac/objc.h"
#include "runtime/simmac.h"
#include "viewer/mac/script_message.h"

namespace tv::viewer::mac {
namespace {

using platform::mac::sel;
using platform::mac::send;

// A WKScriptMessage that answers only body.
struct Body : simmac::Payload {
  id body = nullptr;
};
id bodyOf(id self, SEL) { return simmac::As<Body>(self)->body; }
id messageWith(id body) {
  // The class is defined on the first call and reused, so its name is registered once.
  static Class cls = [] {
    Class defined = simmac::DefineClass("BodyOnlyScriptMessage", "NSObject", simmac::MakePayload<Body>);
    simmac::InstanceMethod(defined, "body", bodyOf, "@@:");
    return defined;
  }();
  id message = simmac::Autorelease(simmac::Alloc(cls));
  simmac::As<Body>(message)->body = body;
  return message;
}

TEST(MessageText, TakesAStringBodyUpToItsFirstNulAndNothingElse) {
  platform::mac::AutoreleasePool pool;
  EXPECT_EQ(messageText(messageWith(simmac::NewString("{\"close\":true}"))), "{\"close\":true}");
  // The explicit length keeps the bytes after the NUL: 7 of JSON, 1 NUL and 4 of tail make 12; the
  // expected text is the first 7.
  EXPECT_EQ(messageText(messageWith(simmac::NewString(std::string("{\"a\":1}\0tail", 12)))), "{\"a\":1}");
  EXPECT_EQ(messageText(messageWith(simmac::NewString(""))), "");
  EXPECT_EQ(messageText(messageWith(nullptr)), "");
  // A number or an array is no text: it is not asked for UTF8String.
  id number = send<id>(platform::mac::classNamed("NSNumber"), sel("numberWithBool:"), static_cast<BOOL>(1));
  EXPECT_EQ(messageText(messageWith(number)), "");
  EXPECT_EQ(messageText(messageWith(simmac::NewArray({simmac::NewString("x")}))), "");
}

}  // namespace
}  // namespace tv::viewer::mac
