// The demonstration's headless runs: each scene's frames per second, the game's work and
// the drawing together, against the test card's in the same run, and their ratio.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "demo_disc.h"
#include "run_once.h"
#include "iso_builder.h"
#include "tovel/data/datadir.h"
#include "tovel/data/gcmn.h"
#include "tovel/game/run.h"

namespace tovel {
namespace {

namespace fs = std::filesystem;

// The images, written once a process into a scratch folder that goes with the process.
struct DemoImages {
  DemoImages() {
    folder = test::scratch_dir_in(fs::temp_directory_path(), "tovel_demo_bench");
    written = test::write_demo_disc(folder / "demo.iso").has_value() &&
              test::write_demo_volume(folder / "volume1.iso").has_value();
  }
  ~DemoImages() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  fs::path folder;
  bool written = false;
};

DemoImages& images() {
  static DemoImages d;
  return d;
}

// One headless run of the program's game role, what it printed kept; the exit code.
int run_quietly(const std::vector<std::string>& args, std::string& printed) {
  const fs::path out = images().folder / "printed.txt";
  std::fflush(stdout);
  const int saved = ::dup(1), file = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(file, 1);
  const int code = run_game(args);
  std::fflush(stdout);
  ::dup2(saved, 1);
  ::close(saved);
  ::close(file);
  std::ifstream in(out);
  std::ostringstream all;
  all << in.rdbuf();
  printed = all.str();
  return code;
}

// The frames per second of each scene line a run printed.
std::map<std::string, double> scene_rates(const std::string& printed) {
  static const std::regex kLine(R"(scene ([^:]+): [0-9]+ frames, ([0-9]+) frames a second)");
  std::map<std::string, double> out;
  for (auto it = std::sregex_iterator(printed.begin(), printed.end(), kLine); it != std::sregex_iterator(); ++it)
    out[(*it)[1].str()] = std::stod((*it)[2].str());
  return out;
}

// The game mode of the demonstration volume (its title's movies, the title and its desktop)
// for 428 frames and the test card for 300, in the same run: each scene's rate and its
// ratio to the card's.
void BM_DemonstrationScenesAgainstTheTestCard(benchmark::State& state) {
  if (!images().written) {
    state.SkipWithError("the demonstration's images could not be written (xorriso?)");
    return;
  }
  // Another benchmark of the program may have put synthetic discs in the known table;
  // this one needs the program's own, and puts the other back after.
  const GcmnTable before = known_gcmn();
  set_known_gcmn_for_tests({});
  DataDir::set_root(images().folder / "data");
  // Half of each when the tests run the benchmark once, to see it run cleanly.
  const std::string frames = bench::run_once() ? "150" : "300";
  // The title's four movies take its first 128 frames.
  const std::string game_frames = bench::run_once() ? "278" : "428";
  const std::vector<std::string> card{"--iso", (images().folder / "demo.iso").string(), "--mode", "test-card",
                                      "--shot", "--frames", frames};
  const std::vector<std::string> game{"--iso", (images().folder / "volume1.iso").string(), "--mode", "game",
                                      "--shot", "--frames", game_frames, "--press", "188-189:cross"};
  std::map<std::string, double> rates;
  for (auto _ : state) {
    std::string printed;
    if (run_quietly(card, printed) != 0) {
      state.SkipWithError("the test card did not run (no GPU?)");
      break;
    }
    for (const auto& [scene, fps] : scene_rates(printed)) rates[scene] += fps;
    if (run_quietly(game, printed) != 0) {
      state.SkipWithError("the demonstration's game did not run");
      break;
    }
    for (const auto& [scene, fps] : scene_rates(printed)) rates[scene] += fps;
  }
  set_known_gcmn_for_tests(before);
  const double n = double(state.iterations());
  const double card_fps = rates.count("test card") ? rates["test card"] / n : 0.0;
  for (const auto& [scene, sum] : rates) {
    std::string name = scene;
    for (char& c : name)
      if (c == ' ') c = '_';
    state.counters["fps_" + name] = sum / n;
    if (scene != "test card" && card_fps > 0) state.counters["ratio_" + name] = sum / n / card_fps;
  }
}
BENCHMARK(BM_DemonstrationScenesAgainstTheTestCard)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(bench::iterations(3));

}  // namespace
}  // namespace tovel
