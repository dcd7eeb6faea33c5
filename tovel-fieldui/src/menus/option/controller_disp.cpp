// The controller page's draw: the types, the controller picture, and the windows that
// tell what the buttons, the sticks and the shoulder buttons do under the applied type.
#include <algorithm>

#include "tovel/data/savedata.h"
#include "tovel/desktop/save_context.h"
#include "tovel/fieldui/menus/option.h"
#include "tovel/fieldui/state.h"
#include "tovel/fieldui/window.h"
#include "../shop_draws.h"

namespace tovel::fieldui {

namespace controller_paint {

// The window pen, the list's row strips, the three label pens and the picture's pen.
constexpr std::size_t kPadWindowLayer = 0, kPadListLayer = 5, kPadPictureLayer = 13;
constexpr std::array<std::size_t, 3> kLabelLayers = {6, 7, 8};
constexpr std::size_t kPadPlain = 7, kPadChosen = 6, kPadDark = 0;

void grid(SprPen& pen, std::int32_t w, std::int32_t h, std::int32_t u, std::int32_t v, std::int32_t per_row) {
  pen.width = float(w), pen.height = float(h);
  pen.cell_w = w, pen.cell_h = h, pen.page = per_row;
  pen.cell_u = u * 16, pen.cell_v = v * 16;
}

SprList& pen_at(FieldUiState& state, std::size_t layer, float x, float y, std::size_t colour) {
  SprList& l = state.ctrl.layers.plain[layer];
  shop_draws::tint(l, state, colour);
  l.pen.alpha = state.ctrl.levels.window;
  l.pen.x = x, l.pen.y = y;
  return l;
}

void framed(FieldUiState& state, float x, float y, std::size_t colour, std::int32_t width, std::int32_t rows) {
  draw_window(pen_at(state, kPadWindowLayer, x, y, colour), width, rows);
}

// A 16 x 16 icon of the window sheet's icon block.
void icon(FieldUiState& state, std::uint8_t cell, float x, float y) {
  SprList& l = pen_at(state, kPadWindowLayer, x, y, kPadPlain);
  grid(l.pen, 16, 16, 0, 768, 16);
  l.push_sprite(cell);
  set_standard_grid(l.pen);
}

void one_cell(FieldUiState& state, std::int32_t w, std::int32_t h, std::int32_t u, std::int32_t v, float x, float y) {
  SprList& l = pen_at(state, kPadWindowLayer, x, y, kPadPlain);
  grid(l.pen, w, h, u, v, 1);
  l.push_sprite(0);
  set_standard_grid(l.pen);
}

void stick(FieldUiState& state, std::uint8_t cell, float x, float y) {
  SprList& l = pen_at(state, kPadWindowLayer, x, y, kPadPlain);
  grid(l.pen, 24, 24, 2048, 1024, 2);
  l.push_sprite(cell);
  set_standard_grid(l.pen);
}

// The turn marks beside the controls that turn the camera under each type: the left pair
// mirrored across (and, for types 1 and 3, both pairs turned over), the right pair as drawn.
struct TurnMarks {
  float xa, xb, ya, yb;
  std::uint8_t a, b;
};
constexpr std::array<TurnMarks, 4> kTurnMarks{{
    {165, 355, 60, 76, 14, 32},
    {165, 355, 56, 72, 32, 14},
    {345, 375, 290, 306, 14, 32},
    {345, 375, 286, 302, 32, 14},
}};

void turn_marks(FieldUiState& state, std::uint8_t type) {
  const TurnMarks& m = kTurnMarks[type];
  SprList& l = pen_at(state, kPadWindowLayer, m.xa, m.ya, kPadPlain);
  set_standard_grid(l.pen);
  l.pen.mirror_x = true;
  l.pen.mirror_y = type == 1 || type == 3;
  l.push_sprite(m.a);
  l.pen.x = m.xa, l.pen.y = m.yb;
  l.push_sprite(m.b);
  l.pen.mirror_x = false;
  l.pen.x = m.xb, l.pen.y = m.ya;
  l.push_sprite(m.a);
  l.pen.x = m.xb, l.pen.y = m.yb;
  l.push_sprite(m.b);
  l.pen.mirror_y = false;
}

void label(FieldUiState& state, std::size_t pen, std::uint8_t row, float x, float y) {
  SprList& l = state.ctrl.layers.plain[kLabelLayers[pen]];
  l.pen.x = x, l.pen.y = y;
  l.push_sprite(row);
}

}  // namespace controller_paint

void controller_draw(FieldUiState& state, FieldUiFrame& frame) {
  using namespace controller_paint;
  MenuController& c = state.ctrl;
  const MenuList& list = menu_list(c.lists, c.current);
  const OptionTexts& t = state.personal.option;
  const SaveData* save = frame.context && frame.context->save ? &*frame.context->save : nullptr;
  const std::uint8_t type = save ? save->u8_at(option_at::kControllerType) : 0;
  // The types and the picture.
  draw_window(pen_at(state, kPadWindowLayer, 39, 56, kPadPlain), list.width, list.rows_shown, list.title);
  for (std::int32_t i = 0; i < list.rows_shown && i < 4; ++i) {
    const float y = float(72 + 20 * i);
    SprList& row = pen_at(state, kPadListLayer, 53, y, i == c.option_words.applied_type ? kPadChosen : kPadPlain);
    row.pen.alpha = c.levels.text;
    grid(row.pen, 128, 16, 0, 0, 1);
    row.push_sprite(std::uint8_t(i));
    if (i == list.cursor_row)
      c.glow.draw(c.layers.plain[kPadWindowLayer], state.font.colours, list.width, i, c.levels.window,
                  CursorGlow::kBars, 39, y, frame.cursor_mode);
  }
  SprList& picture = pen_at(state, kPadPictureLayer, 88, 168, kPadPlain);
  grid(picture.pen, 256, 128, 0, 0, 1);
  picture.push_sprite(0);
  // The label pens take this frame's label texts.
  const std::array<const Bytes*, 3> texts = {&t.ctrl_btn_names, &t.ctrl_mov_names, &t.ctrl_cam_names};
  for (std::size_t n = 0; n < kLabelLayers.size(); ++n) {
    c.layers.texts[kLabelLayers[n]] = *texts[n];
    SprList& l = pen_at(state, kLabelLayers[n], 0, 0, kPadPlain);
    grid(l.pen, 128, 16, 0, 0, 1);
  }
  // The face buttons.
  framed(state, 320, 128, kPadDark, 9, 4);
  static constexpr std::array<std::uint8_t, 4> kFaceIcons = {17, 18, 16, 19}, kFaceRows = {0, 1, 3, 2};
  for (std::size_t i = 0; i < 4; ++i) {
    const float y = float(144 + 20 * i);
    icon(state, kFaceIcons[i], 326, y);
    label(state, 0, kFaceRows[i], 342, y);
  }
  // Start and select.
  framed(state, 179, 300, kPadDark, 10, 2);
  icon(state, 8, 187, 313);
  label(state, 0, 4, 209, 307);
  one_cell(state, 39, 12, 1792, 3776, 193, 323);
  icon(state, 9, 187, 340);
  label(state, 0, 5, 209, 334);
  one_cell(state, 48, 12, 1024, 3776, 193, 350);
  // The sticks: the left one moves, the right one turns the camera its type's way.
  framed(state, 39, 300, kPadDark, 8, 2);
  stick(state, 0, 47, 316);
  label(state, 1, 0, 71, 316);
  label(state, 1, 1, 71, 336);
  framed(state, 347, 300, kPadPlain, 7, 2);
  stick(state, 1, 359, 316);
  if (type <= 1) {
    label(state, 2, 0, 383, 316);
    label(state, 2, 1, 383, 336);
  } else if (type <= 3) {
    label(state, 2, 2, 383, 326);
  }
  // The shoulder buttons.
  framed(state, 165, 56, kPadPlain, 20, 2);
  static constexpr std::array<std::array<std::int16_t, 3>, 8> kShoulderIcons{
      {{32, 179, 72}, {33, 195, 72}, {34, 179, 92}, {35, 195, 92}, {36, 323, 72}, {37, 339, 72}, {38, 323, 92}, {39, 339, 92}}};
  for (const auto& [cell, x, y] : kShoulderIcons) icon(state, std::uint8_t(cell), x, y);
  if (type <= 1) {
    label(state, 2, 2, 211, 72);
    label(state, 2, 2, state.personal.volume == 0 ? 369 : 375, 72);
    label(state, 2, 4, 355, 92);
  } else if (type <= 3) {
    label(state, 2, 4, 211, 72);
    label(state, 2, 0, 355, 72);
    label(state, 2, 1, 355, 92);
  }
  label(state, 2, 3, 211, 92);
  if (type <= 3) turn_marks(state, type);
}

}  // namespace tovel::fieldui
