#pragma once
// The script heap of the web process: a bound that makes the engine collect as it goes during a
// stream of large replies.

namespace tv::viewer::linux_shell {

// Puts the engine's heap bound into the environment that every web process inherits, unless the
// user has set one: called before the first web view, while the process has no other thread.
void BoundWebProcessHeap();

}  // namespace tv::viewer::linux_shell
