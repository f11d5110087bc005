/*
 * Checks the matchers IsOk and ErrorText on Status and Result values, and the way such values are
 * printed. Small helpers build the failed and successful values. The tests begin with plain
 * matching and go on to the message of a failing EXPECT_THAT, which EXPECT_NONFATAL_FAILURE
 * catches, so that the wanted failure does not fail the run.
 */
#include "support/status_matchers.h"

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

namespace tv::test {
namespace {

using ::testing::DescribeMatcher;
using ::testing::HasSubstr;
using ::testing::Not;

Status failed(std::string text) { return Fail(std::move(text)); }
Result<int> number(int n) { return n; }
Result<int> noNumber(std::string text) { return Fail(std::move(text)); }

TEST(StatusMatchers, IsOkTellsSuccessFromFailure) {
  EXPECT_THAT(Ok(), IsOk());
  EXPECT_THAT(number(3), IsOk());
  EXPECT_THAT(failed("kaputt"), Not(IsOk()));
  EXPECT_THAT(noNumber("kaputt"), Not(IsOk()));
  EXPECT_EQ(DescribeMatcher<Status>(IsOk()), "is ok");
  // With true as second argument gtest gives the negated description, the one that Not(IsOk())
  // shows.
  EXPECT_EQ(DescribeMatcher<Status>(IsOk(), true), "is an error");
}

TEST(StatusMatchers, ErrorTextComparesTheTextOrMatchesIt) {
  EXPECT_THAT(failed("Datei fehlt"), ErrorText("Datei fehlt"));
  EXPECT_THAT(noNumber("Datei fehlt"), ErrorText(std::string("Datei fehlt")));
  // A plain string is compared with the whole text, so the beginning alone does not match; finding
  // a part takes a matcher such as HasSubstr.
  EXPECT_THAT(failed("Datei fehlt"), Not(ErrorText("Datei")));
  EXPECT_THAT(failed("Datei fehlt"), ErrorText(HasSubstr("fehlt")));
  // A success is no error, so it must not match, whatever text the inner matcher would accept.
  EXPECT_THAT(Ok(), Not(ErrorText("")));
  EXPECT_THAT(number(0), Not(ErrorText(HasSubstr(""))));
  EXPECT_EQ(DescribeMatcher<Status>(ErrorText("x")), "is an error whose text is equal to \"x\"");
}

// What a failing assertion says is the point of the matchers: the error's text, or that there was
// none.
TEST(StatusMatchers, AFailureShowsTheErrorText) {
  EXPECT_NONFATAL_FAILURE(EXPECT_THAT(failed("mkdir /x: Permission denied"), IsOk()),
                          "Actual: error \"mkdir /x: Permission denied\"");
  EXPECT_NONFATAL_FAILURE(EXPECT_THAT(noNumber("zu gross"), IsOk()), "Actual: error \"zu gross\"");
  EXPECT_NONFATAL_FAILURE(EXPECT_THAT(failed("anders"), ErrorText("erwartet")),
                          "Expected: is an error whose text is equal to \"erwartet\"\n  Actual: error \"anders\"");
  EXPECT_NONFATAL_FAILURE(EXPECT_THAT(number(7), ErrorText("erwartet")), "Actual: ok 7, which is no error");
  EXPECT_NONFATAL_FAILURE(EXPECT_THAT(Ok(), ErrorText("erwartet")), "Actual: ok, which is no error");
}

TEST(StatusMatchers, PrintsAnErrorAsItsText) {
  // Quotes inside the error's text come out escaped.
  EXPECT_EQ(::testing::PrintToString(failed("a \"b\"")), "error \"a \\\"b\\\"\"");
  EXPECT_EQ(::testing::PrintToString(Result<std::string>("inhalt")), "ok \"inhalt\"");
  EXPECT_EQ(::testing::PrintToString(Ok()), "ok");
}

}  // namespace
}  // namespace tv::test
