// The four-layer screen fade: starters, the per-frame advance through a layer's phases,
// and the full-screen blends it draws.
#include "tovel/demo/screen_fade.h"

#include <algorithm>

namespace tovel::demo {
namespace {

using L = FadeLayer;

int take(ScreenFade& fade, const FadeLayer& filled) {
  for (std::size_t i = 0; i < fade.layers.size(); ++i) {
    if (fade.layers[i].flags != 0) continue;
    fade.layers[i] = filled;
    return int(i);
  }
  return -1;
}

}  // namespace

int ScreenFade::fade_to(std::int16_t length, std::uint32_t from, std::uint32_t to) {
  return take(*this, {from, to, L::kActive, 0, length, 0, 0});
}

int ScreenFade::flash(std::int16_t length, std::uint32_t colour) {
  return take(*this, {colour, without_alpha(colour), L::kActive | L::kEnd, 0, length, 0, 0});
}

int ScreenFade::flash_hold(std::int16_t in, std::int16_t back, std::uint32_t colour) {
  return take(*this, {without_alpha(colour), colour, L::kActive | L::kReverse, 0, in, back, 0});
}

int ScreenFade::pulse(std::int16_t in, std::int16_t back, std::int16_t hold, std::uint32_t colour) {
  return take(*this, {without_alpha(colour), colour, L::kActive | L::kHold, 0, in, back, hold});
}

namespace {

// Hands each active layer's draw to `draw`, then advances the layer. The draw of a frame
// goes straight to the picture this way, with no list made a frame.
template <class Draw>
void advance(std::array<FadeLayer, 4>& layers, Draw&& draw) {
  for (FadeLayer& l : layers) {
    if (!(l.flags & L::kActive)) continue;
    draw(FadeDraw{l.from, l.to, l.counter, l.length});
    l.counter = std::int16_t(std::uint16_t(l.counter) + 1u);  // the console's 16-bit counter wraps
    if (l.counter <= l.length) continue;
    if (l.flags & L::kEnd) {
      l.flags = 0;
    } else if (l.flags & L::kReverse) {
      // The fade back: from the colour reached to the same colour without coverage.
      l.flags = std::uint16_t((l.flags & ~(L::kReverse | L::kEnd)) | L::kEnd);
      l.counter = 0;
      l.length = l.back_length;
      l.from = l.to;
      l.to = without_alpha(l.to);
    } else if (l.flags & L::kHold) {
      // The hold: from and to the same colour, then the fade back.
      l.flags = std::uint16_t((l.flags & 0xFFF1u) | L::kReverse);
      l.counter = 0;
      l.length = l.hold_length;
      l.from = l.to;
    } else {
      l.counter = l.length;
    }
  }
}

}  // namespace

std::vector<FadeDraw> ScreenFade::step() {
  std::vector<FadeDraw> out;
  advance(layers, [&](const FadeDraw& d) { out.push_back(d); });
  return out;
}

void ScreenFade::draw(desktop::Layers& frame) {
  advance(layers, [&](const FadeDraw& d) {
    frame.fade_screen(kLayer, d.from, d.to, std::uint32_t(std::max<std::int16_t>(d.counter, 0)),
                      std::uint32_t(std::max<std::int16_t>(d.length, 0)));
  });
}

void ScreenFade::clear(int layer) {
  if (layer >= 0 && layer < int(layers.size())) layers[std::size_t(layer)].flags = 0;
}

bool ScreenFade::idle() const {
  return std::all_of(layers.begin(), layers.end(), [](const FadeLayer& l) { return l.flags == 0; });
}

}  // namespace tovel::demo
