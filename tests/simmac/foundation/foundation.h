#pragma once
// Foundation's stand-in classes as the other stand-ins and the tests reach them from C++.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/simmac.h"

namespace simmac {

struct StringPayload : Payload {
  std::string text;
};
struct URLPayload : Payload {
  std::string text;  // the absolute string
};
struct RequestPayload : Payload {
  Strong url;
};
struct ArrayPayload : Payload {
  std::vector<Strong> items;
};
struct DictionaryPayload : Payload {
  std::vector<std::pair<Strong, Strong>> entries;  // key, value
};
struct NumberPayload : Payload {
  bool isBool = false;
  long value = 0;
};
struct NotificationPayload : Payload {
  std::string name;
  Strong object;
};
struct DataPayload : Payload {
  std::string bytes;
};
// The objects of an authentication challenge: the challenge, its protection space (the method, the
// host and, for server trust, the server's SecTrust) and the credential made for a trust.
struct AuthenticationChallengePayload : Payload {
  Strong protectionSpace;
};
struct ProtectionSpacePayload : Payload {
  std::string authenticationMethod;
  std::string host;
  Strong serverTrust;
};
struct CredentialPayload : Payload {
  Strong trust;
};
struct ErrorPayload : Payload {
  std::string domain;
  NSInteger code = 0;
  std::string description;
};

// New autoreleased objects, as the convenience constructors make them.
id NewString(std::string_view text);
id NewURL(std::string_view absoluteText);
id NewFileURL(std::string_view path);
id NewRequest(id url);
id NewArray(const std::vector<id>& items);
id NewNotification(std::string_view name, id object);
id NewError(std::string_view domain, NSInteger code, std::string_view localizedDescription);
id NewData(std::string_view bytes);

// "" for nil or an object of another class.
std::string TextOf(id string);
std::string URLText(id url);
std::vector<id> ArrayItems(id array);
// The bytes of an NSData; nullptr for nil or an object of another class.
const std::string* DataBytes(id data);
// The value stored under a key whose text equals key; nil when absent.
id DictionaryValue(id dictionary, std::string_view key);
bool BoolValue(id number);

// Parts of an absolute URL text, as NSURL answers them.
struct URLParts {
  std::string scheme;
  std::string host;
  long port = 0;  // 0 when none is written
  std::string path;  // percent-decoded
  bool valid = false;
};
URLParts ParseURL(std::string_view text);
bool IsFileURL(std::string_view text);

// JSON of an object for the trace: {"class":..., "id":...} or null.
std::string ObjectJson(id obj);

}  // namespace simmac

namespace simmac {
// Registers a framework's protocol unless SIMMAC_OMIT_PROTOCOLS (comma-separated names) leaves it
// out, which stands in for an older system that lacks it.
void DefineFrameworkProtocol(const char* name);
}  // namespace simmac
