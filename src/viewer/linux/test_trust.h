#pragma once
// Test and demo builds only: trusts the local portal stand-in's certificate, made at test time,
// for 127.0.0.1 and localhost. A product build has no such code; it trusts what the system trusts.

typedef struct _WebKitNetworkSession WebKitNetworkSession;

namespace tv::viewer::linux_shell {

void TrustTestCertificate(WebKitNetworkSession* session);

}  // namespace tv::viewer::linux_shell
