/*
 * Puts the host's lifecycle and command dispatch behind one mutex. The public calls take the lock
 * and check the state, then hand over to private lower-case methods that expect it held. A request
 * passes only in the started state; its command name picks the branch that serves it, and a failed
 * Status becomes the response's error text.
 */
#include "connector/host.h"

#include <string_view>
#include <utility>

namespace tv::connector {
namespace {

constexpr std::string_view kNotStarted = "Connector ist nicht gestartet";
constexpr std::string_view kStartedBefore = "Connector wurde bereits gestartet";
constexpr std::string_view kClosed = "Connector ist bereits beendet";

}  // namespace

Status Host::Start() {
  MutexLock lock(mu);
  if (state == phase::closed) return Fail(std::string(kClosed));
  if (state != phase::fresh) return Fail(std::string(kStartedBefore));
  auto started = init();
  // A failed init is not retried: until Close, another Start gets kStartedBefore, and Close then
  // skips close().
  state = started ? phase::started : phase::failed;
  return started;
}

Response Host::Handle(const Request& request) { return Handle(request, BlockBuffer()); }

Response Host::Handle(const Request& request, BlockBuffer blockRoom) {
  MutexLock lock(mu);
  Response response;
  response.RID = request.RID;
  response.Block = std::move(blockRoom);
  // Old bytes must not reach the reply of a command that leaves Block alone.
  response.Block.clear();
  // Requests may still arrive while the viewer ends; a closed host must not make files again.
  if (state != phase::started) {
    response.Error = state == phase::closed ? kClosed : kNotStarted;
    return response;
  }
  if (auto done = handle(request, response); !done) response.Error = done.error().text();
  return response;
}

void Host::Close() {
  MutexLock lock(mu);
  // A second Close finds the state already closed, so the cleanup runs at most once.
  if (state == phase::started) close();
  state = phase::closed;
}

std::string Host::SessionDir() const {
  MutexLock lock(mu);
  return dir;
}

Status Host::handle(const Request& request, Response& response) {
  // Names are compared byte for byte: no trimming, no case folding.
  const std::string_view cmd = request.Cmd;
  if (cmd == "chunk") return chunk(request);
  if (cmd == "read") return read(request, response);
  if (cmd == "record-chunk") return writeRecording(request);
  if (cmd == "hello") return Ok();
  if (cmd == "clipboard-read") return clipboardRead(response);
  if (cmd == "clipboard-write") return clipboardWrite(request);
  if (cmd == "drag") return drag(request);
  if (cmd == "begin") return begin(request);
  if (cmd == "finish") return finish(request);
  if (cmd == "cancel") {
    cancel(request.ID);
    return Ok();
  }
  if (cmd == "record-begin") {
    auto path = beginRecording(request.ID, request.Name);
    if (!path) return Fail(std::move(path.error()));
    response.Text = std::move(*path);
    return Ok();
  }
  if (cmd == "record-end") {
    std::string path;
    auto ended = endRecording(request.ID, path);
    // Copied whatever the status: a recording that failed to close still reports its path beside
    // the error.
    response.Text = std::move(path);
    return ended;
  }
  return Fail("Unbekannter Connector-Befehl");
}

}  // namespace tv::connector
