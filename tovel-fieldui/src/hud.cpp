// The field texts, the markers over the character in focus and the focus panel at the
// top left. The marker's scales are console floats, so its shrinking corners and pulsing
// centre land on the same pixels as on the console.
#include "tovel/fieldui/hud.h"

#include <algorithm>

#include "hud_pen.h"
#include "tovel/data/savedata.h"
#include "tovel/desktop/ps2f32.h"
#include "tovel/desktop/save_context.h"
#include "tovel/fieldui/items.h"
#include "tovel/fieldui/menu_texts.h"
#include "tovel/fieldui/menus/area_words.h"
#include "tovel/fieldui/state.h"
#include "tovel/fieldui/window.h"

namespace tovel::fieldui {

namespace {

using F = desktop::Ps2F32;
namespace P = hud_pen;

constexpr std::uint32_t kEnemyBits = 0xE0;
constexpr std::int32_t kFieldCells = 16;

struct Masks {
  std::uint32_t bad, marker;
};
// The two sets differ only in bit 28: with a volume of 0 that bit neither counts as bad nor lets
// the marker show.
Masks masks(const FieldUiState& state) {
  return state.personal.volume != 0 ? Masks{0x1F001F1F, 0x1FBFDFFF} : Masks{0x0F001F1F, 0x0FBFDFFF};
}

// No menu is shown while neither a current nor a requested menu is set.
bool idle(const MenuController& c) { return c.current == kNoMenu && c.requested == kNoMenu; }

// The lowest set bit wins, so 0x14 gives 2. No bit gives -1, which callers must test before they
// index a table with it.
std::int32_t first_bit(std::uint8_t bits) {
  for (std::int32_t b = 0; b < 8; ++b)
    if ((bits >> b) & 1) return b;
  return -1;
}

// The first match wins, in the order characters, others, party. The pointer leads into the frame,
// so it must not outlive the frame's lists.
const CharaView* find_character(const FieldUiFrame& frame, std::int32_t reference) {
  for (const auto* list : {&frame.world.characters, &frame.world.others})
    for (const CharaView& v : *list)
      if (v.reference == reference) return &v;
  for (const auto& v : frame.world.party)
    if (v && v->reference == reference) return &*v;
  return nullptr;
}

// Writes value, slash and maximum from the pen's current y, so the caller must set y first.
// Negative numbers are raised to 0 before the unsigned cast, which would otherwise turn them into
// huge ones.
void numbers(SprList& layer, std::int32_t value, std::int32_t maximum, const PersonalData& personal, bool long_form) {
  if (long_form && maximum >= 10000) {
    // Five-digit values show their last four digits through the game's own glyph table.
    auto glyphs = [&](std::int32_t v) {
      Bytes out = digits_text(4, std::uint64_t(std::max(v, 0)), true);
      for (auto& ch : out) {
        // A character below '0' wraps to a huge index here, so it fails the bound and becomes '0',
        // as does a digit past the end of a short table.
        const std::size_t d = std::size_t(ch - '0');
        ch = d < personal.hp_digits.size() ? personal.hp_digits[d] : '0';
      }
      return out;
    };
    P::at(layer.pen, 55, layer.pen.y);
    Bytes text = glyphs(value);
    text.insert(text.end(), personal.slash.begin(), personal.slash.end());
    const Bytes tail = glyphs(maximum);
    text.insert(text.end(), tail.begin(), tail.end());
    layer.push_text(text);
    return;
  }
  // The maximum alone sets the digit count for both numbers, and each digit more moves the start
  // 10 pixels left: a maximum of 80 starts at 75, 250 at 65 and 4000 at 55.
  const std::int32_t n = maximum < 100 ? 2 : maximum < 1000 ? 3 : 4;
  P::at(layer.pen, float(95 - 10 * n), layer.pen.y);
  Bytes text = digits_text(n, std::uint64_t(std::max(value, 0)), false);
  text.insert(text.end(), personal.slash.begin(), personal.slash.end());
  const Bytes tail = digits_text(n, std::uint64_t(std::max(maximum, 0)), false);
  text.insert(text.end(), tail.begin(), tail.end());
  layer.push_text(text);
}

// A frame, its fill and the rest, and the numbers under it.
void gauge(FieldUiState& state, float y, std::array<std::uint8_t, 3> fill_rgb, std::int32_t value,
           std::int32_t maximum, bool long_form, std::int32_t alpha) {
  MenuLayers& layers = state.ctrl.layers;
  const auto colours = state.font.colours;
  SprList& l0 = layers.plain[0];
  l0.set_sprite(colours, 7);
  l0.pen.alpha = alpha;
  P::cell(l0.pen, 84, 16, 0, 2048, 1);
  P::size(l0.pen, 84, 16);
  P::at(l0.pen, 59, y);
  l0.push_sprite(0);
  // The fill is a whole number of 56 pixels: 150 of 200 gives 42 and leaves 14 for the rest. A
  // maximum of 0 divides by 1 instead.
  const std::int32_t f = value * 56 / std::max(maximum, 1);
  P::cell(l0.pen, 8, 8, 1344, 2048, 1);
  P::size(l0.pen, float(f), 8);
  P::at(l0.pen, 85, y + 4);
  l0.pen.colour = fill_rgb;
  l0.push_sprite(0);
  // The rest gets no position of its own and starts from where the fill's push left the pen, so
  // nothing may move the pen between the two. A full gauge has no rest to draw.
  if (f != 56) {
    l0.set_sprite(colours, 18);
    P::size(l0.pen, float(56 - f), 8);
    l0.push_sprite(0);
  }
  SprList& l10 = layers.plain[10];
  l10.pen.alpha = alpha;
  l10.set_sprite(colours, 22);
  P::cell(l10.pen, 10, 12, 2048, 1536, 12);
  P::size(l10.pen, 10, 12);
  l10.pen.y = y + 12;
  numbers(l10, value, maximum, state.personal, long_form);
}

// One counter from 0 to 31 drives everything here: alpha, scale and the corners' distance all
// follow from t. The call advances that counter, which draw_panel then reads for its flashing
// name, so it belongs once in a frame and before the panel.
void draw_marker(FieldUiState& state, const FieldUiFrame& frame, const CharaView& focus) {
  MenuController& c = state.ctrl;
  HudState& h = c.hud;
  const Masks m = masks(state);
  const bool enemy = (focus.condition & kEnemyBits) != 0;
  const bool large = enemy && c.lock_on != 0 && idle(c);
  // 1.-3. Colour, the counter and the marker's time t.
  std::size_t colour;
  std::int16_t step = 1;
  if (enemy) {
    colour = 2;
    // The double step runs the 32 counts in 16 frames for a locked-on enemy while no menu is up.
    if (large) step = 2;
  } else {
    colour = (focus.condition & m.bad) != 0 ? 17 : 6;
  }
  h.marker_counter = static_cast<std::int16_t>((h.marker_counter + step) & 31);
  const std::int32_t reference = frame.subject ? frame.subject->reference : 0;
  std::int32_t t;
  // The comparison uses the frame's subject, or 0 without one, and not the focus. Losing the
  // subject while the kept view still holds the marker therefore restarts the animation once.
  if (reference != h.last_focus) {
    h.last_focus = reference;
    h.marker_counter = 0;
    h.marker_restart = 1;
    t = 0;
  } else if (h.marker_counter == 0 && h.marker_restart != 0) {
    h.marker_restart = 0;
    t = 0;
  } else {
    t = h.marker_counter;
  }
  // 4. Alpha and scale.
  const std::int32_t alpha = t < 8 ? 16 * t : t < 12 ? 128 : 6 * (31 - t);
  const float ft = F::from_i32(t);
  // In the first round s drops from 90 at t 0 to 20 at t 7, and the other formula takes over with
  // 16 at t 8. Later rounds start at about 18.7 instead, so only a new focus zooms in from far
  // out.
  const float s = t < 8 && h.marker_restart != 0 ? F::mul(F::sub(9.0f, ft), 10.0f)
                                                 : F::add(F::div(F::sub(32.0f, ft), 3.0f), 8.0f);
  const float k = F::div(s, 16.0f);
  // This is derived from k and not from t, and stays between about 0.97 and 1.06, so the large
  // mark hardly changes size.
  const float k2 = F::div(F::add(F::div(F::sub(32.0f, k), 3.5f), 8.0f), 16.0f);
  float scale = k;
  SprList& l4 = c.layers.plain[4];
  l4.set_sprite(state.font.colours, colour);
  l4.pen.alpha = alpha;
  // 5.-6. Four corners closing in on the character, and the centre mark.
  if ((focus.screen & 1) != 0) {
    const float x = float(std::clamp(focus.screen_x, 16, 496));
    const float y = float(std::clamp(focus.screen_y, 16, 440));
    P::cell(l4.pen, 14, 16, 1584, 2048, 4);
    P::size(l4.pen, 14, 16);
    l4.pen.rotation = 0;
    const float ft2 = float(t);
    // At t 0 the outer edges lie 45 pixels to each side of x and 47 above and below y. At t 31 the
    // left pieces start at x - 14 and the right ones at x, so the 14-pixel pieces just meet in the
    // middle.
    const std::array<std::pair<std::uint8_t, std::array<float, 2>>, 4> pieces{{
        {3, {x - 45 + ft2, y - 47 + ft2}},
        {0, {x + 31 - ft2, y - 47 + ft2}},
        {2, {x - 45 + ft2, y + 31 - ft2}},
        {1, {x + 31 - ft2, y + 31 - ft2}},
    }};
    for (const auto& [cell, pos] : pieces) {
      P::at(l4.pen, pos[0], pos[1]);
      l4.push_sprite(cell);
    }
    if (large) {
      scale = k2;
      P::cell(l4.pen, 72, 32, 2912, 2048, 1);
      l4.pen.rotation = 0;
      // The last two arguments are minus half the size, which centres the mark on the position
      // given below.
      P::size(l4.pen, F::mul(72.0f, k2), F::mul(32.0f, k2), F::mul(-36.0f, k2), F::mul(-16.0f, k2));
    } else {
      P::cell(l4.pen, 24, 24, 2464, 2048, 1);
      // An eighth of a turn, in radians, stands the square mark on its corner.
      l4.pen.rotation = 0.7853982f;
      P::size(l4.pen, F::mul(32.0f, k), F::mul(32.0f, k), F::mul(-16.0f, k), F::mul(-16.0f, k));
    }
    P::at(l4.pen, x, y);
    l4.push_sprite(0);
  }
  // The highlights the menus asked for this frame.
  P::cell(l4.pen, 24, 24, 2464, 2048, 1);
  // The centre mark leaves its own rotation, cell and size in the pen, so all three are set again.
  // The scale is the centre mark's, or k when the focus is off screen.
  l4.pen.rotation = 0;
  P::size(l4.pen, F::mul(20.0f, scale), F::mul(20.0f, scale), F::mul(-10.0f, scale), F::mul(-10.0f, scale));
  for (const std::int32_t id : h.highlights) {
    if (id == 0) continue;
    const CharaView* v = find_character(frame, id);
    if (v == nullptr || (v->screen & 1) == 0) continue;
    P::at(l4.pen, float(std::clamp(v->screen_x, 0, 512)), float(std::clamp(v->screen_y, 16, 448)));
    l4.push_sprite(0);
  }
}

// The first bit found in the order 0x10, 0x80, 0x40 decides, so 0xC0 gives 2. A frame without a
// context or save gives 0.
std::int32_t cursor_kind(const FieldUiFrame& frame) {
  if (frame.context == nullptr || !frame.context->save) return 0;
  const std::uint16_t w = frame.context->save->u16_at(33796);
  return (w & 0x10) ? 1 : (w & 0x80) ? 2 : (w & 0x40) ? 3 : 0;
}

void draw_panel(FieldUiState& state, const FieldUiFrame& frame, const CharaView& focus) {
  MenuController& c = state.ctrl;
  MenuLayers& layers = c.layers;
  const auto colours = state.font.colours;
  const std::int32_t alpha = c.hud.focus_level;
  // 1.
  P::scale_all(layers, 1, 0, 1, 0);
  // 2. The name plate.
  SprList& l0 = layers.plain[0];
  SprList& l7 = layers.plain[7];
  l0.set_sprite(colours, 7);
  l0.pen.alpha = alpha;
  P::at(l0.pen, 35, 96);
  const desktop::PlayerNames names =
      frame.context ? desktop::PlayerNames::from_save(*frame.context) : desktop::PlayerNames{};
  draw_gauge(l0, std::int32_t(desktop::text_len_with_names(focus.name, names)), false);
  l7.set_sprite(colours, 7);
  l7.pen.alpha = alpha;
  P::at(l7.pen, 60, 102);
  // The numbers pushed on this layer, 0, 1 and 5, follow the order in which field_texts_into
  // writes the name, the condition and the status name; change the two together.
  l7.push_sprite(0);
  // 3. The condition line.
  const std::uint32_t cond = focus.condition;
  const bool enemy = (cond & kEnemyBits) != 0;
  if (idle(c) && c.lock_on == 0 && frame.world.battle_action == 0 && !frame.world.player_busy) {
    // The line keeps clear of the gauges drawn below: with two of them the lower numbers end at
    // 166 and the text starts at 170, with an enemy's single one they end at 144 and it starts at
    // 150.
    const auto [ya, yb] = (cond & 6) ? std::pair{176, 170} : enemy ? std::pair{156, 150} : std::pair{132, 126};
    P::at(l0.pen, 47, float(ya));
    draw_list_cursor(l0, cursor_kind(frame), std::uint32_t(frame.frame_counter), frame.cursor_mode);
    P::at(l7.pen, 59, float(yb));
    l7.push_sprite(1);
  }
  // 4.-5. The gauges, or an enemy's kind icon.
  if ((cond & 0xE7) != 0) gauge(state, 120, {48, 128, 80}, focus.hp, focus.max_hp, true, alpha);
  if ((cond & 7) != 0) {
    gauge(state, 142, {48, 80, 128}, focus.sp, focus.max_sp, false, alpha);
  } else if (focus.kind_number >= 0 && enemy) {
    SprList& l14 = layers.plain[14];
    l14.set_sprite(colours, 7);
    l14.pen.alpha = alpha;
    P::cell(l14.pen, 18, 20, 896, 5376, 4);
    P::size(l14.pen, 18, 20);
    P::at(l14.pen, 37, 122);
    l14.push_sprite(static_cast<std::uint8_t>(focus.kind_number - 2));
  }
  // 6.
  c.hud.status_icons(state, focus, alpha, 39, 63);
  // 7. A status effect's name, flashing with the marker's counter.
  if (frame.world.place_kind != 0 && focus.status_bits != 0 && enemy) {
    const std::int32_t n = c.hud.marker_counter;
    // Counts 0 to 3 rise by 32, 4 to 23 hold 128, and 24 to 31 fall from 112 to 0. Taking the
    // smaller of this and alpha keeps the name from outshining a panel that is still fading.
    const std::int32_t flash = n < 4 ? 32 * n : n <= 23 ? 128 : 496 - 16 * n;
    l7.set_sprite(colours, 23);
    l7.pen.alpha = std::min<std::int32_t>(alpha, flash);
    P::at(l7.pen, 145, 122);
    l7.push_sprite(5);
    const std::int32_t b = first_bit(focus.status_bits);
    // Only the lowest effect is named, so its own flash bit is the one tested, and the same index
    // picks the width that suits its word.
    if (b >= 0 && ((focus.status_flash >> b) & 1)) {
      static constexpr std::array<float, 8> kWidths{88, 68, 72, 72, 60, 64, 86, 94};
      SprList& l14 = layers.plain[14];
      l14.set_sprite(colours, 7);
      l14.pen.alpha = alpha;
      P::cell(l14.pen, 72, 16, 0, 6144, 1);
      P::size(l14.pen, kWidths[std::size_t(b)], 16);
      P::at(l14.pen, 145, 122);
      l14.push_sprite(0);
    }
  }
}

}  // namespace

std::optional<CharaView> focus_view(const FieldUiState& state, const FieldUiFrame& frame) {
  return focus_of(state, frame);
}

// Returns a reference into the frame or the state, so it holds only while they do; focus_view
// gives a copy. The result is empty when the kept view is empty too.
const std::optional<CharaView>& focus_of(const FieldUiState& state, const FieldUiFrame& frame) {
  if (frame.subject) return frame.subject;
  if (frame.previous_subject) return frame.previous_subject;
  return state.ctrl.hud.kept_view;
}

Bytes field_texts(const FieldUiState& state, const FieldUiFrame& frame, const std::optional<CharaView>& focus) {
  Bytes out;
  field_texts_into(out, state, frame, focus);
  return out;
}

// Writes six fields in a fixed order and then the new-mail bytes. A missing character still gets
// its field, from an empty text, so those after it keep their place. Old contents of out are
// dropped.
void field_texts_into(Bytes& out, const FieldUiState& state, const FieldUiFrame& frame,
                      const std::optional<CharaView>& focus) {
  const PersonalData& p = state.personal;
  const Masks m = masks(state);
  out.clear();
  out.reserve(6 * kFieldCells * 2 + p.new_mail.size());
  const Bytes none;
  // 0.-1. The focus's name and its condition word.
  append_menu_text(out, focus ? std::span<const std::uint8_t>(focus->name) : none, kFieldCells);
  std::span<const std::uint8_t> condition;
  if (focus) {
    const std::uint32_t w = focus->condition;
    const std::size_t entry = (w & m.bad) ? 0 : (w & kEnemyBits) ? 1 : (w & 0x30000) == 0 ? 2 : 3;
    // Only the knocked-out word is in the tables the field UI copies; the others show blank.
    if (entry == 0) condition = p.dead_info;
  }
  append_menu_text(out, condition, kFieldCells);
  // 2.-4. The party's names.
  for (const auto& v : frame.world.party)
    append_menu_text(out, v ? std::span<const std::uint8_t>(v->name) : none, kFieldCells);
  // 5. A status effect's name in the field, the speaker's name in a town.
  std::span<const std::uint8_t> fifth;
  if (frame.world.place_kind != 0) {
    if (focus && (focus->condition & kEnemyBits) != 0) {
      const std::int32_t b = first_bit(focus->status_bits);
      // The size test matters because the bit can be up to 7 whatever the table's length; without
      // an entry the field stays blank.
      if (b >= 0 && std::size_t(b) < p.final_boss_status.size()) fifth = p.final_boss_status[std::size_t(b)];
    }
  } else {
    fifth = pc_name_bytes(frame, state.ctrl.hud.pc_text_index);
  }
  append_menu_text(out, fifth, kFieldCells);
  out.insert(out.end(), p.new_mail.begin(), p.new_mail.end());
}

// Steps the marker and the panel's fade, so it is meant for one call a frame, after the menus have
// set their highlights.
void draw_focus_hud(FieldUiState& state, FieldUiFrame& frame, const std::optional<CharaView>& focus) {
  MenuController& c = state.ctrl;
  HudState& h = c.hud;
  // 1. No focus, or targets banned: the panel goes at once.
  if (!focus || c.target_ban != 0) {
    h.focus_level = 0;
    h.last_focus = 0;
    h.highlights.fill(0);
    return;
  }
  // 2.-3.
  auto is = [&](const std::optional<CharaView>& v) { return v && v->reference == focus->reference; };
  if (is(frame.subject) || is(h.kept_view)) {
    if ((focus->condition & masks(state).marker) != 0 && h.marker_off == 0) draw_marker(state, frame, *focus);
    // The fade in takes six frames: 24, 48, 72, 96, 120, 128. The fade out below takes five from
    // full: 100, 72, 44, 16, 0.
    h.focus_level = h.focus_level >= 104 ? std::int16_t{128} : static_cast<std::int16_t>(h.focus_level + 24);
  } else {
    h.focus_level = static_cast<std::int16_t>(std::max(h.focus_level - 28, 0));
    // Forgetting the focus makes the marker open afresh if the same character is picked again.
    h.last_focus = 0;
  }
  // 4.
  h.highlights.fill(0);
  if (h.focus_level != 0) draw_panel(state, frame, *focus);
}

}  // namespace tovel::fieldui
