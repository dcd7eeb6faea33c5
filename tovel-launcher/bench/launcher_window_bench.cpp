// The launcher window's costs: one Library frame's CPU time (the tree built from the
// state and laid out; and the whole frame with painting and the swap), and the time from
// the program's start to its first frame, as the program itself logs it.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include <chrono>
#include <thread>

#include "case_codex.h"
#include "run_once.h"
#include "tovel/data/datadir.h"
#include "tovel/launcher/launcher_window.h"

extern char** environ;

namespace tovel {
namespace {

namespace fs = std::filesystem;

fs::path scratch(const char* name) {
  fs::path dir = fs::temp_directory_path() / fmt::format("tovel-bench-{}-{}", name, ::getpid());
  fs::remove_all(dir);
  fs::create_directories(dir / "tovel-quodle-data");
  return dir;
}

// The GL driver unloads itself when a window's display closes, and LeakSanitizer then
// cannot name the module of the few bytes the driver keeps for the process, nor pass over
// them as the driver's: every driver module a window has loaded stays loaded until the
// process ends.
void keep_gl_drivers_loaded() {
  std::vector<std::string> drivers;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* out) {
        const std::string_view name = info->dlpi_name ? info->dlpi_name : "";
        if (name.ends_with("_dri.so")) static_cast<std::vector<std::string>*>(out)->emplace_back(name);
        return 0;
      },
      &drivers);
  for (const std::string& driver : drivers) (void)dlopen(driver.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

// The launcher in a window of the default size, on a fresh data folder with a notice.
std::unique_ptr<LauncherWindow> open_launcher(const fs::path& dir) {
  ui::WindowOptions o;
  o.vsync = false;
  o.video_driver = std::getenv("DISPLAY") ? "x11" : "offscreen";
  std::ofstream(dir / "notadisc.iso") << "nothing like a disc";
  auto lw = LauncherWindow::open(
      LauncherStart{dir / "tovel-quodle-data", dir / "tovel-quodle", std::nullopt, {dir / "notadisc.iso"}, Page::Library},
      LauncherEnv{}, o, false);
  if (!lw) return nullptr;
  keep_gl_drivers_loaded();
  (*lw)->window().draw();
  return std::move(*lw);
}

void BM_LibraryTreeAndLayout(benchmark::State& state) {
  fs::path dir = scratch("layout");
  auto lw = open_launcher(dir);
  if (!lw) {
    state.SkipWithError("no window here");
    return;
  }
  ui::Window& w = lw->window();
  for (auto _ : state) {
    ui::Element root = render_root(lw->view(), w);
    w.host().render(std::move(root), w.size(), w.rem(), &w.fonts());
    benchmark::DoNotOptimize(w.host().layout().nodes.size());
  }
  state.counters["nodes"] = double(w.host().layout().nodes.size());
  lw.reset();
  fs::remove_all(dir);
}
BENCHMARK(BM_LibraryTreeAndLayout)->Unit(benchmark::kMicrosecond);

void BM_LibraryWholeFrame(benchmark::State& state) {
  fs::path dir = scratch("frame");
  auto lw = open_launcher(dir);
  if (!lw) {
    state.SkipWithError("no window here");
    return;
  }
  for (auto _ : state) lw->window().draw();
  lw.reset();
  fs::remove_all(dir);
}
BENCHMARK(BM_LibraryWholeFrame)->Unit(benchmark::kMicrosecond);

// The Settings page with all its rows, and the Logs and help page with a log's 40 last
// lines, each as a whole frame beside the Library's above.
void whole_frame_of(benchmark::State& state, Page page) {
  fs::path dir = scratch("pages");
  fs::create_directories(dir / "tovel-quodle-data" / "logs");
  {
    std::ofstream log(dir / "tovel-quodle-data" / "logs" / "game-20260101-000000.log");
    for (int i = 0; i < 200; ++i) log << fmt::format("frame {}: the area loaded in {} ms from {}\n", i, i * 3, dir.string());
  }
  auto lw = open_launcher(dir);
  if (!lw) {
    state.SkipWithError("no window here");
    return;
  }
  lw->launcher().set_page(page);
  lw->window().draw();
  for (auto _ : state) lw->window().draw();
  lw.reset();
  fs::remove_all(dir);
}
void BM_SettingsWholeFrame(benchmark::State& state) { whole_frame_of(state, Page::Settings); }
void BM_HelpWholeFrame(benchmark::State& state) { whole_frame_of(state, Page::Help); }
BENCHMARK(BM_SettingsWholeFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HelpWholeFrame)->Unit(benchmark::kMicrosecond);

// The Database page as a whole frame beside the Library's: a built volume whose codex
// holds 5,000 items, the first one's entry page below the list.
void BM_DatabaseWholeFrame(benchmark::State& state) {
  fs::path dir = scratch("database");
  const fs::path data = dir / "tovel-quodle-data";
  fs::create_directories(DataDir::game(data));
  codex::test::write_case_container(DataDir::game(data), Volume::from_index(0));
  LauncherEnv env;
  env.database.seed = 1;
  env.database.loader = [](Volume v, const fs::path&, std::stop_token) -> std::expected<codex::Codex, std::string> {
    codex::Codex c = codex::test::case_codex(v);
    const codex::CodexItem first = c.items.front();
    c.items.clear();
    for (std::uint16_t i = 0; i < 5000; ++i) {
      codex::CodexItem item = first;
      item.key = {2, std::uint8_t(i / 1000), std::uint16_t(i % 1000)};
      item.name = codex::GameText::parse(fmt::format("Item {}", i));
      c.items.push_back(std::move(item));
    }
    return c;
  };
  ui::WindowOptions o;
  o.vsync = false;
  o.video_driver = std::getenv("DISPLAY") ? "x11" : "offscreen";
  auto lw = LauncherWindow::open(LauncherStart{data, dir / "tovel-quodle", std::nullopt, {}, Page::Database},
                                 std::move(env), o, false);
  if (!lw) {
    state.SkipWithError("no window here");
    return;
  }
  keep_gl_drivers_loaded();
  for (int i = 0; i < 500 && !(*lw)->launcher().database().codex(); ++i) {
    (*lw)->launcher().poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  (*lw)->window().draw();
  for (auto _ : state) (*lw)->window().draw();
  state.counters["rows"] = double((*lw)->launcher().database().rows().size());
  state.counters["sections"] = double((*lw)->launcher().database().entry_page().sections.size());
  lw->reset();
  fs::remove_all(dir);
}
BENCHMARK(BM_DatabaseWholeFrame)->Unit(benchmark::kMicrosecond);

// Starts a copy of the program on a fresh folder and reads its log until the line that
// tells when its first frame was swapped.
void BM_FirstFrameAfterStart(benchmark::State& state) {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  fs::path program = self.parent_path().parent_path() / "app" / "tovel-quodle";
  if (ec || !fs::exists(program)) {
    state.SkipWithError("the program is not built beside the benchmark");
    return;
  }
  double total = 0;
  int runs = 0;
  for (auto _ : state) {
    fs::path dir = scratch("start");
    fs::copy_file(program, dir / "tovel-quodle");
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) break;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (!std::getenv("DISPLAY")) ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::string path = (dir / "tovel-quodle").string();
    char* argv[] = {path.data(), nullptr};
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    if (spawned != 0) {
      ::close(pipe_fds[0]);
      state.SkipWithError("the program did not start");
      break;
    }
    FILE* err = ::fdopen(pipe_fds[0], "r");
    char line[1024];
    double ms = -1;
    while (std::fgets(line, sizeof line, err)) {
      if (const char* at = std::strstr(line, "first frame ")) {
        ms = std::atof(at + std::strlen("first frame "));
        break;
      }
    }
    ::kill(pid, SIGTERM);
    std::fclose(err);
    int status = 0;
    ::waitpid(pid, &status, 0);
    fs::remove_all(dir);
    if (ms < 0) {
      state.SkipWithError("the program never told its first frame");
      break;
    }
    total += ms;
    ++runs;
    state.SetIterationTime(ms / 1000.0);
  }
  if (runs) state.counters["first_frame_ms"] = total / runs;
}
BENCHMARK(BM_FirstFrameAfterStart)->UseManualTime()->Iterations(bench::iterations(5))->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tovel
