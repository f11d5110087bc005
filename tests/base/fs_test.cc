/*
 * Checks the retry wrapper for interrupted system calls and the creation of new files relative to
 * an open folder. The file tests each open a fresh temporary folder, call CreateNewAt on that
 * handle and then look at the disk by full path. A refused name must leave the disk as it was, and
 * the error carries the errno; its text shows the full path although only the relative name was
 * passed.
 */
#include "base/fs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/eintr.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace tv::fs {
namespace {

using test::Exists;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

TEST(RetryOnEintr, RepeatsOnlyInterruptedCalls) {
  struct Case {
    int interruptions;
    int finalResult;
    int finalErrno;
  };
  // With {3, 0, 0} the lambda fails three times with EINTR and succeeds on the fourth call. {0,
  // -1, EEXIST} must come back after one call, since no other error is retried.
  for (const Case c : {Case{0, 7, 0}, Case{3, 0, 0}, Case{2, -1, ENOENT}, Case{0, -1, EEXIST}}) {
    int calls = 0;
    const int result = RetryOnEintr([&] {
      ++calls;
      if (calls <= c.interruptions) {
        errno = EINTR;
        return -1;
      }
      errno = c.finalErrno;
      return c.finalResult;
    });
    EXPECT_EQ(calls, c.interruptions + 1);
    EXPECT_EQ(result, c.finalResult);
    if (result < 0) {
      EXPECT_EQ(errno, c.finalErrno);
    }
  }
}

TEST(CreateNewAt, CreatesOnlyWhatIsNotThere) {
  TempDir dir;
  auto folder = Folder::Open(dir.path());
  ASSERT_TRUE(folder) << folder.error().text();

  auto made = CreateNewAt(*folder, "neu.txt", O_WRONLY, 0600);
  ASSERT_TRUE(made) << made.error().text();
  ASSERT_TRUE(WriteAll(made->get(), "eins", dir / "neu.txt"));
  struct stat st;
  ASSERT_EQ(::fstat(made->get(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Close-on-exec must be set although the caller passed only O_WRONLY.
  EXPECT_NE(::fcntl(made->get(), F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_EQ(ReadFile(dir / "neu.txt"), "eins");

  // Whatever bears the name is left as it is: a file, a folder, a link (its target untouched,
  // dangling or not).
  WriteFile(dir / "ziel", "fremd");
  ASSERT_EQ(::mkdir((dir / "ordner").c_str(), 0700), 0);
  ASSERT_EQ(::symlink((dir / "ziel").c_str(), (dir / "link").c_str()), 0);
  ASSERT_EQ(::symlink((dir / "nirgends").c_str(), (dir / "lose").c_str()), 0);
  for (const char* taken : {"neu.txt", "ziel", "ordner", "link", "lose"}) {
    auto again = CreateNewAt(*folder, taken, O_RDWR, 0600);
    ASSERT_FALSE(again) << taken;
    EXPECT_EQ(again.error().errnum(), EEXIST) << taken;
    EXPECT_EQ(again.error().text(), "open " + (dir / taken) + ": " + std::strerror(EEXIST));
  }
  EXPECT_EQ(ReadFile(dir / "neu.txt"), "eins");
  EXPECT_EQ(ReadFile(dir / "ziel"), "fremd");
  EXPECT_FALSE(Exists(dir / "nirgends"));
}

TEST(CreateNewAt, RefusesANameTheSystemWouldCutShort) {
  TempDir dir;
  auto folder = Folder::Open(dir.path());
  ASSERT_TRUE(folder) << folder.error().text();
  // The explicit length keeps the embedded NUL: 4 + 1 + 4 = 9 bytes. Read as a C string the name
  // would end after "kurz" and create that file, which the last check rules out.
  const std::string name("kurz\0lang", 9);
  auto made = CreateNewAt(*folder, name, O_WRONLY, 0600);
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error().errnum(), EINVAL);
  EXPECT_FALSE(Exists(dir / "kurz"));
}

TEST(CreateNewAt, ReportsOtherFailuresWithTheirNumber) {
  TempDir dir;
  auto folder = Folder::Open(dir.path());
  ASSERT_TRUE(folder) << folder.error().text();
  auto made = CreateNewAt(*folder, "fehlt/datei", O_WRONLY, 0600);
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error().errnum(), ENOENT);
  EXPECT_EQ(made.error().text(), "open " + (dir / "fehlt/datei") + ": " + std::strerror(ENOENT));
}

}  // namespace
}  // namespace tv::fs
