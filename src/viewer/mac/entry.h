#pragma once

#include "platform/mac/library_loader.h"

namespace tv::viewer::mac {

// The program entry: runs the application with frameworks loaded through loader. Gives the exit
// status: 1 after a start-up failure (shown in the "stop" dialog), 0 if the run loop ever returns.
int Main(int argc, char** argv, platform::mac::LibraryLoader& loader);

}  // namespace tv::viewer::mac
