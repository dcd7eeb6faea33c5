// Zenthra's thunderstorm (act 6, fights 2 to 4): a countdown of flashes, thunder on every
// member or one great strike on the disc, and for the storm's length the core's hits on a
// timetable with flashes, shakes and thunder. The storm's record is copied out of the
// state at the start of each frame and written back at its end.
#include <array>

#include "boss/zenthra/attack_detail.h"
#include "boss/zenthra/detail.h"
#include "tovel/battle/boss/zenthra/attacks.h"
#include "tovel/battle/boss/zenthra/thunder.h"

namespace tovel::battle::zenthra {
namespace {

using attack::bits;
using ps2f::Mat4;
using ps2f::Vec4;

// One row a variant; the columns are the storm_rage counter values on which the core strikes.
constexpr std::array<std::array<std::int32_t, 5>, 3> kStormFrames{{
    {10, 25, 30, 50, 78},
    {5, 20, 40, 55, 80},
    {25, 50, 75, 80, 90},
}};
struct StormFlash {
  std::int32_t frames;
  std::uint32_t colour;
};
// Matched to the strike columns by index, whatever the variant.
constexpr std::array<StormFlash, 5> kStormFlashes{{
    {10, 0x50FFFFFFu}, {10, 0x60FFFFFFu}, {15, 0x30FFFFFFu}, {10, 0x50FFFFFFu}, {5, 0x60FFFFFFu}}};
constexpr Vec4 kStormRaise{0, 0, 0x43FA0000u, ps2f::kOne};  // (0, 0, 500)

struct StormAttacks {
  std::int32_t a, b, c;
};
// Picks the attack for the first two strikes, the next two, and the fifth together with the
// closing one. Fight 2 with variant 2 gives 47, 47, 48, 48, 48 and then 48 at the close.
StormAttacks storm_attacks(std::uint8_t fight, std::uint8_t variant) {
  const std::int32_t a = fight == 1 ? 45 : fight == 2 ? 47 : 77;
  const std::int32_t c = a + 1;
  if (variant == 0) return {a, a, a};
  if (variant == 1) return {a, a, c};
  return {a, c, c};
}
// Whether the row's thunder sound follows it.
bool storm_late(std::uint8_t fight, std::uint8_t variant, std::size_t row) {
  // Fight 1 gets no late thunder from any variant. In variant 1 the second late row moves with the
  // fight: rows 1 and 3 in fight 2, rows 1 and 4 in fight 3.
  const bool late = fight >= 2;
  switch (variant) {
    case 0: return (row == 1 || row == 3) && late;
    case 1: return (row == 1 && late) || (row == 3 && fight == 2) || (row == 4 && fight == 3);
    default: return (row == 0 || row == 3) && late;
  }
}

void storm_hit(const ZenthraSystems& systems, BattleCtx& ctx, std::int32_t attack) {
  boss::LentPart* core = systems.lent_core();
  if (core == nullptr) return;
  // The attack's centre is read inside the callback, so it is taken while as_slot is running for
  // the core's slot.
  detail::as_slot(ctx, systems.core_slot, [&] {
    (void)core->body->hit_party(ctx, std::nullopt, attack::here(ctx),
                                static_cast<std::uint64_t>(static_cast<std::uint32_t>(attack)));
  });
}

// A marker of 0 records that the tint was started and -1 that it was not; step 7 of storm_act
// reads it to decide whether to end the tint.
void storm_fade(BossPart& part, StormConfig& rec, BattleCtx& ctx) {
  rec.fade_marker = -1;
  if (part.tint_switch == 1) {
    ctx.push_command(cmd::TintStart{0x64000000, 15, 15, 0x7E15});
    rec.fade_marker = 0;
  }
}

// The record from the tables of the fight's rows; the fade marker is the act's own.
void storm_refill(StormConfig& rec, std::uint8_t rows, std::int8_t variant) {
  if (variant == -1) return;
  // The table record replaces the whole struct, so without this the marker storm_fade has just set
  // would be lost.
  const std::int32_t marker = rec.fade_marker;
  rec = storm_config(rows, static_cast<std::uint8_t>(variant));
  rec.fade_marker = marker;
}

// Step 0; false when the frame ends before the record is written back.
bool storm_begin(BossPart& part, ZenthraState& state, StormConfig& rec, const ZenthraSystems& systems,
                 BattleCtx& ctx) {
  const std::uint8_t f = state.fight;
  // The final flag waits for neither the core nor the Mobbles, and uses the rows of fight 2
  // whatever the fight.
  if (attack::final_flag(state)) {
    storm_fade(part, rec, ctx);
    attack::set_step(part, 1);
    busy_on(part, ctx);
    attack::set_shake(state, 30, 30, 20);
    storm_refill(rec, 2, state.storm_variant);
    return true;
  }
  if (f == 1) {
    // The Mobbles still busy: the frame ends here.
    if (!attack::core_idle(systems)) return false;
    parts_mode(systems, ctx, 8);
    storm_fade(part, rec, ctx);
    attack::set_step(part, 1);
    attack::set_counter(part, 0);
    busy_on(part, ctx);
    attack::set_shake(state, 30, 30, 20);
    storm_refill(rec, 1, state.storm_variant);
    return true;
  }
  // While the core is busy the step stays 0, yet the shake and the record below are set again on
  // every waiting frame and written back.
  if (attack::core_idle(systems)) {
    busy_on(part, ctx);
    parts_mode(systems, ctx, 8);
    storm_fade(part, rec, ctx);
    attack::set_step(part, 1);
  }
  attack::set_shake(state, 30, 30, 20);
  storm_refill(rec, f, state.storm_variant);
  return true;
}

// Splits the act: variant 2 sets its own camera and goes to step 50, the others go to step 2 with
// a camera distance chosen by the disc's level. Both ways meet again at step 3.
void storm_aim(BossPart& part, ZenthraState& state, const StormConfig& rec, const ZenthraSystems& systems,
               BattleCtx& ctx) {
  const std::uint8_t f = state.fight;
  const DiscState& disc = *systems.disc;
  const bool final = attack::final_flag(state);
  if (rec.variant == 2) {
    attack::set_step(part, 50);
    part.set_view_mode(ctx, 5);
    const Camera& camera = ctx.boss_context()->camera;
    const Mat4 m = Mat4::rotate_z(Mat4::rotate_x(Mat4::identity(), bits(f == 1 ? 0.7f : 0.6f)), camera.angles().z);
    // The arm is tilted, turned to the camera's present z angle and added to the disc, so the eye
    // stays on the side the camera already faces.
    const Vec4 eye = boss_detail::add_xyz(disc.position, Mat4::apply(m, {0, bits(f == 1 ? 3800.0f : 3500.0f), 0, ps2f::kOne}));
    if (attack::camera_on(part)) {
      part.view.view.look_at = f == 1 ? attack::here(ctx) : disc.position;
      part.view.view.point = eye;
    }
    attack::set_counter(part, 0);
    return;
  }
  attack::set_step(part, 2);
  // Stays empty when a later fight's disc is on a level not listed, and the view mode is then left
  // as it was. Fight 2 always gets a distance, for example 2500 on level 2.
  std::optional<std::uint32_t> d;
  if (f == 2) {
    d = bits(disc.level == 1 ? 6000.0f : disc.level == 2 ? 2500.0f : 4500.0f);
  } else if (f == 1) {
    d = bits(disc.level == disc.top ? 3000.0f : 4000.0f);
  } else if (disc.level == 1) {
    d = distance_plus(ctx, ctx.current, disc.position, bits(final ? 2000.0f : 1800.0f));
  } else if (disc.level == 2 || disc.level == (final ? 4 : 3)) {
    d = distance_plus(ctx, ctx.current, disc.position, bits(2000.0f));
  }
  if (d) part.set_view_mode_with(ctx, 3, *d);
}

void storm_strikes(BossPart& part, ZenthraState& state, const StormConfig& rec, const ZenthraSystems& systems,
                   BattleCtx& ctx) {
  const std::uint8_t f = state.fight;
  const DiscState& disc = *systems.disc;
  // 1.
  if (f == 1) {
    ctx.push_command(cmd::CueAt{disc.position, 41});
  } else {
    ctx.push_command(cmd::Cue{41});
  }
  // 2.
  for (std::size_t i = 0; i < 3; ++i) {
    // A null here leaves that place without a bolt.
    const Chara* m = attack::living_member(ctx, i);
    if (m == nullptr) continue;
    const Vec4 at = m->pos;
    (void)thunder_at(part, ctx, at, {rec.length, 50, 3}, rec.member, std::nullopt);
    if (rec.variant == 0) {
      // The effect number carries the length in its upper half: a length of 100 gives 15 + 6553600
      // = 6553615.
      ctx.start_effect(15u + 65536u * static_cast<std::uint32_t>(rec.length), EffectPlacement::at(at), EffectKey{});
    }
  }
  // 3.
  if (rec.variant == 1) {
    (void)thunder_at(part, ctx, disc.position, {rec.length, rec.big_radius, rec.big_bolts}, rec.big, kStormRaise);
  }
  // 4.
  attack::set_step(part, 3);
}

// Tests exact counter values, so it has to run once for every frame of the storm. The halfway
// shake comes last and uses whole division: a length of 61 puts it on frame 30.
void storm_shake_table(ZenthraState& state, const StormConfig& rec, std::int32_t c) {
  if (rec.variant == 2) {
    if (c < 5) attack::set_shake(state, 30, 30, 400);
    if (c == 10) attack::set_shake(state, 10, 10, 200);
    if (c == 20) attack::set_shake(state, 10, 10, 100);
  } else if (state.fight >= 2 && c == 30) {
    attack::set_shake(state, 10, 10, 20);
  }
  if (c == rec.length / 2) attack::set_shake(state, 30, 30, 40);
}

// Step 3: the storm itself.
void storm_rage(BossPart& part, ZenthraState& state, const StormConfig& rec, const ZenthraSystems& systems,
                BattleCtx& ctx) {
  const std::uint8_t f = state.fight;
  const std::int32_t c = part.act_counter();
  // 1. (2. is the write-back at the frame's end.)
  storm_shake_table(state, rec, c);
  // 3.
  const StormAttacks attacks = storm_attacks(f, rec.variant);
  // Without a variant the record is blank and its variant field would pick a table row that was
  // never chosen, so the timed strikes are left out.
  if (state.storm_variant != -1) {
    const std::array<std::int32_t, 5> row_attacks{attacks.a, attacks.a, attacks.b, attacks.b, attacks.c};
    // Fight 1 with variant 2 sounds this cue once a strike, all other pairings twice.
    const int rumbles = rec.variant == 2 && f == 1 ? 1 : 2;
    for (std::size_t row = 0; row < 5; ++row) {
      // Equality, not a threshold: each row fires once as the counter passes it.
      if (kStormFrames[rec.variant][row] != c) continue;
      ctx.push_command(cmd::Kind6{kStormFlashes[row].frames, static_cast<std::int32_t>(kStormFlashes[row].colour)});
      storm_hit(systems, ctx, row_attacks[row]);
      for (int k = 0; k < rumbles; ++k) ctx.push_command(cmd::Cue{68});
      ctx.push_command(cmd::CueByte{39, 65});
      if (storm_late(f, rec.variant, row)) ctx.push_command(cmd::Cue{41});
    }
  }
  // 4.
  if (c == rec.length) {
    ctx.push_command(cmd::Kind6{10, static_cast<std::int32_t>(0x08FFFFFFu)});
    // The closing strike is separate from the five rows and comes even when there is no variant.
    storm_hit(systems, ctx, attacks.c);
    ctx.push_command(cmd::Cue{68});
    ctx.push_command(cmd::CueByte{35, 45});
    if (f >= 2) {
      ctx.push_command(cmd::Cue{41});
      ctx.push_command(cmd::CueByte{56, 60});
    }
  }
  // 5. The remainder keeps the draw's sign: numbers 51 to 89.
  if (c != 0 && c % 5 == 0) {
    // One draw every fifth frame, none on frame 0; a remainder of -7 gives 63.
    const std::int32_t r = attack::signed_draw(ctx.random());
    ctx.push_command(cmd::CueByte{70, static_cast<std::uint8_t>(70 + r % 20)});
    ctx.push_command(cmd::Cue{94});
  }
  // 6.
  attack::shake_by(part, state, ctx);
  attack::set_counter(part, static_cast<std::uint16_t>(c + 1));
  // Tests the counter from before the step up, so the storm ends on the very frame of its closing
  // strike.
  if (c == rec.length) {
    // The wait after the storm counts its own frames.
    attack::set_step(part, 4);
    attack::set_counter(part, 0);
  }
}

// Step 50: variant 2's camera on the disc, and its great strike.
void storm_watch(BossPart& part, ZenthraState& state, const StormConfig& rec, const ZenthraSystems& systems,
                 BattleCtx& ctx) {
  const std::uint8_t f = state.fight;
  const DiscState& disc = *systems.disc;
  // 1.
  const Vec4 offset = f == 1 ? Vec4{0, bits(-2.5f), bits(-18.0f), ps2f::kOne} : Vec4{0, bits(-8.0f), bits(-4.0f), ps2f::kOne};
  const std::uint32_t lift = bits(f == 1 ? 10.0f : 5.0f);
  // 2.
  const Camera& camera = ctx.boss_context()->camera;
  const CameraState& preset = camera.selected();
  // The offset is turned by the camera's z angle, so it keeps its direction relative to the view;
  // the lift below raises only the point looked at.
  const Vec4 eye = boss_detail::add_xyz(preset.eye, Mat4::apply(Mat4::rotate_z(Mat4::identity(), camera.angles().z), offset));
  if (attack::camera_on(part) && part.view.mode == 5) {
    Vec4 target = preset.target;
    target.z = ps2f::add(target.z, lift);
    part.view.view.look_at = target;
    part.view.view.point = eye;
  }
  // 3.
  if (!flash_countdown(part, f, ctx)) return;
  // Reached only when the countdown has ended; until then each frame just renews the camera. This
  // strike stands in for storm_strikes, which variant 2 does not pass through.
  attack::set_step(part, 3);
  (void)thunder_at(part, ctx, disc.position, {rec.length, rec.big_radius, rec.big_bolts}, rec.big, kStormRaise);
  if (f == 1) ctx.push_command(cmd::CueAt{disc.position, 41});
}

}  // namespace

// The steps run 0, 1, then 2 or 50, then 3, 4, 7, 8 and 9. The helpers work on the local record,
// so a path that has changed it must leave by break, not return, to reach the write-back.
void storm_act(BossPart& part, ZenthraState& state, const ZenthraSystems& systems, BattleCtx& ctx) {
  const bool final = attack::final_flag(state);
  // A state without a variant runs on a blank record.
  StormConfig rec = state.storm_variant == -1 ? StormConfig{} : state.storm;
  switch (part.act_step()) {
    case 0:
      // Nothing has been changed in the record on this path, so skipping the write-back loses
      // nothing.
      if (!storm_begin(part, state, rec, systems, ctx)) return;
      break;
    case 1:
      if (!final && !attack::core_withdrawn(systems)) break;
      storm_aim(part, state, rec, systems, ctx);
      break;
    case 2:
      // The countdown runs on while the camera settles, and starts over when it ends early.
      if (flash_countdown(part, state.fight, ctx) && attack::camera_settled(part)) {
        storm_strikes(part, state, rec, systems, ctx);
      }
      break;
    case 3: storm_rage(part, state, rec, systems, ctx); break;
    case 4: {
      const std::uint16_t c = part.act_counter();
      attack::set_counter(part, static_cast<std::uint16_t>(c + 1));
      // Counted from 0, the wait takes 31 frames.
      if (c == 30) attack::set_step(part, 7);
      break;
    }
    case 7:
      if (!final) parts_mode(systems, ctx, 7);
      // Mode 6 follows variant 2's own camera, mode 4 the distance view of the others.
      part.set_view_mode(ctx, rec.variant == 2 ? 6 : 4);
      attack::set_step(part, 8);
      // With the marker at -1, when no tint was started, no end is sent; clearing it afterwards
      // keeps the end from being sent twice.
      if (rec.fade_marker >= 0 && rec.fade_marker <= 3 && part.tint_switch != 0) {
        ctx.push_command(cmd::TintEnd{0x64000000, 35});
      }
      rec.fade_marker = -1;
      break;
    case 8:
      if (attack::camera_settled(part)) attack::set_step(part, 9);
      break;
    case 9:
      attack::end_with_core(part, systems, ctx, final);
      break;
    case 50: storm_watch(part, state, rec, systems, ctx); break;
    default: break;
  }
  // With no variant this stores the blank record over the old one, altered at most in its fade
  // marker.
  state.storm = rec;
}

}  // namespace tovel::battle::zenthra
