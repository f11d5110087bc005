#include "viewer/reload_address.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tv::viewer {
namespace {

const std::string kOrigin = TV_PORTAL_ORIGIN;
const std::string kHandOff = kOrigin + "/viewer/local?t=TOKEN";

TEST(ReloadAddress, LoadsTheLastCommittedViewerDocumentAndTheHandOffOnlyWhileNoneCommitted) {
  struct Case {
    const char* name;
    std::vector<std::string> commits;
    std::string reloads;
  };
  const Case cases[] = {
      {"nothing committed yet", {}, kHandOff},
      {"only the hand-off page committed", {kHandOff}, kHandOff},
      {"the viewer page the hand-off led to", {kHandOff, kOrigin + "/viewer?t=TOKEN"}, kOrigin + "/viewer?t=TOKEN"},
      {"the latest of several", {kOrigin + "/viewer?a", kOrigin + "/viewer?b"}, kOrigin + "/viewer?b"},
      {"a later hand-off page does not replace it",
       {kOrigin + "/viewer?t=TOKEN", kOrigin + "/viewer/local?t=OTHER"},
       kOrigin + "/viewer?t=TOKEN"},
      {"what is no viewer document is passed over",
       {kOrigin + "/viewer?t=TOKEN", "about:blank", "data:text/html,x", kOrigin + "/foreign", kOrigin + "/viewer/",
        "https://other.example/viewer", kOrigin + "/viewer/local/x", ""},
       kOrigin + "/viewer?t=TOKEN"},
      {"the fragment stays out", {kOrigin + "/viewer?t=TOKEN#unten"}, kOrigin + "/viewer?t=TOKEN"},
  };
  for (const Case& c : cases) {
    ReloadAddress reload(kHandOff);
    for (const auto& commit : c.commits) reload.committed(commit);
    EXPECT_EQ(reload.address(), c.reloads) << c.name;
  }
}

}  // namespace
}  // namespace tv::viewer
