/*
 * Builds the failure panel as one HTML string, and the matching lines for standard error. Reason
 * and retry address pass through the escaping on their way into the page; the lines for standard
 * error take the reason as it is.
 */
#include "viewer/load_failure_page.h"

namespace tv::viewer {

namespace {

// One pass over the bytes, whose output is not read again, so an ampersand it wrote is not escaped
// twice. The bytes of a UTF-8 umlaut match no case and pass unchanged. The reserved size is a
// lower bound: a single quote grows to five bytes.
std::string escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// The form of a line on standard error: a German label, a colon, a blank and the reason.
std::string labelled(std::string_view label, std::string_view reason) {
  return std::string(label) + ": " + std::string(reason);
}

}  // namespace

std::string LoadFailurePage(std::string_view reason, std::string_view retryAddress) {
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"de\"><head><meta charset=\"utf-8\"><title>Tarvelinde Viewer</title>"
      "<style>body{font:15px -apple-system,sans-serif;margin:15vh auto;max-width:36em;color:#222}"
      "a{display:inline-block;margin-top:1em;padding:.5em 1.2em;border-radius:6px;background:#0a63d6;"
      "color:#fff;text-decoration:none}</style></head><body>"
      "<h1>";
  // Heading, advice and link text go in unescaped, so these constants must hold no markup
  // characters.
  page += kLoadFailureHeading;
  page += "</h1><p>Grund: ";
  page += escaped(reason);
  page += "</p><p>";
  page += kLoadFailureAdvice;
  page += "</p><p><a id=\"retry\" href=\"";
  // Stands inside a double-quoted attribute: an unescaped quote in the address would end it early.
  page += escaped(retryAddress);
  page += "\">";
  page += kRetryText;
  page += "</a></p></body></html>\n";
  return page;
}

std::string LoadFailureLine(std::string_view reason) { return labelled(kLoadFailureLabel, reason); }

std::string DisplayEndedLine(std::string_view reason) { return labelled(kDisplayEndedLabel, reason); }

}  // namespace tv::viewer
