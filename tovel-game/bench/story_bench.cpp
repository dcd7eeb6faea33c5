// A story start at the kit volume's last event (every earlier event of the volume applied
// without playing, the key items given, the session's start recorded) against a new game's
// state alone on the same disc, in the same run: the start may take at most twice as long.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "desktop_kit.h"
#include "iso_builder.h"
#include "new_game_kit.h"
#include "tovel/data/disc_source.h"
#include "tovel/event/vm/vm.h"
#include "tovel/game/story_session.h"
#include "tovel/game/story_start.h"

namespace tovel {
namespace {

using Clock = std::chrono::steady_clock;

void BM_StoryStartAgainstANewGame(benchmark::State& state) {
  const auto dir = test::scratch_dir_in(std::filesystem::temp_directory_path(), "story_bench");
  test::NewGameKit kit(dir);
  if (!kit.written()) {
    state.SkipWithError("the disc could not be written (xorriso)");
    return;
  }
  const std::span<const std::uint32_t> events = story_events(desktop::testing::kKitVolume);
  const auto last = static_cast<std::int32_t>(events.back());
  StorySessionMaker record = [](desktop::SaveContext, std::unique_ptr<event::EventVm>, std::uint64_t,
                                std::optional<AreaStart>) -> std::expected<std::unique_ptr<Mode>, std::string> {
    return std::unexpected("recorded");
  };
  double start_us = 0, fresh_us = 0;
  std::int64_t rounds = 0;
  for (auto _ : state) {
    const auto a = Clock::now();
    auto started = start_story(kit.disc(), nullptr, std::nullopt, last, record);
    const auto b = Clock::now();
    auto source = open_disc_source(kit.disc());
    auto fresh = source ? new_game_state(*source) : std::unexpected(std::string("no disc"));
    const auto c = Clock::now();
    if (started.error() != "recorded" || !fresh) {
      state.SkipWithError("the kit's start failed");
      break;
    }
    start_us += std::chrono::duration<double, std::micro>(b - a).count();
    fresh_us += std::chrono::duration<double, std::micro>(c - b).count();
    ++rounds;
  }
  std::filesystem::remove_all(dir);
  if (rounds == 0) return;
  state.counters["story_start_us"] = start_us / double(rounds);
  state.counters["new_game_us"] = fresh_us / double(rounds);
  state.counters["ratio"] = start_us / fresh_us;
  state.counters["ratio_target"] = 2;
}
BENCHMARK(BM_StoryStartAgainstANewGame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tovel
