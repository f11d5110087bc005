#pragma once
// Hands an address to the program the desktop has chosen for its scheme (GIO's default handler),
// without a shell and without waiting for it.

#include <string>

namespace tv::platform::linux_desktop {

// Only "https://" and "http://" addresses are handed on; a failure to start the browser is ignored.
void OpenInDefaultBrowser(const std::string& address);

}  // namespace tv::platform::linux_desktop
