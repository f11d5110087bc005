#pragma once
// Hands an address to the program the desktop has chosen for its scheme (GIO's default handler),
// without a shell and without waiting for it.

#include <string>

namespace tv::platform::linux_desktop {

// Only "https://" and "http://" addresses are handed on. The launch carries the display's launch
// context, so that the desktop raises the browser (on Wayland it needs the activation token). A
// launch that fails is written as one line on standard error; the viewer goes on.
void OpenInDefaultBrowser(const std::string& address);

}  // namespace tv::platform::linux_desktop
