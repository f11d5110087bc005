#pragma once
// The records that cross the page bridge.

#include <cstdint>
#include <string>
#include <vector>

namespace tv::connector {

// One command from the page.
struct Request {
  uint32_t RID = 0;
  std::string Cmd;
  uint32_t ID = 0;
  std::string Name;
  int64_t Size = 0;
  int64_t Offset = 0;
  int64_t Length = 0;
  std::string Data;  // base64
  std::vector<uint32_t> IDs;

  bool operator==(const Request&) const = default;
};

// One local file that the page may read.
struct Offer {
  uint32_t ID = 0;
  std::string Name;
  int64_t Size = 0;
  uint32_t RemoteID = 0;  // written only when not zero

  bool operator==(const Offer&) const = default;
};

// The answer to one Request; every member but RID is written only when not empty.
struct Response {
  uint32_t RID = 0;
  std::string Error;
  std::vector<Offer> Files;
  std::string Data;  // base64
  std::string Text;
  bool Remote = false;

  bool operator==(const Response&) const = default;
};

}  // namespace tv::connector
