/*
 * Pins down how a dialog turns into an osascript command line and how Message runs it. args() puts
 * the script after "-e", then "--", then the values the script picks out of argv by position, so
 * text, title and button captions stay data and never become script source. Only the icon word and
 * the give-up clause change the source itself. The DialogArgs and DialogText tests just compare
 * strings, while the Message tests go through PATH and wait for a process.
 */
#include "platform/dialogs.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/test_support.h"
#include "support/files.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace tv::platform {
namespace {

using test::ReadFileIfExists;
using test::ScopedEnv;
using test::TempDir;

// The scripts written out in full, piece by piece as osascript must receive them.
const std::string kStopScript =
    "on run argv\n"
    "\tset theButtons to items 5 thru -1 of argv\n"
    "\ttell current application to activate\n"
    "\tset r to display dialog (item 1 of argv) with title (item 2 of argv) buttons theButtons default button "
    "(item 3 of argv) with icon stop\n"
    "\treturn (button returned of r) & \"|\" & \"false\"\n"
    "end run";
// Differs from the stop script in three places: the icon word, the give-up clause and the second
// half of the answer, which now reports whether the dialog timed out instead of a constant
// "false". Items of argv are text, so the seconds are converted with "as integer".
const std::string kGiveUpNoteScript =
    "on run argv\n"
    "\tset theButtons to items 5 thru -1 of argv\n"
    "\ttell current application to activate\n"
    "\tset r to display dialog (item 1 of argv) with title (item 2 of argv) buttons theButtons default button "
    "(item 3 of argv) with icon note giving up after (item 4 of argv) as integer\n"
    "\treturn (button returned of r) & \"|\" & (gave up of r as text)\n"
    "end run";

// The default button is left empty on purpose: args() then has to fill in "OK", which is why "OK"
// appears twice in the expected lists.
dialog okDialog(std::string title, std::string text, std::string icon) {
  return dialog{.title = std::move(title),
                .text = std::move(text),
                .buttons = {"OK"},
                .defaultButton = "",
                .icon = std::move(icon),
                .giveUp = 0};
}

TEST(DialogArgs, StopMessageWithTabAndLineFeed) {
  const auto args = okDialog("Tarvelinde Viewer", "Start\tfehlgeschlagen\nbitte erneut", "stop").args();
  // After "--" come items 1 to 5 of argv: text, title, default button, seconds, first button. Text
  // stands before title, the reverse of the helper's parameters. The tab has become a space, but
  // the line feed stays.
  const std::vector<std::string> expected{
      "-e", kStopScript, "--", "Start fehlgeschlagen\nbitte erneut", "Tarvelinde Viewer", "OK", "0", "OK"};
  EXPECT_EQ(args, expected);
}

TEST(DialogArgs, GiveUpTimeAddsClauseAndGaveUpAnswer) {
  dialog d{.title = "T", .text = "x", .buttons = {"Ja", "Nein"}, .defaultButton = "Ja", .icon = "", .giveUp = 30};
  const std::vector<std::string> expected{"-e", kGiveUpNoteScript, "--", "x", "T", "Ja", "30", "Ja", "Nein"};
  EXPECT_EQ(d.args(), expected);
}

TEST(DialogArgs, NoGiveUpAtZeroOrBelow) {
  for (long long seconds : {0LL, -1LL, -30LL}) {
    dialog d = okDialog("T", "x", "stop");
    d.giveUp = seconds;
    const auto args = d.args();
    ASSERT_EQ(args.size(), 8u);
    EXPECT_EQ(args[1], kStopScript) << seconds;
    // The seconds are passed even when the script ignores them; without that item the buttons
    // would no longer start at item 5.
    EXPECT_EQ(args[6], std::to_string(seconds));
  }
}

TEST(DialogArgs, IconWordIsStopCautionOrNote) {
  struct IconCase {
    std::string icon, word;
  };
  // The icon word is placed in the script source, so only the exact words "stop" and "caution" are
  // taken over. Different case, a trailing space or embedded quotes all end up as "note".
  for (const auto& [icon, word] : std::vector<IconCase>{{"stop", "stop"},
                                                        {"caution", "caution"},
                                                        {"note", "note"},
                                                        {"Stop", "note"},
                                                        {"CAUTION", "note"},
                                                        {"warning", "note"},
                                                        {"", "note"},
                                                        {"stop ", "note"},
                                                        {"stop\" & quit & \"", "note"}}) {
    const std::string script = okDialog("T", "x", icon).args()[1];
    EXPECT_NE(script.find("with icon " + word + "\n"), std::string::npos) << icon;
    // The first match must also be the last icon clause, so no second one follows it.
    EXPECT_EQ(script.find("with icon " + word + "\n"), script.rfind("with icon ")) << icon;
  }
}

TEST(DialogArgs, DefaultButtonIsTheLastUnlessGiven) {
  dialog d{.title = "T", .text = "x", .buttons = {"Abbrechen", "Weiter"}, .defaultButton = "", .icon = "", .giveUp = 0};
  EXPECT_EQ(d.args()[5], "Weiter");
  d.defaultButton = "Abbrechen";
  EXPECT_EQ(d.args()[5], "Abbrechen");
  // Taken unchanged, even one that no button carries.
  d.defaultButton = "Sonst\twas";
  EXPECT_EQ(d.args()[5], "Sonst\twas");
  // No buttons at all: nothing to fall back to.
  dialog none;
  none.title = "T";
  none.text = "x";
  const auto args = none.args();
  // Seven entries remain without buttons: "-e", the script, "--", text, title, an empty default
  // button and the seconds. Each button adds one more.
  ASSERT_EQ(args.size(), 7u);
  EXPECT_EQ(args[5], "");
}

TEST(DialogArgs, CleansTitleAndTextButNotButtons) {
  dialog d{.title = "a\tb",
           .text = "c\rd",
           .buttons = {"e\tf", "g\x7Fh"},
           .defaultButton = "i\tj",
           .icon = "note",
           .giveUp = 0};
  const auto args = d.args();
  ASSERT_EQ(args.size(), 9u);
  EXPECT_EQ(args[3], "c d");
  EXPECT_EQ(args[4], "a b");
  // The default button has to match a caption exactly to be found, so neither it nor the captions
  // are cleaned; changing just one side would break the match.
  EXPECT_EQ(args[5], "i\tj");
  EXPECT_EQ(args[7], "e\tf");
  EXPECT_EQ(args[8], "g\x7Fh");
}

TEST(DialogText, ReplacesControlCharactersByOneSpaceEach) {
  struct TextCase {
    std::string in, out;
  };
  // Replacement goes by character, not by byte: the two bytes C2 80 form one control character and
  // give one space. Line feed is the one control kept, so "\r\n" becomes " \n". The case with a
  // NUL is built with an explicit length of 7, since a plain literal would end at the NUL.
  for (const auto& [in, out] :
       std::vector<TextCase>{{"", ""},
                             {"Zeile 1\nZeile 2", "Zeile 1\nZeile 2"},
                             {"a\tb\rc\r\nd", "a b c \nd"},
                             {std::string("\0\x01\x08\x09\x0B\x0C\x1F", 7), "       "},
                             {"\x7F", " "},
                             {"\xC2\x80|\xC2\x85|\xC2\x9F", " | | "},
                             {"\xC2\xA0\xC2\xA1", "\xC2\xA0\xC2\xA1"},  // U+00A0 and after stay
                             {"Größe: 5\xE2\x80\xAF"
                              "MB \xE2\x80\xA8 \xF0\x9F\x98\x80",
                              "Größe: 5\xE2\x80\xAF"
                              "MB \xE2\x80\xA8 \xF0\x9F\x98\x80"},
                             // Invalid bytes stay as they are, also where they look like a C1 control's second byte.
                             {"\x85", "\x85"},
                             {"\x9F\t", "\x9F "},
                             {"\xC2", "\xC2"},
                             {"\xC2\n", "\xC2\n"},
                             {"\xC0\x80", "\xC0\x80"},  // overlong NUL
                             {"\xE2\x80", "\xE2\x80"},
                             {"\xFF\x01", "\xFF "},
                             {"\xEF\xBF\xBD", "\xEF\xBF\xBD"}}) {
    EXPECT_EQ(dialogText(in), out) << testing::PrintToString(in);
  }
}

TEST(Message, RunsOsascriptFromThePathAndWaitsForIt) {
  TempDir bin;
  testing_support::installStandIn(bin, "osascript");
  const std::string record = bin / "record";
  const char* path = getenv("PATH");
  ScopedEnv pathEnv("PATH", bin.path() + ":" + (path ? path : "/usr/bin:/bin"));
  ScopedEnv recordEnv("TV_RECORD_FILE", record);
  // The record appears only after the delay: Message must have waited for the program's end.
  ScopedEnv delayEnv("TV_RECORD_DELAY", "0.3");
  ScopedEnv exitEnv("TV_RECORD_EXIT", "1");

  // The literal is split after \x85 because "E" is a hexadecimal digit and would otherwise be read
  // as part of the escape.
  Message("Tarvelinde\x7FViewer",
          "Start\tfehlgeschlagen\n\xC2\x85"
          "Ende",
          "stop");

  const auto recorded = ReadFileIfExists(record);
  ASSERT_TRUE(recorded.has_value()) << "Message returned before osascript had ended";
  // DEL in the title and the two-byte U+0085 in the text each turn into one space, so the second
  // line starts with " Ende".
  const std::vector<std::string> expected{"-e", kStopScript, "--", "Start fehlgeschlagen\n Ende", "Tarvelinde Viewer",
                                          "OK", "0",         "OK"};
  EXPECT_EQ(testing_support::splitRecord(*recorded), expected);
}

TEST(Message, ReturnsWhenOsascriptIsMissing) {
  TempDir empty;
  ScopedEnv pathEnv("PATH", empty.path());
  // Makes sure the empty PATH really hides osascript; otherwise the call below could open a dialog
  // and wait for a click.
  ASSERT_FALSE(RunAndWait("osascript", {}).has_value());
  // There is no result to compare: the test passes if Message comes back at all when the program
  // cannot be started.
  Message("Tarvelinde Viewer", "Hinweis", "note");
}

}  // namespace
}  // namespace tv::platform
