#include "viewer/main_thread_clipboard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

namespace tv::viewer {
namespace {

using namespace std::chrono_literals;

// The main thread's job list as a run loop has it: posts from any thread, run by the test thread.
class JobList {
 public:
  void post(MainThreadCalls::Job job) {
    std::lock_guard lock(mu);
    jobs.push_back(std::move(job));
    posted.notify_all();
  }
  // Runs one job; waits up to a second for one to arrive.
  bool runOne() {
    std::unique_lock lock(mu);
    if (!posted.wait_for(lock, 1s, [&] { return !jobs.empty(); })) return false;
    auto job = std::move(jobs.front());
    jobs.pop_front();
    lock.unlock();
    job();
    return true;
  }
  std::mutex mu;
  std::condition_variable posted;
  std::deque<MainThreadCalls::Job> jobs;
};

// A platform clipboard that answers either at once or when the test lets it, and that fails the
// test when it is used off the thread that made it.
class MainOnlyClipboard final : public platform::AsyncClipboard {
 public:
  void ReadFiles(Answer<std::vector<std::string>> answer) override {
    check();
    answer(files);
  }
  void ReadText(Answer<std::string> answer) override {
    check();
    if (later) {
      pendingText = std::move(answer);
      waiting = true;
      return;
    }
    answer(text);
  }
  void ReadImage(Answer<std::optional<std::string>> answer) override {
    check();
    answer(image);
  }
  void WriteFiles(const std::vector<std::string>& paths, Answer<bool> answer) override {
    check();
    if (refuse) return answer(Fail("Dateien konnten nicht in die Zwischenablage gelegt werden"));
    files = paths;
    answer(true);
  }
  void WriteFileAndPicture(const std::string& path, const connector::ClipboardPicture& picture,
                           Answer<bool> answer) override {
    check();
    files = {path};
    image = picture.bytes;
    answer(true);
  }
  void check() {
    ++uses;
    EXPECT_EQ(std::this_thread::get_id(), owner) << "clipboard used off the main thread";
  }

  std::thread::id owner = std::this_thread::get_id();
  std::vector<std::string> files;
  std::string text = "Hallo";
  std::optional<std::string> image;
  bool later = false;
  bool refuse = false;
  Answer<std::string> pendingText;  // main thread only
  std::atomic<bool> waiting{false};
  std::atomic<int> uses{0};
};

struct Fixture {
  JobList main;
  MainThreadCalls calls{[this](MainThreadCalls::Job job) { main.post(std::move(job)); },
                        [this](const std::function<bool()>& done) {
                          while (!done() && main.runOne()) {
                          }
                        }};
  std::shared_ptr<MainOnlyClipboard> platform = std::make_shared<MainOnlyClipboard>();
  MainThreadClipboard clipboard{platform, calls};
};

TEST(MainThreadClipboard, WorkerCallsRunOnTheMainThreadAndGetTheirAnswers) {
  Fixture f;
  auto worker = std::async(std::launch::async, [&] {
    auto written = f.clipboard.SetClipboardFiles({"/a", "/b"});
    auto files = f.clipboard.ClipboardFiles();
    auto text = f.clipboard.ClipboardText();
    f.platform->refuse = true;
    auto refused = f.clipboard.SetClipboardFiles({"/c"});
    auto pictured = f.clipboard.SetClipboardFileAndPicture("/d.png", {"image/png", "\x89PNG"});
    auto image = f.clipboard.ClipboardImage();
    return std::tuple(written, files, text, refused, pictured, image);
  });
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(f.main.runOne());
  auto [written, files, text, refused, pictured, image] = worker.get();
  EXPECT_TRUE(pictured.has_value());
  EXPECT_EQ(f.platform->files, std::vector<std::string>{"/d.png"});
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->value_or("none"), "\x89PNG");
  EXPECT_TRUE(written.has_value());
  ASSERT_TRUE(files.has_value());
  EXPECT_EQ(*files, (std::vector<std::string>{"/a", "/b"}));
  EXPECT_EQ(text.value(), "Hallo");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().text(), "Dateien konnten nicht in die Zwischenablage gelegt werden");
}

TEST(MainThreadClipboard, AMainThreadCallWaitsForAnAnswerThatComesAsALaterEvent) {
  Fixture f;
  f.platform->later = true;
  // The answer arrives as a job of its own, the way a toolkit delivers an asynchronous read.
  std::thread other([&] {
    while (!f.platform->waiting) std::this_thread::sleep_for(1ms);
    f.main.post([&] { f.platform->pendingText(std::string("sp\xC3\xA4t")); });
  });
  auto text = f.clipboard.ClipboardText();
  other.join();
  EXPECT_EQ(text.value(), "sp\xC3\xA4t");
}

TEST(MainThreadClipboard, ShuttingDownFailsTheWaitingCallAndEveryLaterOne) {
  Fixture f;
  auto worker = std::async(std::launch::async, [&] { return f.clipboard.ClipboardText(); });
  // The call is posted and waits; the main thread begins ending instead of serving it.
  {
    std::unique_lock lock(f.main.mu);
    ASSERT_TRUE(f.main.posted.wait_for(lock, 5s, [&] { return !f.main.jobs.empty(); }));
  }
  f.calls.BeginShutdown();
  ASSERT_EQ(worker.wait_for(5s), std::future_status::ready) << "the worker must not wait any longer";
  auto text = worker.get();
  ASSERT_FALSE(text.has_value());
  EXPECT_EQ(text.error().text(), kEndingText);

  ASSERT_TRUE(f.main.runOne());  // the abandoned job still runs, but never reaches the clipboard
  EXPECT_EQ(f.platform->uses, 0);
  auto written = f.clipboard.SetClipboardFiles({"/x"});
  auto files = f.clipboard.ClipboardFiles();
  ASSERT_FALSE(written.has_value());
  ASSERT_FALSE(files.has_value());
  EXPECT_EQ(written.error().text(), kEndingText);
  EXPECT_EQ(files.error().text(), kEndingText);
  EXPECT_EQ(f.platform->uses, 0);
  EXPECT_TRUE(f.main.jobs.empty()) << "nothing new is posted once ending";
}

}  // namespace
}  // namespace tv::viewer
