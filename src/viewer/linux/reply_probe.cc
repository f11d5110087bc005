/*
 * Lets a test build watch what becomes of a reply. The environment decides whether the probe runs;
 * when it does, replyOutcome becomes the evaluation's callback, and ProbeReply names the address
 * and builds a small reply through ReplyScriptInto. Without TV_TEST_TLS the question is answered
 * false and the callback is null.
 */
#include "viewer/linux/reply_probe.h"

#include <webkit/webkit.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "viewer/reply_script.h"

namespace tv::viewer::linux_shell {

namespace {

#ifdef TV_TEST_TLS
void replyOutcome(GObject* source, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  // Finishing yields either a value, which is ours to release, or an error; a script that threw
  // ends here as an error.
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (value != nullptr) g_object_unref(value);
  if (error == nullptr) return;
  const char* address = webkit_web_view_get_uri(WEBKIT_WEB_VIEW(source));
  std::fprintf(stderr, "Antwort nicht ausgewertet in %s: %s\n", address != nullptr ? address : "", error->message);
  g_error_free(error);
}
#endif

}  // namespace

bool ReplyProbeAsked() {
#ifdef TV_TEST_TLS
  // Read once, at the first call: a later change of the environment goes unnoticed. A variable set
  // to empty text counts as asked.
  static const bool asked = std::getenv("TV_TEST_REPLY_PROBE") != nullptr;
  return asked;
#else
  return false;
#endif
}

GAsyncReadyCallback ReplyOutcomeCallback() {
#ifdef TV_TEST_TLS
  if (ReplyProbeAsked()) return replyOutcome;
#endif
  return nullptr;
}

std::string ProbeReply(std::string_view prefix, const char* address) {
  std::fprintf(stderr, "Antwortprobe: %s\n", address != nullptr ? address : "");
  connector::Response response;
  response.Text = "Probe";
  std::string script;
  ReplyScriptInto(prefix, response, script);
  return script;
}

}  // namespace tv::viewer::linux_shell
