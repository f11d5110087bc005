// The recording stand-in for the system programs the viewer starts (osascript, open): it appends
// its name and argument vector to the trace and ends at once with status 0, as if the user had
// pressed OK at once or the browser had taken the address.

#include <string>
#include <vector>

#include "runtime/trace.h"

int main(int argc, char** argv) {
  std::string program = argc > 0 ? argv[0] : "";
  size_t slash = program.rfind('/');
  if (slash != std::string::npos) program = program.substr(slash + 1);
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  simmac::Trace("process.run",
                simmac::JsonObject().String("program", program).Raw("argv", simmac::JsonStrings(arguments)).str());
  return 0;
}
