// The two signs over the field without a menu: the bracelet gauge at the top right, which
// shows the erosion kept in the save, and the new-mail sign at the top left, which blinks
// while unread mail waits.
#include <algorithm>

#include <fmt/format.h>

#include "hud_pen.h"
#include "tovel/data/fatal.h"
#include "tovel/data/savedata.h"
#include "tovel/desktop/ps2f32.h"
#include "tovel/desktop/save_context.h"
#include "tovel/fieldui/hud.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui {

namespace {

using F = desktop::Ps2F32;
namespace P = hud_pen;

constexpr std::size_t kGaugeSwitch = 25888, kErosion = 26478;
constexpr std::size_t kBraceletLayer = 17;

using Rgb = std::array<std::uint8_t, 3>;

Rgb blend(const std::array<std::int32_t, 12>& row, std::size_t to, std::size_t from, std::int32_t f) {
  Rgb out{};
  for (std::size_t ch = 0; ch < 3; ++ch) {
    const std::int32_t a = row[3 * from + ch], b = row[3 * to + ch];
    out[ch] = static_cast<std::uint8_t>(a + (b - a) * f / 24);
  }
  return out;
}

}  // namespace

void draw_bracelet(FieldUiState& state, const FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  if (frame.context == nullptr || !frame.context->save) return;
  const SaveData& save = *frame.context->save;
  // 1.-2.
  if (save.u8_at(kGaugeSwitch) != 0) {
    c.levels.bracelet = 0;
    return;
  }
  const std::int32_t level = c.levels.bracelet;
  if (level == 0) return;
  // 3. Everything until the pens reset scales about the top right corner.
  P::scale_all(c.layers, 1, 512, 1, 0);
  const auto colours = state.font.colours;
  SprList& l = c.layers.plain[kBraceletLayer];
  SprPen& pen = l.pen;
  pen.gouraud = 1;
  pen.alpha = level;
  auto piece = [&](float w, float h, std::array<std::int32_t, 4> cell, std::size_t colour, float x, float y) {
    P::size(pen, w, h);
    P::cell(pen, cell[0], cell[1], cell[2], cell[3], 1);
    P::corners(pen, colours, colour);
    l.set_sprite(colours, colour);
    P::at(pen, x, y);
    l.push_sprite(0);
  };
  // 4.-5. The frame.
  piece(144, 208, {48, 144, 1280, 0}, 0, 344, 56);
  piece(128, 32, {128, 32, 0, 2304}, 2, 352, 64);
  // 6. The warning grows and shrinks about its centre.
  const std::int32_t erosion = save.i16_at(kErosion);
  if (erosion >= 60) {
    const std::int32_t m = frame.frame_counter % 25;
    const std::int32_t k = m < 13 ? m : 24 - m;
    const float s = F::add(1.0f, F::div(F::from_i32(k), 40.0f));
    P::size(pen, F::mul(112.0f, s), F::mul(32.0f, s), F::mul(-56.0f, s), F::mul(-16.0f, s));
    P::cell(pen, 112, 32, 2048, erosion >= 80 ? 1792 : 1280, 1);
    P::corners(pen, colours, 7);
    l.set_sprite(colours, 7);
    pen.alpha = level / 3 + (2 * k * level) / 36;
    P::at(pen, 416, 280);
    l.push_sprite(0);
    pen.extra_x = 0, pen.extra_y = 0;
  }
  // 7. The fill, its colours breathing between two pairs of the erosion's row.
  const auto& rows = state.personal.gauge_colours;
  const std::size_t r = std::size_t(std::clamp(erosion / 17, 0, 5));
  if (r >= rows.size()) fatal(fmt::format("bracelet colour row {} past the table's {} rows", r, rows.size()));
  const std::int32_t m = frame.frame_counter % 49;
  const std::int32_t f = m < 25 ? m : 48 - m;
  const Rgb X = blend(rows[r], 1, 3, f), Y = blend(rows[r], 0, 2, f);
  P::size(pen, 40, 72);
  P::cell(pen, 40, 72, 0, 0, 2);
  pen.alpha = level;
  struct Cell {
    float x, y;
    std::array<Rgb, 4> corners;
    Rgb colour;
  };
  const std::array<Cell, 4> cells{{
      {376, 112, {X, X, X, Y}, X},
      {416, 112, {X, Y, X, X}, X},
      {376, 184, {X, X, Y, X}, X},
      {416, 184, {Y, X, X, X}, Y},
  }};
  for (std::size_t i = 0; i < cells.size(); ++i) {
    pen.corners = cells[i].corners;
    pen.colour = cells[i].colour;
    P::at(pen, cells[i].x, cells[i].y);
    l.push_sprite(static_cast<std::uint8_t>(i));
  }
  // 8.
  pen.gouraud = 0;
  P::scale_all(c.layers, 0, 0, 0, 0);
}

void draw_mail_sign(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  // 1.
  if (c.current != kNoMenu || c.requested != kNoMenu || frame.world.place_kind != 0 || c.menu_ban != 0) return;
  if (frame.context == nullptr || !frame.context->save) return;
  // 2.
  const auto states = frame.context->save->bytes_at(SaveData::kMailStates, SaveData::kMailCount);
  if (std::none_of(states.begin(), states.end(), [](std::uint8_t s) { return s == 1 || s == 2; })) return;
  // 3. The first sight of unread mail waits its countdown out, then rings once.
  if (c.hud.mail_countdown != 0) {
    if (--c.hud.mail_countdown != 0) return;
    frame.push({event_kind::kSound, 3});
  }
  // 4.
  const std::int32_t e = frame.frame_counter % 30;
  const std::int32_t k = e < 15 ? e : 30 - e;
  const std::int32_t alpha = 32 + ((k * 96 * 4370) >> 16);
  const auto colours = state.font.colours;
  SprList& l0 = c.layers.plain[0];
  P::size(l0.pen, 14, 16);
  l0.pen.cell_w = 14, l0.pen.cell_h = 16, l0.pen.page = 18;
  l0.set_sprite(colours, 5);
  l0.pen.alpha = alpha;
  P::at(l0.pen, 16, 16);
  l0.push_sprite(30);
  l0.push_sprite(31);
  SprList& l7 = c.layers.plain[7];
  l7.set_sprite(colours, 5);
  l7.pen.alpha = alpha;
  P::at(l7.pen, 44, 16);
  l7.push_sprite(6);
  P::at(l7.pen, 164, 16);
  l7.push_sprite(7);
}

}  // namespace tovel::fieldui
