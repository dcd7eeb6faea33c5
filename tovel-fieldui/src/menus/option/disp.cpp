// The option pages' draws: the controller types with the controller picture, the two
// choices of the switch pages, the picture position's values and guide marks, and the
// sound page's sliders.
#include <algorithm>

#include "tovel/data/savedata.h"
#include "tovel/desktop/dtmenu.h"
#include "tovel/desktop/save_context.h"
#include "tovel/fieldui/items.h"
#include "tovel/fieldui/menus/option.h"
#include "tovel/fieldui/state.h"
#include "tovel/fieldui/window.h"
#include "../shop_draws.h"

namespace tovel::fieldui {

namespace {

// The window pen, the list's row strips, the text pen, the guide marks' fill pen and the
// controller picture's pen (the layer that draws the group picture).
constexpr std::size_t kOptionWindowLayer = 0, kListLayer = 5, kTextLayer = 16, kFillLayer = 17, kPictureLayer = 13;
constexpr std::size_t kPlain = 7, kChosen = 6, kMarks = 10, kKnobBar = 22;
constexpr MenuId kVoiceOptionPage = 19;

// Sets the drawn size and the source cell alike, with the source at the sheet's origin. Callers
// that need another spot set cell_u and cell_v afterwards, in sixteenths of a texel, and may then
// stretch width and height.
void option_cells(SprPen& pen, std::int32_t w, std::int32_t h, std::int32_t page) {
  pen.width = float(w), pen.height = float(h);
  pen.cell_w = w, pen.cell_h = h, pen.page = page;
  pen.cell_u = pen.cell_v = 0;
}

// The returned list is the layer's own, not a copy: a second call for the same layer moves and
// recolours the same pen.
SprList& pen_at(FieldUiState& state, std::size_t layer, float x, float y, std::size_t colour, std::int32_t alpha) {
  SprList& l = state.ctrl.layers.plain[layer];
  shop_draws::tint(l, state, colour);
  l.pen.alpha = alpha;
  l.pen.x = x, l.pen.y = y;
  return l;
}

// One 16-column row of the list text as a 128 x 16 strip.
void list_row(FieldUiState& state, std::size_t row, float x, float y, std::size_t colour, std::int32_t alpha) {
  SprList& l = pen_at(state, kListLayer, x, y, colour, alpha);
  option_cells(l.pen, 128, 16, 1);
  l.push_sprite(std::uint8_t(row));
}

void cursor_window(FieldUiState& state, const FieldUiFrame& frame, std::int32_t width, std::int32_t row, float x,
                   float y) {
  MenuController& c = state.ctrl;
  c.glow.draw(c.layers.plain[kOptionWindowLayer], state.font.colours, width, row, c.levels.window, CursorGlow::kBars, x, y,
              frame.cursor_mode);
}

// Null when the frame has no context or the context has no save; callers test it before reading.
const SaveData* option_save(const FieldUiFrame& frame) {
  return frame.context && frame.context->save ? &*frame.context->save : nullptr;
}

}  // namespace

// Draws at the pen's position a track with n middle pieces, then the knob and the filled bar. The
// pen keeps its colour and gets the standard grid back, but its position is left moved.
void draw_slider(SprList& pen, std::int32_t n, std::int32_t value, std::int32_t max) {
  // Kept because the knob and the bar are placed from the track's start, after the pen has been
  // used for the track.
  const float x = pen.pen.x, y = pen.pen.y;
  set_standard_grid(pen.pen);
  pen.push_sprite(11);
  pen.pen.width = float(14 * n);
  pen.push_sprite(12);
  pen.pen.width = 14;
  pen.push_sprite(13);
  // The travel is 14 * n + 18. With n = 8 and max = 32 that is 130, so value 16 gives k = 65: the
  // knob lands at x + 66 and the bar is 65 wide. A max of 0 gives 0 and avoids the division.
  const std::int32_t k = max == 0 ? 0 : (14 * n + 18) * value / max;
  pen.pen.x = x + 1 + float(k), pen.pen.y = y + 6;
  pen.push_sprite(29);
  const std::array<std::uint8_t, 3> colour = pen.pen.colour;
  // The bar is drawn in neutral grey instead of the pen's tint, which is put back below.
  pen.pen.colour = {128, 128, 128};
  option_cells(pen.pen, 8, 8, 1);
  pen.pen.cell_u = 1344 * 16, pen.pen.cell_v = 2048 * 16;
  pen.pen.width = float(k), pen.pen.height = 8;
  pen.pen.x = x + 6, pen.pen.y = y + 4;
  pen.push_sprite(0);
  pen.pen.colour = colour;
  set_standard_grid(pen.pen);
}

void switch_option_draw(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  const MenuList& list = menu_list(c.lists, c.current);
  const SaveData* save = option_save(frame);
  if (!save) return;
  // The same choice of byte as switch_page in the update; a new switch page has to be added to
  // both.
  const std::size_t at = c.current == 14   ? option_at::kVibration
                         : c.current == 18 ? option_at::kDrainMovie
                         : c.current == kVoiceOptionPage ? option_at::kVoice
                                                   : option_at::kMessageWindow;
  const std::uint8_t byte = save->u8_at(at);
  const bool on = c.current == kVoiceOptionPage ? byte == 1 : byte != 0;
  SprList& window = pen_at(state, kOptionWindowLayer, 200, 248, kPlain, c.levels.window);
  draw_window(window, list.width, list.rows_shown);
  for (std::int32_t i = 0; i < list.rows_shown; ++i) {
    const float y = float(264 + 20 * i);
    // The highlight follows the saved byte, not the cursor. Row 1 asks for exactly 0, so a voice
    // byte of 2 lights neither row.
    const bool chosen = i == 0 ? on : byte == 0;
    list_row(state, std::size_t(i), 214, y, chosen ? kChosen : kPlain, c.levels.text);
    if (i == list.cursor_row) cursor_window(state, frame, list.width, i, 200, y);
  }
}

void screen_position_draw(FieldUiState& state, FieldUiFrame& frame) {
  (void)frame;
  MenuController& c = state.ctrl;
  const MenuList& list = menu_list(c.lists, c.current);
  const OptionTexts& t = state.personal.option;
  SprList& window = pen_at(state, kOptionWindowLayer, 200, 188, kPlain, c.levels.window);
  draw_window(window, 6, 2);
  SprList& text = pen_at(state, kTextLayer, 216, 204, kPlain, c.levels.window);
  option_cells(text.pen, 12, 16, 16);
  text.push_text(t.screen_x_label);
  // Three units of x count as one shown: 33 / 3 - 16 gives -5, and the range 0..96 shows as
  // -16..16. The y value is shown unit for unit.
  text.push_text(signed_digits_text(3, list.value_x / 3 - 16));
  text.pen.x = 216, text.pen.y = 224;
  text.push_text(t.screen_y_label);
  text.push_text(signed_digits_text(3, list.value_y - 16));
  // The guide marks pulse over 30 frames at the corners and the centre of the picture.
  const std::int32_t tick = c.sub_counter;
  // A triangle wave: ticks 0 to 15 rise to 15, then 16 gives 14 and 29 gives 1. The alpha runs
  // from 16 to 144, capped by the window's level so the marks never outshine a fading window.
  const std::int32_t u = tick < 16 ? tick : 30 - tick;
  SprList& fill = pen_at(state, kFillLayer, 0, 0, kMarks, std::min<std::int32_t>(16 + u * 128 / 15, c.levels.window));
  option_cells(fill.pen, 1, 1, 1);
  fill.pen.cell_u = 1344 * 16, fill.pen.cell_v = 2064 * 16;
  // Each guide is x, y, width and height; the single 1 x 1 cell is stretched over it.
  for (const auto& m : desktop::kScreenGuides) {
    fill.pen.x = m[0], fill.pen.y = m[1];
    fill.pen.width = m[2], fill.pen.height = m[3];
    fill.push_sprite(0);
  }
}

void sound_draw(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  const MenuList& list = menu_list(c.lists, c.current);
  SprList& window = pen_at(state, kOptionWindowLayer, 152, 96, kPlain, c.levels.window);
  draw_window(window, 12, 10, list.title);
  // sound_update sets no row text on entry, so the names are put on the list layer here, each
  // frame.
  c.layers.texts[kListLayer] = state.personal.option.sound_names;
  const auto& w = c.option_words.values;
  for (std::int32_t r = 0; r < 3; ++r) {
    list_row(state, std::size_t(r), 166, float(116 + 50 * r), kPlain, c.levels.window);
    SprList& slider = pen_at(state, kOptionWindowLayer, 178, float(132 + 50 * r), kPlain, c.levels.window);
    // The sliders read the working steps of sound_update, hence the max of 32, while the output
    // below is read from the save.
    draw_slider(slider, 8, w[std::size_t(r)], 32);
    if (list.cursor_row == r) cursor_window(state, frame, 12, r, 152, float(116 + 50 * r));
  }
  list_row(state, 3, 166, 264, kPlain, c.levels.window);
  const SaveData* save = option_save(frame);
  // Without a save the output is -1: neither choice is lit and row 3 gets no cursor.
  const std::int16_t output = save ? save->i16_at(option_at::kSoundOutput) : -1;
  list_row(state, 4, 178, 280, output == 0 ? kChosen : kPlain, c.levels.window);
  list_row(state, 5, 250, 280, output == 1 ? kChosen : kPlain, c.levels.window);
  // On row 3 the bar marks the output in force, at 164 for 0 and at 236 for 1, so it jumps
  // sideways as the value changes.
  if (list.cursor_row == 3 && (output == 0 || output == 1))
    cursor_window(state, frame, 4, 3, output == 0 ? 164 : 236, 280);
}

}  // namespace tovel::fieldui
