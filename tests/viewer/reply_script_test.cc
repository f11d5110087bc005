#include "viewer/reply_script.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tv::viewer {
namespace {

TEST(ReplyScript, PrefixJsonAndClosingParenthesisOnly) {
  connector::Response hello;
  hello.RID = 5;
  connector::Response busy;
  busy.RID = 7;
  busy.Error = "Lokaler Viewer ist ausgelastet";
  struct Case {
    std::string_view prefix;
    const connector::Response& response;
    std::string script;
  };
  for (const auto& [prefix, response, script] : {
           Case{kReplyPrefix, hello, R"(window.__tarvelindeNativeReply && window.__tarvelindeNativeReply({"rid":5}))"},
           Case{kPlainReplyPrefix, hello, R"(window.__tarvelindeNativeReply({"rid":5}))"},
           Case{kReplyPrefix, busy,
                R"(window.__tarvelindeNativeReply && window.__tarvelindeNativeReply()"
                R"({"rid":7,"error":"Lokaler Viewer ist ausgelastet"}))"},
           Case{kPlainReplyPrefix, busy,
                R"(window.__tarvelindeNativeReply({"rid":7,"error":"Lokaler Viewer ist ausgelastet"}))"},
       }) {
    EXPECT_EQ(ReplyScript(response, prefix), script);
  }
  EXPECT_EQ(ReplyScript(hello), ReplyScript(hello, kReplyPrefix)) << "the guarded call unless told otherwise";
}

// The reply is evaluated as a script, so no text of the page may end the script element or a
// line inside the call.
TEST(ReplyScript, TextsCannotBreakOutOfTheScript) {
  connector::Response response;
  response.RID = 1;
  response.Text = "</script><script>alert(1)//\u2028\u2029";
  const std::string script = ReplyScript(response);
  EXPECT_EQ(script, std::string(kReplyPrefix) +
                        R"({"rid":1,"text":"\u003c/script\u003e\u003cscript\u003ealert(1)//\u2028\u2029"}))");
}

TEST(ReplyScript, IntoAKeptBufferReplacesWhatItHeld) {
  connector::Response read;
  read.RID = 3;
  read.Block = "abc";
  connector::Response error;
  error.RID = 4;
  error.Error = "nein";
  std::string out(100000, 'X');
  for (const auto prefix : {kReplyPrefix, kPlainReplyPrefix, kReplyPrefix}) {
    for (const auto* response : {&read, &error, &read}) {
      ReplyScriptInto(prefix, *response, out);
      EXPECT_EQ(out, ReplyScript(*response, prefix));
    }
  }
  EXPECT_EQ(out, std::string(kReplyPrefix) + R"({"rid":3,"data":"YWJj"}))");
}

}  // namespace
}  // namespace tv::viewer
