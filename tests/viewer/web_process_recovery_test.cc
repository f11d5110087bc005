#include "viewer/web_process_recovery.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace tv::viewer {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(WebProcessRecovery, ReloadsOnceThenShowsTheFailureWhenTheEndsComeWithinAMinute) {
  struct Case {
    const char* name;
    // Each end's time after the first, and what is done about it.
    std::vector<std::pair<milliseconds, Recovery>> ends;
  };
  const Case cases[] = {
      {"a single end reloads", {{milliseconds(0), Recovery::Reload}}},
      {"a second end soon after shows the failure",
       {{milliseconds(0), Recovery::Reload}, {seconds(5), Recovery::ShowFailure}}},
      {"just inside the minute is soon",
       {{milliseconds(0), Recovery::Reload}, {seconds(60) - milliseconds(1), Recovery::ShowFailure}}},
      {"a minute later is a new mishap", {{milliseconds(0), Recovery::Reload}, {seconds(60), Recovery::Reload}}},
      {"ends an hour apart reload each time",
       {{milliseconds(0), Recovery::Reload}, {seconds(3600), Recovery::Reload}, {seconds(7200), Recovery::Reload}}},
      {"an end soon after the retry from the panel shows the panel again",
       {{milliseconds(0), Recovery::Reload},
        {seconds(10), Recovery::ShowFailure},
        {seconds(50), Recovery::ShowFailure}}},
      {"after a quiet minute since the last end, the reload comes back",
       {{milliseconds(0), Recovery::Reload},
        {seconds(10), Recovery::ShowFailure},
        {seconds(200), Recovery::Reload},
        {seconds(230), Recovery::ShowFailure}}},
  };
  const auto start = std::chrono::steady_clock::time_point() + std::chrono::hours(1000);
  for (const Case& c : cases) {
    WebProcessRecovery recovery;
    for (size_t i = 0; i < c.ends.size(); ++i) {
      EXPECT_EQ(recovery.onTerminated(start + c.ends[i].first), c.ends[i].second) << c.name << ", end " << i + 1;
    }
  }
}

}  // namespace
}  // namespace tv::viewer
