// Prints the page bridge script filled for a portal origin, so the browser checks run the very
// template and filling that the viewer injects.
//   print_bridge_script ORIGIN [VERSION]      (VERSION defaults to the viewer's own)
#include <cstdio>
#include <string>

#include "viewer/bridge_script.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "Aufruf: %s ORIGIN [VERSION]\n", argv[0]);
    return 2;
  }
  const std::string filled =
      tv::viewer::bridgeScript(tv::viewer::bridgeScriptTemplate, argv[1], argc == 3 ? argv[2] : TV_VERSION);
  if (std::fwrite(filled.data(), 1, filled.size(), stdout) != filled.size() || std::fflush(stdout) != 0) {
    std::perror("print_bridge_script");
    return 1;
  }
  return 0;
}
