/*
 * Builds an osascript command line and runs it to show a dialog. The script is put together from
 * fixed pieces, while text, title, default button, give-up seconds and buttons follow as arguments
 * that the script reads by position. The order in args() and the item numbers in the script
 * therefore have to change together.
 */
#include "platform/dialogs.h"

#include "base/utf8.h"
#include "platform/process.h"

namespace tv::platform {

namespace {

// Items count from the first argument after "--": 1 text, 2 title, 3 default button, 4 give-up
// seconds, 5 onwards the buttons.
constexpr std::string_view kScriptHead =
    "on run argv\n"
    "\tset theButtons to items 5 thru -1 of argv\n"
    "\ttell current application to activate\n"
    "\tset r to display dialog (item 1 of argv) with title (item 2 of argv) buttons theButtons "
    "default button (item 3 of argv) with icon ";
constexpr std::string_view kGiveUpClause = " giving up after (item 4 of argv) as integer";
// The script answers with the button and the give-up flag, for example "OK|false".
constexpr std::string_view kReturnHead = "\n\treturn (button returned of r) & \"|\" & ";
constexpr std::string_view kGaveUpAnswer = "(gave up of r as text)";
constexpr std::string_view kNoGiveUpAnswer = "\"false\"";
constexpr std::string_view kScriptTail = "\nend run";

// The gap between 0x09 and 0x0B lets the line feed through.
bool isControl(char32_t c) { return c <= 0x09 || (c >= 0x0B && c <= 0x1F) || (c >= 0x7F && c <= 0x9F); }

// The result is spliced into the script source, so only these three fixed words may come out,
// whatever the caller passed.
std::string_view iconWord(const std::string& icon) {
  if (icon == "stop" || icon == "caution") return icon;
  return "note";
}

}  // namespace

std::string dialogText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const utf8::Rune rune = utf8::Decode(text);
    // An invalid byte decodes as U+FFFD of size 1, no control character: it is copied unchanged.
    if (isControl(rune.value)) {
      out.push_back(' ');
    } else {
      out.append(text.substr(0, rune.size));
    }
    text.remove_prefix(rune.size);
  }
  return out;
}

std::vector<std::string> dialog::args() const {
  std::string chosenDefault = defaultButton;
  if (chosenDefault.empty() && !buttons.empty()) chosenDefault = buttons.back();

  const bool givesUp = giveUp > 0;
  std::string script;
  script.append(kScriptHead).append(iconWord(icon));
  // The clause and the "gave up" answer go together: without the clause the script returns a
  // literal "false" instead.
  if (givesUp) script.append(kGiveUpClause);
  script.append(kReturnHead).append(givesUp ? kGaveUpAnswer : kNoGiveUpAnswer).append(kScriptTail);

  // The seconds are passed even when 0 and unused, which keeps the first button at item 5.
  std::vector<std::string> result{"-e",
                                  std::move(script),
                                  "--",
                                  dialogText(text),
                                  dialogText(title),
                                  std::move(chosenDefault),
                                  std::to_string(giveUp)};
  result.insert(result.end(), buttons.begin(), buttons.end());
  return result;
}

void Message(const std::string& title, const std::string& text, const std::string& icon) {
  const dialog message{.title = title, .text = text, .buttons = {"OK"}, .defaultButton = {}, .icon = icon, .giveUp = 0};
  // Neither a missing interpreter nor the script's answer changes what the caller does next.
  (void)RunAndWait("osascript", message.args());
}

}  // namespace tv::platform
