#pragma once
// What the window shows when the viewer page cannot be loaded: the reason in German words and a
// link that loads the page once more; and the one line that goes to standard error.

#include <string>
#include <string_view>

namespace tv::viewer {

inline constexpr const char* kLoadFailureLabel = "Viewer-Seite konnte nicht geladen werden";
inline constexpr const char* kRetryText = "Erneut versuchen";
inline constexpr const char* kLoadFailureHeading = "Die Viewer-Seite konnte nicht geladen werden.";
inline constexpr const char* kLoadFailureAdvice =
    "Bitte die Verbindung zum Internet pr\xC3\xBC"
    "fen und es dann erneut versuchen.";

// When the web content process has ended under the page (a crash, the memory limit, a kill): the
// reason the panel gives, the label of the line on standard error, and the words for why it ended.
inline constexpr const char* kDisplayEndedReason = "Die Anzeige wurde unerwartet beendet.";
inline constexpr const char* kDisplayEndedAdvice = "Die Sitzung bleibt erhalten. Bitte es erneut versuchen.";
inline constexpr const char* kDisplayEndedLabel = "Anzeige unerwartet beendet";
inline constexpr const char* kDisplayCrashedText = "abgest\xC3\xBCrzt";
inline constexpr const char* kDisplayMemoryLimitText =
    "Speichergrenze \xC3\xBC"
    "berschritten";
inline constexpr const char* kDisplayStoppedText = "vom Viewer beendet";
inline constexpr const char* kDisplayUnknownText = "unbekannter Grund";

// A complete HTML document (UTF-8) with the reason and a link to retryAddress; both are escaped,
// so neither can add markup.
std::string LoadFailurePage(std::string_view reason, std::string_view retryAddress);

// "Viewer-Seite konnte nicht geladen werden: " and the reason, without a line end.
std::string LoadFailureLine(std::string_view reason);

// "Anzeige unerwartet beendet: " and the reason, without a line end.
std::string DisplayEndedLine(std::string_view reason);

}  // namespace tv::viewer
