#include "connector/block_data.h"

#include <utility>

#include "base/base64.h"
#include "connector/host.h"

namespace tv::connector {

// A decoded block came from a text no longer than the limit (the reader checks it).
bool DataTooLong(const Request& request) { return request.Block.empty() && request.Data.size() > kMaxEncodedBlock; }

Result<std::string_view> BlockBytes(const Request& request, BlockBuffer& buffer) {
  if (!request.Block.empty()) return std::string_view(request.Block);
  if (auto decoded = base64::DecodeTo(request.Data, buffer); !decoded) return Fail(std::move(decoded.error()));
  return std::string_view(buffer);
}

}  // namespace tv::connector
