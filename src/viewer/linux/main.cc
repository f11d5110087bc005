// The Linux viewer program.
#include "platform/signals.h"
#include "viewer/linux/application.h"
#include "viewer/linux/web_process_heap.h"

int main(int argc, char** argv) {
  // Both calls come before RunApplication, so they are done when the application starts; its
  // result is the exit status.
  tv::platform::IgnoreFileSizeLimitSignal();
  tv::viewer::linux_shell::BoundWebProcessHeap();
  return tv::viewer::linux_shell::RunApplication(argc, argv);
}
