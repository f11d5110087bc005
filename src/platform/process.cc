#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <future>
#include <system_error>
#include <thread>
#include <utility>

#include "base/eintr.h"
#include "platform/spawn_settings.h"

#ifdef __APPLE__
#include <crt_externs.h>
#else
extern char** environ;
#endif

namespace tv::platform {

namespace {

char** processEnvironment() {
#ifdef __APPLE__
  // Code outside the main executable cannot reach environ directly on macOS.
  return *_NSGetEnviron();
#else
  return environ;
#endif
}

Result<pid_t> spawn(const std::string& program, const std::vector<std::string>& args) {
  SpawnFileActions actions;
  if (actions.error() != 0) return Fail(Error::System("posix_spawn_file_actions_init", program, actions.error()));
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    const int mode = fd == STDIN_FILENO ? O_RDONLY : O_WRONLY;
    if (int rc = posix_spawn_file_actions_addopen(actions.get(), fd, "/dev/null", mode, 0); rc != 0) {
      return Fail(Error::System("posix_spawn_file_actions_addopen", program, rc));
    }
  }

  // The child starts with no blocked signals and the default SIGPIPE, whatever the calling
  // thread has set up for itself.
  SpawnAttributes attributes;
  if (attributes.error() != 0) return Fail(Error::System("posix_spawnattr_init", program, attributes.error()));
  sigset_t noSignals;
  sigemptyset(&noSignals);
  sigset_t defaultSignals;
  sigemptyset(&defaultSignals);
  sigaddset(&defaultSignals, SIGPIPE);
  if (int rc = posix_spawnattr_setsigmask(attributes.get(), &noSignals); rc != 0) {
    return Fail(Error::System("posix_spawnattr_setsigmask", program, rc));
  }
  if (int rc = posix_spawnattr_setsigdefault(attributes.get(), &defaultSignals); rc != 0) {
    return Fail(Error::System("posix_spawnattr_setsigdefault", program, rc));
  }
  if (int rc = posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF); rc != 0) {
    return Fail(Error::System("posix_spawnattr_setflags", program, rc));
  }

  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  pid_t pid = -1;
  if (int rc = posix_spawnp(&pid, program.c_str(), actions.get(), attributes.get(), argv.data(), processEnvironment());
      rc != 0) {
    return Fail(Error::System("posix_spawnp", program, rc));
  }
  return pid;
}

Result<int> waitFor(pid_t pid, const std::string& program) {
  int status = 0;
  if (RetryOnEintr([&] { return waitpid(pid, &status, 0); }) < 0) {
    return Fail(Error::System("waitpid", program, errno));
  }
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

}  // namespace

Result<int> RunAndWait(const std::string& program, const std::vector<std::string>& args) {
  auto pid = spawn(program, args);
  if (!pid) return Fail(pid.error());
  return waitFor(*pid, program);
}

// Every detached child gets a thread of its own that starts it and then waits for it. Waiting
// for exactly that pid leaves the children of RunAndWait alone, unlike a SIGCHLD handler or
// SA_NOCLDWAIT, which would change the process for everyone. Starting the child inside that
// thread, not before it, means a thread that cannot be created never leaves a child behind that
// nobody collects; a double fork is no option in a threaded process. The caller waits only for
// the start itself.
Status StartDetached(const std::string& program, const std::vector<std::string>& args) {
  std::promise<Status> started;
  std::future<Status> outcome = started.get_future();
  try {
    std::thread([program, args, started = std::move(started)]() mutable {
      auto pid = spawn(program, args);
      if (!pid) {
        started.set_value(Fail(pid.error()));
        return;
      }
      started.set_value(Ok());
      (void)waitFor(*pid, program);
    }).detach();
  } catch (const std::system_error& failure) {
    return Fail(Error::System("thread", program, failure.code().value()));
  }
  return outcome.get();
}

}  // namespace tv::platform
