#pragma once
// Process-wide signal settings that the program's entry points make before anything else runs.

namespace tv::platform {

// A write that crosses the file-size limit (RLIMIT_FSIZE) then fails with EFBIG, which the
// writers handle like any other write failure, instead of the signal SIGXFSZ ending the process.
void IgnoreFileSizeLimitSignal();

}  // namespace tv::platform
