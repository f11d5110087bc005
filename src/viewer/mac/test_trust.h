#pragma once
// Test and demo builds only (compiled for TV_TEST_TLS and the tests alone): the local portal
// stand-in's test CA, named by TV_TEST_CERTIFICATE, is the only anchor of a full evaluation of the
// server's trust for the loopback hosts (so the leaf's names, dates and purpose are checked too). A
// product build has no controller method for authentication challenges and holds none of this code,
// so WebKit's own checks are all there is.

#include <string>
#include <string_view>

#include "platform/mac/library_loader.h"
#include "platform/mac/objc_runtime.h"

namespace tv::viewer::mac {

// The DER bytes of the first certificate in a PEM text; empty when there is none or it is not
// valid base64.
std::string CertificateDerFromPem(std::string_view pem);

// Whether the host is one the stand-in serves (a loopback address or localhost).
bool IsTestPortalHost(std::string_view host);

// The answer to webView:didReceiveAuthenticationChallenge:completionHandler: in a test build: a
// server trust of the stand-in's hosts that holds with the test CA as its only anchor is accepted;
// every other challenge is left to WebKit's default handling. Security is loaded through loader
// on the first challenge (main thread).
void AnswerTestChallenge(platform::mac::id challenge, platform::mac::id completionHandler,
                         platform::mac::LibraryLoader& loader);

}  // namespace tv::viewer::mac
