// A "hello" from the page text through message, the request queue, the worker, Handle and reply
// to the evaluated script text. The benchmark thread plays the main thread; like the platform's run
// loop it sleeps until the worker posts.
//
// BM_HelloRoundTrip runs with the two threads pinned to one CPU (cpus:1) and to two (cpus:2). It
// reports the round trip's median and 99th percentile in microseconds (p50_us, p99_us); the mean
// (the Time column) mixes the trips in which a thread had to be woken with those in which it had
// not, so it says little alone.
//
// BM_IdleWorkerCpu lets the viewer sit idle after one round trip for 0.5, 2 and 4 s and reports the
// CPU time the process spent meanwhile (idle_cpu_us, the median of five stretches): it must not grow
// with the idle time, since the worker watches for a next request only briefly before it sleeps.

#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/memory_clipboard.h"
#include "support/temp_dir.h"
#include "support/waiting_shell.h"
#include "viewer/app.h"

namespace {

// One viewer with its own home folder and worker. Workers never end, so neither may what they use:
// viewers are never destroyed, not even when the program ends; only their home folders go, after
// the viewers have shut down.
struct Viewer {
  tv::test::WaitingShell shell;
  std::unique_ptr<tv::viewer::App> app;
  std::optional<tv::test::TempDir> home;
};
auto& viewers = *new std::vector<std::unique_ptr<Viewer>>;

const std::string kHello = R"({"request":{"rid":5,"cmd":"hello"}})";

bool RoundTrip(Viewer& viewer) {
  viewer.app->message(kHello);
  viewer.shell.waitForPost();
  viewer.app->drain();
  return viewer.shell.last.size() == tv::viewer::kReplyPrefix.size() + 10;
}

#if defined(__linux__)
// The CPUs this process may run on, in order.
std::vector<int> AllowedCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<int> cpus;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
  }
  return cpus;
}

bool PinThisThread(int cpu) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  return pthread_setaffinity_np(pthread_self(), sizeof set, &set) == 0;
}

bool UnpinThisThread(const std::vector<int>& cpus) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int cpu : cpus) CPU_SET(cpu, &set);
  return pthread_setaffinity_np(pthread_self(), sizeof set, &set) == 0;
}
#endif

// Makes a viewer whose worker is pinned to workerCpu (-1: not pinned). The worker thread takes the
// affinity of the thread that starts it.
Viewer* MakeViewer(int workerCpu) {
  auto viewer = std::make_unique<Viewer>();
  viewer->home.emplace("tv-bench-hello");
  viewer->app = std::make_unique<tv::viewer::App>(viewer->shell, "");
  if (!viewer->app->createHost(std::make_shared<tv::test::MemoryClipboard>(), *viewer->home / ".cache")) return nullptr;
#if defined(__linux__)
  if (workerCpu >= 0 && !PinThisThread(workerCpu)) return nullptr;
#endif
  viewer->app->startWorker();
  viewers.push_back(std::move(viewer));
  return viewers.back().get();
}

void BM_HelloRoundTrip(benchmark::State& state) {
#if defined(__linux__)
  const int cpus = static_cast<int>(state.range(0));
  const std::vector<int> allowed = AllowedCpus();
  if (static_cast<int>(allowed.size()) < cpus) {
    state.SkipWithError("too few CPUs");
    return;
  }
  // One CPU: both threads on the first. Two: the worker on the second. One viewer per setting,
  // however often the benchmark is run.
  static Viewer* pinned[3] = {};
  if (pinned[cpus] == nullptr) pinned[cpus] = MakeViewer(allowed[cpus - 1]);
  Viewer* viewer = pinned[cpus];
  if (viewer == nullptr || !PinThisThread(allowed[0])) {
    state.SkipWithError("set-up failed");
    return;
  }
#else
  static Viewer* viewer = MakeViewer(-1);
  if (viewer == nullptr) {
    state.SkipWithError("set-up failed");
    return;
  }
#endif
  using Clock = std::chrono::steady_clock;
  std::vector<double> micros;
  micros.reserve(1 << 20);
  for (auto _ : state) {
    const auto start = Clock::now();
    if (!RoundTrip(*viewer)) {
      state.SkipWithError("wrong reply");
      break;
    }
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
#if defined(__linux__)
  UnpinThisThread(allowed);
#endif
  if (micros.empty()) return;
  std::sort(micros.begin(), micros.end());
  state.counters["p50_us"] = micros[micros.size() / 2];
  state.counters["p99_us"] = micros[micros.size() * 99 / 100];
  state.SetItemsProcessed(state.iterations());
}
#if defined(__linux__)
BENCHMARK(BM_HelloRoundTrip)->ArgName("cpus")->Arg(1)->Arg(2)->UseRealTime();
#else
BENCHMARK(BM_HelloRoundTrip)->ArgName("cpus")->Arg(0)->UseRealTime();
#endif

double ProcessCpuMicros() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

void BM_IdleWorkerCpu(benchmark::State& state) {
  static Viewer* viewer = MakeViewer(-1);
  if (viewer == nullptr) {
    state.SkipWithError("set-up failed");
    return;
  }
  const auto idle = std::chrono::milliseconds(state.range(0));
  std::vector<double> spent;
  for (auto _ : state) {
    if (!RoundTrip(*viewer)) {
      state.SkipWithError("wrong reply");
      break;
    }
    // Every worker is now idle: this one has just answered, the others long ago.
    const double before = ProcessCpuMicros();
    std::this_thread::sleep_for(idle);
    spent.push_back(ProcessCpuMicros() - before);
  }
  if (spent.empty()) return;
  // The median, since a busy machine now and then charges a stray millisecond to a sleeping process.
  std::sort(spent.begin(), spent.end());
  state.counters["idle_cpu_us"] = spent[spent.size() / 2];
  state.counters["idle_cpu_us_max"] = spent.back();
}
BENCHMARK(BM_IdleWorkerCpu)
    ->ArgName("idle_ms")
    ->Arg(500)
    ->Arg(2000)
    ->Arg(4000)
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::AddCustomContext("units",
                              "p50_us, p99_us: microseconds per round trip; "
                              "idle_cpu_us: CPU microseconds of the whole process per idle stretch");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (auto& viewer : viewers) {
    viewer->app->shutdown();
    viewer->home.reset();
  }
  return 0;
}
