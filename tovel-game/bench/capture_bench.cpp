// The headless capture of the test card: whole frames through the renderer, and the
// game's own share of a frame (pad, mode step, requests) measured beside it.
#include <bit>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "archive_builder.h"
#include "flat_textures.h"
#include "run_once.h"
#include "tovel/game/capture.h"
#include "tovel/game/test_card.h"
#include "tovel/gs/convert.h"

namespace tovel {
namespace {

std::vector<TestCard::Texture> textures() {
  std::vector<TestCard::Texture> t;
  for (std::uint64_t i = 0; i < 40; ++i) t.push_back({i, 16u << (i % 4), 16u << (i % 3)});
  return t;
}

// The same forty textures as a QRS file in the disc's archive, so the capture decodes and
// draws real pictures.
ArchiveRef card_archive() {
  std::vector<test::QrsTexture> files;
  for (const TestCard::Texture& t : textures())
    files.push_back({"t" + std::to_string(t.id), std::uint8_t(std::countr_zero(t.width)),
                     std::uint8_t(std::countr_zero(t.height)),
                     {std::uint8_t(t.id * 6), 0x80, std::uint8_t(0x80 - t.id), 0x80}});
  auto archive =
      Archive::open(test::ArchiveBuilder().add("xddesk01.qrs", test::qrs_texture_file("xddesk01", files)).build());
  return archive ? *archive : nullptr;
}

// 600 frames at render scale 1, one picture at the end; a tenth of them when the tests run
// the benchmark once, to see it run cleanly.
void BM_CaptureTestCard600(benchmark::State& state) {
  const std::uint32_t frames = bench::run_once() ? 60 : 600;
  GameArgs args;
  args.frames = frames;
  args.frames_given = true;
  args.shot_without_file = true;
  args.press = "0-" + std::to_string(frames - 1) + ":right";
  const ArchiveRef archive = card_archive();
  for (auto _ : state) {
    GameRun game;
    game.archive = archive;
    game.assets = std::make_unique<gs::GsAssets>(archive);
    game.mode = TestCard::create(*game.assets, "xddesk01");
    if (!game.mode) {
      state.SkipWithError("the card file does not read");
      break;
    }
    // The capture's report line is not the benchmark's output.
    std::fflush(stdout);
    const int saved = ::dup(1), null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    const int code = run_capture(game, args);
    std::fflush(stdout);
    ::dup2(saved, 1);
    ::close(saved);
    ::close(null);
    if (code != 0) state.SkipWithError("the capture failed (no GPU?)");
  }
  state.counters["fps"] = benchmark::Counter(double(frames) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CaptureTestCard600)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench::iterations(3));

// The game's own work per frame: the pad derived, the step, its requests drained.
void BM_GameWorkPerFrame(benchmark::State& state) {
  TestCard card("xddesk01", textures());
  PadFrame pad;
  PadSample sample;
  std::uint32_t i = 0;
  for (auto _ : state) {
    sample.buttons = (i++ % 3 == 0) ? pad::kRight : 0;
    stick_to_directions(pad, sample);
    gs::GsFrame frame = card.step(pad);
    drain_mode_requests(card.take_requests());
    benchmark::DoNotOptimize(frame.items.data());
  }
}
BENCHMARK(BM_GameWorkPerFrame)->Unit(benchmark::kMicrosecond);

// The renderer's conversion of one test-card frame into GPU vertices, on the CPU.
void BM_ConvertTestCardFrame(benchmark::State& state) {
  TestCard card("xddesk01", textures());
  const gs::GsFrame frame = card.step(PadFrame{});
  std::vector<gs::GpuVertex> out;
  for (auto _ : state) {
    out.clear();
    for (const gs::GsItem& item : frame.items) {
      const auto& b = std::get<gs::GsBatch>(item);
      gs::TextureInfo t;
      t.textured = b.texture.has_value();
      gs::append_batch(out, b, t, gs::ViewInfo{}, 0);
    }
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_ConvertTestCardFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tovel
