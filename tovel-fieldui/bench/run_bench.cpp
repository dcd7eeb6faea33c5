// One idle field UI frame with the world's random state lent in and out (the 624-word
// generator copied both ways), against a bare copy of the 624 words in and out timed in
// the same run ("ratio" is the frame's time over the copy's). The heap allocations a frame
// makes once the field UI runs ("allocs_per_frame") are counted by the binary's replaced
// operator new; a steady frame makes none.
#include <benchmark/benchmark.h>

#include <vector>

#include "alloc_count.h"
#include "fieldui_fixture.h"
#include "wall_timer.h"

namespace tovel::fieldui {
namespace {

using tovel::bench::time_ns;

void BM_IdleFrameAgainstABareCopyOfTheGenerator(benchmark::State& state) {
  auto ui = testing::small_state();
  desktop::SaveContext context = desktop::SaveContext::make_default();
  context.rng.genrand();  // seeded: 624 live words
  std::uint64_t value = 5;
  const HostInput input = testing::town_input();
  const PadFrame pad;
  std::vector<std::uint32_t> own(Mt19937::kWords), world = context.rng.words();
  constexpr int kFrames = 256;
  double frame_ns = 0, copy_ns = 0;
  std::int64_t done = 0, allocations = 0;
  std::int32_t counter = 0;
  // The driver's first frame, then a few for the draw lists' room to settle: the layers
  // take back the record lists and text buffers of frames two behind.
  for (int i = 0; i < 8; ++i) ui->run(pad, input, context, value, counter++);
  for (auto _ : state) {
    const std::int64_t before = tovel::bench::allocations();
    frame_ns += time_ns([&] {
      for (int i = 0; i < kFrames; ++i) {
        ui->run(pad, input, context, value, counter++);
        benchmark::DoNotOptimize(ui->draw.data());
        // The area host drains the frame's events (the dim level among them) every frame.
        ui->events.clear();
      }
    });
    allocations += tovel::bench::allocations() - before;
    copy_ns += time_ns([&] {
      for (int i = 0; i < kFrames; ++i) {
        own = world;
        benchmark::DoNotOptimize(own.data());
        world = own;
        benchmark::DoNotOptimize(world.data());
      }
    });
    done += kFrames;
    state.SetIterationTime(frame_ns * 1e-9 / static_cast<double>(done / kFrames));
  }
  state.counters["frame_ns"] = frame_ns / static_cast<double>(done);
  state.counters["copy_ns"] = copy_ns / static_cast<double>(done);
  state.counters["ratio"] = frame_ns / copy_ns;
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(done);
}
BENCHMARK(BM_IdleFrameAgainstABareCopyOfTheGenerator)->UseManualTime();

}  // namespace
}  // namespace tovel::fieldui
