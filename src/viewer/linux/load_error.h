#pragma once
// The engine's load errors sorted into the kinds of load_error_reason.h, by domain and code.

#include "viewer/load_error_reason.h"

typedef struct _GError GError;

namespace tv::viewer::linux_shell {

// A load's error as the engine reports it; a null error is a failure of no known kind.
LoadFailureCause LoadFailureOf(const GError* error);

// A certificate the engine refused, by the flags (GTlsCertificateFlags) it found: the first of
// untrusted issuer, wrong host, expired, not yet valid that applies, else invalid.
LoadFailureCause CertificateFailureOf(unsigned flags);

}  // namespace tv::viewer::linux_shell
