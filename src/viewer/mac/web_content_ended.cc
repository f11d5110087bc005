// The web content process ended under the viewer page: the page comes back once by itself; a second
// end within a minute shows the failure page, whose link tries again. WebKit's own fallback would
// reload a visible view without a word, and do nothing more when it died again.

#include <chrono>
#include <cstdio>
#include <string>

#include "viewer/load_failure_page.h"
#include "viewer/mac/mac_shell.h"

namespace tv::viewer::mac {

void MacShell::WebContentEnded() {
  // WebKit tells the delegate nothing about why the process ended.
  const std::string line = DisplayEndedLine(kDisplayUnknownText) + "\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  // The document that asked is gone with its process: answers still under way are for nobody. The
  // host, its session and its files stay for the page that comes next.
  app.documentCommitted();
  if (recovery_.onTerminated(std::chrono::steady_clock::now()) == Recovery::Reload) {
    loadViewerPage();
  } else {
    showFailurePage(kDisplayEndedReason);
  }
}

}  // namespace tv::viewer::mac
