#pragma once
// The web content process's memory. Left to itself, its garbage collector lets the heap grow to
// well over a GiB during a long read of a file into the page; the engine's memory pressure handler,
// told of a limit and looking often enough, has it collect before that.

typedef struct _WebKitWebContext WebKitWebContext;

namespace tv::viewer::linux_shell {

// A web context whose web processes keep to the viewer's memory settings (owned by the caller).
WebKitWebContext* MakeWebContext();

}  // namespace tv::viewer::linux_shell
