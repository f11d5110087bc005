#pragma once
// The device names that Windows reserves; a file named so (before its first dot) is unusable there.

#include <string_view>

namespace tv::files {

// True for CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM1-COM9 and LPT1-LPT9, in upper case exactly.
bool IsReservedName(std::string_view upper);

}  // namespace tv::files
