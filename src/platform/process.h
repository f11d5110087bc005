#pragma once
// Starting external programs without a shell: looked up on PATH, an argument vector, standard
// input from /dev/null and output discarded.

#include <string>
#include <vector>

#include "base/error.h"

namespace tv::platform {

// Starts program with args (the arguments after the program name) and waits for it; gives the
// exit status (128 + signal number for a child ended by a signal).
[[nodiscard]] Result<int> RunAndWait(const std::string& program, const std::vector<std::string>& args);

// Starts program without waiting; the child is collected in the background, without blocking the
// caller and without leaving a zombie.
[[nodiscard]] Status StartDetached(const std::string& program, const std::vector<std::string>& args);

}  // namespace tv::platform
