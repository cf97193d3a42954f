// Cold start of the app to the main window's first page load: a new process each time (the
// benchmark runs itself as the child), with the verification cache warm, and a first start
// with an empty data folder. Needs a display; without one it runs itself under xvfb-run.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/app.hpp"
#include "startup/run.hpp"

namespace fs = std::filesystem;
using namespace ostrane;

namespace {

// The real path of this program, set first in main. start_once() runs it as the child, and main
// hands it to xvfb-run.
std::string g_self;

// The monotonic clock is one for the whole machine, so the child can subtract a time that its
// parent took.
std::int64_t now_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return std::int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

struct Child {
  std::int64_t started_ns;
  int fd;
};
// Global because the load callback is a plain function pointer and cannot capture; its one data
// pointer carries the app.
Child g_child;

// The child: the real start-up; the time from the parent's fork to the main page's load.
int child_main(char** argv) {
  // start_once() passes, after --child, the start time, the write end of the pipe, the data home
  // and the resource folder, as argv[2] to argv[5].
  g_child = Child{std::atoll(argv[2]), std::atoi(argv[3])};
  ::setenv("XDG_DATA_HOME", argv[4], 1);
  startup::RunOptions options;
  options.resource_dir = fs::path(argv[5]);
  options.after_setup = [](platform::App& app) {
    WebKitWebView* view = app.web_view("main");
    if (!view) {
      // A negative time tells the parent at once that there is no main view to wait for.
      const std::int64_t none = -1;
      (void)!::write(g_child.fd, &none, sizeof none);
      app.quit();
      return;
    }
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent ev, gpointer d) {
                       // WebKit reports several stages of one load; only the last one counts.
                       if (ev != WEBKIT_LOAD_FINISHED) return;
                       const std::int64_t took = now_ns() - g_child.started_ns;
                       (void)!::write(g_child.fd, &took, sizeof took);
                       static_cast<platform::App*>(d)->quit();
                     }),
                     &app);
  };
  return startup::run(options);
}

// One start in a new process; seconds to the first page load, or a negative value.
double start_once(const fs::path& xdg) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  // Taken before the fork, so process creation and exec are part of the result.
  const std::int64_t started = now_ns();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    const std::string t = std::to_string(started), fd = std::to_string(fds[1]), home = xdg.string();
    const std::string res = OSTRANE_SHELL_RESOURCES;
    ::execl(g_self.c_str(), g_self.c_str(), "--child", t.c_str(), fd.c_str(), home.c_str(), res.c_str(),
            static_cast<char*>(nullptr));
    // Reached only when exec fails. The pipe then closes with nothing written, the parent reads 0
    // bytes, and start_once() returns -1.
    _exit(127);
  }
  ::close(fds[1]);
  std::int64_t took = -1;
  // The parent has closed its own write end above, or this read would wait for ever on a child
  // that died without writing.
  if (::read(fds[0], &took, sizeof took) != sizeof took) took = -1;
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return took < 0 ? -1 : static_cast<double>(took) / 1e9;
}

fs::path fresh_dir(const char* what) {
  std::string tmpl = (fs::temp_directory_path() / (std::string("ostrane-bench-") + what + "-XXXXXX")).string();
  if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
  return tmpl;
}

void BM_ColdStartWarmCache(benchmark::State& state) {
  // Made once per process, so all ten repetitions reuse one warm data folder.
  static const fs::path xdg = [] {
    fs::path d = fresh_dir("warm");
    if (start_once(d) < 0) std::abort();  // the first start makes the store and the cache
    return d;
  }();
  for (auto _ : state) {
    const double s = start_once(xdg);
    if (s < 0) {
      state.SkipWithError("the main window did not load");
      break;
    }
    state.SetIterationTime(s);
  }
}
BENCHMARK(BM_ColdStartWarmCache)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });

void BM_FirstStartNoCache(benchmark::State& state) {
  for (auto _ : state) {
    const fs::path xdg = fresh_dir("first");
    const double s = start_once(xdg);
    std::error_code ec;
    // start_once() has already waited for the child, so nothing of it still writes here. Removing
    // before the check clears up after a failed start too.
    fs::remove_all(xdg, ec);
    if (s < 0) {
      state.SkipWithError("the main window did not load");
      break;
    }
    state.SetIterationTime(s);
  }
}
BENCHMARK(BM_FirstStartNoCache)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });

}  // namespace

int main(int argc, char** argv) {
  g_self = fs::canonical("/proc/self/exe").string();
  // This comes before the display and benchmark set-up, so a child goes straight to the app. Six
  // arguments are needed because child_main() reads up to argv[5].
  if (argc >= 6 && std::string(argv[1]) == "--child") return child_main(argv);
  const char* display = std::getenv("DISPLAY");
  // The marker variable stops a loop: the copy started under xvfb-run finds it set and goes on
  // even if DISPLAY is still empty.
  if ((!display || !*display) && !std::getenv("OSTRANE_BENCH_XVFB")) {
    ::setenv("OSTRANE_BENCH_XVFB", "1", 1);
    std::vector<char*> args = {const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
                               const_cast<char*>("-screen 0 1920x1080x24"), g_self.data()};
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    ::execvp("xvfb-run", args.data());
    std::fprintf(stderr, "bench_shell_startup: no display and no xvfb-run\n");
    return 1;
  }
  ::setenv("GSETTINGS_BACKEND", "memory", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
