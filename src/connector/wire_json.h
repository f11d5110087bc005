#pragma once
// JSON forms of the wire records, with the viewer's fixed reading and writing settings.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_reader.h"
#include "connector/records.h"

namespace tv::connector {

// Compact JSON of a response, members in record order, empty optional members left out.
void AppendResponseJson(const Response& response, std::string& out);
// Room for the usual JSON of response in one allocation; escapes in its texts may still grow it.
size_t ResponseJsonRoom(const Response& response);
std::string ResponseJson(const Response& response);

// A request from its JSON text; nothing when the text is invalid or does not fit the record.
std::optional<Request> DecodeRequest(std::string_view text);

// A request while a text is being read into it, in place: the record is where its caller keeps
// it, so that no field is moved on the way. A later "ids" member (or a later object for the same
// request) decodes over the earlier list and may uncover its old elements where it holds nulls,
// as the reading settings do; so the list keeps its spare room until Finish.
class RequestDecoding {
 public:
  // request is a fresh record, except that its Block may hold the room of an earlier block (its
  // content does not matter): a block's data is decoded into it, which spares the allocation.
  // request must outlive the decoding.
  explicit RequestDecoding(Request& request);

  // Reads one JSON object's members over the fields read so far.
  bool ReadObject(json::Reader& reader);
  // Drops the spare room of the ids list once the text is read.
  void Finish();
  // Whether a "cmd" member held a text: an absent or null one leaves Cmd empty, as "" does.
  bool CmdIsText() const { return cmd_is_text_; }

 private:
  bool ReadData(json::Reader& reader);
  bool ReadIds(json::Reader& reader);

  Request& request_;
  size_t ids_used_ = 0;  // request_.IDs beyond this is spare room
  bool cmd_is_text_ = false;
};

}  // namespace tv::connector
