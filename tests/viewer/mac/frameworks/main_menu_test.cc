/*
 * Builds the menu bar on the shared application and compares its JSON form, as one whole string,
 * with a text put together here. item() writes one entry and takes a submenu's JSON as its last
 * argument, so the expected text grows from the inner menus to the bar. Key order, titles and
 * spacing therefore have to match what simmac::MenuJson writes.
 */
#include "viewer/mac/main_menu.h"

#include <gtest/gtest.h>

#include <string>

#include "appkit/appkit.h"
#include "foundation/foundation.h"
#include "platform/mac/objc.h"

namespace tv::viewer::mac {
namespace {

using platform::mac::classNamed;
using platform::mac::sel;
using platform::mac::send;

// A null action becomes JSON null without quotes, as for the two bar entries that just hold a
// submenu; submenu is likewise inserted raw, so it has to be valid JSON.
std::string item(const std::string& title, const char* action, const std::string& key,
                 const std::string& submenu = "null") {
  return "{\"title\":\"" + title + "\",\"action\":" + (action ? "\"" + std::string(action) + "\"" : "null") +
         ",\"key\":\"" + key + "\",\"modifiers\":1048576,\"target\":null,\"submenu\":" + submenu + "}";
}

TEST(BuildMenu, GivesTheApplicationMenuAndTheEditMenuExactly) {
  platform::mac::AutoreleasePool pool;
  id application = send<id>(classNamed("NSApplication"), sel("sharedApplication"));
  buildMenu(application);
  id bar = send<id>(application, sel("mainMenu"));
  // Ends the test here when no menu was set, before the bar is read.
  ASSERT_NE(bar, nullptr);

  const std::string appMenu =
      "{\"title\":\"Tarvelinde Viewer\",\"items\":[" + item("Tarvelinde Viewer beenden", "terminate:", "q") + "]}";
  const std::string editMenu = "{\"title\":\"Bearbeiten\",\"items\":[" + item("Ausschneiden", "cut:", "x") + "," +
                               item("Kopieren", "copy:", "c") + "," + item("Einf\xC3\xBCgen", "paste:", "v") + "," +
                               item("Alles ausw\xC3\xA4hlen", "selectAll:", "a") + "]}";
  const std::string expected = "{\"title\":\"\",\"items\":[" + item("Tarvelinde Viewer", nullptr, "", appMenu) + "," +
                               item("Bearbeiten", nullptr, "", editMenu) + "]}";
  EXPECT_EQ(simmac::MenuJson(bar), expected);

  // Command-Q reaches the quit item, Command-V the paste item.
  EXPECT_EQ(sel_getName(send<SEL>(simmac::FindKeyEquivalent(bar, "q"), sel("action"))), std::string("terminate:"));
  EXPECT_EQ(sel_getName(send<SEL>(simmac::FindKeyEquivalent(bar, "v"), sel("action"))), std::string("paste:"));
}

}  // namespace
}  // namespace tv::viewer::mac
