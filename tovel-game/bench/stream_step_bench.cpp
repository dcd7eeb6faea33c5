// The stream step's own work on a playing cut-scene, beside the player's update measured
// in the same run: two streams built alike from one looping scene of 40 moving objects
// with its subtitle window open, one stepped whole, the other only updated. What the
// step adds is the request conversion, the subtitle window and the captions.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "kanji_fixture.h"
#include "stream_builders.h"
#include "tovel/data/fatal.h"
#include "tovel/game/scene_stream.h"

namespace tovel {
namespace {

using StepClock = std::chrono::steady_clock;

double step_bench_us(StepClock::time_point a, StepClock::time_point b) {
  return std::chrono::duration<double, std::micro>(b - a).count();
}

constexpr int kStepObjects = 40, kStepFrames = 120;

// Each frame is a mark followed by one key for each object, 120 times 40 or 4,800 keys in all. The
// pose changes on every frame: the object with id 5 has {15, 0, -400} and {0, 30, 0} at frame 10.
std::vector<std::uint8_t> looping_scene() {
  test::StreamFileBuilder f{"str0902"};
  std::vector<std::int32_t> ids;
  for (int i = 0; i < kStepObjects; ++i) ids.push_back(f.object("box" + std::to_string(i)));
  for (const auto id : ids) f.placed(id, 0, id);
  f.group(900, ids).frames(kStepFrames);
  for (int t = 0; t < kStepFrames; ++t) {
    f.mark(std::uint32_t(t));
    for (const auto id : ids) f.key(id, test::pose_words({float(t + id), 0, -400}, {0, float(t) * 3, 0}));
    if (t == 1) f.cue(t, 0x8001, 0);  // the subtitle opens and stays
  }
  // Closes the scene with the loop mark in place of an end, so it goes on playing however many
  // iterations the library asks for.
  f.mark(stream::kLoopMark);
  return f.build();
}

// The same name has to stand in the file, the table entry and the member list. The lists are
// filled before next_scene is called, since it starts the scene from them.
SceneStream step_bench_stream() {
  SceneStream s;
  stream::StreamPlayer& p = s.player;
  auto qrs = desktop::QrsFile::parse("str0902", looping_scene());
  if (!qrs) fatal("the stream step bench's scene does not read: " + qrs.error().display());
  p.files.push_back(stream::StreamFile::make("str0902", *qrs));
  stream::StreamTableEntry e;
  e.name = {'s', 't', 'r', '0', '9', '0', '2'};
  e.tag = stream::kResidentTag;
  p.scenes = {e};
  p.members = {{e, "str0902"}};
  p.stream = 12;
  p.options.skip_buttons = 0x0020;
  if (!p.next_scene()) fatal("the stream step bench's scene does not start");
  stream::StreamText t;
  t.font = desktop::testing::blank_font();
  // Glyphs are counted from the space, code 32, so 'H' (72) is glyph 40. It is the one glyph
  // filled in here, which is why the subtitle texts are made of H alone.
  desktop::testing::fill_small(*t.font, 'H' - 32, 0, 15, {0x11, 0x11, 0x11, 0x11});
  t.names = desktop::testing::kNames;
  t.subtitles.push_back({{desktop::testing::text("HHHHHHHH"), {}, {}}, desktop::testing::text("HHHH"),
                         stream::kSubtitleAlways});
  s.text = std::move(t);
  return s;
}

// Each stream moves on one frame a round from the same start, so both timings in a round are of
// the same frame of the scene. One stream used for both would advance twice a round.
void BM_StreamStepOwnWorkBesideTheUpdate(benchmark::State& state) {
  SceneStream whole = step_bench_stream(), alone = step_bench_stream();
  stream::NoSceneHook hook;
  std::vector<ModeRequest> requests;
  double step_total = 0, update_total = 0;
  std::size_t n = 0;
  for (auto _ : state) {
    requests.clear();
    const auto t0 = StepClock::now();
    auto frame = step_stream(whole, PadFrame{}, requests);
    const auto t1 = StepClock::now();
    auto bare = alone.player.update(PadFrame{}, hook);
    const auto t2 = StepClock::now();
    // No step takes this player's requests, so they are emptied by hand, after the last clock
    // reading; otherwise they would pile up over the run.
    alone.player.requests.clear();
    benchmark::DoNotOptimize(frame->items.size() + bare.items.size());
    step_total += step_bench_us(t0, t1), update_total += step_bench_us(t1, t2);
    ++n;
  }
  const double step_us = step_total / double(n), update_us = update_total / double(n);
  // The step contains an update of its own, so the difference is what it adds: 130 us against 100
  // us gives 30 us. When noise makes the step the shorter one, the result is 0 and not a negative
  // time.
  const double own_us = step_us > update_us ? step_us - update_us : 0.0;
  state.counters["own_us"] = own_us;
  state.counters["update_us"] = update_us;
  // Read once after the loop, so this is the count the last step left, not a sum or an average.
  state.counters["window_items"] = double(whole.text_items.size());
  std::printf("stream step: %.2f us a frame of its own (budget 50 us) beside the player's update of %.1f us, "
              "%zu window records\n",
              own_us, update_us, whole.text_items.size());
}
BENCHMARK(BM_StreamStepOwnWorkBesideTheUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tovel
