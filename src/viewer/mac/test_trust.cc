/*
 * Decides a TLS challenge by evaluating the server's trust against one certificate read from a PEM
 * file that an environment variable names. AnswerTestChallenge first narrows the challenge by
 * method and host, then trustedByTestCertificate gets the bound Security functions, decodes the
 * certificate and runs the evaluation. Each step that yields nothing ends in default handling, so
 * a non-null completion handler is called once on either path. The bound functions are the only
 * state kept between challenges.
 */
#include "viewer/mac/test_trust.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/base64.h"
#include "platform/mac/foundation.h"
#include "platform/mac/framework_binding.h"
#include "platform/mac/objc.h"

namespace tv::viewer::mac {

using namespace platform::mac;

namespace {

constexpr std::string_view kBegin = "-----BEGIN CERTIFICATE-----";
constexpr std::string_view kEnd = "-----END CERTIFICATE-----";
constexpr const char* kServerTrustMethod = "NSURLAuthenticationMethodServerTrust";
constexpr const char* kSecurityFramework = "/System/Library/Frameworks/Security.framework/Security";
// NSURLSessionAuthChallengeDisposition
constexpr NSInteger kUseCredential = 0;
constexpr NSInteger kPerformDefaultHandling = 1;

// The completion handler's block literal: isa, flags, reserved, invoke(block, disposition, credential).
struct ChallengeBlock {
  void* isa;
  int32_t flags;
  int32_t reserved;
  void (*invoke)(void*, NSInteger, id);
};

void answer(id completionHandler, NSInteger disposition, id credential) {
  if (completionHandler == nil) return;
  auto* block = reinterpret_cast<ChallengeBlock*>(completionHandler);
  // A block's invoke function takes the block itself as its first argument, which is how it
  // reaches its captured variables.
  block->invoke(block, disposition, credential);
}

// The few Security functions the evaluation needs, bound once; all null when the framework or one
// of them is missing.
struct Security {
  using CreateCertificate = void* (*)(void* allocator, id data);
  using SetAnchors = int32_t (*)(id trust, id anchors);
  using SetAnchorsOnly = int32_t (*)(id trust, unsigned char only);
  using Evaluate = bool (*)(id trust, void** error);
  using Release = void (*)(const void* object);  // CFTypeRef
  CreateCertificate createCertificate = nullptr;
  SetAnchors setAnchors = nullptr;
  SetAnchorsOnly setAnchorsOnly = nullptr;
  Evaluate evaluate = nullptr;
  Release release = nullptr;

  bool bound() const { return createCertificate && setAnchors && setAnchorsOnly && evaluate && release; }
};

const Security& security(LibraryLoader& loader) {
  // Bound on the first call and kept for the process, a failed binding included: later calls
  // neither retry nor look at their loader argument.
  static const Security bound = [&loader] {
    Security s;
    auto library = loader.Load(kSecurityFramework, LazyGlobalMode());
    auto foundation = loader.Load(kCoreFoundationPath, LazyGlobalMode());
    if (!library || !foundation) return s;
    s.createCertificate =
        reinterpret_cast<Security::CreateCertificate>(loader.Symbol(*library, "SecCertificateCreateWithData"));
    s.setAnchors = reinterpret_cast<Security::SetAnchors>(loader.Symbol(*library, "SecTrustSetAnchorCertificates"));
    s.setAnchorsOnly =
        reinterpret_cast<Security::SetAnchorsOnly>(loader.Symbol(*library, "SecTrustSetAnchorCertificatesOnly"));
    s.evaluate = reinterpret_cast<Security::Evaluate>(loader.Symbol(*library, "SecTrustEvaluateWithError"));
    s.release = reinterpret_cast<Security::Release>(loader.Symbol(*foundation, "CFRelease"));
    return s;
  }();
  return bound;
}

std::string testCertificateDer() {
  const char* file = std::getenv("TV_TEST_CERTIFICATE");
  // Unset and empty count alike. A file that cannot be opened leaves the text empty, so no PEM
  // marker is found and the result is empty too.
  if (file == nullptr || *file == '\0') return {};
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return CertificateDerFromPem(text.str());
}

// Whether the server's trust holds with the stand-in's test CA as its only anchor.
bool trustedByTestCertificate(id trust, LibraryLoader& loader) {
  const Security& sec = security(loader);
  if (trust == nil || !sec.bound()) return false;
  const std::string der = testCertificateDer();
  if (der.empty()) return false;
  id data = NSData::dataWithBytes(der.data(), der.size());
  // Follows the Create rule: a non-null certificate is owned here and must be released; null means
  // the bytes are no DER certificate.
  void* certificate = sec.createCertificate(nullptr, data);
  if (certificate == nullptr) return false;
  // The order matters: the anchor is set, then the flag 1 shuts out the system's own anchors, and
  // only then is the trust evaluated. The first two report success as 0, and a failure skips the
  // rest. The certificate is released only after the evaluation.
  const bool trusted = sec.setAnchors(trust, NSArray::arrayWithObject(static_cast<id>(certificate))) == 0 &&
                       sec.setAnchorsOnly(trust, 1) == 0 && sec.evaluate(trust, nullptr);
  sec.release(certificate);
  return trusted;
}

}  // namespace

std::string CertificateDerFromPem(std::string_view pem) {
  const size_t begin = pem.find(kBegin);
  if (begin == std::string_view::npos) return {};
  // With the begin marker at offset 0, body is 27; if the end marker then starts at 33, the six
  // characters from 27 are decoded, line breaks included. Searching from body ignores an end
  // marker that comes earlier.
  const size_t body = begin + kBegin.size();
  const size_t end = pem.find(kEnd, body);
  if (end == std::string_view::npos) return {};
  auto der = base64::Decode(pem.substr(body, end - body));
  return der ? *der : std::string();
}

bool IsTestPortalHost(std::string_view host) { return host == "127.0.0.1" || host == "::1" || host == "localhost"; }

void AnswerTestChallenge(id challenge, id completionHandler, LibraryLoader& loader) {
  AutoreleasePool pool;
  id space = NSURLAuthenticationChallenge::protectionSpace(challenge);
  id trust = nil;
  // The trust stays null unless both method and host match, which sends other challenges to
  // default handling without loading Security.
  if (space != nil && utf8Text(NSURLProtectionSpace::authenticationMethod(space)) == kServerTrustMethod &&
      IsTestPortalHost(utf8Text(NSURLProtectionSpace::host(space)))) {
    trust = NSURLProtectionSpace::serverTrust(space);
  }
  if (trust != nil && trustedByTestCertificate(trust, loader)) {
    answer(completionHandler, kUseCredential, NSURLCredential::credentialForTrust(trust));
  } else {
    answer(completionHandler, kPerformDefaultHandling, nil);
  }
}

}  // namespace tv::viewer::mac
