#include "viewer/reply_script.h"

#include <cstring>

#include "connector/wire_json.h"

namespace tv::viewer {

std::string ReplyScript(const connector::Response& response) {
  const size_t prefix = std::strlen(kReplyPrefix);
  std::string script;
  script.reserve(prefix + connector::ResponseJsonRoom(response) + 1);
  script.append(kReplyPrefix, prefix);
  connector::AppendResponseJson(response, script);
  script.push_back(')');
  return script;
}

}  // namespace tv::viewer
