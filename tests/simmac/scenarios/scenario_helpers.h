#pragma once
// What the scenario tests share: tokens, the portal origin, and readings of the trace.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driver/scenario_run.h"
#include "support/files.h"

namespace simmac::scenarios {

using driver::Event;
using driver::Json;
using driver::RunOptions;
using driver::RunResult;
using driver::Sandbox;
using driver::Trace;
using tv::test::Exists;
using tv::test::ListTree;
using tv::test::ReadFile;
using tv::test::WriteFile;

inline const std::string kOrigin = TV_PORTAL_ORIGIN;
inline const std::string kTokenA = "A123456789b123456789c123456789d123456789_-Z";
inline const std::string kTokenB = "Bzyxwvutsrqponmlkjihgfedcba9876543210ABCDEF";
inline const std::string kReplyPrefix = "window.__tarvelindeNativeReply && window.__tarvelindeNativeReply(";

// A script line posting a page message from the portal's main frame.
inline std::string MainMessage(const std::string& body) { return "script-message main " + kOrigin + " " + body; }

// The JSON texts of the replies the web view evaluated, in order.
inline std::vector<std::string> Replies(const Trace& trace) {
  std::vector<std::string> replies;
  for (const Event* e : trace.All("webview.evaluate")) {
    const std::string& script = e->data["script"].string();
    if (script.compare(0, kReplyPrefix.size(), kReplyPrefix) == 0 && script.back() == ')') {
      replies.push_back(script.substr(kReplyPrefix.size(), script.size() - kReplyPrefix.size() - 1));
    } else {
      replies.push_back("<not a reply script: " + script + ">");
    }
  }
  return replies;
}

// Programs the viewer started, in the order it started them, with their arguments joined.
inline std::vector<std::string> Started(const Trace& trace, const std::string& program) {
  std::vector<std::string> started;
  for (const Event* e : trace.All("process.spawn")) {
    if (e->data["program"].string() != program) continue;
    std::string joined;
    for (const Json& a : e->data["argv"].items()) joined += (joined.empty() ? "" : " ") + a.string();
    started.push_back(joined);
  }
  return started;
}

// Every program the viewer started ran: the recording stand-in received the same arguments.
inline void ExpectStartedProgramsRan(const Trace& trace, const std::string& program) {
  auto argvs = [&](const char* event) {
    std::vector<std::string> list;
    for (const Event* e : trace.All(event)) {
      if (e->data["program"].string() == program) list.push_back(e->data["argv"].dump());
    }
    std::sort(list.begin(), list.end());
    return list;
  };
  EXPECT_EQ(argvs("process.spawn"), argvs("process.run")) << program;
}

inline std::string CacheRoot(const std::string& home) { return home + "/Library/Caches/Tarvelinde/ViewerClipboard"; }

// The session folders under the cache root.
inline std::vector<std::string> SessionFolders(const std::string& home) {
  std::vector<std::string> sessions;
  for (const auto& entry : ListTree(CacheRoot(home))) {
    if (entry.rfind("session-", 0) == 0 && entry.back() == '/' && std::count(entry.begin(), entry.end(), '/') == 1) {
      sessions.push_back(entry.substr(0, entry.size() - 1));
    }
  }
  return sessions;
}

// Index of the first event with that name, or the trace's length.
inline size_t IndexOf(const Trace& trace, const std::string& name, size_t from = 0) {
  const Event* e = trace.First(name, from);
  return e != nullptr ? e->index : trace.events().size();
}

// The events end in the application's termination through applicationWillTerminate:.
inline void ExpectTerminatedThroughDelegate(const RunResult& run) {
  const Trace& t = run.trace;
  EXPECT_EQ(run.exitStatus, 0) << run.Describe();
  size_t terminate = IndexOf(t, "app.terminate");
  size_t will = IndexOf(t, "delegate.willTerminate", terminate);
  size_t done = IndexOf(t, "delegate.willTerminate.done", will);
  size_t exit = IndexOf(t, "app.exit", done);
  EXPECT_LT(exit, t.events().size()) << run.Describe();
  // Nothing went wrong quietly: no runtime error, no message on standard error.
  EXPECT_EQ(t.Count("runtime.crash"), 0u);
  // Every autoreleased object had a pool to go to (on macOS it would leak).
  EXPECT_EQ(t.Count("runtime.autoreleaseWithoutPool"), 0u) << run.Describe();
  EXPECT_EQ(run.standardError, "") << run.Describe();
}

}  // namespace simmac::scenarios
