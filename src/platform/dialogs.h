#pragma once
// Modal messages through the system's AppleScript interpreter: a fixed script shows a standard
// dialog; everything that varies reaches it as arguments, only the icon word (one of three) is
// written into the script text.

#include <string>
#include <string_view>
#include <vector>

namespace tv::platform {

struct dialog {
  std::string title;
  std::string text;
  std::vector<std::string> buttons;  // in the order shown
  std::string defaultButton;         // empty: the last button
  std::string icon;                  // "note", "caution" or "stop"; anything else counts as "note"
  long long giveUp = 0;              // seconds until the dialog closes by itself; 0 or less: never

  // The argument list for osascript: "-e", the script, "--", text, title, default button,
  // give-up seconds, then the buttons.
  std::vector<std::string> args() const;
};

// Replaces every control character except the line feed (U+0000-U+0009, U+000B-U+001F,
// U+007F-U+009F) by one space. Bytes that are no valid UTF-8 stay as they are.
std::string dialogText(std::string_view text);

// Shows a dialog with the one button "OK" and returns when the user has closed it. Reports
// nothing: without osascript, or when the script fails, it returns at once.
void Message(const std::string& title, const std::string& text, const std::string& icon);

}  // namespace tv::platform
