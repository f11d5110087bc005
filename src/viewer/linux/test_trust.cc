/*
 * Reads a certificate from the file the environment names and has the given session accept it for
 * the loopback hosts; an unset, empty or unreadable file leaves the session as it was.
 */
#include "viewer/linux/test_trust.h"

#include <webkit/webkit.h>

#include <cstdlib>
#include <initializer_list>

namespace tv::viewer::linux_shell {

void TrustTestCertificate(WebKitNetworkSession* session) {
  const char* file = std::getenv("TV_TEST_CERTIFICATE");
  if (file == nullptr || *file == '\0') return;
  GTlsCertificate* certificate = g_tls_certificate_new_from_file(file, nullptr);
  if (certificate == nullptr) return;
  // The allowance goes by the host as text, so each spelling needs its own entry.
  for (const char* host : {"127.0.0.1", "localhost", "::1"}) {
    webkit_network_session_allow_tls_certificate_for_host(session, certificate, host);
  }
  g_object_unref(certificate);
}

}  // namespace tv::viewer::linux_shell
