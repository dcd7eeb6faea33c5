// A battle frame of fly texts: 16 characters each carrying 16 lines (the frame's 160
// glyph sprites drawn) updated, drawn and handed to layer 242 once a frame. Measured in
// the same run, the peer: the same 160 glyph rectangles placed in host floats.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "particle_fixture.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/message.h"
#include "tovel/effect/flyfont.h"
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

struct HostGlyph {
  float x0, y0, x1, y1;
};

void BM_FlyTextFrame(benchmark::State& state) {
  Crowd host;
  effect::FlyStrings strings;
  strings.pow10 = {1, 1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
  effect::FlyStyle pen;
  std::vector<effect::FlyText> start;
  for (std::int32_t c = 0; c < 16; ++c)
    for (std::int32_t k = 0; k < 16; ++k) effect::FlyTexts::push_number(start, strings, 0, 100 + k, 1, c, pen);
  const std::vector<effect::FlyColour> colours(24, effect::FlyColour{255, 255, 255, 128});
  const effect::FlyFont font{"xasc00", 1, 0, 256, 256};
  const desktop::Viewport viewport = desktop::full_screen_scaled();
  std::vector<HostGlyph> peers;
  peers.reserve(160);
  double fly_ns = 0, peer_ns = 0;
  std::int64_t frames = 0;
  std::size_t glyphs = 0;
  for (auto _ : state) {
    std::vector<effect::FlyText> list = start;  // the same lines every frame
    desktop::Layers layers;
    fly_ns += time_ns([&] {
      effect::FlyTexts::update(list, host, host.view());
      for (const effect::FlyText& t : list) t.draw(pen, colours, viewport);
      glyphs = pen.glyphs.size();
      effect::FlyTexts::draw(pen, font, layers);
    });
    peer_ns += time_ns([&] {
      peers.clear();
      for (int g = 0; g < 160; ++g) {
        const float x = float(g % 40) * 14.0f * viewport.scale_x + viewport.offset_x;
        const float y = float(g / 40) * 16.0f * viewport.scale_y + viewport.offset_y;
        peers.push_back({x, y, x + 14.0f * viewport.scale_x, y + 16.0f * viewport.scale_y});
      }
    });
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
