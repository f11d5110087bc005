/*
 * Checks that an error built from a failed system call carries its errno beside the text, that
 * other errors report 0, and that wrapping puts the cause's text in place of %w and passes its
 * number on through further layers.
 */
#include "base/error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace tv {
namespace {

TEST(Error, SystemKeepsTheErrorNumberBesideTheText) {
  const Error error = Error::System("open", "/a/b", ENOENT);
  EXPECT_EQ(error.text(), std::string("open /a/b: ") + std::strerror(ENOENT));
  EXPECT_EQ(error.errnum(), ENOENT);
  // An empty path drops out together with its space: "thread: ", not "thread : ".
  EXPECT_EQ(Error::System("thread", "", EAGAIN).text(), std::string("thread: ") + std::strerror(EAGAIN));
}

TEST(Error, OnlyAFailedSystemCallHasAnErrorNumber) {
  EXPECT_EQ(Error("Ungültiger Aufzeichnungsname").errnum(), 0);
  EXPECT_EQ(Error::Wrap("Datei nicht lesbar: %w", Error("kaputt")).errnum(), 0);
}

TEST(Error, WrappingKeepsTheCausesErrorNumber) {
  const Error wrapped = Error::Wrap("Sitzung nicht angelegt: %w", Error::System("mkdir", "/c/s", EEXIST));
  EXPECT_EQ(wrapped.text(), std::string("Sitzung nicht angelegt: mkdir /c/s: ") + std::strerror(EEXIST));
  EXPECT_EQ(wrapped.errnum(), EEXIST);
  ASSERT_NE(wrapped.cause(), nullptr);
  EXPECT_EQ(wrapped.cause()->errnum(), EEXIST);
  EXPECT_EQ(Error::Wrap("außen: %w", wrapped).errnum(), EEXIST);
}

}  // namespace
}  // namespace tv
