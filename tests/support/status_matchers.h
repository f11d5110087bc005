#pragma once
// GoogleTest matchers for Status and Result, and printers for them:
//
//   ASSERT_THAT(host.Start(), IsOk());
//   EXPECT_THAT(UserCacheFolder(), ErrorText("$HOME is not defined"));
//   EXPECT_THAT(Open(path), ErrorText(HasSubstr("Permission denied")));
//
// A failure shows the error's text (or, for ErrorText, that there was no error), never the bytes
// of the object. Needs gmock, which every test program links.

#include <gmock/gmock.h>

#include <ostream>
#include <string>
#include <utility>

#include "base/error.h"

namespace tv {

// Found by GoogleTest through the argument's namespace wherever it prints one of these.
inline void PrintTo(const Error& error, std::ostream* os) { *os << "error " << ::testing::PrintToString(error.text()); }
inline void PrintTo(const Status& status, std::ostream* os) {
  if (status) {
    *os << "ok";
  } else {
    PrintTo(status.error(), os);
  }
}
template <class T>
void PrintTo(const Result<T>& result, std::ostream* os) {
  if (result) {
    *os << "ok " << ::testing::PrintToString(*result);
  } else {
    PrintTo(result.error(), os);
  }
}

namespace test {

namespace detail {

class IsOkMatcher {
 public:
  template <class R>
  bool MatchAndExplain(const R& result, ::testing::MatchResultListener*) const {
    // The printed value already shows the error's text.
    return result.has_value();
  }
  void DescribeTo(std::ostream* os) const { *os << "is ok"; }
  void DescribeNegationTo(std::ostream* os) const { *os << "is an error"; }
};

class ErrorTextMatcher {
 public:
  explicit ErrorTextMatcher(::testing::Matcher<const std::string&> text) : text_(std::move(text)) {}

  template <class R>
  bool MatchAndExplain(const R& result, ::testing::MatchResultListener* listener) const {
    if (result.has_value()) {
      *listener << "which is no error";
      return false;
    }
    return text_.MatchAndExplain(result.error().text(), listener);
  }
  void DescribeTo(std::ostream* os) const {
    *os << "is an error whose text ";
    text_.DescribeTo(os);
  }
  void DescribeNegationTo(std::ostream* os) const {
    *os << "is ok or an error whose text ";
    text_.DescribeNegationTo(os);
  }

 private:
  ::testing::Matcher<const std::string&> text_;
};

}  // namespace detail

// Matches a Status or Result that holds no error.
inline ::testing::PolymorphicMatcher<detail::IsOkMatcher> IsOk() {
  return ::testing::MakePolymorphicMatcher(detail::IsOkMatcher());
}

// Matches a Status or Result that holds an error whose text is the given one, or matches the given
// string matcher.
inline ::testing::PolymorphicMatcher<detail::ErrorTextMatcher> ErrorText(::testing::Matcher<const std::string&> text) {
  return ::testing::MakePolymorphicMatcher(detail::ErrorTextMatcher(std::move(text)));
}

}  // namespace test
}  // namespace tv
