// The road of a game on the demonstration volume, played headless in this process as
// `tovel-quodle --play` plays it: the title's new game, the desktop's data screen saving
// into an empty card, the top page's Log In and the desktop the town falls back to, then a
// field of The Quarl, since the road's town builds no area yet. For each scene the game's
// own work a frame (the step and its requests; the drawing left out) as the capture loop
// measures it, and the frames a second of the whole run on the renderer. The peer, in the
// same run, is the session stepping a recording scene that asks for nothing and draws one
// batch; each scene's ratio to it is printed.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "demo_disc.h"
#include "recording_scene.h"
#include "run_once.h"
#include "tovel/data/datadir.h"
#include "tovel/game/run.h"

namespace tovel {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSavePresses =
    "213-214:up,223-224:cross,398-399:down,428-429:down,458-459:down,488-489:down,518-519:cross,548-549:cross,"
    "608-609:cross,628-629:up,648-649:cross,688-689:cross,728-729:cross,758-759:up,788-789:cross,828-829:cross,"
    "868-869:circle,898-899:circle,928-929:up,958-959:up,988-989:up,1018-1019:up,1048-1049:up,1078-1079:cross,"
    "1108-1109:circle,1148-1149:cross";

// Frames and game work of each scene a run's lines name, folded over its visits.
struct SceneWork {
  double frames = 0, work_us = 0;
  double per_frame() const { return frames > 0 ? work_us / frames : 0; }
};

// The game run with its standard output in `out`; the exit code.
int run_quiet(std::vector<std::string> args, const fs::path& out) {
  std::fflush(stdout);
  const int saved = ::dup(1), file = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ::dup2(file, 1);
  const int code = run_game(std::move(args));
  std::fflush(stdout);
  ::dup2(saved, 1);
  ::close(saved);
  ::close(file);
  return code;
}

void add_scenes(const fs::path& out, std::map<std::string, SceneWork>& scenes) {
  static const std::regex kScene(R"(^scene (.+): ([0-9]+) frames, [0-9]+ frames a second, ([0-9]+) us of game work a frame)");
  std::ifstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    std::smatch m;
    if (!std::regex_search(line, m, kScene)) continue;
    SceneWork& w = scenes[m[1].str()];
    const double frames = std::stod(m[2].str());
    w.frames += frames;
    w.work_us += frames * std::stod(m[3].str());
  }
}

// The recording scene under the session, `frames` steps: its game work a frame in µs.
double recording_frame_us(std::uint32_t frames) {
  testing::RecordedSession recorded;
  recorded.put(SceneKind::Desktop);
  PadFrame pad;
  const auto t0 = std::chrono::steady_clock::now();
  for (std::uint32_t i = 0; i < frames; ++i) {
    gs::GsFrame f = recorded.session->step(pad);
    benchmark::DoNotOptimize(f.items.data());
    recorded.session->recycle(std::move(f));
    auto requests = recorded.session->take_requests();
    benchmark::DoNotOptimize(requests.data());
  }
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / frames;
}

void BM_GameRoadSceneWork(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / ("tovel-road-bench-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "card");
  DataDir::clear_root_for_tests();
  DataDir::set_root(dir / "data");
  if (auto written = test::write_demo_volume(dir / "volume1.iso"); !written) {
    state.SkipWithError(("the demonstration volume: " + written.error()).c_str());
    return;
  }
  const std::string iso = (dir / "volume1.iso").string();
  // Run once among the tests, the road is cut short after the new game's desktop.
  const std::uint32_t road_frames = bench::run_once() ? 428 : 1288, field_frames = bench::run_once() ? 60 : 400;
  std::map<std::string, SceneWork> scenes;
  double frames = 0, seconds = 0, peer_us = 0;
  for (auto _ : state) {
    fs::remove_all(dir / "card");
    fs::create_directories(dir / "card");
    const auto t0 = std::chrono::steady_clock::now();
    const int road = run_quiet({"--iso", iso, "--mode", "game", "--no-events", "--card", (dir / "card").string(),
                                "--frames", std::to_string(road_frames), "--press", kSavePresses, "--shot", (dir / "road.png").string()},
                               dir / "road.out");
    const int field = run_quiet({"--iso", iso, "--mode", "field:14", "--frames", std::to_string(field_frames), "--press",
                                 "40-100:l128/20,110-150:l20/128", "--shot", (dir / "field.png").string()},
                                dir / "field.out");
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (road != 0 || field != 0) {
      state.SkipWithError("a run failed (no GPU?)");
      break;
    }
    frames += road_frames + field_frames;
    add_scenes(dir / "road.out", scenes);
    add_scenes(dir / "field.out", scenes);
    peer_us += recording_frame_us(2000);
  }
  const double peer = peer_us / double(state.iterations());
  state.counters["recording_us"] = peer;
  state.counters["fps"] = seconds > 0 ? frames / seconds : 0;
  const std::pair<const char*, const char*> kNames[] = {
      {"title", "title"}, {"desktop", "desktop"}, {"top page", "toppage"}, {"The Quarl", "area"}};
  for (const auto& [scene, counter] : kNames) {
    const double us = scenes[scene].per_frame();
    state.counters[std::string(counter) + "_us"] = us;
    state.counters[std::string(counter) + "_ratio"] = peer > 0 ? us / peer : 0;
    std::printf("%-9s %7.0f frames, %8.1f us of game work a frame, %7.1f times the recording scene's %.2f us\n", scene,
                scenes[scene].frames, us, peer > 0 ? us / peer : 0, peer);
  }
  std::printf("the whole run: %.1f frames a second on the renderer\n", seconds > 0 ? frames / seconds : 0);
  fs::remove_all(dir);
}
BENCHMARK(BM_GameRoadSceneWork)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(bench::iterations(3));

}  // namespace
}  // namespace tovel
