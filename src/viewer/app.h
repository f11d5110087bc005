#pragma once
// The application's one state record and its platform-neutral operations: the native message
// bridge (message, worker, dispatch, drain, reply) and the launch flow (didFinishLaunching,
// openURLs, noLaunchLink, start). The platform is reached only through Shell.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/thread_annotations.h"
#include "connector/clipboard.h"
#include "connector/host.h"
#include "connector/limits.h"
#include "connector/records.h"
#include "viewer/envelope.h"
#include "viewer/main_thread_calls.h"
#include "viewer/reply_script.h"
#include "viewer/request_queue.h"
#include "viewer/shell.h"

namespace tv::viewer {

inline constexpr size_t kRequestQueueCapacity = 256;
// Block buffers kept for reuse between the worker and the main thread.
inline constexpr size_t kSpareBlocks = 16;
// The largest reply script buffer kept for the next reply: room for a block's answer, so that a
// rare large clipboard text is not held on to.
inline constexpr size_t kSpareScriptRoom = 2 * connector::kMaxEncodedBlock;
inline constexpr double kNoLaunchLinkDelaySeconds = 2.0;
inline constexpr const char* kBusyText = "Lokaler Viewer ist ausgelastet";
inline constexpr const char* kDialogTitle = "Tarvelinde Viewer";
inline constexpr const char* kNoLaunchLinkText =
    "Bitte im Tarvelinde-Portal bei \xE2\x80\x9E"
    "Verbinden\xE2\x80\x9C den lokalen Viewer w\xC3\xA4hlen. "
    "Der Viewer \xC3\xB6"
    "ffnet sich dann automatisch.";
using Job = std::function<void()>;

class App {
 public:
  App(Shell& shell, std::string token);
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Native message bridge.
  void message(std::string_view text);
  // A page message on a road that the page can take by itself, bypassing the bridge's checks: only
  // the two texts the bridge makes are taken. Exactly {"close":true} closes; a text that begins
  // {"request":{ is a request if it is one that the bridge would have passed on (a command, and
  // neither connect nor disconnect, which have no native counterpart). Everything else is dropped.
  void bridgeMessage(std::string_view text);
  [[noreturn]] void worker();
  void dispatch(Job job) TV_EXCLUDES(mu);
  void drain() TV_EXCLUDES(mu);
  void reply(const connector::Response& response);

  // The web view's main frame has committed a new document (main thread). Answers to requests of
  // the documents before it are not delivered.
  void documentCommitted();

  // Launch flow.
  void didFinishLaunching();
  void openURLs(const std::vector<std::string>& urls);
  void noLaunchLink() TV_EXCLUDES(mu);
  void start(const std::string& token) TV_EXCLUDES(mu);

  // Steps of opening the viewer that are not about windows: creates the host with the clipboard,
  // the shell's refusing drag, the cache root under cacheFolder and the recording root under the
  // shell's recordings folder, stores it in host before starting it, and starts it
  // ("Lokale Zwischenablage: %w" on failure).
  [[nodiscard]] Status createHost(std::shared_ptr<connector::Clipboard> clipboard, const std::string& cacheFolder);
  // Starts the single worker task (once the host has started).
  void startWorker();
  // On termination: fails the clipboard calls waiting for the main thread, then closes the host
  // if there is one.
  void shutdown();
  // The hand-over to the main thread for platform objects that live only there.
  MainThreadCalls& mainThread() { return mainThread_; }

  std::shared_ptr<connector::Host> host;
  const std::string& token() const { return token_; }
  RequestQueue& requests() { return requests_; }

 private:
  // Keeps a block buffer handed back by the worker if it can hold a block and there is room.
  void keepSpareBlock(BlockBuffer block);
  // Decodes a page message into a spare block's room.
  std::optional<envelope> decode(std::string_view text);
  // Queues a request for the worker, or answers it at once with busy if the queue is full.
  void enqueue(connector::Request request);

  Shell& shell_;
  RequestQueue requests_{kRequestQueueCapacity};
  // Guards what the worker and the main thread share: the jobs for the main thread, and whether a
  // viewer has been started.
  Mutex mu;
  std::vector<Job> queue TV_GUARDED_BY(mu);
  bool started TV_GUARDED_BY(mu) = false;
  const std::string token_;
  MainThreadCalls mainThread_;
  // Block buffers the worker handed back with its answers, for the next messages' blocks (main
  // thread only). A buffer freed on the worker after its block was written, and made again on the
  // main thread for the next, made the allocator give the memory back and fault it in anew.
  std::vector<BlockBuffer> spareBlocks_;
  // The last reply's script buffer, for the next reply (main thread only); the same allocator
  // churn as the blocks', one buffer at a time.
  std::string spareScript_;
  // How many main-frame documents the web view has committed (main thread only).
  uint64_t document_ = 0;
};

}  // namespace tv::viewer
