/*
 * Passes the program's arguments and the system library loader to Main and returns its exit
 * status.
 */
#include "platform/mac/library_loader.h"
#include "platform/signals.h"
#include "viewer/mac/entry.h"

int main(int argc, char** argv) {
  tv::platform::IgnoreFileSizeLimitSignal();
  return tv::viewer::mac::Main(argc, argv, tv::platform::mac::SystemLoader());
}
