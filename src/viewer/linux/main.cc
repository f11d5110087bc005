// The Linux viewer program.
#include "platform/signals.h"
#include "viewer/linux/application.h"

// The signal is dealt with first; RunApplication's result becomes the exit status.
int main(int argc, char** argv) {
  tv::platform::IgnoreFileSizeLimitSignal();
  return tv::viewer::linux_shell::RunApplication(argc, argv);
}
