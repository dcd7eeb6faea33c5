// The party members' panels along the bottom, the gauges and labels over characters, the
// icon row and the host's notice banner. Alphas fade with distance and time in console
// floats, as the console computed them.
#include <algorithm>

#include "hud_pen.h"
#include "tovel/desktop/ps2f32.h"
#include "tovel/fieldui/hud.h"
#include "tovel/fieldui/items.h"
#include "tovel/fieldui/menus/target.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui {

namespace {

using F = desktop::Ps2F32;
namespace P = hud_pen;

std::uint32_t member_tint(const FieldUiState& state, const FieldUiFrame& frame, std::size_t i, const CharaView& v,
                          bool& low) {
  if ((v.condition & 0xFFFF) != 0) {
    // A fading red from whatever green the panel was left with.
    const std::uint32_t g = state.ctrl.layers.panels[i].pen.colour[1];
    // The pen's last green is the only record of the fade: 128 gives 112, then 96, down to 16,
    // where it stays. This needs the panel's pen to keep its colour between frames.
    const std::uint32_t c = std::max<std::uint32_t>(g, 32) - 16;
    return 0x80u | c << 8 | c << 16;
  }
  // At 20 of 100 the panel is still plain and at 19 it pulses. A maximum of 0 skips the division
  // and pulses too.
  if (v.max_hp != 0 && std::uint32_t(v.hp) * 100 / v.max_hp >= 20) return 0x80808080u;
  const std::int32_t m = frame.frame_counter % 28;
  // A triangle from 0 up to 14 and back over 28 frames. It lifts green and blue from 0x10 to 0x80,
  // so the tint swings between red and grey.
  const std::int32_t k = m < 14 ? m : 28 - m;
  // Set on one frame in 28 and never cleared here, so several weak members still lead to the
  // caller's single sound.
  low = low || m == 0;
  return 0x101080u + std::uint32_t(k) * 0x80800u;
}

// Both ends join without a jump: 400 gives 128, 1300 gives 72, and from 2200 on it stays at 16, so
// far labels never vanish fully.
std::int32_t distance_alpha(float distance) {
  if (F::lt(distance, 400.0f)) return 128;
  if (!F::lt(distance, 2200.0f)) return 16;
  return 16 + F::to_i32(F::mul(F::div(F::sub(2200.0f, distance), 1800.0f), 112.0f));
}

void member_panels(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  MenuLayers& layers = c.layers;
  // 1.
  P::scale_all(layers, 1, 0, 1, 448);
  // The panels follow the field menu state without stepping it: the update side keeps
  // its 3 (held by a menu) and 1 (back to the field) until it changes them itself.
  std::int16_t word = c.allow_state;
  step_transition(word, c.levels.panel, 128, 24, 28);
  for (std::size_t i = 0; i < 3; ++i) {
    if (!frame.world.party[i]) continue;
    // The counters run down even while the panels are hidden, so a shake that starts then is
    // partly or wholly spent by the time they show.
    if (c.panel_shake[i] != 0) --c.panel_shake[i];
    if (c.panel_flash[i] != 0) --c.panel_flash[i];
  }
  // 2.-3.
  const std::int32_t level = c.levels.panel;
  if (level > 0) {
    for (const std::size_t n : {std::size_t{7}, std::size_t{8}}) {
      layers.plain[n].set_sprite(state.font.colours, 7);
      layers.plain[n].pen.alpha = level;
    }
    SprPen& digits = layers.plain[10].pen;
    P::cell(digits, 10, 12, 2048, 1536, 12);
    P::size(digits, 10, 12);
    bool low = false;
    for (std::size_t i = 0; i < 3; ++i) {
      const auto& view = frame.world.party[i];
      if (!view) continue;
      const std::uint32_t tint = member_tint(state, frame, i, *view, low);
      const std::int32_t shake = c.panel_shake[i];
      // The sign flips with each count and the size is capped at 16: 20 gives 16, 19 gives -16,
      // and 3, 2, 1 give -3, 2, -1. The panel thus jumps up and down and settles at 0.
      const std::int32_t d = shake == 0 ? 0 : (shake & 1) ? -std::min(shake, 16) : std::min(shake, 16);
      const std::uint8_t n = c.panel_flash[i];
      // A count above 4 shows no flash yet; it works as a delay until the entries 4 to 1 play, one
      // a frame.
      const std::uint32_t flash = n >= 1 && n <= 4 ? state.personal.panel_flash[n] : 0;
      const auto slot = std::int32_t(i);
      c.hud.panel_member(state, frame, level, slot, *view, tint, float(170 * slot), float(352 + d), flash);
      c.hud.status_icons(state, *view, level, float(170 * slot + 12), float(320 + d));
    }
    if (low) frame.push({event_kind::kSound, 95});
  }
  // 4.
  P::scale_all(layers, 0, 0, 0, 0);
}

void field_markers(FieldUiState& state, const FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  const auto colours = state.font.colours;
  SprList& l11 = c.layers.plain[11];
  SprList& l3 = c.layers.plain[3];
  SprList& l18 = c.layers.plain[18];
  // 1. The labels pulse between 80 and 160 over 30 frames.
  const std::int32_t e = frame.frame_counter % 30;
  // Rises to 15 at frame 15 and falls to 1 at frame 29, so the alpha below peaks at 160 and starts
  // again from 80.
  const std::int32_t k = e < 16 ? e : 30 - e;
  P::cell(l11.pen, 10, 12, 2048, 1536, 12);
  P::size(l11.pen, 10, 12);
  l11.set_sprite(colours, 2);
  l11.pen.alpha = 80 + (80 * k) / 15;
  if (c.target_ban != 0) return;
  // 2. From the last collected to the first, so the nearest-listed draws on top.
  MarkedTargets marks;
  marked_targets(frame, marks);
  // The test comes before the decrement, so the unsigned index runs from count - 1 to 0 and an
  // empty list does nothing.
  for (std::size_t n = marks.count; n-- > 0;) {
    const CharaView& v = marks.records[n];
    if (v.kind_number == 1) {
      const std::int32_t a = distance_alpha(v.distance);
      // Out of 50 pixels, 30 of 120 fills 12 and leaves 38 for the rest, which again follows from
      // the pen's position without one of its own.
      const std::int32_t f = std::int32_t(v.hp) * 50 / std::max<std::int32_t>(v.max_hp, 1);
      P::cell(l3.pen, 8, 8, 1344, 2048, 1);
      P::size(l3.pen, float(f), 6);
      // The clamp comes before the offset, so the bar's left edge stays between 6 and 466.
      P::at(l3.pen, float(std::clamp(v.screen_x, 26, 486) - 20), float(std::clamp(v.screen_y, 90, 436)));
      l3.pen.colour = {32, 128, 64};
      l3.pen.alpha = 4 * a / 5;
      l3.push_sprite(0);
      if (f != 50) {
        l3.set_sprite(colours, 18);
        P::size(l3.pen, float(50 - f), 6);
        l3.push_sprite(0);
      }
      if (v.drain_ready != 0 && v.drain_ready < 240) {
        P::cell(l18.pen, 128, 40, 0, 3072, 1);
        P::size(l18.pen, 96, 32);
        P::at(l18.pen, float(v.screen_x - 48), float(std::clamp(v.screen_y, 94, 436) + 8));
        l18.set_sprite(colours, 7);
        l18.pen.alpha = a;
        l18.push_sprite(0);
      }
    } else {
      // Kind 0 has its own label position; the others use the character's place on screen.
      const std::int32_t x = std::clamp(v.kind_number == 0 ? v.label_x : v.screen_x, 36, 476);
      const std::int32_t y = std::clamp(v.kind_number == 0 ? v.label_y : v.screen_y, 4, 336);
      P::at(l11.pen, float(x - 25), float(y));
      l11.push_text(state.personal.enemy_word);
      P::cell(l3.pen, 24, 24, 2464, 2048, 1);
      P::size(l3.pen, 68, 24);
      P::at(l3.pen, float(x - 33), float(y - 6));
      l3.set_sprite(colours, 2);
      // The backing keeps a steady 80 while the word above it pulses.
      l3.pen.alpha = 80;
      l3.push_sprite(0);
    }
  }
}

void icon_row(FieldUiState& state, const FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  SprList& l18 = c.layers.plain[18];
  for (HudIcon& icon : c.hud.icons) {
    if (icon.countdown == 0) continue;
    // Counting comes before the menu test, so icons run out on time even while a menu hides them.
    --icon.countdown;
    if (c.menu_ban != 0) continue;
    const CharaView* found = nullptr;
    for (const CharaView& v : frame.world.characters)
      if (!found && v.reference == icon.reference) found = &v;
    for (const auto& v : frame.world.party)
      if (!found && v && v->reference == icon.reference) found = &*v;
    if (found == nullptr) {
      // A character that has left ends its icon at once, so the icon does not come back if the
      // character does.
      icon.countdown = 0;
      continue;
    }
    // This hides the icon for the frame only; its countdown goes on, and it can show again.
    if ((found->condition & 0xFFFF) != 0 || found->kind_number != 1) continue;
    P::cell(l18.pen, 128, 40, 0, 2048, 1);
    P::size(l18.pen, 128, 40);
    P::at(l18.pen, float(found->screen_x - 64), float(std::clamp(found->screen_y, 94, 436) + 8));
    l18.pen.alpha = distance_alpha(found->distance);
    l18.push_sprite(static_cast<std::uint8_t>(icon.icon & 0xFF));
  }
}

void notice_banner(FieldUiState& state, const FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  const HostInput& w = frame.world;
  if (w.encounter == 0 || c.menu_ban != 0 || w.event_word != 0 || w.boss_word >= 0) return;
  SprList& l3 = c.layers.plain[3];
  const auto colours = state.font.colours;
  const std::int32_t t = w.encounter_countdown;
  if (t == 0) {
    if (w.encounter != 1) return;
    // The strip scrolls left by 256 pixels over the blink's 48 passes.
    l3.set_sprite(colours, 2);
    l3.pen.alpha = c.levels.blink;
    P::cell(l3.pen, 192, 32, 0, 2560, 1);
    P::size(l3.pen, 192, 32, -92, -16);
    // At a counter of 24 the shift is 128 and the copies stand at 0, 256 and 512. They are 256
    // apart, so after a full shift each stands where its neighbour began and the loop shows no
    // seam.
    const float d = F::div(F::mul(256.0f, F::from_i32(c.levels.blink_counter)), 48.0f);
    for (const float x : {128.0f, 384.0f, 640.0f}) {
      P::at(l3.pen, F::sub(x, d), 16);
      l3.push_sprite(0);
    }
  } else {
    if (t < 16) return;
    std::int32_t a = 96;
    float s = 0;
    if (t <= 25) {
      // Alpha climbs from 9 at 16 to 96 at 25, holds until 45, then drops from 89 at 46 to 0 at
      // 60.
      a = (96 * t - 1440) / 10;
    } else if (t > 45) {
      a = (5760 - 96 * t) / 15;
      float v = 0.5f;
      for (std::int32_t i = 0; i < t - 45; ++i) {
        // Each pass makes v about 1.36 times larger and s adds them up: 46 gives 0.68, 47 gives
        // 1.61. The higher the count, the further left the banner stands, by ever larger steps.
        v = F::add(v, F::div(v, 2.75f));
        s = F::add(s, v);
      }
    }
    l3.pen.scale_x = 1, l3.pen.anchor_x = 256, l3.pen.scale_y = 1, l3.pen.anchor_y = 224;
    if (w.encounter == 1) l3.set_sprite(colours, 2);
    if (w.encounter == 2) l3.set_sprite(colours, 17);
    l3.pen.alpha = a;
    constexpr float kWide = 1.8f;
    P::cell(l3.pen, 144, 32, 0, 2560, 1);
    P::size(l3.pen, F::mul(144.0f, kWide), F::mul(32.0f, 2.0f), F::mul(-92.0f, kWide), F::mul(-8.0f, 2.0f));
    P::at(l3.pen, F::sub(256.0f, s), 176);
    l3.push_sprite(0);
    P::cell(l3.pen, 48, 32, 2304, 2560, 2);
    // The first piece runs from -92 for 144 and so ends at 52, where this one starts. Both use the
    // same position and the same widening, which keeps the join closed.
    P::size(l3.pen, F::mul(48.0f, kWide), F::mul(32.0f, 2.0f), F::mul(52.0f, kWide), F::mul(-8.0f, 2.0f));
    P::at(l3.pen, F::sub(256.0f, s), 176);
    l3.push_sprite(w.encounter == 2 ? 1 : 0);
  }
  // The markers draw on layer 3 as well, so its sprite set and extra offsets are put back.
  l3.set_sprite(colours, 7);
  l3.pen.extra_x = 0, l3.pen.extra_y = 0;
}

}  // namespace

// The members' counters and the icons' countdowns step in here, so call it once a frame. A world
// hold stops only the field markers; the icons still count.
void draw_member_hud(FieldUiState& state, FieldUiFrame& frame) {
  member_panels(state, frame);
  if (!frame.world.world_hold) field_markers(state, frame);
  icon_row(state, frame);
  P::scale_all(state.ctrl.layers, 0, 0, 1, 0);
  notice_banner(state, frame);
  P::scale_all(state.ctrl.layers, 1, 0, 1, 0);
}

}  // namespace tovel::fieldui
