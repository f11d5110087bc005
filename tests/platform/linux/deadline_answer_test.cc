#include "platform/linux/deadline_answer.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace tv::platform::linux_desktop {
namespace {

struct answers {
  int calls = 0;
  std::optional<Result<int>> last;
  DeadlineAnswer<int>::Answer record() {
    return [this](Result<int> result) {
      ++calls;
      last.emplace(std::move(result));
    };
  }
};

// An operation that never ends holds its reference for good; the deadline answers all the same,
// and a callback that comes after it frees what it holds and answers nothing.
TEST(DeadlineAnswer, TheDeadlineAnswersOnceAndALateResultOnlyFrees) {
  answers seen;
  auto started = DeadlineAnswer<int>::Start(seen.record(), 10, "Die Zwischenablage antwortet nicht");
  gpointer operation = started->Hold();
  std::weak_ptr<DeadlineAnswer<int>> watch = started;
  started.reset();
  while (seen.calls == 0) g_main_context_iteration(nullptr, TRUE);
  ASSERT_TRUE(seen.last.has_value());
  ASSERT_FALSE(*seen.last);
  EXPECT_EQ(seen.last->error().text(), "Die Zwischenablage antwortet nicht");

  auto late = DeadlineAnswer<int>::Take(operation);
  EXPECT_TRUE(g_cancellable_is_cancelled(late->Cancellable())) << "operations that can end are asked to";
  EXPECT_FALSE(late->Give(7));
  EXPECT_EQ(seen.calls, 1);
  late.reset();
  EXPECT_TRUE(watch.expired()) << "the timer holds it only weakly";
}

TEST(DeadlineAnswer, AnAnswerInTimeEndsTheDeadline) {
  answers seen;
  auto started = DeadlineAnswer<int>::Start(seen.record(), 60 * 1000, "zu spät");
  gpointer operation = started->Hold();
  started.reset();
  auto finished = DeadlineAnswer<int>::Take(operation);
  EXPECT_TRUE(finished->Give(7));
  EXPECT_FALSE(finished->Give(8));
  ASSERT_EQ(seen.calls, 1);
  EXPECT_EQ(**seen.last, 7);
  EXPECT_FALSE(g_cancellable_is_cancelled(finished->Cancellable()));
  finished.reset();
  // Its timer went with it: nothing is left to run.
  EXPECT_FALSE(g_main_context_pending(nullptr));
}

}  // namespace
}  // namespace tv::platform::linux_desktop
