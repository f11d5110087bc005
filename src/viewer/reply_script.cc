#include "viewer/reply_script.h"

#include <cstring>

#include "base/base64.h"
#include "connector/wire_json.h"

namespace tv::viewer {

std::string ReplyScript(const connector::Response& response) {
  const size_t prefix = std::strlen(kReplyPrefix);
  std::string script;
  // One allocation for the usual reply; escapes in texts may still grow it.
  script.reserve(prefix + 96 + response.Data.size() + base64::EncodedLength(response.Block.size()) +
                 response.Text.size() + response.Error.size() + response.Files.size() * 64);
  script.append(kReplyPrefix, prefix);
  connector::AppendResponseJson(response, script);
  script.push_back(')');
  return script;
}

}  // namespace tv::viewer
