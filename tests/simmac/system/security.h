#pragma once
// Security's stand-in as WebKit's stand-in reaches it: the server trust of a TLS connection.

#include <string>

#include "runtime/simmac.h"

namespace simmac {

// A new autoreleased SecTrust for a server on host whose certificate the certificate with the DER
// bytes signer signed. Its evaluation succeeds when signer is one of its anchors; without anchors
// of its own, when signer is a system root (the word "system-root" stands for one).
id NewServerTrust(const std::string& host, const std::string& signer);

}  // namespace simmac
