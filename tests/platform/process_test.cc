/*
 * Tests RunAndWait, which runs a program to its end and gives its status, and StartDetached, which
 * returns while the program may still run. Small shell scripts serve as children and report
 * through exit codes or files in a temporary folder. Several tests change state of the whole
 * process, such as environment variables, standard descriptors, a signal handler or a timer, and
 * put it back before they end. The detached tests learn the child's pid from a file and poll until
 * the system no longer knows it.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/test_support.h"
#include "support/files.h"
#include "support/scoped_env.h"
#include "support/status_matchers.h"
#include "support/temp_dir.h"

namespace tv::platform {
namespace {

using test::IsOk;
using test::ReadFile;
using test::ReadFileIfExists;
using test::ScopedEnv;
using test::TempDir;
using testing_support::eventually;

TEST(RunAndWait, GivesTheExitStatusOr128PlusTheSignal) {
  struct StatusCase {
    std::string script;
    int status;
  };
  // In the scripts $$ is the shell's own pid, so the shell itself dies by the signal. SIGTERM is
  // 15 and gives 143; SIGKILL is 9 and gives 137.
  for (const auto& [script, status] : std::vector<StatusCase>{{"exit 0", 0},
                                                              {"exit 3", 3},
                                                              {"exit 255", 255},
                                                              {"kill -TERM $$", 128 + SIGTERM},
                                                              {"kill -KILL $$", 128 + SIGKILL}}) {
    auto result = RunAndWait("sh", {"-c", script});
    ASSERT_THAT(result, IsOk());
    EXPECT_EQ(*result, status) << script;
  }
}

TEST(RunAndWait, FailsForAProgramNotOnThePath) {
  auto result = RunAndWait("tv-no-such-program", {});
  ASSERT_FALSE(result.has_value());
  // rfind with position 0 tests for a prefix; the system's reason after it is left open.
  EXPECT_EQ(result.error().text().rfind("posix_spawnp tv-no-such-program: ", 0), 0u) << result.error().text();
}

TEST(RunAndWait, PassesArgumentsVerbatimWithoutAShell) {
  TempDir bin;
  testing_support::installStandIn(bin, "tv-recorder");
  const char* path = getenv("PATH");
  // The new folder goes in front, and the old path stays so that other programs are still found.
  ScopedEnv pathEnv("PATH", bin.path() + ":" + (path ? path : "/usr/bin:/bin"));
  ScopedEnv recordEnv("TV_RECORD_FILE", bin / "record");
  // A shell on the way would expand $HOME, run id and split "a b"; the empty first argument and
  // the line break would also be easy to lose.
  const std::vector<std::string> args{"", "a b", "'\"$HOME;|*`id`", "-e", "--", "Größe\n2"};

  auto result = RunAndWait("tv-recorder", args);
  ASSERT_THAT(result, IsOk());
  EXPECT_EQ(*result, 0);
  auto record = ReadFileIfExists(bin / "record");
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(testing_support::splitRecord(*record), args);
}

TEST(RunAndWait, PassesTheEnvironment) {
  TempDir dir;
  ScopedEnv probe("TV_PROCESS_PROBE", "wert mit leerzeichen");
  // The second "sh" becomes $0 and the path becomes $1, so the path needs no quoting inside the
  // script.
  auto result = RunAndWait("sh", {"-c", "printf %s \"$TV_PROCESS_PROBE\" > \"$1\"", "sh", dir / "out"});
  ASSERT_THAT(result, IsOk());
  EXPECT_EQ(ReadFile(dir / "out"), "wert mit leerzeichen");
}

// Makes fd refer to another open file for the test's duration.
class Redirect {
 public:
  // The duplicate is taken before dup2 closes the original, which would otherwise be lost.
  Redirect(int fd, int replacement) : fd_(fd), saved_(dup(fd)) { dup2(replacement, fd); }
  ~Redirect() {
    dup2(saved_, fd_);
    close(saved_);
  }
  Redirect(const Redirect&) = delete;
  Redirect& operator=(const Redirect&) = delete;

 private:
  int fd_;
  int saved_;
};

TEST(RunAndWait, ChildReadsNothingAndWritesNowhere) {
  TempDir dir;
  // Our own standard input holds data and our output goes to a file: a child that inherited
  // them would read the data and leave its output there.
  int input[2];
  ASSERT_EQ(pipe(input), 0);
  ASSERT_EQ(write(input[1], "geerbt\n", 7), 7);
  // With the write end closed, a child that inherited the pipe would read the text and then reach
  // the end, so the test would fail and not hang.
  close(input[1]);
  // Close-on-exec keeps this descriptor itself out of the child. The copies that dup2 makes on 1
  // and 2 lack that flag, so a child that merely inherited them would write into the file.
  const int captured = open((dir / "captured").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(captured, 0);
  // Output still buffered from before would otherwise land in the captured file and spoil the
  // check for emptiness.
  std::fflush(stdout);
  std::fflush(stderr);
  // Lives outside the block so that the checks run after the redirects have ended and their
  // messages reach the real output.
  Result<int> result = 0;
  {
    Redirect in(STDIN_FILENO, input[0]);
    Redirect out(STDOUT_FILENO, captured);
    Redirect err(STDERR_FILENO, captured);
    result = RunAndWait("sh", {"-c", "cat > \"$1\"; echo aus; echo fehler >&2", "sh", dir / "read"});
  }
  close(input[0]);
  close(captured);
  ASSERT_THAT(result, IsOk());
  EXPECT_EQ(*result, 0);
  EXPECT_EQ(ReadFile(dir / "read"), "");
  EXPECT_EQ(ReadFile(dir / "captured"), "");
}

// Does nothing, but must be installed: the default action of SIGALRM would end the test process.
extern "C" void countAlarm(int) {}

TEST(RunAndWait, KeepsWaitingThroughInterruptedWaits) {
  struct sigaction alarmAction {};
  alarmAction.sa_handler = countAlarm;
  sigemptyset(&alarmAction.sa_mask);
  alarmAction.sa_flags = 0;  // no SA_RESTART: waitpid sees EINTR
  struct sigaction previous {};
  ASSERT_EQ(sigaction(SIGALRM, &alarmAction, &previous), 0);
  // First after 20 ms and then every 20 ms, so a child that sleeps 0.3 s sees the wait interrupted
  // about 15 times.
  itimerval every20ms{{0, 20000}, {0, 20000}};
  itimerval stopped{};
  ASSERT_EQ(setitimer(ITIMER_REAL, &every20ms, nullptr), 0);

  auto result = RunAndWait("sh", {"-c", "sleep 0.3; exit 7"});

  // The timer stops before the old handler returns; in the other order a late alarm could meet the
  // default action.
  setitimer(ITIMER_REAL, &stopped, nullptr);
  sigaction(SIGALRM, &previous, nullptr);
  ASSERT_THAT(result, IsOk());
  EXPECT_EQ(*result, 7);
}

TEST(StartDetached, FailsForAProgramNotOnThePath) {
  auto started = StartDetached("tv-no-such-program", {"https://example.com"});
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error().text().rfind("posix_spawnp tv-no-such-program: ", 0), 0u) << started.error().text();
}

// The child writes its pid; afterwards it runs on for `lifetime` (a sleep) or ends at once.
pid_t startReportingChild(const TempDir& dir, const std::string& lifetime) {
  const std::string pidFile = dir / "pid";
  // The pid goes to a temporary name and is then moved, so a reader finds either no file or a
  // complete one. The lifetime text is appended to the script as it is.
  auto started = StartDetached("sh", {"-c", "echo $$ > \"$1.tmp\" && mv \"$1.tmp\" \"$1\"" + lifetime, "sh", pidFile});
  EXPECT_THAT(started, IsOk());
  std::optional<std::string> written;
  EXPECT_TRUE(eventually([&] { return (written = ReadFileIfExists(pidFile)).has_value(); }));
  // On a timeout the result is -1, which callers must reject before using kill: there, -1
  // addresses every process the user may signal.
  return written ? static_cast<pid_t>(std::stol(*written)) : -1;
}

// kill(pid, 0) succeeds for a running child and for a zombie; only a collected child is gone.
bool collected(pid_t pid) { return kill(pid, 0) == -1 && errno == ESRCH; }

TEST(StartDetached, ReturnsWhileTheChildRunsAndCollectsItAfterwards) {
  TempDir dir;
  // exec replaces the shell by sleep under the same pid, so the kill below hits the sleeping
  // process itself.
  const pid_t pid = startReportingChild(dir, "; exec sleep 30");
  ASSERT_GT(pid, 0);
  // Had the call waited, the 30 seconds would be over and the pid gone.
  EXPECT_FALSE(collected(pid)) << "StartDetached waited for the child";
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  EXPECT_TRUE(eventually([&] { return collected(pid); })) << "the ended child stays a zombie";
}

TEST(StartDetached, LeavesNoZombieOfAChildThatEndsAtOnce) {
  TempDir dir;
  const pid_t pid = startReportingChild(dir, "");
  ASSERT_GT(pid, 0);
  // Polling is needed, since the child may still be ending when its pid file appears.
  EXPECT_TRUE(eventually([&] { return collected(pid); })) << "the ended child stays a zombie";
}

}  // namespace
}  // namespace tv::platform
