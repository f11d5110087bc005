// The Linux viewer program.
#include <csignal>

#include "viewer/linux/application.h"

int main(int argc, char** argv) {
  // A write past a file-size limit must fail with its error, not end the viewer.
  std::signal(SIGXFSZ, SIG_IGN);
  return tv::viewer::linux_shell::RunApplication(argc, argv);
}
