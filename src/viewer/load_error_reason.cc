/*
 * Turns a sorted load failure into one German sentence. The kind alone picks the fixed sentences;
 * the HTTP status adds the code, and the fallback adds domain and code.
 */
#include "viewer/load_error_reason.h"

namespace tv::viewer {

std::string LoadFailureReason(const LoadFailureCause& cause) {
  switch (cause.kind) {
    case LoadFailure::NameNotResolved:
      return "Die Adresse des Servers konnte nicht aufgel\xC3\xB6st werden (Namensaufl\xC3\xB6sung fehlgeschlagen).";
    case LoadFailure::ConnectionRefused: return "Der Server hat die Verbindung abgelehnt.";
    case LoadFailure::TimedOut: return "Der Server hat nicht rechtzeitig geantwortet.";
    // The literal is split because a hex escape takes in all hex digits that follow: unsplit, the
    // "be" of "ber" would join \xBC. Where an "l" or "r" follows, no split is needed.
    case LoadFailure::Unreachable:
      return "Der Server ist \xC3\xBC"
             "ber das Netzwerk nicht erreichbar.";
    case LoadFailure::ConnectionLost: return "Die Verbindung zum Server wurde unterbrochen.";
    case LoadFailure::CertificateUntrusted: return "Dem Zertifikat des Servers wird nicht vertraut.";
    case LoadFailure::CertificateExpired: return "Das Zertifikat des Servers ist abgelaufen.";
    case LoadFailure::CertificateNotYetValid: return "Das Zertifikat des Servers ist noch nicht g\xC3\xBCltig.";
    case LoadFailure::CertificateWrongHost: return "Das Zertifikat des Servers gilt nicht f\xC3\xBCr diese Adresse.";
    case LoadFailure::CertificateInvalid: return "Das Zertifikat des Servers ist ung\xC3\xBCltig.";
    case LoadFailure::HttpStatus:
      return "Der Server hat mit dem HTTP-Status " + std::to_string(cause.code) + " geantwortet.";
    case LoadFailure::Cancelled: return "Das Laden wurde abgebrochen.";
    // Leaves the switch for the fallback below, where a value outside the enumeration ends up too.
    case LoadFailure::Other: break;
  }
  // An empty domain with code 7 reads "Unbekannter Ladefehler (ohne Bereich, Code 7).", so the
  // brackets never open on nothing.
  return "Unbekannter Ladefehler (" + (cause.domain.empty() ? std::string("ohne Bereich") : cause.domain) + ", Code " +
         std::to_string(cause.code) + ").";
}

}  // namespace tv::viewer
