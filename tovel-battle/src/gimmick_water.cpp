// The water object's performance: it rises, sways, waits for an opening hit, spins and
// sinks, and once gone its place joins the save image's list of finished water places.
#include <array>
#include <bit>

#include "gimmick_detail.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/savedata.h"

namespace tovel::battle::gimmick::detail {
namespace {

void wave(GimmickWaterBody& w, float period, float a, float b) { gimetc::set_wave(w, f(period), f(a), f(b)); }

// The ring of row 19 is lit on its first frame and stepped every frame after.
std::int32_t ring_step(Frame& fr, GimmickWaterBody& w) {
  if (fr.g.entry.trap_kind != 0 || !w.glow) return 0;
  if (fr.g.phase == 0) {
    w.glow->active = 1;
    fr.g.phase = 1;
  }
  fr.drive(w.glow);
  return 0;
}

// sin(x) for x brought into -pi..pi by whole turns.
std::uint32_t sine(std::uint32_t x) {
  constexpr std::uint32_t kHalf = 0x40490FDBu, kFull = 0x40C90FDBu;
  for (int n = 0; n < 4 && ps2f::lt(kHalf, x); ++n) x = ps2f::sub(x, kFull);
  return ps2f::sin_cos(x).sin;
}

// A point beside the object: up to 100.0 away, at a random bearing, 50.0 down.
ps2f::Vec4 beside(Frame& fr, const ps2f::Vec4& at) {
  Rand& r = fr.cx.random_ref();
  const float radius = static_cast<float>(r.next_u32() & 0xFFFF) / 65536.0f * 100.0f;
  const float turn = static_cast<float>(r.next_u32() & 0xFFFF) / 65536.0f * 6.2831853f;
  const std::uint32_t angle = ps2f::sub(f(turn), 0x40490FDBu);
  const ps2f::SinCos sc = ps2f::sin_cos(angle);
  return {ps2f::add(at.x, ps2f::mul(f(radius), sc.cos)), ps2f::add(at.y, ps2f::mul(f(radius), sc.sin)),
          ps2f::add(at.z, f(-50.0f)), ps2f::kOne};
}

// A running total read as an angle of pi/32768 units.
std::uint32_t total_angle(std::uint16_t total) {
  return ps2f::mul(ps2f::from_i32(static_cast<std::int16_t>(total)), f(3.14159265f / 32768.0f));
}

// The sway: while the water waves, four draws move four running totals on, whose angles
// give the three scale amplitudes and a bob of up to 20.0; a set wave dies away over its
// frames, and the scale is the base plus amplitude times what is left of the wave.
void sway(Frame& fr, GimmickWaterBody& w) {
  if (w.waving != 0) {
    static constexpr std::array<std::uint16_t, 4> kSteps{837, 1110, 564, 1110};
    for (std::size_t i = 0; i < 4; ++i) {
      const std::uint16_t d = fr.host.draw();
      const auto by = static_cast<std::uint16_t>((i == 3 ? d & 0x7Fu : d & 0xFFu) + kSteps[i]);
      w.phases[i] = static_cast<std::uint16_t>(w.phases[i] + by);
    }
    for (std::size_t i = 0; i < 3; ++i) w.sway[i] = sine(total_angle(w.phases[i]));
    w.bob = ps2f::mul(f(20.0f), sine(total_angle(w.phases[3])));
  }
  if (w.period != 0) {
    w.period = ps2f::sub(w.period, w.ratio_b);
    if ((w.period & 0x80000000u) != 0) w.period = 0;
  }
  const std::uint32_t wave = ps2f::mul(w.ratio_a, w.period);
  for (std::size_t i = 0; i < 3; ++i) w.scales[i] = ps2f::add(w.scale, ps2f::mul(w.sway[i], wave));
}

// Heard by the listener: the model's place, heading and scale, and the two lights above it
// shining along its heading.
void sound_and_lights(Frame& fr, GimmickWaterBody& w) {
  if (!fr.heard()) return;
  const std::uint32_t h = w.heading;
  fr.push({.kind = 39,
           .slot = fr.slot,
           .position = fr.g.model_pos,
           .words = {h, w.scales[0], w.scales[1], w.scales[2]}});
  const ps2f::SinCos sc = ps2f::sin_cos(h);
  const std::array<std::uint32_t, 3> angles = gimetc::light_angles({sc.sin, ps2f::neg(sc.cos), 0, 0});
  const std::array<std::uint32_t, 2> lifts{f(30.0f), f(100.0f)};
  for (std::size_t i = 0; i < 2; ++i) {
    w.lights[i].position = raised(fr.body.pos, lifts[i]);
    w.lights[i].angles = angles;
  }
  fr.push({.kind = 1, .slot = fr.slot, .position = fr.body.pos, .lights = w.lights});
}

void perform(Frame& fr, GimmickWaterBody& w) {
  GimmickState& g = fr.g;
  const std::int32_t c = g.clock;
  const ps2f::Vec4 at = fr.body.pos;
  switch (g.phase) {
    case 1:
      if (c == 1) {
        for (const std::int32_t n : {85, 216, 217}) fr.sound(n);
      }
      if (c == 11) fr.push({.kind = 41, .slot = fr.slot, .words = {1, 30, 0x80FFFFFFu, 30}});
      if (c == 61) fr.enter(2);
      break;
    case 2:
      if (c == 1) {
        g.display = {0, 0};
        g.fade = {1, 10};
        w.height = f(-400.0f);
        wave(w, 6.0f, 0.7f, 90.0f);
        fr.sound(215);
        for (GimmickLight& l : w.lights) {
          l.colour = w.colour_flag != 0 ? 0xFF8080u : 0x8080FFu;
          l.radius = f(1500.0f);
          l.radius_sq = f(2250000.0f);
        }
      }
      w.time = ps2f::add(w.time, f(0.0349f));
      approach(w.height, ps2f::add(f(150.0f), ps2f::mul(f(230.0f), sine(ps2f::mul(f(2.0f), w.time)))), f(0.05f));
      w.heading = gimetc::angle_add_wrapped(w.heading, ps2f::mul(f(0.6f), sine(w.time)));
      if (c == 91) fr.enter(3);
      break;
    case 3:
      if (c == 1) w.waving = 1;
      if (w.period == 0 && (fr.cx.random_ref().next_u32() & 7) == 0) {
        const auto n = static_cast<float>((fr.cx.random_ref().next_u32() + 1) % 4);
        wave(w, n, 0.2f, 60.0f);
      }
      approach(w.height, f(150.0f), f(0.05f));
      w.heading = turn_toward(w.heading, g.entry.heading, 128);
      break;
    case 4:
    case 8:
      if (c == 1) wave(w, 7.0f, 0.5f, 90.0f);
      if (c == 31) fr.enter(g.phase + 1);
      break;
    case 6:
      if (c == 1) {
        wave(w, 7.0f, 0.5f, 90.0f);
        fr.sound(104);
      }
      if (c <= 30) w.heading = gimetc::angle_add_wrapped(w.heading, f(0.4189f));
      if (c % 4 == 0 && c <= 28) fr.at(23, raised(at, f(10.0f * static_cast<float>(c) - 100.0f)));
      if (c == 80) fr.enter(7);
      break;
    case 10:
      if (c == 1) wave(w, 3.0f, 0.9f, 180.0f);
      if (c <= 28) {
        approach(w.height, f(-200.0f), f(0.02f));
      } else {
        approach(w.height, f(1800.0f), f(0.08f));
        w.waving = 0;
        for (std::uint32_t& a : w.sway) approach(a, 0, f(0.12f));
      }
      if (c == 31) {
        g.display = {ps2f::kOne, ps2f::kOne};
        g.fade = {2, 60};
        wave(w, 7.0f, 0.7f, 90.0f);
        fr.sound(215);
      }
      if (c >= 6 && c <= 58 && (c - 6) % 4 == 0) fr.at(22, at);
      if (c == 91) {
        fr.push({.kind = 41, .slot = fr.slot, .words = {0, 0x80FFFFFFu, 10, 0}});
        fr.enter(11);
      }
      break;
    default: break;
  }
}

}  // namespace

std::int32_t water_step(Frame& fr) {
  GimmickState& g = fr.g;
  auto& w = std::get<GimmickWaterBody>(g.body);
  if (g.index == 19) return ring_step(fr, w);
  if (g.index != 20) return 0;
  const bool opened = fr.take_opening();
  // 1. A reset asks for the model's look again while it is shown.
  if (g.reset != 0 && g.view != 0) fr.push({.kind = 38, .slot = fr.slot, .value = g.index, .position = fr.body.pos});
  g.reset = 0;
  // 2. On the ground.
  fr.body.pos.z = fr.cx.world_ref().ground_height(fr.body.pos, kEntryGroundMask);
  fr.body.center = fr.body.pos;
  // 3. An opening hit moves a waiting phase on.
  if (opened && (g.phase == 0 || g.phase == 3 || g.phase == 5 || g.phase == 7 || g.phase == 9)) fr.enter(g.phase + 1);
  if (g.phase == 11) {
    const auto place = static_cast<std::uint32_t>(fr.cx.tag_word) << 29 | static_cast<std::uint32_t>(fr.cx.area_code);
    gimetc::record_water_place(fr.cx.save_ref(), place);
    const bool shown = g.view != 0;
    fr.remove();
    if (shown) fr.push({.kind = 2, .slot = fr.slot});
    fr.finish();
    return 1;
  }
  ++g.clock;
  perform(fr, w);
  // 4. The splashes beside it.
  if (g.phase <= 9 && g.clock % 4 == 0) {
    fr.push({.kind = 42,
             .slot = fr.slot,
             .value = 110,
             .position = beside(fr, fr.body.pos),
             .words = {f(3.0f), f(30.0f), 4, 35}});
  }
  // 5. The sway, then what the listener hears and sees of it.
  sway(fr, w);
  g.model_pos = raised(fr.body.pos, ps2f::add(w.height, w.bob));
  sound_and_lights(fr, w);
  g.view = fr.cx.world_ref().on_screen(fr.body.pos) ? 1 : 0;
  return 0;
}

}  // namespace tovel::battle::gimmick::detail
