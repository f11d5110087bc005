#include "files/reserved_names.h"

#include <algorithm>
#include <array>

namespace tv::files {

namespace {

// Six fixed names, then the numbered series; fixed at build time and only read.
constexpr std::array<std::string_view, 24> kReserved = {
    "CON",  "PRN",  "AUX",  "NUL",  "CONIN$", "CONOUT$", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6",
    "COM7", "COM8", "COM9", "LPT1", "LPT2",   "LPT3",    "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9",
};

}  // namespace

bool IsReservedName(std::string_view upper) {
  return std::find(kReserved.begin(), kReserved.end(), upper) != kReserved.end();
}

}  // namespace tv::files
