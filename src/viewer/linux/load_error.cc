#include "viewer/linux/load_error.h"

#include <gio/gio.h>
#include <webkit/webkit.h>

#include <string_view>

namespace tv::viewer::linux_shell {

namespace {

// libsoup's HTTP error domain, whose code is the status. An engine on libsoup 3 (this one) shows
// the server's own page for an HTTP error status and reports no load error for it; the domain is
// sorted for an engine that does.
bool httpDomain(GQuark domain) {
  const std::string_view name = g_quark_to_string(domain);
  return name == "soup_http_error_quark" || name == "soup-http-error-quark";
}

LoadFailure kindOf(const GError* error) {
  if (error->domain == G_RESOLVER_ERROR) return LoadFailure::NameNotResolved;
  if (error->domain == G_TLS_ERROR) return LoadFailure::CertificateInvalid;
  if (error->domain == WEBKIT_NETWORK_ERROR && error->code == WEBKIT_NETWORK_ERROR_CANCELLED) {
    return LoadFailure::Cancelled;
  }
  if (httpDomain(error->domain) && error->code >= 100 && error->code <= 599) return LoadFailure::HttpStatus;
  if (error->domain != G_IO_ERROR) return LoadFailure::Other;
  switch (error->code) {
    case G_IO_ERROR_CONNECTION_REFUSED: return LoadFailure::ConnectionRefused;
    case G_IO_ERROR_TIMED_OUT: return LoadFailure::TimedOut;
    // GIO names no host not found of its own: its value is the unreachable host's.
    case G_IO_ERROR_NETWORK_UNREACHABLE:
    case G_IO_ERROR_HOST_UNREACHABLE: return LoadFailure::Unreachable;
    case G_IO_ERROR_BROKEN_PIPE: return LoadFailure::ConnectionLost;
    case G_IO_ERROR_CANCELLED: return LoadFailure::Cancelled;
    default: return LoadFailure::Other;
  }
}

}  // namespace

LoadFailureCause LoadFailureOf(const GError* error) {
  if (error == nullptr) return {};
  return {kindOf(error), g_quark_to_string(error->domain), error->code};
}

LoadFailureCause CertificateFailureOf(unsigned flags) {
  LoadFailure kind = LoadFailure::CertificateInvalid;
  if ((flags & G_TLS_CERTIFICATE_UNKNOWN_CA) != 0) {
    kind = LoadFailure::CertificateUntrusted;
  } else if ((flags & G_TLS_CERTIFICATE_BAD_IDENTITY) != 0) {
    kind = LoadFailure::CertificateWrongHost;
  } else if ((flags & G_TLS_CERTIFICATE_EXPIRED) != 0) {
    kind = LoadFailure::CertificateExpired;
  } else if ((flags & G_TLS_CERTIFICATE_NOT_ACTIVATED) != 0) {
    kind = LoadFailure::CertificateNotYetValid;
  }
  return {kind, g_quark_to_string(G_TLS_ERROR), static_cast<long>(flags)};
}

}  // namespace tv::viewer::linux_shell
