#include "viewer/load_failure_page.h"

#include <gtest/gtest.h>

#include <string>

namespace tv::viewer {
namespace {

TEST(LoadFailurePage, ShowsTheReasonAndLinksToTheViewerPage) {
  // The literal is split because a hex escape takes in every hex digit that follows: unsplit,
  // "\xBC" would also swallow the "be" of the next word.
  const std::string page = LoadFailurePage(
      "Zeit\xC3\xBC"
      "berschreitung",
      "https://portal.example.com/viewer/local?t=abc_-1");
  // rfind with start position 0 can match only at the very beginning, so this is a prefix test.
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_NE(page.find("<h1>Die Viewer-Seite konnte nicht geladen werden.</h1>"), std::string::npos) << page;
  EXPECT_NE(page.find("<p>Grund: Zeit\xC3\xBC"
                      "berschreitung</p>"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("<a id=\"retry\" href=\"https://portal.example.com/viewer/local?t=abc_-1\">Erneut versuchen</a>"),
            std::string::npos)
      << page;
}

TEST(LoadFailurePage, NeitherReasonNorAddressCanAddMarkup) {
  struct Case {
    const char* reason;
    const char* address;
    const char* reasonShown;
    const char* addressShown;
  };
  // The address stands inside a quoted attribute, so an unescaped '"' would end href early and let
  // "><b>" become markup.
  const Case cases[] = {
      {"<script>alert(1)</script>", "https://a.example/", "&lt;script&gt;alert(1)&lt;/script&gt;",
       "https://a.example/"},
      {"A & B \"C\" 'D'", "https://a.example/?x=\"><b>", "A &amp; B &quot;C&quot; &#39;D&#39;",
       "https://a.example/?x=&quot;&gt;&lt;b&gt;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    const std::string page = LoadFailurePage(c.reason, c.address);
    EXPECT_NE(page.find(std::string("<p>Grund: ") + c.reasonShown + "</p>"), std::string::npos) << page;
    EXPECT_NE(page.find(std::string("href=\"") + c.addressShown + "\">"), std::string::npos) << page;
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("<b>"), std::string::npos);
  }
}

TEST(LoadFailurePage, OneLineForStandardError) {
  EXPECT_EQ(LoadFailureLine("Server nicht gefunden"),
            "Viewer-Seite konnte nicht geladen werden: Server nicht gefunden");
  EXPECT_EQ(LoadFailureLine(""), "Viewer-Seite konnte nicht geladen werden: ");
  EXPECT_EQ(DisplayEndedLine(kDisplayCrashedText), "Anzeige unerwartet beendet: abgest\xC3\xBCrzt");
}

}  // namespace
}  // namespace tv::viewer
