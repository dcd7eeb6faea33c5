// The trade screens: the partner's name plate, asked item and offers on the left, the
// player's plate, given items and tradable inventory on the right, and between them the
// box with the four-step meter of how far the given items cover the asked one. Nothing
// is kept: each frame recomputes the partner, the offers and the values from the trade
// record the update handlers keep.
#include <algorithm>

#include "tovel/data/savedata.h"
#include "tovel/desktop/save_context.h"
#include "tovel/fieldui/items.h"
#include "tovel/fieldui/menu_texts.h"
#include "tovel/fieldui/menus/trade.h"
#include "tovel/fieldui/state.h"
#include "tovel/fieldui/window.h"

namespace tovel::fieldui {

namespace trade_screen {

// The plain layers are numbered here and reached through Painter::layer. The three numbers on the
// next line go through Painter::slot, and each also picks the face_texts entry that trade_draw
// fills for that slot.
constexpr std::size_t kFrames = 0, kCounts = 10, kIcons = 14;
constexpr std::size_t kNames = 0, kOfferNames = 1, kInventoryNames = 2;  // layer 9's slots
// Entries of state.font.colours. kGiven marks a given item that is also under the inventory
// cursor, and kMeterLit colours the covered part of the meter.
constexpr std::size_t kLit = 7, kDim = 0, kGiven = 22, kMeterLit = 6;
// Names are laid end to end in strips of this many bytes, and a sprite number counts strips. A
// name of any other length would shift each sprite after it.
constexpr std::int32_t kStrip = 16;
constexpr std::int32_t kRows = 8;

// The drawn width and the cell width are set together, so a smaller width cuts the strip off on
// the right instead of squeezing it. A whole strip is 128 wide.
void strip_pen(SprPen& pen, float width) {
  pen.width = width, pen.height = 16;
  pen.cell_w = std::int32_t(width), pen.cell_h = 16, pen.cell_u = 0, pen.cell_v = 0, pen.page = 1;
}

void count_pen(SprPen& pen) {
  pen.width = 12, pen.height = 16;
  pen.cell_w = 12, pen.cell_h = 16, pen.cell_u = 0, pen.cell_v = 0, pen.page = 16;
  pen.style = 1;
}

void icon_pen(SprPen& pen) {
  pen.width = 14, pen.height = 16;
  pen.cell_w = 14, pen.cell_h = 16, pen.cell_u = 0, pen.cell_v = 4608, pen.page = 9;
}

// Wraps the state and one alpha for a single frame. The lists' pens keep their settings between
// pushes, so colour, size and place must be set before a push and last until changed.
struct Painter {
  FieldUiState& state;
  std::int16_t alpha;
  SprList& layer(std::size_t n) { return state.ctrl.layers.plain[n]; }
  SprList& slot(std::size_t n) { return state.ctrl.layers.faces[n]; }
  void colour(SprList& list, std::size_t entry) {
    list.set_sprite(state.font.colours, entry);
    list.pen.alpha = alpha;
  }
  void at(SprList& list, float x, float y) { list.pen.x = x, list.pen.y = y; }
  void window(float x, float y, std::int32_t w, std::int32_t r) {
    at(layer(kFrames), x, y);
    draw_window(layer(kFrames), w, r);
  }
  // Two digits are all there is room for: 120 shows as 99, and a negative difference shows as 0.
  void count(float x, float y, std::int32_t value) {
    at(layer(kCounts), x, y);
    layer(kCounts).push_text(digits_text(2, std::uint64_t(std::clamp(value, 0, 99)), false));
  }
};

// The caller copies the result into a space of kStrip bytes, so it must never be longer than that.
Bytes name_or_blanks(const PersonalData& personal, std::uint32_t word) {
  Bytes name;
  if (is_item(word)) name = trade_item_name(personal, word);
  Bytes out;
  append_menu_text(out, name, kStrip);
  return out;
}

// An empty slot is held as -1. Any negative value becomes the all-ones word, which stands for no
// item.
std::uint32_t word_of(std::int32_t given) {
  return given < 0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(given);
}

// How many of the meter's four steps the given items light.
std::int32_t meter(const SaveData& save, const PersonalData& personal, const TradePartner& p,
                   const OfferList& offers, const TradeOffer& t) {
  // A partner of kind 1 judges by matching places, not by value. Three or more places fill the
  // meter at once, and below that the matched count is shown as it is.
  if (p.kind == 1) {
    // The offer index is checked against 0 to 15 before it is used to read the entries; outside
    // that range -1 is passed on.
    const std::int32_t k = t.offer_index < 0 || t.offer_index > 15 ? -1 : offers.entries[std::size_t(t.offer_index)];
    const auto [places, matched] = tpc_offer_match(personal, std::int32_t(p.where), k, t);
    return places >= 3 ? 4 : matched;
  }
  const auto v = trade_values(save, personal, p.flags, p.character, t);
  // An asked value of 0 would be a division by zero below, so the meter stays at nothing lit.
  if (v[0] == 0) return 0;
  // The sum is made in unsigned arithmetic, where overflow wraps and is defined. Given values of
  // 30, 25 and 0 against an asked 100 make 55, scaled to 220, which divides to 2 steps.
  const std::uint32_t sum = std::uint32_t(v[1]) + std::uint32_t(v[2]) + std::uint32_t(v[3]);
  const auto scaled = static_cast<std::int32_t>(4u * sum);
  // The console divides in signed 32 bits; the one quotient that overflows stays as it wrapped.
  const std::int32_t q = v[0] == -1 && scaled == INT32_MIN ? INT32_MIN : scaled / v[0];
  // Paying over the price still gives 4. A negative quotient passes through, and draw_meter then
  // draws nothing.
  return std::min(q, 4);
}

void draw_meter(Painter& p, std::int32_t v) {
  SprList& names = p.slot(kNames);
  if (v < 0) return;
  // Nothing is lit, so the strip goes out in one dim piece at the width the caller left on the
  // pen.
  if (v == 0) {
    p.colour(names, kDim);
    p.at(names, 225, 92);
    names.push_sprite(0);
    return;
  }
  // Each step is 16 wide. For v = 3 the lit piece is 48 wide at x 225, and the dim piece is 16
  // wide at x 273. Both pieces start from the strip's left edge.
  const std::int32_t lit = std::min(v, 4) * 16;
  strip_pen(names.pen, float(lit));
  p.colour(names, kMeterLit);
  p.at(names, 225, 92);
  names.push_sprite(0);
  if (lit < 64) {
    strip_pen(names.pen, float(64 - lit));
    p.colour(names, kDim);
    p.at(names, float(225 + lit), 92);
    names.push_sprite(0);
  }
  // The plate's pen goes back to a full strip, because the pieces above narrowed it.
  strip_pen(names.pen, 128);
}

}  // namespace trade_screen

// Draws both trade menus. The mode set by the update handlers picks the look: 1 lights the offers,
// 2 the inventory, 0 neither, and from 3 on both lists are left out and the meter's box is lit.
void trade_draw(FieldUiState& state, FieldUiFrame& frame) {
  namespace s = trade_screen;
  MenuController& c = state.ctrl;
  const PersonalData& personal = state.personal;
  s::Painter p{state, c.levels.window};
  // 1.
  s::count_pen(p.layer(s::kCounts).pen);
  p.colour(p.layer(s::kCounts), s::kLit);
  SaveData* save = frame.context ? frame.context->save.get() : nullptr;
  if (!save) return;
  // 2-3.
  const std::vector<std::int32_t> inventory = tradable_entries(*save);
  const TradePartner partner = trade_partner(state, frame);
  // Both early returns come before the first push, so a frame without a save or a subject shows
  // none of the screen.
  if (!frame.subject) return;
  const OfferList offers = trade_offer_list(*save, personal, partner);
  const TradeOffer& t = c.trade;
  // 4.
  Bytes names = personal.menu_texts.trade.menu_str;
  // The order of appending fixes the sprite numbers used below: partner 2, player 3, asked item 4,
  // given items 5 to 7. Sprites 0 and 1 come from menu_str, which therefore has to be two strips
  // long. Empty items still append blanks to hold their place.
  append_menu_text(names, partner.name, s::kStrip);
  const desktop::PlayerNames player = frame_names(frame);
  append_menu_text(names, player.character_name, s::kStrip);
  const auto append = [&](std::uint32_t word) {
    const Bytes n = s::name_or_blanks(personal, word);
    names.insert(names.end(), n.begin(), n.end());
  };
  append(s::word_of(t.wanted));
  for (std::int32_t g : t.given) append(s::word_of(g));
  c.layers.face_texts[s::kNames] = std::move(names);
  // 5.
  SprList& plate = p.slot(s::kNames);
  s::strip_pen(plate.pen, 128);
  p.colour(plate, s::kLit);
  p.colour(p.layer(s::kFrames), s::kLit);
  // 6.
  p.at(p.layer(s::kFrames), 40, 24);
  draw_gauge(p.layer(s::kFrames), std::int32_t(desktop::text_len_with_names(partner.name, player)), false);
  p.at(plate, 65, 30);
  plate.push_sprite(2);
  // 7-8.
  p.window(24, 56, 11, 2);
  if (t.wanted >= 0) {
    p.at(plate, 38, 64);
    plate.push_sprite(4);
    p.count(164, 64, t.wanted_count);
  }
  // 9.
  if (t.mode < 3) {
    p.colour(p.layer(s::kFrames), t.mode == 1 ? s::kLit : s::kDim);
    p.window(24, 128, 13, s::kRows);
    // The pen is put back on the window's corner, so the bar's place does not depend on where
    // draw_window left it.
    p.at(p.layer(s::kFrames), 24, 128);
    draw_scroll_bar(p.layer(s::kFrames), 13, s::kRows, t.offers_first, offers.count);
  }
  // 10-11.
  p.colour(p.layer(s::kFrames), s::kLit);
  p.at(p.layer(s::kFrames), 322, 24);
  draw_gauge(p.layer(s::kFrames), std::int32_t(desktop::text_len_with_names(player.character_name, player)), false);
  p.at(plate, 347, 30);
  plate.push_sprite(3);
  p.window(306, 56, 11, 2);
  // 12-13.
  const bool cursor_valid = t.inventory_row >= 0 && std::size_t(t.inventory_row) < inventory.size();
  // The inventory row is an index into the tradable entries, and the entry found there is the
  // index of the four-byte word in the save.
  const std::uint32_t cursor_word =
      cursor_valid ? save->u32_at(inventory_offset(0) + 4 * std::size_t(inventory[std::size_t(t.inventory_row)]))
                   : 0xFFFFFFFFu;
  for (std::size_t j = 0; j < 3; ++j) {
    const std::int32_t w = t.given[j];
    if (w < 0) continue;
    const float y = float(64 + 18 * std::int32_t(j));
    // Only kind and id are compared; the count in the word's top byte is left out. A given
    // 0x0C0005 matches a cursor word of 0x030C0005, while the all-ones word matches nothing, as
    // its kind byte reads as -1.
    const bool under_cursor = ((w >> 16) & 0xFFFF) == static_cast<std::int8_t>((cursor_word >> 16) & 0xFF) &&
                              (w & 0xFFFF) == std::int32_t(cursor_word & 0xFFFF) && t.mode < 3;
    const std::size_t entry = under_cursor ? s::kGiven : s::kLit;
    p.colour(plate, entry);
    p.colour(p.layer(s::kCounts), entry);
    p.at(plate, 320, y);
    plate.push_sprite(static_cast<std::uint8_t>(5 + j));
    p.count(446, y, t.given_counts[j]);
  }
  // 14-15.
  p.colour(plate, s::kLit);
  // The loop may have left both pens in the kGiven colour.
  p.colour(p.layer(s::kCounts), s::kLit);
  if (t.mode < 3) {
    p.colour(p.layer(s::kFrames), t.mode == 2 ? s::kLit : s::kDim);
    p.window(278, 128, 13, s::kRows);
    p.at(p.layer(s::kFrames), 278, 128);
    draw_scroll_bar(p.layer(s::kFrames), 13, s::kRows, t.inventory_first, std::int32_t(inventory.size()));
  }
  // 16-18.
  const std::int32_t v = s::meter(*save, personal, partner, offers, t);
  // The box lights up when the meter is full, and also while the player is asked to confirm.
  const std::size_t box = t.mode == 3 || v == 4 ? s::kLit : s::kDim;
  p.colour(p.layer(s::kFrames), box);
  p.colour(plate, box);
  p.window(214, 56, 4, 2);
  p.at(plate, 228, 72);
  plate.push_sprite(1);
  s::draw_meter(p, v);
  // 19.
  if (t.mode >= 3) return;
  // 20-22.
  s::count_pen(p.layer(s::kCounts).pen);
  p.colour(p.layer(s::kFrames), s::kLit);
  const auto& icons = personal.text_set.item_icons;
  // Draws one list of up to eight rows. word_at turns a list row into its item word, count_of
  // gives the number shown beside it, and mode is the trade mode in which this list has the
  // cursor.
  const auto rows = [&](std::size_t slot, std::int32_t first, std::int32_t total, std::int16_t mode, float x0,
                        const auto& word_at, const auto& count_of, std::int32_t cursor) {
    SprList& list = p.slot(slot);
    s::strip_pen(list.pen, 128);
    s::icon_pen(p.layer(s::kIcons).pen);
    Bytes text;
    for (std::int32_t k = 0; k < s::kRows && first + k < total; ++k) {
      const std::int32_t j = first + k;
      const std::uint32_t word = word_at(j);
      const float y = float(144 + 20 * k);
      // A blank strip is added for every row, item or not, so row k's text always begins at byte
      // 16 * k, where sprite k expects it.
      text.insert(text.end(), s::kStrip, ' ');
      if (is_item(word)) {
        const Bytes n = s::name_or_blanks(personal, word);
        std::copy(n.begin(), n.end(), text.end() - s::kStrip);
        const std::size_t entry = t.mode == mode ? s::kLit : s::kDim;
        p.colour(list, entry);
        p.colour(p.layer(s::kIcons), entry);
        p.colour(p.layer(s::kCounts), entry);
        p.at(list, x0 + 28, y);
        list.push_sprite(static_cast<std::uint8_t>(k));
        // Kinds can reach 127, but only those below 16 look up an icon; the others use sprite 0.
        const std::uint32_t kind = (word >> 16) & 0x7F;
        p.at(p.layer(s::kIcons), x0 + 12, y - 2);
        p.layer(s::kIcons).push_sprite(static_cast<std::uint8_t>(kind < 16 ? icons[kind] : 0));
        p.count(x0 + 150, y, count_of(word));
      }
      // The cursor counts from the top of the whole list. With first = 5 and cursor = 7 the glow
      // falls on k = 2. The test stands outside the item check, so a row without an item can show
      // the cursor too.
      if (k == cursor - first && t.mode == mode)
        c.glow.draw(p.layer(s::kFrames), state.font.colours, 12, k, p.alpha, CursorGlow::kTrail | CursorGlow::kBars,
                    x0, y, frame.cursor_mode);
    }
    c.layers.face_texts[slot] = std::move(text);
  };
  rows(
      s::kOfferNames, t.offers_first, offers.count, 1, 24,
      [&](std::int32_t j) { return offer_word(*save, personal, partner, j < 16 ? offers.entries[std::size_t(j)] : -1); },
      [&](std::uint32_t word) {
        // The top byte is read as signed. For the asked item the units asked for are taken off:
        // 0x030C0005 with 3 wanted shows 0.
        const std::int32_t held = static_cast<std::int8_t>(word >> 24);
        return std::int32_t(word & 0x7F7FFF) == t.wanted ? held - t.wanted_count : held;
      },
      t.offer_index);
  rows(
      s::kInventoryNames, t.inventory_first, std::int32_t(inventory.size()), 2, 278,
      [&](std::int32_t j) { return save->u32_at(inventory_offset(0) + 4 * std::size_t(inventory[std::size_t(j)])); },
      [&](std::uint32_t word) {
        const std::int32_t held = static_cast<std::int8_t>(word >> 24);
        // Units already put up are taken off the held number, so 5 held with 2 given shows 3. An
        // empty slot's -1 never equals a masked word.
        for (std::size_t g = 0; g < 3; ++g)
          if (t.given[g] == std::int32_t(word & 0x7F7FFF)) return held - t.given_counts[g];
        return held;
      },
      t.inventory_row);
}

}  // namespace tovel::fieldui
