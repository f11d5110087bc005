#include "viewer/reply_script.h"

#include <gtest/gtest.h>

#include <string>

namespace tv::viewer {
namespace {

TEST(ReplyScript, PrefixJsonAndClosingParenthesisOnly) {
  connector::Response hello;
  hello.RID = 5;
  EXPECT_EQ(ReplyScript(hello), "window.__tarvelindeNativeReply && window.__tarvelindeNativeReply({\"rid\":5})");
  connector::Response busy;
  busy.RID = 7;
  busy.Error = "Lokaler Viewer ist ausgelastet";
  EXPECT_EQ(ReplyScript(busy), std::string(kReplyPrefix) + R"({"rid":7,"error":"Lokaler Viewer ist ausgelastet"}))");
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
  for (const auto* response : {&read, &error, &read}) {
    ReplyScriptInto(*response, out);
    EXPECT_EQ(out, ReplyScript(*response));
  }
  EXPECT_EQ(out, std::string(kReplyPrefix) + R"({"rid":3,"data":"YWJj"}))");
}

}  // namespace
}  // namespace tv::viewer
