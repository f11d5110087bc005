/*
 * Checks bridgeScript, which puts a server origin and a version into a script template in place of
 * quoted placeholders. One test holds the viewer's own template to the expected shape, the next
 * fills that template, and a table tries small templates with odd quotes and values that need
 * escaping.
 */
#include "viewer/bridge_script.h"

#include <gtest/gtest.h>

#include <string>

namespace tv::viewer {
namespace {

// Counts matches that do not overlap, since the search goes on behind the whole match. The part
// must not be empty: it would be found at the same place again and the loop would not end.
size_t count(std::string_view text, std::string_view part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

TEST(BridgeScript, TemplateHoldsEachQuotedPlaceholderOnceAfterAFourLineHeader) {
  const std::string_view script = bridgeScriptTemplate;
  EXPECT_EQ(count(script, "\"__SERVER__\""), 1u);
  EXPECT_EQ(count(script, "\"__VERSION__\""), 1u);
  // Counted once more without quotes: together with the checks above this shows that no bare
  // placeholder stands elsewhere, where filling would leave it as it is.
  EXPECT_EQ(count(script, "__SERVER__"), 1u);
  EXPECT_EQ(count(script, "__VERSION__"), 1u);
  EXPECT_NE(script.find("const server = \"__SERVER__\";"), std::string_view::npos);
  EXPECT_NE(script.find("version: \"__VERSION__\""), std::string_view::npos);

  size_t lineStart = 0;
  for (int line = 0; line < 4; ++line) {
    ASSERT_TRUE(script.substr(lineStart).starts_with("// ")) << "header line " << line + 1;
    lineStart = script.find('\n', lineStart) + 1;
  }
  EXPECT_TRUE(script.substr(lineStart).starts_with("(() => {")) << script.substr(lineStart, 20);
  EXPECT_TRUE(script.ends_with("})();\n"));
}

TEST(BridgeScript, FillsTheViewerTemplate) {
  // With their quotes the placeholders take 12 and 13 characters and the values 28 and 8, so the
  // filled script must be exactly 11 characters longer than the template.
  const std::string filled = bridgeScript(bridgeScriptTemplate, "https://portal.example.com", "1.0.36");
  EXPECT_NE(filled.find("const server = \"https://portal.example.com\";"), std::string::npos);
  EXPECT_NE(filled.find("version: \"1.0.36\","), std::string::npos);
  EXPECT_EQ(filled.find("__SERVER__"), std::string::npos);
  EXPECT_EQ(filled.find("__VERSION__"), std::string::npos);
  // Nothing but the two placeholders changes.
  EXPECT_EQ(filled.size(), bridgeScriptTemplate.size() - 12 - 13 + 28 + 8);
}

struct FillCase {
  const char* name;
  std::string_view script;
  std::string_view server;
  std::string_view version;
  std::string_view expected;
};

TEST(BridgeScript, ReplacesQuotedPlaceholdersInOnePass) {
  const FillCase cases[] = {
      {"no placeholders", "(() => { const a = '__SERVER__'; })();", "s", "v", "(() => { const a = '__SERVER__'; })();"},
      {"empty template", "", "s", "v", ""},
      {"unquoted names stay", "__SERVER__ \"__SERVER_\" \"__VERSION__", "s", "v",
       "__SERVER__ \"__SERVER_\" \"__VERSION__"},
      {"two server placeholders", "a=\"__SERVER__\";b=\"__SERVER__\"", "https://x", "v",
       "a=\"https://x\";b=\"https://x\""},
      {"adjacent", "\"__SERVER__\"\"__VERSION__\"", "s", "v", "\"s\"\"v\""},
      {"version first", "\"__VERSION__\"\"__SERVER__\"", "s", "v", "\"v\"\"s\""},
      // The closing quote of the first match cannot open a second one.
      {"shared quote after server", "\"__SERVER__\"__VERSION__\"", "s", "v", "\"s\"__VERSION__\""},
      {"shared quote after version", "\"__VERSION__\"__SERVER__\"", "s", "v", "\"v\"__SERVER__\""},
      {"extra quote before", "\"\"__SERVER__\"", "s", "v", "\"\"s\""},
      // Inserted text is not searched again, even when it spells a placeholder.
      {"inserted placeholder", "\"__SERVER__\" \"__VERSION__\"", "\"__VERSION__\"", "\"__SERVER__\"",
       "\"\\\"__VERSION__\\\"\" \"\\\"__SERVER__\\\"\""},
      {"origin with ampersand", "\"__SERVER__\"", "https://a&b.example:8443", "v",
       "\"https://a\\u0026b.example:8443\""},
      {"script-closing version", "\"__VERSION__\"", "s", "</script>\n\u2028", "\"\\u003c/script\\u003e\\n\\u2028\""},
      {"empty values", "x(\"__SERVER__\",\"__VERSION__\")", "", "", "x(\"\",\"\")"},
  };
  for (const FillCase& c : cases) {
    EXPECT_EQ(bridgeScript(c.script, c.server, c.version), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace tv::viewer
