#pragma once
// The record one page message decodes into.

#include <optional>
#include <string>
#include <string_view>

#include "connector/records.h"

namespace tv::viewer {

struct envelope {
  bool Close = false;                                // "close"
  std::optional<connector::Request> Request;         // "request"; absent when missing or null
  bool RequestCmdIsText = false;                     // the request's "cmd" held a text, "" too
};

// Decodes a page message with the viewer's JSON reading settings; nothing when the text is not
// valid JSON or does not fit the record. A request's block is decoded into spareBlock's room.
std::optional<envelope> DecodeEnvelope(std::string_view text, BlockBuffer spareBlock = {});

}  // namespace tv::viewer
