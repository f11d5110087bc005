#pragma once
// A real exFAT volume, as Debian's exfat-fuse mounts one: no no-replace rename (EINVAL), no hard
// links (EPERM), names compared without regard to letter case. Made from an image file on a loop
// device, so it needs root (as CI has) and the packages exfatprogs and exfat-fuse; Mount says why
// not otherwise, for the test to skip with.

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/spawn_settings.h"

extern char** environ;

namespace tv::files::testing {

class ExfatVolume {
 public:
  // Mounts a fresh volume on mountPoint (an empty folder), with the image beside it.
  static std::unique_ptr<ExfatVolume> Mount(const std::string& image, const std::string& mountPoint,
                                            std::string& whyNot) {
    if (::geteuid() != 0) {
      whyNot = "needs root for a loop device and a FUSE mount";
      return nullptr;
    }
    struct stat st;
    if (::stat("/dev/fuse", &st) != 0) {
      whyNot = "no /dev/fuse";
      return nullptr;
    }
    const int fd = ::open(image.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::ftruncate(fd, 32 << 20) != 0) {
      if (fd >= 0) ::close(fd);
      whyNot = "cannot make the image file";
      return nullptr;
    }
    ::close(fd);
    std::string out;
    if (Run({"mkfs.exfat", image}, out) != 0) {
      whyNot = "mkfs.exfat failed or is missing (Debian package exfatprogs)";
      return nullptr;
    }
    auto volume = std::unique_ptr<ExfatVolume>(new ExfatVolume(mountPoint));
    if (Run({"losetup", "--find", "--show", image}, out) != 0 || out.empty()) {
      whyNot = "no loop device available";
      return nullptr;
    }
    volume->device_ = out.substr(0, out.find('\n'));
    if (Run({"mount.exfat-fuse", volume->device_, mountPoint}, out) != 0) {
      whyNot = "mount.exfat-fuse failed or is missing (Debian package exfat-fuse)";
      return nullptr;
    }
    volume->mounted_ = true;
    return volume;
  }

  ~ExfatVolume() {
    std::string out;
    if (mounted_) Run({"umount", mountPoint_}, out);
    if (!device_.empty()) Run({"losetup", "--detach", device_}, out);
  }

  const std::string& path() const { return mountPoint_; }

 private:
  explicit ExfatVolume(std::string mountPoint) : mountPoint_(std::move(mountPoint)) {}

  // Runs a program with its standard output collected; gives its exit status, or -1.
  static int Run(const std::vector<std::string>& argv, std::string& out) {
    out.clear();
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return -1;
    ::fcntl(pipeFds[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(pipeFds[1], F_SETFD, FD_CLOEXEC);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    int spawned;
    {
      platform::SpawnFileActions actions;
      spawned = actions.error();
      if (spawned == 0) spawned = posix_spawn_file_actions_adddup2(actions.get(), pipeFds[1], STDOUT_FILENO);
      if (spawned == 0) {
        spawned = posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);
      }
      if (spawned == 0) spawned = posix_spawnp(&pid, args[0], actions.get(), nullptr, args.data(), environ);
    }
    ::close(pipeFds[1]);
    if (spawned == 0) {
      char buffer[256];
      for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
    }
    ::close(pipeFds[0]);
    if (spawned != 0) return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string mountPoint_;
  std::string device_;
  bool mounted_ = false;
};

}  // namespace tv::files::testing
