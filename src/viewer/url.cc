#include "viewer/url.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "base/ascii.h"
#include "base/hex.h"

namespace tv::viewer {

namespace {

// Where a piece of text sits decides which escapes and bare characters it may hold.
enum class Component { path, fragment, userinfo, host, zone };

bool isAlnum(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// ASCII that may stand bare in a host: letters, digits, the sub-delimiters, ':' and the brackets
// of the port and IP literals, and the few more that can only be written bare because a host
// may not escape ASCII.
constexpr std::string_view kHostMarks = "!$&'()*+,;=:[]<>\"-_.~";
bool isHostByte(unsigned char c) {
  return isAlnum(c) || kHostMarks.find(static_cast<char>(c)) != std::string_view::npos;
}

// ASCII that may stand bare in the user information.
constexpr std::string_view kUserinfoMarks = "-._:~!$&'()*+,;=%@";
bool isUserinfoByte(unsigned char c) {
  return isAlnum(c) || kUserinfoMarks.find(static_cast<char>(c)) != std::string_view::npos;
}

std::unexpected<Error> badEscape(std::string_view escape) {
  return Fail("ungültige Escape-Sequenz in der Adresse: \"" + std::string(escape) + "\"");
}

Result<std::string> unescape(std::string_view s, Component where) {
  const bool inHost = where == Component::host || where == Component::zone;
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c != '%') {
      if (inHost && c < 0x80 && !isHostByte(c)) {
        return Fail("ungültiges Zeichen im Hostnamen: \"" + std::string(1, static_cast<char>(c)) + "\"");
      }
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    if (i + 2 >= s.size() || hex::Value(s[i + 1]) < 0 || hex::Value(s[i + 2]) < 0) return badEscape(s.substr(i, 3));
    const std::string_view escape = s.substr(i, 3);
    const auto value = static_cast<unsigned char>(hex::Value(s[i + 1]) << 4 | hex::Value(s[i + 2]));
    // A host may escape only non-ASCII bytes, apart from "%25" that introduces an IPv6 zone.
    if (where == Component::host && value < 0x80 && escape != "%25") return badEscape(escape);
    // A zone may escape only what it could also hold bare (and the space some systems put there).
    if (where == Component::zone && escape != "%25" && value != ' ' && !isHostByte(value)) {
      return badEscape(escape);
    }
    out.push_back(static_cast<char>(value));
    i += 3;
  }
  return out;
}

// An empty port, or ':' followed by decimal digits only; "host:" is allowed.
bool isOptionalPort(std::string_view colonPort) {
  if (colonPort.empty()) return true;
  if (colonPort.front() != ':') return false;
  return std::all_of(colonPort.begin() + 1, colonPort.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::unexpected<Error> badPort(std::string_view colonPort) {
  return Fail("ungültiger Port nach dem Host: \"" + std::string(colonPort) + "\"");
}

Result<std::string> parseHost(std::string_view host) {
  if (host.starts_with('[')) {
    const size_t close = host.rfind(']');
    if (close == std::string_view::npos) return Fail("fehlendes \"]\" im Host");
    if (!isOptionalPort(host.substr(close + 1))) return badPort(host.substr(close + 1));
    const size_t zone = host.substr(0, close).find("%25");
    if (zone != std::string_view::npos) {
      auto address = unescape(host.substr(0, zone), Component::host);
      if (!address) return address;
      auto zoneId = unescape(host.substr(zone, close - zone), Component::zone);
      if (!zoneId) return zoneId;
      auto tail = unescape(host.substr(close), Component::host);
      if (!tail) return tail;
      return *address + *zoneId + *tail;
    }
  } else if (const size_t colon = host.rfind(':'); colon != std::string_view::npos) {
    if (!isOptionalPort(host.substr(colon))) return badPort(host.substr(colon));
  }
  return unescape(host, Component::host);
}

Status parseAuthority(std::string_view authority, Url& url) {
  // The last '@' ends the user information: "a@b@host" has the user "a@b".
  const size_t at = authority.rfind('@');
  auto host = parseHost(at == std::string_view::npos ? authority : authority.substr(at + 1));
  if (!host) return Fail(host.error());
  url.host = std::move(*host);
  if (at == std::string_view::npos) return Ok();

  const std::string_view userinfo = authority.substr(0, at);
  if (!std::all_of(userinfo.begin(), userinfo.end(),
                   [](char c) { return isUserinfoByte(static_cast<unsigned char>(c)); })) {
    return Fail("ungültige Benutzerangabe in der Adresse");
  }
  UrlUser user;
  const size_t colon = userinfo.find(':');
  auto name = unescape(userinfo.substr(0, colon), Component::userinfo);
  if (!name) return Fail(name.error());
  user.username = std::move(*name);
  if (colon != std::string_view::npos) {
    auto password = unescape(userinfo.substr(colon + 1), Component::userinfo);
    if (!password) return Fail(password.error());
    user.password = std::move(*password);
    user.hasPassword = true;
  }
  url.user = std::move(user);
  return Ok();
}

// Splits "scheme:rest". A text whose first letter run stops at anything but ':' has no scheme.
Status splitScheme(std::string_view text, Url& url, std::string_view& rest) {
  rest = text;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) continue;
    if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.') {
      if (i == 0) return Ok();
      continue;
    }
    if (c == ':') {
      if (i == 0) return Fail("Schema der Adresse fehlt");
      url.scheme.assign(text.substr(0, i));
      url.scheme = ascii::Lower(url.scheme);
      rest = text.substr(i + 1);
    }
    return Ok();
  }
  return Ok();
}

Result<Url> parseWithoutFragment(std::string_view text) {
  if (std::any_of(text.begin(), text.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b < 0x20 || b == 0x7f;
      })) {
    return Fail("Steuerzeichen in der Adresse");
  }
  Url url;
  if (text == "*") {
    url.path = "*";
    return url;
  }
  std::string_view rest;
  if (auto split = splitScheme(text, url, rest); !split) return Fail(split.error());

