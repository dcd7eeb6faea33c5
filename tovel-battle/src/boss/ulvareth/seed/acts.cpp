// A thrown seed's frame, as the first form steps it out of its slot: its flight and
// bounces, the countdown with its after-images, the burst with its chain, and the
// shrinking of a seed beaten to nothing.
#include <algorithm>
#include <cstring>

#include "boss/boss_detail.h"
#include "boss/ulvareth/seed/detail.h"
#include "tovel/battle/boss/arena.h"
#include "tovel/battle/boss/systems.h"
#include "tovel/battle/boss/ulvareth/first.h"
#include "tovel/battle/boss/ulvareth/small.h"
#include "tovel/battle/battle_world.h"
#include "tovel/battle/geometry.h"
#include "tovel/battle/scene.h"
#include "tovel/data/fatal.h"

namespace tovel::battle::ulvareth::seed {

namespace {

using boss_detail::bits;
// Steps one seed per call, with ctx.current switched to the seed's slot while it runs. The act
// chooses the work: a thrown seed falls and bounces until it is slow enough to root, a rooted one
// counts down, a bursting one waits for its mark and then strikes, and a dying one fades. A seed
// over a hole sinks instead of rooting. The ways out meet in detail::remove, which sets hold, and
// step leaves a held seed untouched until it is thrown again.
constexpr std::uint32_t kFallFloor = bits(7.0f), kGroundHeight = bits(75.0f), kLandHeight = bits(50.0f);
constexpr std::uint32_t kRayAbove = bits(100.0f), kRayBelow = bits(100.0f);
constexpr std::uint32_t kGroundMask = 0x20000000u;
constexpr std::uint32_t kDamping = bits(0.8f), kSlowest = bits(4.0f), kRebound = bits(-0.5f), kRestSpeed = bits(16.0f);
constexpr std::uint32_t kGravity = bits(4.0f), kRestPitch = 0x3FC90FDBu;  // 1.5707964
constexpr std::uint32_t kSinkStep = 0x3D888889u;                          // 1/15
constexpr std::uint32_t kShrinkStep = 0x3D088889u;                        // 1/30
constexpr std::int16_t kSeedStunFrames = 61;
constexpr std::uint64_t kSeedBurstAttack = 31;
constexpr std::uint8_t kMarkObject = 26;
constexpr std::uint32_t kMarkStart = bits(1000.0f);

// Reads whatever slot is current, so it finds the seed only while run has ctx.current switched
// over.
Chara& seed_slot(BattleCtx& ctx) { return ctx.scene->at(ctx.current); }
ps2f::Vec4 seed_unit_w() { return {0, 0, 0, ps2f::kOne}; }

// Fade and its base are kept equal, so every change of fade in these acts goes through here.
void set_fades(BossPart& part, std::uint32_t value) {
  part.fade = value;
  part.fade_base = value;
}

// Keeps 0.8 of the spin and drops small rests to zero: 20 gives 16 and stays, 18 gives 14 after
// truncation and becomes 0. Without the cut-off a slow spin would linger over many bounces.
std::uint16_t damped_spin(std::uint16_t spin) {
  const std::int32_t v = ps2f::to_i32(ps2f::mul(kDamping, ps2f::from_i32(spin)));
  return v > 15 ? static_cast<std::uint16_t>(v) : 0;
}
// Works on the size but keeps the sign: -10 becomes -8, while 4.5 would become 3.6 and is set to
// 0.
std::uint32_t damped_lane(std::uint32_t lane) {
  const std::uint32_t v = ps2f::mul(lane, kDamping);
  return ps2f::lt(ps2f::abs(v), kSlowest) ? 0 : v;
}
// Adds in 16-bit angle units, where 32768 stands for pi, and the narrowing wraps the sum. An angle
// of 24576 plus a spin of 16384 is 40960, which wraps to -24576, or -3/4 pi.
std::uint32_t spun(std::uint32_t radians, std::uint16_t spin) {
  const auto a = static_cast<std::int16_t>(spin + radians_to_angle(radians));
  return ps2f::div(ps2f::mul(boss_detail::kPiBits, ps2f::from_i32(a)), bits(32768.0f));
}

// Act 3; false when the frame ends with the seed over a hole.
bool fly(BossPart& part, Seed& seed, BattleCtx& ctx) {
  // 1.
  (void)boss::count_up(part);
  // 2.
  if (seed.sinking != 0) {
    // A sinking seed loses a fifteenth of its fade per frame and skips gravity and bouncing. When
    // nothing is left it is removed.
    const std::uint32_t f = ps2f::sub(part.fade, kSinkStep);
    if (ps2f::lt(0, f)) {
      set_fades(part, f);
    } else {
      detail::remove(part, seed, ctx);
      set_fades(part, 0);
    }
    return true;
  }
  // 3.
  ps2f::Vec4& v = part.act_vector;
  Chara& me = seed_slot(ctx);
  // A landing needs a downward speed above 7 at a height of 75 or less. A seed that has just
  // rebounded moves upwards, so it does not land again on the next frame though it is still low.
  if (ps2f::lt(v.z, 0) && ps2f::lt(kFallFloor, ps2f::abs(v.z)) && ps2f::le(me.pos.z, kGroundHeight)) {
    me.pos.z = kLandHeight;
    ctx.push_command(cmd::CueAtByte{me.pos, 65, 65});
    const ps2f::Vec4 from{me.pos.x, me.pos.y, ps2f::add(kLandHeight, kRayAbove), ps2f::kOne};
    const ps2f::Vec4 to{me.pos.x, me.pos.y, ps2f::sub(kLandHeight, kRayBelow), ps2f::kOne};
    // The ray runs from height 150 down to -50. A negative distance means no ground was met;
    // without a world the ground is taken to be there.
    const bool ground = ctx.world == nullptr || !ps2f::lt(ctx.world->ray_distance(from, to, kGroundMask, false), 0);
    if (!ground) {
      seed.sinking = 1;
      // False makes step stop before the move, so the seed stays at the landing height for this
      // frame and starts to sink on the next.
      return false;
    }
    seed.spin_x = damped_spin(seed.spin_x);
    seed.spin_z = damped_spin(seed.spin_z);
    v.x = damped_lane(v.x);
    v.y = damped_lane(v.y);
    v.z = ps2f::mul(kRebound, v.z);
    // Half the speed comes back, so a landing at 60 rebounds at 30 and flies on, while one at 20
    // would rebound at 10, under the limit of 16, and roots. The early return keeps gravity from
    // being added to the cleared vector.
    if (ps2f::lt(ps2f::abs(v.z), kRestSpeed)) {
      v = seed_unit_w();
      part.rotation.x = 0;
      part.rotation.y = kRestPitch;
      enter_act(part, seed, ctx, kRootAct, seed_unit_w());
      return true;
    }
  }
  // 4.
  v.z = ps2f::sub(v.z, kGravity);
  part.rotation.x = spun(part.rotation.x, seed.spin_x);
  part.rotation.z = spun(part.rotation.z, seed.spin_z);
  return true;
}

// The after-image of a rooted seed: its clip, enlarged and fading away.
void push_after_image(BossPart& part, BattleCtx& ctx) {
  const Chara& me = seed_slot(ctx);
  const ps2f::Vec4 p{me.pos.x, me.pos.y, ps2f::add(me.pos.z, bits(50.0f)), me.pos.w};
  const ps2f::Vec4& r = part.rotation;
  const std::uint32_t three = bits(3.0f), nine = bits(9.0f);
  cmd::Kind30 image{"ANM_ex8aseed", {}};
  // motion.frame carries eight fraction bits, so the shift passes on the whole frame.
  image.words = {static_cast<std::uint32_t>(ctx.current), p.x, p.y, p.z, p.w, r.x, r.y, r.z, r.w,
                 part.motion.frame >> 8, three, three, three, ps2f::kOne, nine, nine, nine, ps2f::kOne,
                 0x005050FFu, bits(100.0f), 0, 0, ps2f::kOne, 0xBD088889u, bits(30.0f)};
  ctx.push_command(std::move(image));
}

void count_down(BossPart& part, Seed& seed, const first::FirstForm& form, BattleCtx& ctx) {
  // 1.
  const Chara& me = seed_slot(ctx);
  cmd::Kind37 mark;
  mark.selector = 1;
  const std::array<std::uint32_t, 4> lanes{me.pos.x, me.pos.y, ps2f::add(me.pos.z, bits(100.0f)), me.pos.w};
  std::memcpy(mark.block.data(), lanes.data(), 16);
  mark.word = ctx.current;
  // Adding 29 before dividing rounds up to whole thirties, given that the conversion truncates: 31
  // shows 2, 30 and 1 show 1, and 0 shows 0. The mark is pushed before the pause test, so it stays
  // visible while the countdown stands still.
  mark.last = ps2f::to_i32(ps2f::div(ps2f::from_i32(seed.countdown + 29), bits(30.0f)));
  ctx.push_command(mark);
  // 2.
  if (form.seeds_paused != 0) return;
  // 3.
  const std::int32_t old = seed.countdown--;
  // Tests the value from before the decrement: a countdown of 1 passes once more and the burst
  // starts on the following frame. The bursting flag keeps the act from being set twice.
  if (old <= 0) {
    detail::glow_off(seed, ctx);
    if (seed.bursting == 0) {
      seed.bursting = 1;
      part.set_act(ctx, kBurstAct, 3, true);
    }
    return;
  }
  // 4.
  if (seed.pulse == 0 || --seed.pulse != 0) return;
  push_after_image(part, ctx);
  // The gap shrinks with the countdown: 150 left gives 30 frames, 100 gives 20, and 40 would give
  // 8 but is held at 10. The lower bound also keeps pulse from reaching 0, which would stop the
  // after-images.
  seed.pulse = std::max(seed.countdown * 30 / 150, 10);
}

// Three stages: spawn the mark, wait until it is gone and set off the effect and the chain, then
// 15 counts later strike and remove the seed.
void burst(BossPart& part, Seed& seed, first::FirstForm& form, BattleCtx& ctx) {
  Chara& me = seed_slot(ctx);
  switch (part.act_step()) {
    case 0: {
      const Mark m{me.pos, kMarkStart, 0, kMarkStart};
      seed.blast_object = part.pool.spawn(ctx, 9, PoolBlueprint::of_type(kMarkObject), SmallObject::of_mark(m), me.pos,
                                          seed_unit_w());
      seed.blast_wait = 1;
      boss::set_stage(part, 1);
      return;
    }
    case 1: {
      // The index alone is not enough to wait on; blast_wait says that the object was spawned by
      // this burst.
      if (seed.blast_wait == 1 && boss::ObjectRef::to(seed.blast_object).live(part.pool)) return;
      seed.blast_wait = 0;
      std::array<std::uint8_t, 48> placement{};
      const std::array<std::uint32_t, 12> words{1,       ps2f::kOne, bits(4.0f), bits(15.0f),
                                                me.pos.x, me.pos.y,   me.pos.z,   me.pos.w,
                                                part.act_vector.x, part.act_vector.y, part.act_vector.z,
                                                part.act_vector.w};
      std::memcpy(placement.data(), words.data(), 48);
      ctx.push_effect(placement, ps2f::kOne);
      ctx.push_command(cmd::CueAtByte{me.pos, 35, 53});
      first::chain_burst(form, seed.index, me.center, ctx);
      boss::set_stage(part, 2);
      part.disable_hits(ctx);
      part.collision = 0;
      return;
    }
    case 2:
      if (boss::count_up(part) != 15) return;
      (void)boss::hit_party(part, ctx, std::nullopt, seed_slot(ctx).pos, kSeedBurstAttack);
      // Comes after the blow, since it hides the seed and sets hold, and step no longer runs a
      // held seed.
      detail::remove(part, seed, ctx);
      return;
    default: return;
  }
}

// Leaves the scene's list and stops colliding on the first frame, then fades by a thirtieth per
// frame. A fade of exactly 0 is still stored; removal waits for the first value below it.
void shrink(BossPart& part, Seed& seed, BattleCtx& ctx) {
  if (part.act_step() == 0) {
    if (ctx.scene->contains(ctx.current)) ctx.scene->delist(ctx.current);
    ctx.push_command(cmd::Kind17{});
    part.collision = 0;
    boss::set_stage(part, 1);
    return;
  }
  const std::uint32_t f = ps2f::sub(part.fade, kShrinkStep);
  if (ps2f::lt(f, 0)) {
    detail::remove(part, seed, ctx);
    set_fades(part, 0);
  } else {
    set_fades(part, f);
  }
}

// Holds the speed at 0 while stunned and lifts the stun on the 61st stunned frame in a row. A new
// stun during that time does not restart the count, since only a frame without stun clears it.
void seed_latch(BossPart& part) {
  if (part.stun == 0) {
    part.stun_counter = 0;
    return;
  }
  part.speed = 0;
  if (++part.stun_counter >= kSeedStunFrames) {
    part.stun_counter = 0;
    part.stun = 0;
  }
}

}  // namespace

void run(BossPart& form_part, first::FirstForm& form, std::size_t index, BattleCtx& ctx) {
  if (index >= form.seeds.entries.size()) tovel::fatal("a seed index outside the first form's list");
  // The seed is stepped where it lies in the list: the chain it may set off skips it by
  // its index, as it would skip the stand-in left in its place.
  boss::LentPart& taken = form.seeds.entries[index];
  const Slot was = ctx.current;
  // The helpers find the seed through ctx.current, so it has to be swapped before step and put
  // back after, or the form's own work would go on in the seed's slot.
  ctx.current = taken.slot;
  step(form_part, form, taken, ctx);
  ctx.current = was;
}

void step(BossPart& /*form_part*/, first::FirstForm& form, boss::LentPart& taken, BattleCtx& ctx) {
  BossPart& part = taken.body->part;
  Seed& seed = state_of(taken);
  // A removed seed stays in the list with hold set and costs nothing until seed_throw clears it.
  if (part.hold != 0) return;
  if (ctx.current >= ctx.scene->slot_count()) tovel::fatal("a seed slot past the scene");
  // The seed's own marks fade in its pool.
  part.pool.step_kind9(ctx, false, part, nullptr, small_object::step_pooled);
  // 1.
  frame::aim(part, ctx);
  // 2.
  seed_latch(part);
  // 3.
  bool moves = true;
  // The act is read once, so a seed that roots or starts its burst here begins the new act's work
  // on the next frame. Acts not listed, such as the flinches, just play their clip.
  switch (part.act) {
    case kThrowAct: moves = fly(part, seed, ctx); break;
    case kRootAct: count_down(part, seed, form, ctx); break;
    case kBurstAct: burst(part, seed, form, ctx); break;
    case kDyingAct: shrink(part, seed, ctx); break;
    default: break;
  }
  if (!moves) return;
  // 4.
  frame::move_part(part, ctx);
  // The body follows the slot only while the seed collides, and after the move, so it holds this
  // frame's position.
  if (part.collision != 0) seed.body.position = seed_slot(ctx).pos;
  // 5.
  if (part.shown != 0) {
    part.motion_ended = part.motion.step() ? 1 : 0;
    part.update_view(ctx);
  }
  // 6.
  seed_slot(ctx).event_mark = 0;
}

}  // namespace tovel::battle::ulvareth::seed
