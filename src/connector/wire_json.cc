#include "connector/wire_json.h"

#include <algorithm>
#include <utility>

#include "base/base64.h"
#include "base/json_writer.h"
#include "connector/host.h"

namespace tv::connector {
namespace {

enum RequestField { kRid, kCmd, kId, kName, kSize, kOffset, kLength, kData, kIds };

// A JSON null leaves a scalar field as it is.
bool ReadUint32OrNull(json::Reader& reader, uint32_t& field) {
  if (reader.Peek() == json::Type::kNull) return reader.ReadNull();
  return reader.ReadUint32(field);
}

bool ReadInt64OrNull(json::Reader& reader, int64_t& field) {
  if (reader.Peek() == json::Type::kNull) return reader.ReadNull();
  return reader.ReadInt64(field);
}

bool ReadStringOrNull(json::Reader& reader, std::string& field) {
  if (reader.Peek() == json::Type::kNull) return reader.ReadNull();
  return reader.ReadString(field);
}

void AppendKey(std::string& out, std::string_view key) {
  out.push_back('"');
  out.append(key);
  out.append("\":");
}

void AppendOfferJson(const Offer& offer, std::string& out) {
  out.append("{\"id\":");
  json::AppendJsonNumber(out, offer.ID);
  out.append(",\"name\":");
  json::AppendJsonString(out, offer.Name);
  out.append(",\"size\":");
  json::AppendJsonNumber(out, offer.Size);
  if (offer.RemoteID != 0) {
    out.append(",\"remoteId\":");
    json::AppendJsonNumber(out, offer.RemoteID);
  }
  out.push_back('}');
}

}  // namespace

bool RequestDecoding::ReadObject(json::Reader& reader) {
  if (!reader.BeginObject()) return false;
  std::string_view key;
  while (reader.NextMember(key)) {
    bool read;
    switch (json::FindField(key, {"rid", "cmd", "id", "name", "size", "offset", "length", "data", "ids"})) {
      case kRid: read = ReadUint32OrNull(reader, request_.RID); break;
      case kCmd:
        cmd_is_text_ = cmd_is_text_ || reader.Peek() == json::Type::kString;
        read = ReadStringOrNull(reader, request_.Cmd);
        break;
      case kId: read = ReadUint32OrNull(reader, request_.ID); break;
      case kName: read = ReadStringOrNull(reader, request_.Name); break;
      case kSize: read = ReadInt64OrNull(reader, request_.Size); break;
      case kOffset: read = ReadInt64OrNull(reader, request_.Offset); break;
      case kLength: read = ReadInt64OrNull(reader, request_.Length); break;
      case kData: read = ReadData(reader); break;
      case kIds: read = ReadIds(reader); break;
      default: read = reader.Skip(); break;
    }
    if (!read) return false;
  }
  return reader.ok();
}

bool RequestDecoding::ReadData(json::Reader& reader) {
  if (reader.Peek() == json::Type::kNull) return reader.ReadNull();
  // A block's text goes straight from the message into its bytes: the decoder takes the alphabet
  // run at the front, which no other scan then has to look at, and the rest once the end is known.
  // Only as much as the longest block's text is decoded ahead.
  BlockBuffer& block = request_.Block;
  size_t run = 0;
  std::string_view text;
  const bool plain = reader.ReadPlainString(text, [&](std::string_view rest) {
    run = base64::DecodeRun(rest.substr(0, kMaxEncodedBlock), block);
    return run;
  });
  if (!plain) {
    block.clear();
    return reader.ReadString(request_.Data);
  }
  // The bytes stand for the text only when they give it back exactly; anything else stays text, so
  // that the block commands check and decode it as they would any text.
  if (!text.empty() && text.size() <= kMaxEncodedBlock && base64::DecodeRest(text, run, block) &&
      base64::PaddingBitsClear(text)) {
    request_.Data.clear();
    return true;
  }
  block.clear();
  request_.Data.assign(text);
  return true;
}

bool RequestDecoding::ReadIds(json::Reader& reader) {
  auto& ids = request_.IDs;  // its size is the room; ids_used_ of it are in use
  if (reader.Peek() == json::Type::kNull) {
    ids.clear();
    ids_used_ = 0;
    return reader.ReadNull();
  }
  if (!reader.BeginArray()) return false;
  size_t i = 0;
  while (reader.NextElement()) {
    if (i == ids.size()) {
      // Room grows by half, at least to four; new room is zero.
      ids.resize(std::max<size_t>(4, ids.size() + ids.size() / 2), 0);
    }
    // An element past the part in use uncovers whatever the room holds there.
    if (i >= ids_used_) ids_used_ = i + 1;
    if (!ReadUint32OrNull(reader, ids[i])) return false;
    ++i;
  }
  if (!reader.ok()) return false;
  if (i == 0) {
    ids.clear();
  }
  ids_used_ = i;
  return true;
}

RequestDecoding::RequestDecoding(Request& request) : request_(request) { request_.Block.clear(); }

void RequestDecoding::Finish() { request_.IDs.resize(ids_used_); }

std::optional<Request> DecodeRequest(std::string_view text) {
  std::optional<Request> request(std::in_place);
  json::Reader reader(text);
  RequestDecoding decoding(*request);
  // A top-level null decodes to nothing and leaves the record empty.
  const bool read = reader.Peek() == json::Type::kNull ? reader.ReadNull() : decoding.ReadObject(reader);
  if (!read || !reader.End()) return std::nullopt;
  decoding.Finish();
  return request;
}

void AppendResponseJson(const Response& response, std::string& out) {
  out.append("{\"rid\":");
  json::AppendJsonNumber(out, response.RID);
  if (!response.Error.empty()) {
    out.push_back(',');
    AppendKey(out, "error");
    json::AppendJsonString(out, response.Error);
  }
  if (!response.Files.empty()) {
    out.push_back(',');
    AppendKey(out, "files");
    out.push_back('[');
    for (size_t i = 0; i < response.Files.size(); ++i) {
      if (i) out.push_back(',');
      AppendOfferJson(response.Files[i], out);
    }
    out.push_back(']');
  }
  if (!response.Block.empty()) {
    // base64 never needs escaping.
    out.append(",\"data\":\"");
    base64::EncodeTo(response.Block, out);
    out.push_back('"');
  } else if (!response.Data.empty()) {
    out.push_back(',');
    AppendKey(out, "data");
    json::AppendJsonString(out, response.Data);
  }
  if (!response.Text.empty()) {
    out.push_back(',');
    AppendKey(out, "text");
    json::AppendJsonString(out, response.Text);
  }
  if (response.Remote) out.append(",\"remote\":true");
  out.push_back('}');
}

size_t ResponseJsonRoom(const Response& response) {
  return 96 + response.Data.size() + base64::EncodedLength(response.Block.size()) + response.Text.size() +
         response.Error.size() + response.Files.size() * 64;
}

std::string ResponseJson(const Response& response) {
  std::string out;
  out.reserve(ResponseJsonRoom(response));
  AppendResponseJson(response, out);
  return out;
}

}  // namespace tv::connector
