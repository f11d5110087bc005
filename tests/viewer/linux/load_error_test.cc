/*
 * Checks the German sentence shown for a failed load. An engine error or a set of certificate
 * flags is first turned into a failure value, by LoadFailureOf or CertificateFailureOf, and
 * LoadFailureReason then makes the text from it. Both tests walk a table of inputs and expected
 * sentences, so a new case is a new row.
 */
#include "viewer/linux/load_error.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <webkit/webkit.h>

#include <string>

namespace tv::viewer::linux_shell {
namespace {

// What the failure panel says for each error the engine reports for a load: every reason German,
// the HTTP status and the unknown error named by their numbers.
TEST(LoadError, EachEngineErrorHasItsGermanReason) {
  struct row {
    // Error domains are quarks, numbers handed out at run time, so the table is filled when the
    // test runs. The same name gives the same quark, which is how the HTTP row gets its domain
    // from a string.
    GQuark domain;
    int code;
    const char* reason;
  };
  // Umlauts are written as UTF-8 bytes. Where "ber" follows, the literal is split, because a hex
  // escape would swallow the b and e as further digits. Codes count only together with their
  // domain: cancelling has one reason in two domains, while an unlisted code is named by its
  // domain and number.
  const row rows[] = {
      {G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND,
       "Die Adresse des Servers konnte nicht aufgel\xC3\xB6st werden (Namensaufl\xC3\xB6sung fehlgeschlagen)."},
      {G_RESOLVER_ERROR, G_RESOLVER_ERROR_TEMPORARY_FAILURE,
       "Die Adresse des Servers konnte nicht aufgel\xC3\xB6st werden (Namensaufl\xC3\xB6sung fehlgeschlagen)."},
      {G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, "Der Server hat die Verbindung abgelehnt."},
      {G_IO_ERROR, G_IO_ERROR_TIMED_OUT, "Der Server hat nicht rechtzeitig geantwortet."},
      {G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE,
       "Der Server ist \xC3\xBC"
       "ber das Netzwerk nicht erreichbar."},
      {G_IO_ERROR, G_IO_ERROR_HOST_UNREACHABLE,
       "Der Server ist \xC3\xBC"
       "ber das Netzwerk nicht erreichbar."},
      {G_IO_ERROR, G_IO_ERROR_BROKEN_PIPE, "Die Verbindung zum Server wurde unterbrochen."},
      {G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, "Das Zertifikat des Servers ist ung\xC3\xBCltig."},
      {g_quark_from_static_string("soup_http_error_quark"), 503, "Der Server hat mit dem HTTP-Status 503 geantwortet."},
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, "Das Laden wurde abgebrochen."},
      {G_IO_ERROR, G_IO_ERROR_CANCELLED, "Das Laden wurde abgebrochen."},
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_TRANSPORT, "Unbekannter Ladefehler (WebKitNetworkError, Code 300)."},
      {G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Unbekannter Ladefehler (g-io-error-quark, Code 1)."},
      {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI,
       "Unbekannter Ladefehler (WebKitPolicyError, Code 101)."},
  };
  for (const row& r : rows) {
    // The message is one that no expected reason contains, so engine text leaking into the panel
    // fails the row.
    GError* error = g_error_new_literal(r.domain, r.code, "engine text in English");
    EXPECT_EQ(LoadFailureReason(LoadFailureOf(error)), r.reason) << g_quark_to_string(r.domain) << " " << r.code;
    g_error_free(error);
  }
  // No error at all must work too: it counts as unknown, without a domain and with code 0.
  EXPECT_EQ(LoadFailureReason(LoadFailureOf(nullptr)), "Unbekannter Ladefehler (ohne Bereich, Code 0).");
}

// A certificate can fail several ways at once; the most telling one is named.
TEST(LoadError, ARefusedCertificateIsNamedByWhatIsWrongWithIt) {
  struct row {
    unsigned flags;
    const char* reason;
  };
  // The rows with two flags fix the precedence: an unknown issuer and a wrong address each win
  // over an expired date. A revoked certificate and an empty set of flags both get the general
  // sentence.
  const row rows[] = {
      {G_TLS_CERTIFICATE_UNKNOWN_CA, "Dem Zertifikat des Servers wird nicht vertraut."},
      {G_TLS_CERTIFICATE_UNKNOWN_CA | G_TLS_CERTIFICATE_EXPIRED, "Dem Zertifikat des Servers wird nicht vertraut."},
      {G_TLS_CERTIFICATE_BAD_IDENTITY | G_TLS_CERTIFICATE_EXPIRED,
       "Das Zertifikat des Servers gilt nicht f\xC3\xBCr diese Adresse."},
      {G_TLS_CERTIFICATE_EXPIRED, "Das Zertifikat des Servers ist abgelaufen."},
      {G_TLS_CERTIFICATE_NOT_ACTIVATED, "Das Zertifikat des Servers ist noch nicht g\xC3\xBCltig."},
      {G_TLS_CERTIFICATE_REVOKED, "Das Zertifikat des Servers ist ung\xC3\xBCltig."},
      {0, "Das Zertifikat des Servers ist ung\xC3\xBCltig."},
  };
  for (const row& r : rows) EXPECT_EQ(LoadFailureReason(CertificateFailureOf(r.flags)), r.reason) << r.flags;
}

}  // namespace
}  // namespace tv::viewer::linux_shell
