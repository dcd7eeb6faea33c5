#pragma once
// The fly-text crowd the battle-frame benchmarks share: 16 characters each carrying 16
// number lines (160 glyph sprites a frame), the frame's fly-text work on them, and its
// host-float peer, the same 160 glyph rectangles placed in host floats.
#include <cstdint>
#include <vector>

#include "tovel/desktop/layers.h"
#include "tovel/desktop/message.h"
#include "tovel/effect/flyfont.h"
#include "tovel/effect/host.h"

namespace tovel::bench {

struct FlyCrowd {
  effect::FlyStrings strings;
  effect::FlyStyle pen;
  std::vector<effect::FlyText> texts;
  std::vector<effect::FlyColour> colours = std::vector<effect::FlyColour>(24, effect::FlyColour{255, 255, 255, 128});
  effect::FlyFont font{"xasc00", 1, 0, 256, 256};
  desktop::Viewport viewport = desktop::full_screen_scaled();

  FlyCrowd() {
    strings.pow10 = {1, 1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
    for (std::int32_t c = 0; c < 16; ++c)
      for (std::int32_t k = 0; k < 16; ++k) effect::FlyTexts::push_number(texts, strings, 0, 100 + k, 1, c, pen);
  }

  // One frame's fly texts over `list` (a fresh copy of `texts`): updated, drawn and handed
  // to the layers; answers the glyphs drawn.
  std::size_t frame(std::vector<effect::FlyText>& list, effect::EffectHost& host, desktop::Layers& layers) {
    effect::FlyTexts::update(list, host, host.view());
    for (const effect::FlyText& t : list) t.draw(pen, colours, viewport);
    const std::size_t glyphs = pen.glyphs.size();
    effect::FlyTexts::draw(pen, font, layers);
    return glyphs;
  }
};

struct HostGlyph {
  float x0, y0, x1, y1;
};

// The peer: the crowd's 160 glyph rectangles placed in host floats.
inline void place_host_glyphs(std::vector<HostGlyph>& out, const desktop::Viewport& viewport) {
  out.clear();
  for (int g = 0; g < 160; ++g) {
    const float x = float(g % 40) * 14.0f * viewport.scale_x + viewport.offset_x;
    const float y = float(g / 40) * 16.0f * viewport.scale_y + viewport.offset_y;
    out.push_back({x, y, x + 14.0f * viewport.scale_x, y + 16.0f * viewport.scale_y});
  }
}

}  // namespace tovel::bench
