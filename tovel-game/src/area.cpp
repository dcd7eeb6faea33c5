/*
 * Fits draw items into a smaller screen rectangle and queues a scene's fades on a layer. One scale
 * and offset moves batch vertices, model matrices or shadow corners, and batches and models also
 * have their scissor cut to the rectangle. The rectangle's vertical measures are multiplied by 7/6
 * to match the items' y.
 */
#include "tovel/game/area.h"

#include <algorithm>
#include <cmath>

namespace tovel {
namespace {

// Negative and NaN edges become 0 and large ones 65535, as casting an out-of-range float is
// undefined.
std::uint16_t scissor_edge(float v) { return v > 0.0f ? static_cast<std::uint16_t>(std::min(v, 65535.0f)) : 0; }

void narrow(std::array<std::uint16_t, 4>& scissor, const SqueezeRect& s) {
  const float x0 = s.x, x1 = s.x + s.width - 1.0f;
  const float y0 = std::round(s.y * 7.0f / 6.0f);
  // At least 1, so the inclusive last row, y1 - 1, cannot wrap: y 0 and height 384 give 448, hence
  // row 447.
  const float y1 = std::max(std::round((s.y + s.height) * 7.0f / 6.0f), 1.0f);
  scissor[0] = std::max(scissor[0], scissor_edge(x0));
  scissor[1] = std::min(scissor[1], scissor_edge(x1));
  scissor[2] = std::max(scissor[2], scissor_edge(y0));
  scissor[3] = std::min(scissor[3], static_cast<std::uint16_t>(scissor_edge(y1) - 1u));
}

void scale_rows(gs::Mat4& m, float sx, float sy, float x0, float y0) {
  for (int r = 0; r < 4; ++r) {
    float* row = &m[static_cast<std::size_t>(r * 4)];
    // Multiplied by w, the offset is still x0 after a division by w.
    row[0] = row[0] * sx + row[3] * x0;
    row[1] = row[1] * sy + row[3] * y0;
  }
}

}  // namespace

void draw_fade_layers(FadeRecord& record, desktop::Layers& layers, std::int16_t layer) {
  // Returning before step() stops the fade's advance as well as its drawing.
  if (record.freeze != 0) return;
  // The fade's own step draws and advances exactly as every other owner's fade does; only
  // the layer number and the freeze word are the scene's.
  for (const demo::FadeDraw& d : record.fade.step())
    layers.fade_screen(layer, d.from, d.to, static_cast<std::uint32_t>(std::max<std::int16_t>(d.counter, 0)),
                       static_cast<std::uint32_t>(d.length < 2 ? 1 : d.length));
}

void squeeze_item(gs::GsItem& item, const SqueezeRect& s) {
  // The offsets send x 256 to x + half_width: with x 0, half_width 128 and x_scale 0.5, x0 is 0
  // and 256 becomes 128.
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
