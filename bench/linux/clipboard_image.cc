// A screenshot on the X clipboard read by "clipboard-read": from the command to its answer, with
// the picture served as image/png by another program (xclip), read as a texture by GDK, encoded
// as PNG and written into the session folder as the one offer. Measured against its floor, GDK
// encoding the same picture as PNG alone (gdk_texture_save_to_png_bytes), in rounds interleaved
// in the same run: read_ms and png_ms are the medians of one command and of one encoding, ratio
// is read_ms / png_ms. Runs under an X display with xclip on PATH:
//   xvfb-run -a build/rel/bench/linux/bench_clipboard_image

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "connector/host.h"
#include "platform/linux/gtk_clipboard.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "viewer/main_thread_calls.h"
#include "viewer/main_thread_clipboard.h"

extern char** environ;

namespace {

constexpr int kWidth = 3840;
constexpr int kHeight = 2160;

// A desktop as a screenshot shows it: a gradient behind flat windows, each with lines of small
// dark marks as text makes them. The bytes vary where text does, so the PNG is neither trivial nor
// noise.
GdkTexture* screenshot() {
  std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
  uint32_t random = 12345;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      uint8_t* p = &pixels[(static_cast<size_t>(y) * kWidth + x) * 4];
      p[0] = static_cast<uint8_t>(40 + y * 60 / kHeight);
      p[1] = static_cast<uint8_t>(60 + x * 80 / kWidth);
      p[2] = static_cast<uint8_t>(120 + y * 40 / kHeight);
      p[3] = 255;
      const int window = (x / 1280) + 3 * (y / 1080);
      const int wx = x % 1280, wy = y % 1080;
      if (wx > 60 + window * 10 && wx < 1220 && wy > 50 && wy < 1030) {
        p[0] = p[1] = p[2] = 246;
        // Lines of text: 22 px apart, 14 px high, marks where the generator says so.
        if (wy > 120 && (wy % 22) < 14 && wx > 100 && wx < 1100 + (wy * 7) % 100) {
          random = random * 1103515245u + 12345u;
          if ((random >> 16) % 5 < 2) p[0] = p[1] = p[2] = static_cast<uint8_t>(30 + (random >> 24) % 40);
        }
      }
    }
  }
  GBytes* bytes = g_bytes_new(pixels.data(), pixels.size());
  GdkTexture* texture = gdk_memory_texture_new(kWidth, kHeight, GDK_MEMORY_R8G8B8A8, bytes, kWidth * 4);
  g_bytes_unref(bytes);
  return texture;
}

std::string pngOf(GdkTexture* texture) {
  GBytes* png = gdk_texture_save_to_png_bytes(texture);
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(png, &size));
  std::string out(data, size);
  g_bytes_unref(png);
  return out;
}

double msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// The picture on the clipboard, served by xclip until the benchmark ends; a host whose clipboard
// is GDK's, reached from its worker through the main thread as in the viewer.
struct Setup {
  tv::test::TempDir dir{"tv-bench-clipboard-image"};
  GdkTexture* texture = screenshot();
  std::string png = pngOf(texture);
  pid_t owner = 0;
  tv::viewer::MainThreadCalls calls{
      [](tv::viewer::MainThreadCalls::Job job) {
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            [](gpointer data) {
              (*static_cast<tv::viewer::MainThreadCalls::Job*>(data))();
              return G_SOURCE_REMOVE;
            },
            new tv::viewer::MainThreadCalls::Job(std::move(job)),
            [](gpointer data) { delete static_cast<tv::viewer::MainThreadCalls::Job*>(data); });
      },
      [](const std::function<bool()>& done) {
        while (!done()) g_main_context_iteration(nullptr, TRUE);
      }};
  tv::connector::Host host;

  bool start(std::string& why) {
    const std::string file = dir / "screenshot.png";
    tv::test::WriteFile(file, png);
    const char* argv[] = {"xclip", "-quiet", "-selection", "clipboard", "-t", "image/png", "-i", file.c_str(), nullptr};
    if (posix_spawnp(&owner, "xclip", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
      why = "xclip could not be started";
      return false;
    }
    GdkClipboard* clipboard = gdk_display_get_clipboard(gdk_display_get_default());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!gdk_content_formats_contain_mime_type(gdk_clipboard_get_formats(clipboard), "image/png")) {
      if (std::chrono::steady_clock::now() > until) {
        why = "xclip did not take the clipboard";
        return false;
      }
      g_main_context_iteration(nullptr, FALSE);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    auto platform = std::make_shared<tv::platform::linux_desktop::GtkClipboard>();
    host.Clipboard = std::make_shared<tv::viewer::MainThreadClipboard>(platform, calls);
    host.Drag = [](const std::vector<std::string>&) { return tv::Ok(); };
    host.CacheRoot = dir / "cache";
    if (auto started = host.Start(); !started) {
      why = started.error().text();
      return false;
    }
    return true;
  }
  ~Setup() {
    host.Close();
    if (owner > 0) {
      kill(owner, SIGTERM);
      waitpid(owner, nullptr, 0);
    }
    g_object_unref(texture);
  }
};

// One "clipboard-read" from the worker, the main thread running its events meanwhile; the size of
// the one offer, or -1.
int64_t clipboardRead(Setup& setup) {
  tv::connector::Request request;
  request.RID = 1;
  request.Cmd = "clipboard-read";
  std::atomic<bool> done{false};
  tv::connector::Response response;
  std::thread worker([&] {
    response = setup.host.Handle(request);
    done = true;
    g_main_context_wakeup(nullptr);
  });
  while (!done) g_main_context_iteration(nullptr, TRUE);
  worker.join();
  if (!response.Error.empty() || response.Files.size() != 1) {
    std::fprintf(stderr, "clipboard-read: %s\n", response.Error.c_str());
    return -1;
  }
  return response.Files[0].Size;
}

void BM_ClipboardReadAgainstPngEncode(benchmark::State& state) {
  Setup setup;
  std::string why;
  if (!setup.start(why)) return state.SkipWithError(why.c_str());
  std::vector<double> reads, encodes;
  int64_t offered = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    offered = clipboardRead(setup);
    reads.push_back(msSince(start));
    if (offered < 0) return state.SkipWithError("clipboard-read gave no image offer");
    start = std::chrono::steady_clock::now();
    GBytes* png = gdk_texture_save_to_png_bytes(setup.texture);
    encodes.push_back(msSince(start));
    benchmark::DoNotOptimize(png);
    g_bytes_unref(png);
  }
  state.counters["read_ms"] = median(reads);
  state.counters["png_ms"] = median(encodes);
  state.counters["ratio"] = median(reads) / median(encodes);
  state.counters["clipboard_png_MiB"] = static_cast<double>(setup.png.size()) / (1 << 20);
  state.counters["offer_MiB"] = static_cast<double>(offered) / (1 << 20);
}
BENCHMARK(BM_ClipboardReadAgainstPngEncode)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  gtk_init();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
