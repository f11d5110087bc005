#pragma once
// Test and demo builds only (TV_TEST_TLS): the local portal stand-in's self-signed certificate,
// named by TV_TEST_CERTIFICATE, is trusted for 127.0.0.1 and localhost, as the only anchor of a full
// evaluation (so its names and dates are checked too). A product build has no controller method for
// authentication challenges and never reads the variable, so WebKit's own checks are all there is.

#include <string>
#include <string_view>

#include "platform/mac/objc_runtime.h"

namespace tv::viewer::mac {

#ifdef TV_TEST_TLS
inline constexpr bool kTrustsTestCertificate = true;
#else
inline constexpr bool kTrustsTestCertificate = false;
#endif

// The DER bytes of the first certificate in a PEM text; empty when there is none or it is not
// valid base64.
std::string CertificateDerFromPem(std::string_view pem);

// Whether the host is one the stand-in serves (the loopback address or localhost).
bool IsTestPortalHost(std::string_view host);

// The answer to webView:didReceiveAuthenticationChallenge:completionHandler: in a test build: the
// stand-in's certificate is accepted for its hosts; every other challenge is left to WebKit's
// default handling (main thread).
void AnswerTestChallenge(platform::mac::id challenge, platform::mac::id completionHandler);

}  // namespace tv::viewer::mac
