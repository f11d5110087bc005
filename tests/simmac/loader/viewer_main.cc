// The simulated viewer: the unchanged macOS shell, with the framework loader of the simulation.

#include "loader/mapping_loader.h"
#include "runtime/trace.h"
#include "viewer/mac/entry.h"

int main(int argc, char** argv) {
  simmac::MappingLoader loader;
  const int status = tv::viewer::mac::Main(argc, argv, loader);
  simmac::Trace("process.exit", simmac::JsonObject().Int("status", status).str());
  return status;
}
