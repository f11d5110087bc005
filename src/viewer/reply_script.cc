#include "viewer/reply_script.h"

#include "connector/wire_json.h"

namespace tv::viewer {

std::string ReplyScript(const connector::Response& response, std::string_view prefix) {
  std::string script;
  ReplyScriptInto(prefix, response, script);
  return script;
}

void ReplyScriptInto(std::string_view prefix, const connector::Response& response, std::string& out) {
  out.clear();
  out.reserve(prefix.size() + connector::ResponseJsonRoom(response) + 1);
  out.append(prefix);
  connector::AppendResponseJson(response, out);
  out.push_back(')');
}

}  // namespace tv::viewer
