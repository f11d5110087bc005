/*
 * Builds the reply script in a single string; ReplyScript is ReplyScriptInto with a fresh one.
 */
#include "viewer/reply_script.h"

#include <cstring>

#include "connector/wire_json.h"

namespace tv::viewer {

std::string ReplyScript(const connector::Response& response) {
  std::string script;
  ReplyScriptInto(response, script);
  return script;
}

void ReplyScriptInto(const connector::Response& response, std::string& out) {
  const size_t prefix = std::strlen(kReplyPrefix);
  out.clear();
  // The 1 is for the closing parenthesis; reserving up front spares the appends from growing the
  // string in steps.
  out.reserve(prefix + connector::ResponseJsonRoom(response) + 1);
  out.append(kReplyPrefix, prefix);
  connector::AppendResponseJson(response, out);
  out.push_back(')');
}

}  // namespace tv::viewer
