#include "viewer/mac/startup.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "platform/mac/appkit.h"
#include "platform/mac/objc.h"
#include "viewer/launch.h"
#include "viewer/mac/controller.h"
#include "viewer/mac/entry.h"
#include "viewer/mac/mac_shell.h"
#include "viewer/mac/main_menu.h"

namespace tv::viewer::mac {

using namespace platform::mac;

Status run(int argc, char** argv, LibraryLoader& loader) {
  for (const char* path : {kAppKitPath, kWebKitPath}) {
    // Loading AppKit makes its classes known to the runtime; the handles are not needed.
    if (auto loaded = loader.Load(path, LazyGlobalMode()); !loaded) {
      return Fail(Error::Wrap("macOS-Framework konnte nicht geladen werden: %w", loaded.error()));
    }
  }
  std::vector<std::string> arguments;
  for (int index = 1; index < argc; ++index) arguments.emplace_back(argv[index]);

  auto shell = std::make_unique<MacShell>(ProcessFrameworkBinding(loader), launchToken(arguments));
  auto controller = registerController(*shell);
  if (!controller) return std::unexpected(controller.error());
  // From here on the controller's methods act on the record, which lives until the process ends.
  MacShell* record = shell.release();
  record->controller = *controller;

  id application = NSApplication::sharedApplication();
  NSApplication::setActivationPolicy(application, NSApplicationActivationPolicy::Regular);
  NSApplication::setDelegate(application, record->controller);
  {
    // The menu's texts are temporary strings; no run loop drains them yet.
    AutoreleasePool pool;
    buildMenu(application);
  }
  NSApplication::run(application);
  return Ok();
}

int Main(int argc, char** argv, LibraryLoader& loader) {
  if (auto ran = run(argc, argv, loader); !ran) {
    platform::Message(kDialogTitle, ran.error().text(), "stop");
    return 1;
  }
  return 0;
}

}  // namespace tv::viewer::mac
