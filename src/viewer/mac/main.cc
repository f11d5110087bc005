#include "platform/mac/library_loader.h"
#include "viewer/mac/entry.h"

int main(int argc, char** argv) { return tv::viewer::mac::Main(argc, argv, tv::platform::mac::SystemLoader()); }
