// Shows, on the simulated macOS, what a user of the viewer would see: the portal starts the viewer
// with a launch link, the page says hello, sends a small file and puts it on the clipboard, then
// closes the viewer. Prints the window, the page address, each bridge exchange, the pasteboard and
// the exit; the status is 0 when all of it happened.

#include <cstdio>
#include <iostream>
#include <string>

#include "base/base64.h"
#include "driver/scenario_run.h"
#include "support/files.h"

namespace {

using simmac::driver::Event;
using simmac::driver::Json;

// The same macro gives ViewerAddress its origin, so the page address and the origin named in each
// script message agree.
const std::string kOrigin = TV_PORTAL_ORIGIN;
const std::string kToken = "DemoToken_0123456789abcdefghijklmnopqrstuvw";
// Has to match the start of what ReplyScript in the driver builds, because main counts an
// evaluated script as a reply by this prefix.
const std::string kReplyPrefix = "window.__tarvelindeNativeReply && window.__tarvelindeNativeReply(";

std::string message(const std::string& body) { return "script-message main " + kOrigin + " " + body; }

// Builds the scenario text: five requests, each followed by a wait line whose count is one higher,
// then the close message. The file goes over in one chunk at offset 0, so size must be the byte
// count before Base64; the demo's content is 23 bytes, which encode to 32 characters. The name is
// pasted into the JSON as it stands, so it must hold no quote, backslash or control character.
std::string demoScript(const std::string& fileName, const std::string& content) {
  const std::string data = tv::base64::Encode(content);
  const std::string size = std::to_string(content.size());
  return "at 0.4 " + message(R"({"request":{"rid":1,"cmd":"hello"}})") + "\n" + "wait webview.evaluate 1\n" +
         "at 0.5 " +
         message(R"({"request":{"rid":2,"cmd":"begin","id":7,"name":")" + fileName + R"(","size":)" + size + "}}") +
         "\n" + "wait webview.evaluate 2\n" + "at 0.5 " +
         message(R"({"request":{"rid":3,"cmd":"chunk","id":7,"offset":0,"data":")" + data + R"("}})") + "\n" +
         "wait webview.evaluate 3\n" + "at 0.5 " + message(R"({"request":{"rid":4,"cmd":"finish","id":7}})") + "\n" +
         "wait webview.evaluate 4\n" + "at 0.5 " +
         message(R"({"request":{"rid":5,"cmd":"clipboard-write","ids":[7]}})") + "\n" + "wait webview.evaluate 5\n" +
         // The page calls tarvelindeLocalViewer.close().
         "at 0.8 " + message(R"({"close":true})") + "\n";
}

// %g drops trailing zeros, so 1440.0 prints as 1440 while 0.5 stays 0.5.
std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// A missing w or h reads as null and so as 0, which makes an incomplete event print 0 x 0 instead
// of stopping the demo.
std::string size(const Json& rect) { return number(rect["w"].number()) + " x " + number(rect["h"].number()); }

}  // namespace

int main() {
  simmac::driver::Sandbox sandbox;
  // The two escaped bytes are the UTF-8 form of the umlaut. The second escape ends before the r,
  // since r is no hex digit. The search on disk below compares these same bytes.
  const std::string fileName = "Bericht M\xC3\xA4rz.txt";
  const std::string content = "Hallo vom Fernrechner!\n";
  const std::string link = simmac::driver::LaunchLink(kToken);
  simmac::driver::RunResult run = sandbox.Run({.arguments = {link}, .script = demoScript(fileName, content)});
  const simmac::driver::Trace& trace = run.trace;

  std::cout << "Tarvelinde Viewer on the simulated macOS\n"
            << "========================================\n\n"
            << "The portal opens the link  " << link << "\n"
            << "HOME                       " << sandbox.home() << "\n\n";

  // Counts four milestones: the zoomed window, the page load, exactly one item on the final
  // pasteboard, and the file found on disk.
  int seen = 0;
  int exchanges = 0;
  for (const Event& e : trace.events()) {
    const Json& d = e.data;
    if (e.name == "window.init") {
      std::cout << "Window        content " << size(d) << " points, style mask " << d["style"].integer() << "\n";
    } else if (e.name == "window.setTitle") {
      std::cout << "              title \"" << d["title"].string() << "\"\n";
    } else if (e.name == "window.zoom") {
      std::cout << "              centred, shown, zoomed to " << size(d["geometry"]["contentSize"])
                << " on the 1440 x 900 display\n";
      ++seen;
    } else if (e.name == "usercontent.addUserScript") {
      std::cout << "Bridge script " << d["source"].string().size()
                << " bytes, injected at document start, main frame only\n";
    } else if (e.name == "webview.loadRequest") {
      std::cout << "Page address  " << d["url"].string() << "\n\n";
      ++seen;
    } else if (e.name == "page.postMessage") {
      std::cout << "page -> native   " << d["body"].string() << "\n";
    } else if (e.name == "webview.evaluate") {
      const std::string& script = d["script"].string();
      std::cout << "native -> page   " << script << "\n";
      // With start position 0, rfind tests for a prefix without searching the rest of the script.
      // Other evaluated scripts are printed but not counted.
      if (script.rfind(kReplyPrefix, 0) == 0) ++exchanges;
    } else if (e.name == "pasteboard.write") {
      std::cout << "                 (the pasteboard now holds";
      for (const Json& item : d["items"].items()) std::cout << " " << item["url"].string();
      std::cout << ")\n";
    } else if (e.name == "window.close") {
      std::cout << "\nThe window closes; the application terminates after its last window.\n";
    } else if (e.name == "pasteboard.final") {
      std::cout << "Pasteboard at exit:";
      for (const Json& item : d["items"].items()) std::cout << " " << item["url"].string();
      std::cout << "\n";
      // The script puts a single file id on the clipboard, so two items count as a failure just as
      // none does.
      if (d["items"].size() == 1) ++seen;
    }
  }
  std::cout << "Exit status   " << run.exitStatus << "\n";

  // The folder is listed while the sandbox object still exists, because its end removes the HOME.
  // An entry counts when it does not end in a slash and has something before the file name, such
  // as a subfolder.
  for (const auto& entry : tv::test::ListTree(sandbox.home() + "/Library/Caches/Tarvelinde/ViewerClipboard")) {
    if (entry.back() != '/' && entry.size() > fileName.size() &&
        entry.compare(entry.size() - fileName.size(), fileName.size(), fileName) == 0) {
      std::cout << "Kept on disk  ~/Library/Caches/Tarvelinde/ViewerClipboard/" << entry << "\n";
      ++seen;
    }
  }

  std::cout << "\n(The temporary HOME is removed now; SIMMAC_KEEP=1 keeps it, with the trace.)\n";

  // The comparisons are exact: a second zoom or a second copy on disk makes seen 5 and fails the
  // demo. The five exchanges are the requests with rid 1 to 5; the close message carries no rid
  // and adds none.
  const bool complete = run.exitStatus == 0 && seen == 4 && exchanges == 5;
  if (!complete) {
    std::cerr << "\nThe demo did not run through:\n" << run.Describe();
    return 1;
  }
  return 0;
}
