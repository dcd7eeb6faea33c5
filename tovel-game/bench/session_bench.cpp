// The session's own work per frame over an area scene that does nothing but hand back a
// 5,000-item frame: the frame's order, the held and frozen copies kept for a change of
// place and a pause, and the loading display drawn over the picture. Its peer, in the
// same run, is two bare copy_frame calls of the same frame; the ratio is printed. The
// heap allocations of the session's step and of the frame's hand-back are counted once
// its copies have their room.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "alloc_count.h"
#include "bench_fixtures.h"
#include "kanji_fixture.h"
#include "tovel/game/quit_prompt.h"
#include "tovel/game/session.h"

namespace tovel {
namespace {

using bench_fixtures::big_frame;

// Hands back the frame it is given before each step, which is filled in the room of the
// frame handed back to it; nothing else.
class StillArea final : public SceneRecord {
 public:
  SceneKind kind() const override { return SceneKind::Area; }
  gs::GsFrame step(const PadFrame&) override { return std::move(next); }
  void recycle(gs::GsFrame&& used) override { next = std::move(used); }
  std::uint32_t frame_divisor() const override { return 2; }
  std::string status_text() const override { return "still"; }
  bool pausable() const override { return true; }
  LeftScene leave() override { return {}; }
  gs::GsFrame next;
};

LoadingDisplay display() {
  LoadingDisplay d;
  d.font = desktop::testing::blank_font();
  d.title = desktop::ClutTexture{"xdl_tit", 1, 2, 256};
  d.level = 64;
  for (float y : {168.0f, 196.0f}) d.lines.push_back({std::vector<std::uint8_t>(12, 'A'), 7, 200, y});
  d.lines.push_back({{'D'}, 2, 364, 40});
  d.lines.push_back({std::vector<std::uint8_t>(6, 'S'), 2, 388, 40});
  return d;
}

// Both in one run, interleaved, so the machine's load is shared; the ratio printed.
void BM_SessionAgainstTwoCopies(benchmark::State& state) {
  Session session(SessionInputs{"/nonexistent/disc.iso"});
  auto area = std::make_unique<StillArea>();
  StillArea& scene = *area;
  session.state().scene = std::move(area);
  const gs::GsFrame source = big_frame();
  double s_total = 0, p_total = 0;
  std::size_t n = 0;
  std::int64_t allocs = 0;
  // One display for the whole run, as a place's entry has: it opens and stays drawn.
  session.state().loading = display();
  for (auto _ : state) {
    copy_frame_into(scene.next, source);
    const std::int64_t before = bench::allocations();
    auto t0 = std::chrono::steady_clock::now();
    gs::GsFrame out = session.step(PadFrame{});
    benchmark::DoNotOptimize(out.items.data());
    session.recycle(std::move(out));
    auto t1 = std::chrono::steady_clock::now();
    // The first frame gives the held and frozen copies their room and lays the lines out;
    // its hand-back gives the room the next frames are built in.
    if (n > 0) allocs += bench::allocations() - before;
    (void)session.take_requests();
    auto t2 = std::chrono::steady_clock::now();
    gs::GsFrame a = copy_frame(source), b = copy_frame(source);
    auto t3 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(a.items.data());
    benchmark::DoNotOptimize(b.items.data());
    s_total += std::chrono::duration<double, std::micro>(t1 - t0).count();
    p_total += std::chrono::duration<double, std::micro>(t3 - t2).count();
    ++n;
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  const double session_us = s_total / double(n), peer_us = p_total / double(n);
  state.counters["session_us"] = session_us;
  state.counters["two_copies_us"] = peer_us;
  state.counters["ratio"] = session_us / peer_us;
  state.counters["allocs_per_frame"] = n > 1 ? double(allocs) / double(n - 1) : 0.0;
  if (peer_us > 0)
    std::printf("session frame %.1f us against two bare copy_frames %.1f us: ratio %.2f (budget 500 us)\n", session_us,
                peer_us, session_us / peer_us);
}
BENCHMARK(BM_SessionAgainstTwoCopies)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tovel
