// The running desktop's own work in a frame and the announcement texts' load, on a
// synthetic volume-2 disc with the desktop kit's files and tables.
//
// A frame's own work is what the scene adds around the screens' update: 64 screen codes
// transferred, the status line, four trace lines drained and one step of the event
// machine over scripts with nothing to do. It is held against the 16.7 ms of a 60 Hz
// frame (the budget is 0.1 ms). The texts' load is held against the overlay alone: the
// same file read from the same disc, parsed and added to an empty image (budget 3x).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "bench_fixtures.h"
#include "bench_timing.h"
#include "desktop/desktop_host.h"
#include "desktop_kit.h"
#include "story_tables.h"
#include "tovel/data/log.h"
#include "tovel/desktop/desktop_state.h"
#include "tovel/event/vm/step.h"
#include "tovel/game/announcement_texts.h"
#include "tovel/game/desktop_scene.h"

namespace tovel {
namespace {

using desktop::testing::time_passes;

constexpr double kDesktopFrameNs = 1e9 / 60.0;
const log::Target kDesktopLog{"tovel_game::desktop"};

void BM_DesktopFrameOwnWork(benchmark::State& state) {
  const bench_fixtures::Volume2Disc disc;
  if (!disc.written) return state.SkipWithError("the synthetic disc could not be written (xorriso?)");
  auto vm = std::make_unique<event::EventVm>(std::make_shared<const event::ScriptSet>());
  auto made = DesktopScene::make(disc.path, desktop::testing::desktop_archive_with_font(),
                                 desktop::testing::desktop_save(), std::move(vm), std::nullopt, true);
  if (!made) return state.SkipWithError(made.error().error.c_str());
  DesktopScene& scene = **made;
  for (int i = 0; i < 10 && !std::holds_alternative<DesktopScene::Running>(scene.phase()); ++i) scene.step({});
  auto* run = std::get_if<DesktopScene::Running>(&scene.phase());
  if (!run) return state.SkipWithError("the desktop did not start");
  desktop::DesktopState& screens = *run->screens;
  DesktopCore& core = scene.core();
  const double ns = time_passes(state, [&] {
    for (std::uint32_t i = 0; i < 64; ++i) screens.codes.push_back({.code = std::uint8_t(i % 6 == 5 ? 7 : i % 6), .a = i});
    for (int i = 0; i < 4; ++i) core.trace_lines.push_back("event sound request 0 (1, 2, 3)");
    auto requests = scene.take_requests();
    benchmark::DoNotOptimize(requests.data());
    auto status = scene.status_text();
    benchmark::DoNotOptimize(status.data());
    DesktopEventHost host(screens, core);
    scene.events()->step(host);
    while (!core.trace_lines.empty()) {
      kDesktopLog.debug("{}", core.trace_lines.front());
      core.trace_lines.pop_front();
    }
  });
  state.counters["frame_us"] = ns / 1000.0;
  state.counters["share_of_16_7ms"] = ns / kDesktopFrameNs;
  state.counters["budget_share"] = 0.1e6 / kDesktopFrameNs;
}
BENCHMARK(BM_DesktopFrameOwnWork)->Unit(benchmark::kMicrosecond);

void BM_AnnouncementTextsAgainstTheOverlay(benchmark::State& state) {
  const bench_fixtures::Volume2Disc disc;
  if (!disc.written) return state.SkipWithError("the synthetic disc could not be written (xorriso?)");
  auto source = open_disc_source(disc.path);
  if (!source) return state.SkipWithError("the synthetic disc does not open");
  if (auto first = AnnouncementTexts::load(*source); !first) return state.SkipWithError(first.error().c_str());
  // The same without the disc: the texts built from the file's bytes and the tables,
  // against the overlay parsed from those bytes.
  const test::StoryTables story;
  const auto demo = source->read("DATA/DEMO.PRG");
  double texts_ns = 0, peer_ns = 0, build_ns = 0, parse_ns = 0;
  for (auto _ : state) {
    const auto b0 = std::chrono::steady_clock::now();
    auto built = AnnouncementTexts::build(*demo, story.tables());
    const auto b1 = std::chrono::steady_clock::now();
    auto parsed = OverlayModule::parse(*demo);
    auto parsed_image = ExeImage::add_overlay({}, *parsed);
    const auto b2 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(built);
    benchmark::DoNotOptimize(parsed_image.sections.data());
    build_ns += std::chrono::duration<double, std::nano>(b1 - b0).count();
    parse_ns += std::chrono::duration<double, std::nano>(b2 - b1).count();
    const auto t0 = std::chrono::steady_clock::now();
    auto texts = AnnouncementTexts::load(*source);
    const auto t1 = std::chrono::steady_clock::now();
    auto bytes = source->read("DATA/DEMO.PRG");
    auto overlay = OverlayModule::parse(std::move(*bytes));
    auto image = ExeImage::add_overlay({}, *overlay);
    const auto t2 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(texts);
    benchmark::DoNotOptimize(image.sections.data());
    texts_ns += std::chrono::duration<double, std::nano>(t1 - t0).count();
    peer_ns += std::chrono::duration<double, std::nano>(t2 - t1).count();
  }
  const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["texts_us"] = texts_ns / n / 1000.0;
  state.counters["overlay_us"] = peer_ns / n / 1000.0;
  state.counters["ratio"] = texts_ns / peer_ns;
  state.counters["build_us"] = build_ns / n / 1000.0;
  state.counters["parse_us"] = parse_ns / n / 1000.0;
  state.counters["build_ratio"] = build_ns / parse_ns;
}
BENCHMARK(BM_AnnouncementTextsAgainstTheOverlay)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tovel
