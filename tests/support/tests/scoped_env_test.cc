/*
 * Checks that ScopedEnv gives an environment variable a new value, or removes it, for the length
 * of a block and puts the earlier state back at its end. The tests that set the probe variable
 * read it inside and after the block and unset it at the end, so that the next test starts without
 * it.
 */
#include "support/scoped_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

namespace tv::test {
namespace {

// getenv returns null for an unset name, which becomes nullopt here; a variable that is set but
// empty stays a value of its own.
std::optional<std::string> get(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

constexpr const char* kName = "TV_SCOPED_ENV_PROBE";

TEST(ScopedEnv, PutsBackTheOldValueOrItsAbsence) {
  struct Case {
    std::optional<std::string> before, during;
  };
  for (const Case& c : {Case{std::nullopt, "neu"}, Case{std::nullopt, std::nullopt}, Case{"alt", "neu"},
                        Case{"alt", std::nullopt}, Case{"alt", ""}, Case{"", std::nullopt}}) {
    SCOPED_TRACE(c.before.value_or("(unset)") + " -> " + c.during.value_or("(unset)"));
    if (c.before) {
      ASSERT_EQ(::setenv(kName, c.before->c_str(), 1), 0);
    } else {
      // The row before may have left the variable set.
      ASSERT_EQ(::unsetenv(kName), 0);
    }
    {
      ScopedEnv env(kName, c.during);
      EXPECT_EQ(get(kName), c.during);
    }
    EXPECT_EQ(get(kName), c.before);
  }
  ASSERT_EQ(::unsetenv(kName), 0);
}

TEST(ScopedEnv, NestedOnesUnwindInOrder) {
  ASSERT_EQ(::setenv(kName, "eins", 1), 0);
  {
    ScopedEnv outer(kName, "zwei");
    {
      ScopedEnv inner(kName, std::nullopt);
      EXPECT_EQ(get(kName), std::nullopt);
    }
    EXPECT_EQ(get(kName), "zwei");
  }
  EXPECT_EQ(get(kName), "eins");
  ASSERT_EQ(::unsetenv(kName), 0);
}

TEST(ScopedEnv, ANameTheEnvironmentRefusesThrowsAndChangesNothing) {
  try {
    ScopedEnv env("TV_A=B", "x");
    ADD_FAILURE() << "accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "setenv TV_A=B: Invalid argument");
  }
  EXPECT_EQ(get("TV_A"), std::nullopt);
}

}  // namespace
}  // namespace tv::test
