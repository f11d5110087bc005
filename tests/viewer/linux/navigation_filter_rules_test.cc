#include "viewer/linux/navigation_filter_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "support/status_matchers.h"
#include "support/temp_dir.h"
#include "viewer/linux/compile_filter.h"

namespace tv::viewer::linux_shell {
namespace {

using ::testing::HasSubstr;
using tv::test::ErrorText;

TEST(NavigationFilterRules, OriginsBecomeLiteralsOfTheFilterDialect) {
  struct row {
    const char* origin;
    const char* literal;
  };
  const row rows[] = {
      {"https://127.0.0.1:47501", R"(https://127\.0\.0\.1:47501)"},
      {"https://Portal.Example.COM", R"(https://portal\.example\.com)"},
      {"https://[::1]:8443", R"(https://\[::1\]:8443)"},
      {"https://a-b_c.example", R"(https://a-b_c\.example)"},
      {"https://x.example/a+b(c)|d{1}$^*?", R"(https://x\.example/a\+b\(c\)\|d\{1\}\$\^\*\?)"},
  };
  for (const row& r : rows) {
    auto literal = FilterLiteral(r.origin);
    ASSERT_TRUE(literal.has_value()) << r.origin;
    EXPECT_EQ(*literal, r.literal) << r.origin;
  }
}

TEST(NavigationFilterRules, WhatNoOriginHoldsIsRefused) {
  for (const char* origin : {"", "https://por tal.example", "https://portal.example\"", "https://portal\\.example",
                             "https://p\xC3\xB6rtal.example", "https://portal.example\n"}) {
    EXPECT_THAT(FilterLiteral(origin), ErrorText(HasSubstr("Portal-Adresse"))) << origin;
  }
}

TEST(NavigationFilterRules, BlockEveryTopFrameDocumentThenLetTheTwoViewerDocumentsThrough) {
  auto rules = NavigationFilterRules("https://127.0.0.1:47501");
  ASSERT_TRUE(rules.has_value());
  const std::string topDocuments = R"("resource-type":["document"],"load-context":["top-frame"])";
  EXPECT_EQ(*rules, R"([{"trigger":{"url-filter":".*",)" + topDocuments +
                        R"(},"action":{"type":"block"}},)"
                        R"({"trigger":{"url-filter":"^https://127\\.0\\.0\\.1:47501/viewer([?#].*)?$",)"
                        R"("url-filter-is-case-sensitive":true,)" +
                        topDocuments +
                        R"(},"action":{"type":"ignore-previous-rules"}},)"
                        R"({"trigger":{"url-filter":"^https://127\\.0\\.0\\.1:47501/viewer/local([?#].*)?$",)"
                        R"("url-filter-is-case-sensitive":true,)" +
                        topDocuments + R"(},"action":{"type":"ignore-previous-rules"}}])");
}

// The engine's own compiler is the judge of the escaping (it refuses an unescaped "(", "{" or
// "|"): every rule set must compile.
TEST(NavigationFilterRules, TheEngineCompilesTheRulesOfEveryKindOfOrigin) {
  tv::test::TempDir folder("tv-filter");
  for (const char* origin : {"https://127.0.0.1:47501", "https://[::1]:8443", "https://Portal.Example.com",
                             "https://x.example/a+b(c)|d{1}$^*?"}) {
    auto rules = NavigationFilterRules(origin);
    ASSERT_TRUE(rules.has_value()) << origin;
    EXPECT_EQ(test::CompileFilter(folder.path(), "rules", *rules), "") << origin;
  }
  EXPECT_NE(
      test::CompileFilter(folder.path(), "rules", R"([{"trigger":{"url-filter":"a(b"},"action":{"type":"block"}}])"),
      "")
      << "the compiler checks the expressions";
}

}  // namespace
}  // namespace tv::viewer::linux_shell
