#include "viewer/app.h"

#include <thread>
#include <utility>

#include "base/path.h"
#include "viewer/envelope.h"
#include "viewer/launch.h"

namespace tv::viewer {

App::App(Shell& shell, std::string token)
    : shell_(shell),
      token_(std::move(token)),
      mainThread_([this](Job job) { dispatch(std::move(job)); },
                  [this](const std::function<bool()>& done) { shell_.RunEventsUntil(done); }) {}

void App::message(std::string_view text) {
  auto decoded = decode(text);
  if (!decoded) return;
  if (decoded->Close) {
    shell_.CloseWindow();
    return;
  }
  if (decoded->Request) enqueue(std::move(*decoded->Request));
}

void App::bridgeMessage(std::string_view text) {
  if (text == R"({"close":true})") {
    shell_.CloseWindow();
    return;
  }
  if (!text.starts_with(R"({"request":{)")) return;
  auto decoded = decode(text);
  if (!decoded || decoded->Close || !decoded->Request) return;
  // The page's world forwards any text command, "" too, which is answered as unknown; an absent,
  // null or other command never came from there.
  const std::string_view cmd = decoded->Request->Cmd;
  if (!decoded->RequestCmdIsText || cmd == "connect" || cmd == "disconnect") {
    keepSpareBlock(std::move(decoded->Request->Block));
    return;
  }
  enqueue(std::move(*decoded->Request));
}

std::optional<envelope> App::decode(std::string_view text) {
  BlockBuffer spare;
  if (!spareBlocks_.empty()) {
    spare = std::move(spareBlocks_.back());
    spareBlocks_.pop_back();
  }
  return DecodeEnvelope(text, std::move(spare));
}

void App::enqueue(connector::Request request) {
  const uint32_t rid = request.RID;
  if (!requests_.TryPut({std::move(request), document_})) {
    connector::Response busy;
    busy.RID = rid;
    busy.Error = kBusyText;
    reply(busy);
  }
}

void App::worker() {
  for (;;) {
    QueuedRequest queued = requests_.Take();
    connector::Request& request = queued.request;
    // A request that carries no block lends the room its message's decode was given to the answer,
    // where a read's bytes go.
    BlockBuffer room = request.Block.empty() ? std::move(request.Block) : BlockBuffer();
    connector::Response response = host->Handle(request, std::move(room));
    // The answer goes only to the document that asked: one that came after it never sent this
    // request, and its own request of the same rid would get another request's answer.
    dispatch(
        [this, document = queued.document, response = std::move(response), block = std::move(request.Block)]() mutable {
          if (document == document_) reply(response);
          keepSpareBlock(std::move(block));
          keepSpareBlock(std::move(response.Block));
        });
  }
}

void App::dispatch(Job job) {
  {
    MutexLock lock(mu);
    queue.push_back(std::move(job));
  }
  shell_.PostDrain();
}

void App::drain() {
  std::vector<Job> jobs;
  {
    MutexLock lock(mu);
    jobs.swap(queue);
  }
  for (auto& job : jobs) job();
}

void App::keepSpareBlock(BlockBuffer block) {
  // As many as the blocks on their way at one time in a steady stream; a burst beyond that gives
  // its buffers back.
  if (block.capacity() >= connector::kMaxBlock && spareBlocks_.size() < kSpareBlocks) {
    spareBlocks_.push_back(std::move(block));
  }
}

void App::reply(const connector::Response& response) {
  // Taken, not borrowed: a shell that runs the page at once may have it reply again from inside.
  std::string script = std::move(spareScript_);
  ReplyScriptInto(shell_.ReplyPrefix(), response, script);
  shell_.EvaluateScript(script);
  if (script.capacity() <= kSpareScriptRoom) spareScript_ = std::move(script);
}

void App::didFinishLaunching() {
  if (!token_.empty()) {
    start(token_);
    return;
  }
  shell_.ScheduleNoLaunchLink(kNoLaunchLinkDelaySeconds);
}

void App::openURLs(const std::vector<std::string>& urls) {
  for (const auto& url : urls) {
    std::string token = launchToken({url});
    if (!token.empty()) {
      start(token);
      return;
    }
  }
}

void App::noLaunchLink() {
  {
    MutexLock lock(mu);
    if (started) return;
  }
  shell_.ShowMessage(kDialogTitle, kNoLaunchLinkText, DialogIcon::Note);
  // The notice runs the events while it is up, so a link may have opened the viewer meanwhile:
  // closing the notice must not end that session.
  {
    MutexLock lock(mu);
    if (started) return;
  }
  shell_.Terminate();
}

void App::documentCommitted() { ++document_; }

void App::start(const std::string& token) {
  {
    MutexLock lock(mu);
    if (started) return;
    // Set before the window is built: a failed start still counts as started.
    started = true;
  }
  if (auto opened = shell_.OpenViewer(token); !opened) {
    shell_.ShowMessage(kDialogTitle, opened.error().text(), DialogIcon::Stop);
    shell_.Terminate();
  }
}

Status App::createHost(std::shared_ptr<connector::Clipboard> clipboard, const std::string& cacheFolder) {
  auto created = std::make_shared<connector::Host>();
  created->Clipboard = std::move(clipboard);
  created->Drag = [refused = shell_.DragRefusedText()](const std::vector<std::string>&) -> Status {
    return Fail(refused);
  };
  created->CacheRoot = path::Join({cacheFolder, "Tarvelinde", "ViewerClipboard"});
  // Stored before it starts, so that termination closes a host whose start failed.
  host = created;
  if (auto recordings = shell_.UserRecordingsFolder()) created->RecordRoot = path::Join({*recordings, "Tarvelinde"});
  if (auto startedHost = created->Start(); !startedHost) {
    return Fail(Error::Wrap("Lokale Zwischenablage: %w", startedHost.error()));
  }
  return Ok();
}

void App::startWorker() {
  // The worker lives as long as the process; nothing ever joins it.
  std::thread([this] { worker(); }).detach();
}

void App::shutdown() {
  // The worker may be waiting, with the host's lock held, for a clipboard answer from this very
  // thread: release it first, or Close would wait for the lock forever.
  mainThread_.BeginShutdown();
  if (host) host->Close();
}

}  // namespace tv::viewer
