// The member panel. The bars are 56 pixels at full; HP above the maximum draws longer, as
// the console did, and a maximum below 2 counts as 1 so a card without values draws.
#include "tovel/fieldui/panel.h"

#include <algorithm>
#include <array>

#include "hud_pen.h"
#include "tovel/desktop/message.h"
#include "tovel/desktop/save_context.h"
#include "tovel/fieldui/hud.h"
#include "tovel/fieldui/items.h"
#include "tovel/fieldui/state.h"
#include "tovel/fieldui/window.h"

namespace tovel::fieldui {

namespace panel_paint {

namespace P = hud_pen;

constexpr std::int32_t kFullBar = 56;
constexpr std::size_t kPlain = 7, kBarRest = 18;
// The lowest byte is the first component, so HP is 48, 128, 80 and SP is 48, 80, 128, the order in
// which rgb() takes them apart.
constexpr std::uint32_t kHpColour = 0x30 | 0x80 << 8 | 0x50 << 16, kSpColour = 0x30 | 0x50 << 8 | 0x80 << 16;

// The top byte is dropped. Callers add their offset to the whole word before the split, so a sum
// above 255 in one byte carries into the next.
std::array<std::uint8_t, 3> rgb(std::uint32_t word) {
  return {std::uint8_t(word), std::uint8_t(word >> 8), std::uint8_t(word >> 16)};
}

// The colour of a line of numbers by how full it is.
std::size_t fill_colour(std::int32_t current, std::int32_t maximum) {
  // The maximum must not be 0; the panel passes one already raised to at least 1. The division
  // truncates: 39 of 200 is 19 and gives entry 2, 40 of 200 is 20 and gives entry 23.
  const std::int32_t p = current * 100 / maximum;
  return p < 20 ? 2 : p < 40 ? 23 : p < 60 ? 6 : 22;
}

// Two places are the least, also for a zero or negative maximum, and four the most: 99 gives 2,
// 100 gives 3, 1000 gives 4.
std::int32_t digit_count(std::int32_t maximum) { return maximum >= 1000 ? 4 : maximum >= 100 ? 3 : 2; }

// The size stays on the pen after the push, so a later push without a size of its own takes it
// over.
void push_sized(SprList& l, std::uint8_t cell, float w, float h) {
  l.pen.width = w, l.pen.height = h;
  l.push_sprite(cell);
}

// Negative values are floored at 0 before the cast, since a negative number would turn into a huge
// unsigned one. Both numbers get the same count of places, taken from the maximum.
void push_line(SprList& counts, const Bytes& slash, float x, float y, std::int32_t current, std::int32_t shown_max,
               std::int32_t n) {
  P::at(counts.pen, x, y);
  push_digits(counts, n, std::uint64_t(std::max(current, 0)), false);
  counts.push_text(slash);
  push_digits(counts, n, std::uint64_t(std::max(shown_max, 0)), false);
}

}  // namespace panel_paint

// The tint reaches only the face, while the offset is added to the colours of the plate, the bars
// and the face. The bar layer's pen is shared by steps 4 to 7, so each step sets the cell, style
// or colour it needs before it pushes.
void member_panel_draw(FieldUiState& state, const FieldUiFrame& frame, float x, float y, std::int32_t alpha,
                       std::int32_t slot, const CharaView& card, std::uint32_t tint, std::uint32_t offset) {
  MenuLayers& layers = state.ctrl.layers;
  const auto colours = state.font.colours;
  // This picks the layers for the bars and the face: a negative slot uses the first, one past
  // kCandidateSlot uses that last one. The mark's cell comes from the slot itself, so slot 0 shows
  // cell 2.
  const std::size_t s = std::size_t(std::clamp(slot, 0, kCandidateSlot));
  // 1. The card's words are the console's i16.
  const auto hp = std::int32_t(std::int16_t(card.hp)), sp = std::int32_t(std::int16_t(card.sp));
  const auto max_hp = std::int32_t(std::int16_t(card.max_hp)), max_sp = std::int32_t(std::int16_t(card.max_sp));
  // The raised maximum is the divisor in fill() and fill_colour(), where 0 would be a division by
  // zero. A card word of 0xFFFF reads as -1 and so also counts as 1.
  const std::int32_t hp_max = max_hp < 2 ? 1 : max_hp, sp_max = max_sp < 2 ? 1 : max_sp;
  SprList& title = layers.plain[kPanelTitleLayer];
  title.set_sprite(colours, panel_paint::kPlain);
  title.pen.alpha = alpha;
  SprList& bar = layers.panels[s];
  bar.pen.colour = panel_paint::rgb(kPlainTint + offset);
  bar.pen.alpha = alpha;
  // 2.
  const desktop::PlayerNames& names = frame_names(frame);
  // The length is taken with the player's names filled in, so the plate fits the name as shown
  // rather than its raw bytes.
  const auto w = std::int32_t(desktop::text_len_with_names(card.name, names));
  // 3. The slot's mark.
  SprList& mark = layers.plain[kPanelMarkLayer];
  mark.set_sprite(colours, panel_paint::kPlain);
  mark.pen.alpha = alpha;
  hud_pen::at(mark.pen, x + 50, y + 6);
  mark.push_sprite(std::uint8_t(slot + 2));
  // 4. The plate behind the name.
  hud_pen::at(bar.pen, x, y);
  draw_gauge(bar, w, true);
  // 5. The frames: both flagged left ends, the middles, then the right ends.
  hud_pen::cell(bar.pen, 8, 16, 0x440, 0x800, 2);
  // The style is written for each piece because it stays on the pen. The unflagged right ends come
  // last and leave it at 0 for the labels and bars.
  const auto piece = [&](std::uint8_t cell, float px, float py, float width, bool flagged) {
    bar.pen.style = flagged ? 1 : 0;
    hud_pen::at(bar.pen, px, py);
    panel_paint::push_sized(bar, cell, width, 25);
  };
  // The pieces must meet: the HP left end covers 74 to 82, the middle 82 to 162, and the right end
  // starts at 162. The SP frame runs 84, 92, 152, so its middle is 20 shorter.
  piece(1, x + 74, y + 30, 8, true);
  piece(1, x + 84, y + 58, 8, true);
  piece(0, x + 82, y + 30, 80, false);
  piece(0, x + 92, y + 58, 60, false);
  piece(1, x + 162, y + 30, 8, false);
  piece(1, x + 152, y + 58, 8, false);
  // 6. The HP and SP labels.
  hud_pen::cell(bar.pen, 84, 16, 0, 0x800, 1);
  hud_pen::at(bar.pen, x + 80, y + 24);
  panel_paint::push_sized(bar, 0, 84, 16);
  hud_pen::at(bar.pen, x + 80, y + 52);
  panel_paint::push_sized(bar, 1, 84, 16);
  // 7. The bars, each with the empty rest behind it.
  hud_pen::cell(bar.pen, 8, 8, 0x540, 0x800, 1);
  // With 30 of 80 the bar is 30 * 56 / 80 = 21 wide and the rest 35. With 100 of 80 it is 70 wide
  // and gets no rest. The rest is pushed without placing the pen again.
  const auto fill = [&](std::int32_t current, std::int32_t maximum, float py, std::uint32_t colour) {
    const std::int32_t width = current * panel_paint::kFullBar / maximum;
    bar.pen.colour = panel_paint::rgb(colour + offset);
    hud_pen::at(bar.pen, x + 106, py);
    panel_paint::push_sized(bar, 0, float(width), 8);
    if (width < panel_paint::kFullBar) {
      bar.set_sprite(colours, panel_paint::kBarRest);
      panel_paint::push_sized(bar, 0, float(panel_paint::kFullBar - width), 8);
    }
  };
  fill(hp, hp_max, y + 28, panel_paint::kHpColour);
  fill(sp, sp_max, y + 56, panel_paint::kSpColour);
  // A bar that was not full leaves the layer on kBarRest, so the plain entry is put back for
  // whatever is pushed next.
  bar.set_sprite(colours, panel_paint::kPlain);
  // 8. The numbers, wider and further left for a maximum of three or four digits.
  SprList& counts = layers.plain[kPanelCountLayer];
  hud_pen::cell(counts.pen, 10, 12, 0x800, 0x600, 12);
  hud_pen::size(counts.pen, 10, 12);
  counts.pen.alpha = alpha;
  const std::int32_t nh = panel_paint::digit_count(max_hp), ns = panel_paint::digit_count(max_sp);
  counts.set_sprite(colours, panel_paint::fill_colour(hp, hp_max));
  // Each place beyond two moves the start left by one 10-pixel digit: x + 96 for two, x + 86 for
  // three, x + 76 for four.
  panel_paint::push_line(counts, state.personal.slash, x + float(96 - 10 * (nh - 2)), y + 38, hp, hp_max, nh);
  counts.set_sprite(colours, panel_paint::fill_colour(sp, sp_max));
  panel_paint::push_line(counts, state.personal.slash, x + float(96 - 10 * (ns - 2)), y + 66, sp, sp_max, ns);
  // 9. The face.
  SprList& face = layers.faces[s];
  face.pen.colour = panel_paint::rgb(tint + offset);
  face.pen.alpha = alpha;
  hud_pen::cell(face.pen, 96, 96, 0, 0, 1);
  hud_pen::size(face.pen, 96, 96);
  hud_pen::at(face.pen, x, y);
  face.push_sprite(0);
}

// Conditions that are off take no place, so the icons close up without gaps. The result is how
// many were pushed.
std::int32_t status_icons_draw(FieldUiState& state, const CharaView& card, std::int32_t alpha, float x, float y) {
  SprList& icons = state.ctrl.layers.plain[kConditionIconLayer];
  hud_pen::cell(icons.pen, 32, 32, 0, 0, 4);
  hud_pen::size(icons.pen, 32, 32);
  icons.set_sprite(state.font.colours, panel_paint::kPlain);
  icons.pen.alpha = alpha;
  std::int32_t n = 0;
  const auto put = [&](std::int32_t icon) {
    // Five icons make a row and further rows go upward: the eighth, n = 7, lands at x + 64, y -
    // 32.
    hud_pen::at(icons.pen, x + float(32 * (n % 5)), y - float(32 * (n / 5)));
    icons.push_sprite(std::uint8_t(icon));
    ++n;
  };
  const auto& c = card.conditions;
  // The conditions in the order the console showed them.
  constexpr std::array<std::pair<std::size_t, std::int32_t>, 6> kFirst = {{{6, 0}, {1, 6}, {7, 1}, {2, 5}, {3, 4}, {4, 3}}};
  // Each pair is the index of a condition word and the icon it shows, so word 6 gives icon 0 and
  // word 1 gives icon 6.
  for (const auto& [word, icon] : kFirst)
    if (c[word] != 0) put(icon);
  // Both the speed and word 8 must say so: a speed of exactly 1 shows nothing even while the word
  // is set.
  if (card.speed != 1.0f && c[8] != 0) put(card.speed < 1.0f ? 2 : 22);
  // A lowered value shows its order number, a raised one the number 16 on; m3 has none.
  const auto modifier = [&](std::int16_t v, std::int32_t order) {
    // For order 7, a value of -3 shows icon 7 and +3 shows icon 23; the size of the value does not
    // matter.
    if (v != 0) put(v < 0 ? order : order + 16);
  };
  constexpr std::array<std::size_t, 6> kShownModifiers = {0, 1, 2, 4, 5, 6};
  // The order number follows the place in the list, not the modifier's index, so leaving out index
  // 3 makes no gap: modifier 4 is fourth and gets 7 + 3 = 10.
  for (std::size_t i = 0; i < kShownModifiers.size(); ++i) modifier(card.modifiers[kShownModifiers[i]], 7 + std::int32_t(i));
  // These go on from 13, right after the 12 of the last modifier above. An eighth entry would
  // reach icon 20, which word 5 uses below.
  for (std::size_t i = 0; i < card.more_modifiers.size(); ++i) modifier(card.more_modifiers[i], 13 + std::int32_t(i));
  if (c[5] != 0) put(20);
  if (c[0] != 0) put(21);
  return n;
}

// The field display's panels and icons.
void panel_member_draw(FieldUiState& state, const FieldUiFrame& frame, std::int32_t alpha, std::int32_t index,
                       const CharaView& view, std::uint32_t tint, float x, float y, std::uint32_t flash) {
  // Position and alpha change places here, and flash becomes the offset added to the colours.
  member_panel_draw(state, frame, x, y, alpha, index, view, tint, flash);
}

// The icon count is dropped; a caller that needs it must use status_icons_draw().
void status_icons_field_draw(FieldUiState& state, const CharaView& view, std::int32_t alpha, float x, float y) {
  status_icons_draw(state, view, alpha, x, y);
}

}  // namespace tovel::fieldui
