// The main menu as AppKit holds it, and its key equivalents through the responder chain.

#include "scenarios/scenario_helpers.h"

namespace simmac::scenarios {
namespace {

// The tests start the viewer with a link and examine its menu from three sides. The first compares
// the tree recorded at app.setMainMenu with literal titles, actions and keys. The second presses
// the keys and reads from the trace which object handled each action. The third checks that the
// web view is made first responder, which the second depends on: the items have no target, so an
// editing action finds the web view only through the responder chain.
TEST(Menu, TreeItemByItem) {
  Sandbox sandbox;
  RunResult run = sandbox.Run({.arguments = {driver::LaunchLink(kTokenA)}, .script = "at 0.3 close-window\n"});
  ExpectTerminatedThroughDelegate(run);
  ASSERT_EQ(run.trace.Count("app.setMainMenu"), 1u) << run.Describe();
  const Json& bar = run.trace.First("app.setMainMenu")->data;
  EXPECT_EQ(bar["title"].string(), "");
  ASSERT_EQ(bar["items"].size(), 2u) << bar.dump();

  struct Item {
    const char* title;
    const char* action;
    const char* key;
  };
  // Checks one entry of the bar and its submenu. A failed ASSERT in here leaves only the lambda,
  // so the other menu is still checked; the size has to match before the loop indexes the items.
  auto expectMenu = [](const Json& barItem, const char* title, const std::vector<Item>& items) {
    SCOPED_TRACE(title);
    EXPECT_EQ(barItem["title"].string(), title);
    EXPECT_TRUE(barItem["action"].isNull());
    EXPECT_EQ(barItem["key"].string(), "");
    const Json& submenu = barItem["submenu"];
    EXPECT_EQ(submenu["title"].string(), title);
    ASSERT_EQ(submenu["items"].size(), items.size()) << submenu.dump();
    for (size_t i = 0; i < items.size(); ++i) {
      const Json& item = submenu["items"][i];
      EXPECT_EQ(item["title"].string(), items[i].title);
      EXPECT_EQ(item["action"].string(), items[i].action);
      EXPECT_EQ(item["key"].string(), items[i].key);
      EXPECT_EQ(item["modifiers"].integer(), 1 << 20) << "the Command key";
      // A null target makes AppKit send the action along the responder chain. A fixed target would
      // tie cut or copy to one object regardless of the focus.
      EXPECT_TRUE(item["target"].isNull());
      EXPECT_TRUE(item["submenu"].isNull());
    }
  };
  expectMenu(bar["items"][0], "Tarvelinde Viewer", {{"Tarvelinde Viewer beenden", "terminate:", "q"}});
  // The umlauts are written as UTF-8 bytes. A hex escape swallows every hex digit after it, so a
  // text with a letter from a to f right behind one would need the literal split there.
  expectMenu(bar["items"][1], "Bearbeiten",
             {{"Ausschneiden", "cut:", "x"},
              {"Kopieren", "copy:", "c"},
              {"Einf\xC3\xBCgen", "paste:", "v"},
              {"Alles ausw\xC3\xA4hlen", "selectAll:", "a"}});
}

// The script needs no close-window line, since its last key, q, ends the run.
TEST(Menu, EditingKeysReachTheWebViewAndCommandQQuits) {
  Sandbox sandbox;
  RunResult run = sandbox.Run({.arguments = {driver::LaunchLink(kTokenA)},
                               .script = "at 0.3 key c\nat 0.3 key x\nat 0.3 key v\nat 0.3 key a\nat 0.3 key q\n"});
  const Trace& t = run.trace;
  ExpectTerminatedThroughDelegate(run);
  std::vector<std::string> edits;
  for (const Event* e : t.All("webview.editCommand")) edits.push_back(e->data["action"].string());
  EXPECT_EQ(edits, (std::vector<std::string>{"copy:", "cut:", "paste:", "selectAll:"}));
  auto handled = t.All("responder.action");
  // Four editing keys and the quit key make five handled actions, in the order pressed. The ASSERT
  // guards the fixed indexes 0 to 4 below.
  ASSERT_EQ(handled.size(), 5u) << run.Describe();
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(handled[i]->data["handledBy"].string(), "WKWebView");
  EXPECT_EQ(t.Count("app.beep"), 0u);
  EXPECT_EQ(handled[4]->data["action"].string(), "terminate:");
  EXPECT_EQ(handled[4]->data["handledBy"].string(), "NSApplication");
  // Quitting runs the controller's applicationWillTerminate:, and no window close was involved.
  EXPECT_LT(handled[4]->index, IndexOf(t, "delegate.willTerminate"));
  EXPECT_EQ(t.Count("window.close"), 0u);
}

TEST(Menu, TheWebViewHasTheFocusOnceTheWindowIsShown) {
  // Without it the window keeps first-responder status and typing and the edit menu reach nothing
  // until the user clicks into the page.
  Sandbox sandbox;
  RunResult run = sandbox.Run({.arguments = {driver::LaunchLink(kTokenA)}, .script = "at 0.3 close-window\n"});
  ExpectTerminatedThroughDelegate(run);
  const Trace& t = run.trace;
  auto made = t.All("window.makeFirstResponder");
  ASSERT_EQ(made.size(), 1u) << run.Describe();
  EXPECT_EQ(made[0]->data["responder"]["class"].string(), "WKWebView");
  EXPECT_EQ(made[0]->data["responder"]["id"].integer(), t.First("webview.init")->data["id"].integer());
  // AppKit answers false when the current first responder refuses to give up the focus, so the
  // request alone would not prove that it moved.
  EXPECT_TRUE(made[0]->data["result"].boolean());
  // After the window is shown with the web view as its content, before the page loads.
  EXPECT_LT(IndexOf(t, "window.setContentView"), made[0]->index);
  EXPECT_LT(IndexOf(t, "window.makeKeyAndOrderFront"), made[0]->index);
  EXPECT_LT(made[0]->index, IndexOf(t, "webview.loadRequest"));
}

}  // namespace
}  // namespace simmac::scenarios
