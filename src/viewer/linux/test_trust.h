#pragma once
// Test and demo builds only (compiled for TV_TEST_TLS alone): trusts the local portal stand-in's
// certificate, named by TV_TEST_CERTIFICATE, for the loopback hosts. The engine's per-host
// allowance compares the server's own certificate, so the file names the stand-in's leaf. A product
// build has no such code; it trusts what the system trusts.

typedef struct _WebKitNetworkSession WebKitNetworkSession;

namespace tv::viewer::linux_shell {

void TrustTestCertificate(WebKitNetworkSession* session);

}  // namespace tv::viewer::linux_shell
