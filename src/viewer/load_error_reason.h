#pragma once
// Why a load failed, in the German words the failure panel gives as its reason. The shells sort
// their engine's errors into these kinds; an error of no kind here is named by its domain and code.
// Pure data, without platform calls.

#include <string>
#include <string_view>

namespace tv::viewer {

enum class LoadFailure {
  NameNotResolved,
  ConnectionRefused,
  TimedOut,
  Unreachable,
  ConnectionLost,
  CertificateUntrusted,
  CertificateExpired,
  CertificateNotYetValid,
  CertificateWrongHost,
  CertificateInvalid,
  HttpStatus,
  Cancelled,
  Other,
};

// A sorted failure: its kind, and the engine's domain and code, which the HTTP status and the
// fallback name.
struct LoadFailureCause {
  LoadFailure kind = LoadFailure::Other;
  std::string domain;
  long code = 0;
};

// The German reason for the cause; for HttpStatus the code is the status, for Other the text names
// the domain and the code.
std::string LoadFailureReason(const LoadFailureCause& cause);

}  // namespace tv::viewer
