// Security's few functions a test build binds to trust the portal stand-in's test CA, on stand-in
// certificate and trust objects, recording each call and each evaluation.

#include "system/security.h"

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/foundation.h"
#include "runtime/trace.h"

namespace simmac {

namespace {

constexpr int32_t kErrSecSuccess = 0;
constexpr int32_t kErrSecParam = -50;
constexpr const char* kSystemRoot = "system-root";

struct CertificatePayload : Payload {
  std::string der;
};
struct TrustPayload : Payload {
  std::string host;
  std::string signer;
  std::vector<std::string> anchors;
  bool anchorsSet = false;
  bool anchorsOnly = false;
};

void record(const char* function) { Trace("sec.call", JsonObject().String("function", function).str()); }

__attribute__((constructor)) void defineSecurity() {
  DefineClass("SecCertificate", "NSObject", MakePayload<CertificatePayload>);
  DefineClass("SecTrust", "NSObject", MakePayload<TrustPayload>);
}

}  // namespace

id NewServerTrust(const std::string& host, const std::string& signer) {
  id trust = Alloc(RequireClass("SecTrust"));
  auto* t = As<TrustPayload>(trust);
  t->host = host;
  t->signer = signer;
  return Autorelease(trust);
}

}  // namespace simmac

using simmac::As;

extern "C" {

// Under the create rule: the caller releases it with CFRelease.
void* SecCertificateCreateWithData(void*, id data) {
  simmac::record("SecCertificateCreateWithData");
  auto* bytes = As<simmac::DataPayload>(data);
  if (bytes == nullptr || bytes->bytes.empty()) return nullptr;
  id certificate = simmac::Alloc(simmac::RequireClass("SecCertificate"));
  As<simmac::CertificatePayload>(certificate)->der = bytes->bytes;
  return simmac::AdoptCFObject(certificate);
}

int32_t SecTrustSetAnchorCertificates(id trust, id anchors) {
  simmac::record("SecTrustSetAnchorCertificates");
  auto* t = As<simmac::TrustPayload>(trust);
  auto* list = As<simmac::ArrayPayload>(anchors);
  if (t == nullptr || list == nullptr) return simmac::kErrSecParam;
  t->anchors.clear();
  for (const simmac::Strong& item : list->items) {
    auto* certificate = As<simmac::CertificatePayload>(item.get());
    if (certificate == nullptr) return simmac::kErrSecParam;
    t->anchors.push_back(certificate->der);
  }
  // From here on only these anchors count, until SecTrustSetAnchorCertificatesOnly says otherwise.
  t->anchorsSet = true;
  t->anchorsOnly = true;
  return simmac::kErrSecSuccess;
}

int32_t SecTrustSetAnchorCertificatesOnly(id trust, unsigned char only) {
  simmac::record("SecTrustSetAnchorCertificatesOnly");
  auto* t = As<simmac::TrustPayload>(trust);
  if (t == nullptr) return simmac::kErrSecParam;
  t->anchorsOnly = only != 0;
  return simmac::kErrSecSuccess;
}

// As on macOS, anchors of its own replace the system's roots unless it is told to add them.
bool SecTrustEvaluateWithError(id trust, void** error) {
  simmac::record("SecTrustEvaluateWithError");
  if (error != nullptr) *error = nullptr;
  auto* t = As<simmac::TrustPayload>(trust);
  if (t == nullptr) return false;
  bool trusted = false;
  for (const std::string& anchor : t->anchors) trusted = trusted || anchor == t->signer;
  const bool systemRoots = !t->anchorsSet || !t->anchorsOnly;
  if (systemRoots && t->signer == simmac::kSystemRoot) trusted = true;
  simmac::Trace("sec.evaluate", simmac::JsonObject()
                                    .String("host", t->host)
                                    .Int("anchors", static_cast<int64_t>(t->anchors.size()))
                                    .Bool("anchorsOnly", t->anchorsOnly)
                                    .Bool("trusted", trusted)
                                    .str());
  return trusted;
}

}  // extern "C"
