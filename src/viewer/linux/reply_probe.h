#pragma once
// Test builds only: with TV_TEST_REPLY_PROBE set, every document that the main frame commits gets one
// reply, made and evaluated as the shell makes and evaluates every reply, and standard error says
// where it went ("Antwortprobe: <address>") and any reply that raised an exception ("Antwort nicht
// ausgewertet in <address>: <exception>"). An engine test sees so that a reply reaching a document
// without the bridge does nothing there. A product build has no such code.

#include <gio/gio.h>

#include <string>
#include <string_view>

namespace tv::viewer::linux_shell {

// Whether a test build was asked for the probe.
bool ReplyProbeAsked();
// What EvaluateScript gives the engine as the evaluation's callback: null unless the probe was asked.
GAsyncReadyCallback ReplyOutcomeCallback();
// The probe's reply, told on standard error before the shell evaluates it.
std::string ProbeReply(std::string_view prefix, const char* address);

}  // namespace tv::viewer::linux_shell
