// A battle frame of fly texts: 16 characters each carrying 16 lines (the frame's 160
// glyph sprites drawn) updated, drawn and handed to layer 242 once a frame. Measured in
// the same run, the peer: the same 160 glyph rectangles placed in host floats.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "fly_crowd.h"
#include "particle_fixture.h"
#include "wall_timer.h"

namespace {

using namespace tovel;
using tovel::bench::time_ns;

class Crowd : public test::ScriptedHost {
 public:
  effect::EffectView v = test::perspective_view();
  const effect::EffectView& view() override { return v; }
  ps2f::Vec4 chara_position(std::uint32_t c) override { return test::point(float(c) * 40 - 320, 1000, 0); }
  std::uint32_t chara_height(std::uint32_t) override { return test::bits(100.0f); }
  bool chara_flag(std::uint32_t) override { return true; }
};

void BM_FlyTextFrame(benchmark::State& state) {
  Crowd host;
  bench::FlyCrowd crowd;
  std::vector<bench::HostGlyph> peers;
  peers.reserve(160);
  double fly_ns = 0, peer_ns = 0;
  std::int64_t frames = 0;
  std::size_t glyphs = 0;
  for (auto _ : state) {
    std::vector<effect::FlyText> list = crowd.texts;  // the same lines every frame
    desktop::Layers layers;
    fly_ns += time_ns([&] { glyphs = crowd.frame(list, host, layers); });
    peer_ns += time_ns([&] { bench::place_host_glyphs(peers, crowd.viewport); });
    benchmark::DoNotOptimize(peers.data());
    ++frames;
    state.SetIterationTime((fly_ns + peer_ns) * 1e-9 / double(frames));
  }
  state.counters["glyphs"] = double(glyphs);
  state.counters["fly_us"] = fly_ns / double(frames) * 1e-3;
  state.counters["host_float_us"] = peer_ns / double(frames) * 1e-3;
  state.counters["factor"] = fly_ns / peer_ns;
}
BENCHMARK(BM_FlyTextFrame)->UseManualTime();

}  // namespace