  if (rest.ends_with('?') && std::count(rest.begin(), rest.end(), '?') == 1) {
    url.forceQuery = true;
    rest.remove_suffix(1);
  } else if (const size_t question = rest.find('?'); question != std::string_view::npos) {
    url.rawQuery.assign(rest.substr(question + 1));
    rest = rest.substr(0, question);
  }

  if (!rest.starts_with('/')) {
    if (!url.scheme.empty()) {
      url.opaque.assign(rest);
      return url;
    }
    // "cache_object:foo" must not pass as a relative path named like a scheme.
    if (rest.substr(0, rest.find('/')).find(':') != std::string_view::npos) {
      return Fail("erstes Pfadsegment der Adresse enthält einen Doppelpunkt");
    }
  }

  if ((!url.scheme.empty() || !rest.starts_with("///")) && rest.starts_with("//")) {
    std::string_view authority = rest.substr(2);
    rest = {};
    if (const size_t slash = authority.find('/'); slash != std::string_view::npos) {
      rest = authority.substr(slash);
      authority = authority.substr(0, slash);
    }
    if (auto parsed = parseAuthority(authority, url); !parsed) return Fail(parsed.error());
  }

  auto path = unescape(rest, Component::path);
  if (!path) return Fail(path.error());
  url.path = std::move(*path);
  return url;
}

}  // namespace

Result<Url> parseUrl(std::string_view text) {
  // The fragment is cut off at the first '#' before anything else is looked at, so it may hold
  // characters the rest of the address may not.
  const size_t hash = text.find('#');
  auto url = parseWithoutFragment(text.substr(0, hash));
  if (!url || hash == std::string_view::npos) return url;
  auto fragment = unescape(text.substr(hash + 1), Component::fragment);
  if (!fragment) return Fail(fragment.error());
  url->fragment = std::move(*fragment);
  return url;
}

}  // namespace tv::viewer
