#include "tovel/game/area.h"

#include <algorithm>
#include <cmath>

namespace tovel {
namespace {

using demo::FadeLayer;

std::int16_t wrap_add(std::int16_t v, int d) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v) + d); }

void advance(FadeLayer& l) {
  l.counter = wrap_add(l.counter, 1);
  if (l.counter <= l.length) return;
  if (l.flags & FadeLayer::kEnd) {
    l.flags = 0;
  } else if (l.flags & FadeLayer::kReverse) {
    // Faded in: now back out to the same colour without its alpha, then gone.
    l.flags = static_cast<std::uint16_t>((l.flags & ~(FadeLayer::kEnd | FadeLayer::kReverse)) | FadeLayer::kEnd);
    l.counter = 0, l.length = l.back_length;
    l.from = l.to, l.to = l.to & 0x00FFFFFFu;
  } else if (l.flags & FadeLayer::kHold) {
    // Faded in: hold the colour, then fade back as above.
    l.flags = static_cast<std::uint16_t>((l.flags & ~(FadeLayer::kEnd | FadeLayer::kReverse | FadeLayer::kHold)) |
                                         FadeLayer::kReverse);
    l.counter = 0, l.length = l.hold_length;
    l.from = l.to;
  } else {
    l.counter = l.length;  // a plain fade stays on its end colour
  }
}

std::uint16_t scissor_edge(float v) { return v > 0.0f ? static_cast<std::uint16_t>(std::min(v, 65535.0f)) : 0; }

void narrow(std::array<std::uint16_t, 4>& scissor, const SqueezeRect& s) {
  const float x0 = s.x, x1 = s.x + s.width - 1.0f;
  const float y0 = std::round(s.y * 7.0f / 6.0f);
  const float y1 = std::max(std::round((s.y + s.height) * 7.0f / 6.0f), 1.0f);
  scissor[0] = std::max(scissor[0], scissor_edge(x0));
  scissor[1] = std::min(scissor[1], scissor_edge(x1));
  scissor[2] = std::max(scissor[2], scissor_edge(y0));
  scissor[3] = std::min(scissor[3], static_cast<std::uint16_t>(scissor_edge(y1) - 1u));
}

void scale_rows(gs::Mat4& m, float sx, float sy, float x0, float y0) {
  for (int r = 0; r < 4; ++r) {
    float* row = &m[static_cast<std::size_t>(r * 4)];
    row[0] = row[0] * sx + row[3] * x0;
    row[1] = row[1] * sy + row[3] * y0;
  }
}

}  // namespace

void draw_fade_layers(FadeRecord& record, desktop::Layers& layers, std::int16_t layer) {
  if (record.freeze != 0) return;
  for (const FadeLayer& l : record.fade.layers)
    if (l.flags & FadeLayer::kActive)
      layers.fade_screen(layer, l.from, l.to, static_cast<std::uint32_t>(std::max<std::int16_t>(l.counter, 0)),
                         static_cast<std::uint32_t>(l.length < 2 ? 1 : l.length));
  for (FadeLayer& l : record.fade.layers)
    if (l.flags & FadeLayer::kActive) advance(l);
}

void squeeze_item(gs::GsItem& item, const SqueezeRect& s) {
  const float x0 = (s.x + s.half_width) - 256.0f * s.x_scale;
  const float y0 = (s.y + s.half_height) * 7.0f / 6.0f - 224.0f * s.y_scale;
  const auto move = [&](float& x, float& y) { x = x * s.x_scale + x0, y = y * s.y_scale + y0; };
  if (auto* batch = std::get_if<gs::GsBatch>(&item)) {
    for (gs::GsVertex& v : batch->vertices) move(v.x, v.y);
    narrow(batch->scissor, s);
  } else if (auto* model = std::get_if<std::unique_ptr<gs::ModelDraw>>(&item)) {
    if (!*model) return;
    scale_rows((*model)->matrix, s.x_scale, s.y_scale, x0, y0);
    for (gs::Mat4& m : (*model)->nodes) scale_rows(m, s.x_scale, s.y_scale, x0, y0);
    narrow((*model)->scissor, s);
  } else if (auto* shadow = std::get_if<std::unique_ptr<gs::GsShadow>>(&item)) {
    if (!*shadow) return;
    move((*shadow)->rect[0], (*shadow)->rect[1]);
    move((*shadow)->rect[2], (*shadow)->rect[3]);
  }
}

}  // namespace tovel
