#pragma once
// JSON forms of the wire records, with the viewer's fixed reading and writing settings.

#include <optional>
#include <string>
#include <string_view>

#include "connector/records.h"

namespace tv::connector {

// Compact JSON of a response, members in record order, empty optional members left out.
void AppendResponseJson(const Response& response, std::string& out);
std::string ResponseJson(const Response& response);

// A request from its JSON text; nothing when the text is invalid or does not fit the record.
std::optional<Request> DecodeRequest(std::string_view text);

}  // namespace tv::connector
