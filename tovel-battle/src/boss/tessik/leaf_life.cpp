// A Tessik leaf's life after its spawn: armed at its station, hanging on the boss, dropped
// beside it to burn its fuse, and gone by its burst, an explosion, the party or a retreat;
// the orders Tessik gives it and its reaction to the party's blows.
#include <algorithm>
#include <cstring>

#include "boss/boss_detail.h"
#include "tovel/battle/boss/arena.h"
#include "tovel/battle/boss/ctx.h"
#include "tovel/battle/boss/state_hash.h"
#include "tovel/battle/boss/tessik/leaf.h"
#include "tovel/battle/chara.h"
#include "tovel/battle/party.h"
#include "tovel/battle/scene.h"
#include "tovel/data/fatal.h"
#include "tovel/data/libm.h"

namespace tovel::battle::tessik {

namespace {

using boss_detail::bits;
constexpr std::uint16_t kLeafHeld = 3;
// At the 30 frames per second that the shown countdown assumes, the fuse lasts 15 seconds.
constexpr std::int32_t kFuseFrames = 450;
constexpr std::uint32_t kDropSide = bits(137.6f);
constexpr std::uint32_t kGlowTop = 0x42C80000u;   // 100.0
constexpr std::uint32_t kFloorTop = 0x42480000u;  // 50.0

// The burst's ramps: its glow fades from 0.8 after 60 frames, then its body from 1.0.
constexpr FadeRamp kGlowRamp{bits(0.8f), bits(0.8f), bits(-0.05f), bits(60.0f), bits(5.0f), 0};
constexpr FadeRamp kBodyRamp{bits(1.0f), bits(0.8f), bits(-0.05f), bits(60.0f), bits(5.0f), 0};

// Fetches the character anew by slot and stops the program if the slot is past the scene's end.
Chara& leaf_chara(BattleCtx& ctx, Slot slot) {
  if (slot >= ctx.scene->slot_count()) tovel::fatal("a leaf whose slot left the scene");
  return ctx.scene->at(slot);
}

boss::LentPart& leaf_at(LeafList& leaves, std::size_t index) {
  if (index >= leaves.entries.size()) tovel::fatal("index out of bounds: a leaf past Tessik's leaf list");
  return leaves.entries[index];
}

// Runs fn with another slot as the current one and then puts the old one back. Calls may nest: an
// order runs in the leaf's slot and switches to the leader's for check_landed.
template <class Fn>
void with_slot(BattleCtx& ctx, Slot slot, Fn&& fn) {
  const Slot kept = ctx.current;
  ctx.current = slot;
  fn();
  ctx.current = kept;
}

void leaf_act(boss::LentPart& leaf, BattleCtx& ctx, std::int16_t act, std::uint16_t mode) {
  leaf.body->part.set_act(ctx, act, mode, true);
}

// Effect kind 7's leading words.
class LeafPayload {
 public:
  LeafPayload& word(std::uint32_t v) { return at(4, &v, 4); }
  // Exactly 8 bytes are copied, so Slot has to be that wide.
  LeafPayload& slot(Slot v) { return at(8, &v, 8); }
  LeafPayload& vec(const ps2f::Vec4& v) { return word(v.x).word(v.y).word(v.z).word(v.w); }
  void push(BattleCtx& ctx) const { ctx.push_effect7(bytes_); }

 private:
  LeafPayload& at(std::size_t align, const void* v, std::size_t n) {
    // Rounds the write position up to the value's alignment. A slot after a single word goes to
    // offset 8, not 4, and the gap stays zero. The order of the chained calls therefore fixes the
    // layout.
    used_ = (used_ + align - 1) / align * align;
    if (used_ + n > bytes_.size()) tovel::fatal("a leaf effect past its 48 bytes");
    std::memcpy(bytes_.data() + used_, v, n);
    used_ += n;
    return *this;
  }
  std::array<std::uint8_t, 48> bytes_{};
  std::size_t used_ = 0;
};

void attach_effects(BattleCtx& ctx, Slot slot) {
  for (const std::uint32_t variant : {0u, 256u}) LeafPayload{}.word(1).slot(slot).word(variant).slot(slot).word(variant).push(ctx);
}
void end_marker(BattleCtx& ctx, Slot slot) { LeafPayload{}.word(2).word(1).slot(slot).word(2).push(ctx); }
// Keeps the full value in the state but sends only its low byte.
void effects_to(LeafState& s, BattleCtx& ctx, Slot slot, std::int32_t v) {
  s.effects_state = v;
  ctx.push_effect7_pair(slot, static_cast<std::uint8_t>(v));
}

void clear_pending_hit(Chara& c) {
  c.affect_kind = 0;
  c.affect_amount = 0;
  c.affect_skill = 0;
  c.affect_extra = 0;
}

// Resets the countdown but leaves blink_direction as it was. The glow and scale steps set here are
// replaced on the first burning frame, since burn_fuse derives them anew while blink_period is not
// 0.
void start_fuse(LeafState& s) {
  s.blink_countdown = s.blink_period = 30;
  s.fuse = kFuseFrames;
  s.glow = s.glow_floor = 0;
  s.glow_step = ps2f::div(kGlowTop, ps2f::from_i32(kFuseFrames));
  s.order_word = 0;
  s.burst = 0;
  s.scale = ps2f::kOne;
  s.scale_step = ps2f::div(ps2f::kOne, ps2f::from_i32(kFuseFrames));
}

// The burst or explosion shows through its ramps; its hit is over.
void set_off(LeafState& s, BattleCtx& ctx, Slot slot) {
  s.burst = 1;
  ctx.scene->delist(slot);
  s.burst_factor = ps2f::kOne;
  s.burst_values.ramps = {kGlowRamp, kBodyRamp};
  if (s.lit != 0) effects_to(s, ctx, slot, 1);
  clear_pending_hit(leaf_chara(ctx, slot));
}

// The leaf is done: held, counted by the boss unless it is in its second phase, off the
// lists.
void finish(boss::LentPart& leaf, LeafList& leaves, BossPart& boss, LeafBoss& owner, BattleCtx& ctx) {
  LeafState& s = leaf_of(leaf);
  // The hold is set before check_landed is called, so the boss already finds this leaf halted
  // there.
  leaf.body->part.hold = 1;
  if (owner.words().drained == 0) with_slot(ctx, s.leader, [&] { owner.check_landed(boss, leaves, ctx); });
  ctx.scene->delist(leaf.slot);
  s.burst = 0;
}

void drop(boss::LentPart& leaf, BattleCtx& ctx) {
  LeafState& s = leaf_of(leaf);
  BossPart& part = leaf.body->part;
  // 1. and 2.
  start_fuse(s);
  leaf_act(leaf, ctx, 22, kLeafHeld);
  // Act 19 got here because its clip ended; the flag is cleared so that it does not carry over
  // into act 22.
  part.motion_ended = 0;
  // 3. Even leaves to one side of the facing line, odd ones to the other.
  const bool even = s.number % 2 == 0;
  const std::uint32_t d = even ? ps2f::neg(kDropSide) : kDropSide;
  const std::uint32_t facing = part.rotation.z;
  // The offset lies along the cosine and sine of the facing angle. At angle 0 an even leaf moves
  // by -137.6 on x and an odd one by +137.6.
  const ps2f::Vec4 v{ps2f::mul(d, libm::cosf(facing)), ps2f::mul(d, libm::sinf(facing)), 0, ps2f::kOne};
  Chara& c = leaf_chara(ctx, leaf.slot);
  const ps2f::Vec4 p = ps2f::Vec4::add(ctx.image(c.pos), v);
  // The position takes the wrapped point while the center keeps the point before wrapping.
  c.pos = ctx.wrap(p);
  c.center = p;
  // 4. to 6.
  part.motion.set(even ? "ANM_ex31lea0" : "ANM_ex31lea1", ctx.anim_lookup);
  LeafPayload{}.word(5).vec(c.pos).push(ctx);
  ctx.push_command(cmd::CueAtByte{c.pos, 56, 72});
  if (s.lit != 0) effects_to(s, ctx, leaf.slot, 0);
  // Arming alone does not enlist the leaf; it joins the scene's lists here, once it stands at its
  // final place.
  ctx.scene->enlist(leaf.slot);
}

bool members_standing(const BattleCtx& ctx) { return !ctx.party_all_down(); }

void burn_fuse(boss::LentPart& leaf, BossPart& boss, LeafBoss& owner, BattleCtx& ctx) {
  LeafState& s = leaf_of(leaf);
  BossPart& part = leaf.body->part;
  const Slot slot = leaf.slot;
  // While the boss pauses, the whole party is down or suppress is set, nothing below runs: the
  // fuse, the blinking and the shown seconds all stand still.
  if (owner.words().pause != 0 || !members_standing(ctx) || ctx.suppress != 0) return;
  // 1. The blinks come faster as the fuse burns down.
  if (s.burst == 0) {
    const std::uint16_t counter = part.act_counter();
    // The timer packs the act's counter in its high 16 bits and its step in the low 16. Only the
    // counter moves, wrapping from 65535 to 0 without touching the step.
    part.act_timer = static_cast<std::int32_t>(std::uint32_t{static_cast<std::uint16_t>(counter + 1)} << 16 |
                                               part.act_step());
    const std::int32_t before = s.blink_countdown--;
    // The test uses the countdown before the decrement, so a period of 30 flips the direction on
    // the 31st frame.
    if (before <= 0) {
      s.blink_countdown = 0;
      s.blink_direction ^= 1;
      // The period is a fifteenth of the fuse left: 420 frames give 28. Below 15 it becomes 0, and
      // the direction then flips on every frame.
      s.blink_period = s.blink_countdown = s.fuse * 30 / kFuseFrames;
      cmd::Kind31 flash;
      flash.word = slot;
      const std::uint32_t one = ps2f::kOne;
      flash.values = {part.motion.frame >> 8, one, one, one, one, one, bits(4.0f), bits(2.0f), one, 0x005050FFu, kGlowTop};
      flash.further = {0, 0, bits(0.5f), bits(-0.016666668f), bits(30.0f)};
      ctx.push_command(flash);
    }
  }
  // 2.
  if (s.blink_period != 0) {
    const std::uint32_t period = ps2f::from_i32(s.blink_period);
    // The step is sized to climb from the floor to 100 within one period; the scale likewise moves
    // by 0.5 per period.
    s.glow_step = ps2f::div(ps2f::sub(kGlowTop, s.glow_floor), period);
    s.scale_step = ps2f::div(bits(0.5f), period);
  }
  // 3.
  if (s.blink_direction == 1) {
    s.glow = ps2f::sub(s.glow, s.glow_step);
    s.scale = ps2f::sub(s.scale, s.scale_step);
  } else {
    s.glow = ps2f::add(s.glow, s.glow_step);
    s.scale = ps2f::add(s.scale, s.scale_step);
  }
  if (ps2f::lt(s.scale, ps2f::kOne) || boss_detail::is_zero(s.scale)) s.scale = ps2f::kOne;
  // The floor rises by a ninth per frame, so it reaches its cap of 50 after 450 frames, just as
  // the fuse runs out. The glow thus dips less and less between blinks.
  s.glow_floor = ps2f::add(s.glow_floor, ps2f::div(ps2f::kOne, bits(9.0f)));
  if (ps2f::lt(kFloorTop, s.glow_floor)) s.glow_floor = kFloorTop;
  if (ps2f::lt(kGlowTop, ps2f::abs(s.glow))) s.glow = kGlowTop;
  if (ps2f::lt(ps2f::abs(s.glow), s.glow_floor)) s.glow = s.glow_floor;
  // 4.
  const std::int32_t before = s.fuse--;
  // Tests the value before the decrement: the fuse shows 0 for one frame and the leaf goes off on
  // the next. It is then put back to 0, so later passes do not count below it.
  if (before == 0) {
    s.fuse = 0;
    set_off(s, ctx, slot);
    // A boss already in act 27 is left alone, which also covers a second leaf whose fuse ends
    // while the first one's burst is being answered.
    if (boss.act != 27) {
      const Chara& leader = ctx.scene->at(s.leader);
      // Keeps the raw bits of the float height in an integer field; no numeric conversion takes
      // place.
      owner.words().rest_height = static_cast<std::int32_t>(leader.pos.z);
      // A boss that is in act 4, stunned or about to react to a hit is not pulled out of it. The
      // burst is only noted in missed.
      if (boss.act == 4 || boss.stun != 0 || leader.affect_kind != 0) {
        owner.words().missed = 1;
      } else {
        owner.words().order_leaves = 1;
        boss.speed = 0;
        with_slot(ctx, s.leader, [&] { owner.enter_act_27(boss, ctx); });
      }
    }
    ctx.scene->delist(slot);
  }
  // 5.
  const std::uint32_t seconds = ps2f::div(ps2f::add(ps2f::from_i32(s.fuse), bits(29.0f)), bits(30.0f));
  cmd::Kind37 shown;
  std::memcpy(shown.block.data(), &slot, sizeof slot);
  shown.last = ps2f::to_i32(seconds);
  ctx.push_command(shown);
  s.saved_position = leaf_chara(ctx, slot).pos;
  s.glow_alpha = ps2f::div(s.glow, kGlowTop);
}

void destroyed(boss::LentPart& leaf, LeafList& leaves, BossPart& boss, LeafBoss& owner, BattleCtx& ctx) {
  LeafState& s = leaf_of(leaf);
  BossPart& part = leaf.body->part;
  const Slot slot = leaf.slot;
  // Step 0 runs once: it takes the leaf out of the fight, starts the effects and moves to step 1,
  // which does the fading on later frames.
  if (part.act_step() == 0) {
    s.fade = ps2f::kOne;
    part.act_timer = static_cast<std::int32_t>((static_cast<std::uint32_t>(part.act_timer) & 0xFFFF0000u) | 1u);
    ctx.scene->delist(slot);
    if (s.lit != 0) effects_to(s, ctx, slot, 1);
    Chara& c = leaf_chara(ctx, slot);
    clear_pending_hit(c);
    ctx.push_command(cmd::CueAtByte{c.pos, 104, 36});
    LeafPayload{}.word(0).vec(c.pos).word(2).word(2).push(ctx);
    // The pool object of type 12 appears 50 units above the leaf.
    const ps2f::Vec4 above = boss_detail::add_xyz(c.pos, {0, 0, bits(50.0f), 0});
    (void)boss.pool.spawn_at(ctx, PoolBlueprint::of_type(12), above, part.rotation);
    return;
  }
  // A step other than 0 or 1 is brought back to 1, so the fade continues from its present value.
  if (part.act_step() != 1) {
    part.act_timer = static_cast<std::int32_t>((static_cast<std::uint32_t>(part.act_timer) & 0xFFFF0000u) | 1u);
    return;
  }
  // Takes a thirtieth per frame, so the leaf vanishes in about 30 frames. It counts as done only
  // when the value drops below 0, and is then set to exactly 0.
  s.fade = ps2f::sub(s.fade, ps2f::div(ps2f::kOne, bits(30.0f)));
  part.fade = part.fade_base = s.fade;
  if (!ps2f::lt(s.fade, 0)) return;
  s.fade = part.fade = part.fade_base = 0;
  finish(leaf, leaves, boss, owner, ctx);
}

}  // namespace

// A field of LeafWords that is not listed here has no part in the hash, so states that differ only
// in it would hash alike.
void hash_value(StateHash& h, const LeafWords& w) {
  h.add(w.saved_position, w.burst_values, w.home_rotation, w.leader, w.number, w.order, w.effects_state, w.glow_alpha,
        w.order_word, w.arm_word, w.fuse, w.glow, w.glow_step, w.glow_floor, w.scale, w.scale_step, w.burst, w.armed,
        w.blink_countdown, w.blink_period, w.blink_direction, w.explode_word, w.burst_factor, w.fade, w.lit, w.marked);
}

void LeafState::hash(StateHash& h) const { h.add(static_cast<const LeafWords&>(*this)); }

bool LeafState::same(const SystemState& other) const {
  const auto* o = dynamic_cast<const LeafState*>(&other);
  return o != nullptr && static_cast<const LeafWords&>(*o) == static_cast<const LeafWords&>(*this);
}

LeafState& leaf_of(boss::LentPart& leaf) {
  auto* s = dynamic_cast<LeafState*>(leaf.own.owned.get());
  if (s == nullptr) tovel::fatal("a system the def names");
  return *s;
}

// The ops table carries only the reaction to hits. The leaf's own acts run through leaf::step,
// which also needs the boss and the full leaf list.
const BossSystemOps kLeafOps{nullptr, boss::step_own<LeafState, leaf::take_hit>, nullptr};

namespace leaf {

// Only the number and leader come from the spawn; the rest keeps its defaults until arm or an
// order fills it.
std::unique_ptr<LeafState> state_for(const SpawnedLeaf& spawned) {
  auto s = std::make_unique<LeafState>();
  s->number = spawned.number;
  s->leader = spawned.leader;
  return s;
}

void arm(boss::LentPart& leaf, const BossPart& boss, std::span<const ps2f::Vec4, kStations> stations, BattleCtx& ctx) {
  LeafState& s = leaf_of(leaf);
  // Clamped so that the number always picks one of the twelve stations.
  const auto n = static_cast<std::size_t>(std::clamp(s.number, 0, 11));
  Chara& c = leaf_chara(ctx, leaf.slot);
  c.pos = {stations[n].x, stations[n].y, 0, stations[n].w};
  leaf.body->part.rotation = s.home_rotation = boss.rotation;
  leaf.body->part.motion.set(s.number % 2 == 0 ? "ANM_ex31atc0" : "ANM_ex31atc1", ctx.anim_lookup);
  s.arm_word = 0;
  // Each arming restores full health, so a leaf sent out again does not keep earlier damage.
  c.hp = c.max_hp;
  s.armed = 1;
  s.explode_word = 0;
}

void order(LeafList& leaves, std::size_t index, std::int32_t order, BossPart& boss, LeafBoss& owner, BattleCtx& ctx) {
  boss::LentPart& leaf = leaf_at(leaves, index);
  LeafState& s = leaf_of(leaf);
  BossPart& part = leaf.body->part;
  const Slot slot = leaf.slot;
  // The order is stored even if the switch does not know it, and a leaf resting in act 0 wakes on
  // any nonzero value.
  s.order = order;
  // The returns inside the switch leave only the lambda, so with_slot still restores the current
  // slot.
  with_slot(ctx, slot, [&] {
    switch (order) {
      case 24:
        s.order_word = 0;
        leaf_act(leaf, ctx, 19, kLeafHeld);
        part.motion_ended = 0;
        // Comes after leaf_act so that the clip arm picks by parity is the one that plays.
        arm(leaf, boss, leaves.stations, ctx);
        ctx.push_command(cmd::CueAtByte{leaf_chara(ctx, slot).pos, 169, 50});
        // The two effects are attached once in the leaf's life; lit stays set, and later orders
        // only change their state.
        if (s.lit == 0) {
          attach_effects(ctx, slot);
          effects_to(s, ctx, slot, 1);
        }
        s.lit = 1;
        s.saved_position = leaf_chara(ctx, slot).pos;
        part.fade = part.fade_base = ps2f::kOne;
        return;
      // Lights the fuse where the leaf is: unlike drop, this neither moves nor enlists it.
      case 25:
        start_fuse(s);
        leaf_act(leaf, ctx, 22, kLeafHeld);
        return;
      case 26:
        s.order_word = 0;
        s.explode_word = 1;
        set_off(s, ctx, slot);
        leaf_act(leaf, ctx, 21, kLeafHeld);
        // Falls back to a fixed clip when the act table has no entry for act 21. Without one, step
        // would have no clip end to wait for.
        if (part.act_table.size() <= 21 || !part.act_table[21]) part.motion.set("ANM_ex31exp1", ctx.anim_lookup);
        ctx.push_command(cmd::CueByte{35, 53});
        ctx.push_command(cmd::Cue{56});
        return;
      // Retires the leaf without a burst, ending its marker first; the boss is told just as in
      // finish.
      case 27:
        if (s.marked != 0) {
          end_marker(ctx, slot);
          s.marked = 0;
        }
        if (s.lit != 0) effects_to(s, ctx, slot, 1);
        part.hold = 1;
        if (owner.words().drained == 0) with_slot(ctx, s.leader, [&] { owner.check_landed(boss, leaves, ctx); });
        ctx.scene->delist(slot);
        s.burst = 0;
        return;
      case 28:
        arm(leaf, boss, leaves.stations, ctx);
        s.burst_values.fade = ps2f::kOne;
        // Uses the length of the clip arm has just set, so the fade spans that clip. It has to be
        // read before leaf_act, which may change the motion.
        s.burst_values.fade_rate = ps2f::div(ps2f::kOne, ps2f::from_i32(part.motion.length));
        leaf_act(leaf, ctx, 23, kLeafHeld);
        return;
      case 29:
        if (index >= kStations) tovel::fatal("index out of bounds: a leaf marker past the twelve stations");
        // Ends the old marker first, so a leaf never has two. The place comes from the list index,
        // not from the leaf's number.
        if (s.marked != 0) end_marker(ctx, slot);
        s.marked = 1;
        LeafPayload{}.word(0).vec(leaves.stations[index]).slot(slot).word(1).push(ctx);
        return;
      case 30:
        if (s.marked != 0) {
          end_marker(ctx, slot);
          s.marked = 0;
        }
        return;
      default:
        return;
    }
  });
}

void step(LeafList& leaves, std::size_t index, BossPart& boss, LeafBoss& owner, BattleCtx& ctx) {
  boss::LentPart& leaf = leaf_at(leaves, index);
  LeafState& s = leaf_of(leaf);
  BossPart& part = leaf.body->part;
  const Slot slot = leaf.slot;
  Chara& c = leaf_chara(ctx, slot);
  switch (part.act) {
    case 0:
      if (s.order == 0) return;
      c.pos = ctx.scene->at(s.leader).pos;
      part.rotation = boss.rotation;
      part.shown = 1;
      s.order_word = 0;
      leaf_act(leaf, ctx, 19, kLeafHeld);
      return;
    case 7: {
      const std::uint16_t before = part.act_counter();
      part.act_timer = static_cast<std::int32_t>(std::uint32_t{static_cast<std::uint16_t>(before + 1)} << 16 |
                                                 part.act_step());
      // Returns while the old count is 120 or less; from a count of 0, the leaf is finished and
      // hidden on the 122nd step.
      if (before <= 120) return;
      finish(leaf, leaves, boss, owner, ctx);
      part.shown = 0;
      leaf_act(leaf, ctx, 0, kLeafHeld);
      return;
    }
    case 19:
      if (part.motion_ended != 0) drop(leaf, ctx);
      return;
    case 21: {
      if (part.motion_ended == 0) return;
      finish(leaf, leaves, boss, owner, ctx);
      for (boss::LentPart& other : leaves.entries) {
        // This leaf was held by finish just before, so it does not block itself. Only the last
        // armed leaf to end its explosion gets past the loop and sends the boss on to act 28.
        if (leaf_of(other).armed != 0 && other.body->part.hold == 0) return;
      }
      owner.words().order_leaves = 0;
      with_slot(ctx, s.leader, [&] { owner.enter_act_28(boss, ctx); });
      ctx.push_command(cmd::Instruction::word(3, 0x48808080));
      return;
    }
    case 22:
      burn_fuse(leaf, boss, owner, ctx);
      return;
    case 23:
      if (part.motion_ended != 0) finish(leaf, leaves, boss, owner, ctx);
      return;
    case 14:
      destroyed(leaf, leaves, boss, owner, ctx);
      return;
    default:
      return;
  }
}

void take_hit(LeafState& /*state*/, std::uint8_t phase, BossPart& part, BossSystems& /*others*/, BattleCtx& ctx) {
  if (phase != 9 || part.defeated != 0 || part.act_lock == 2) return;
  Chara& c = leaf_chara(ctx, ctx.current);
  // 1.
  if (c.affect_kind != 1 && c.affect_kind != 3) {
    part.take_hit(ctx);
    return;
  }
  // 2.
  const std::int32_t damage = c.affect_amount;
  ctx.push_command(cmd::NumberShown{2, damage});
  // A negative amount is shown but changes neither the health nor the act.
  if (damage < 0) return;
  // 3. A tough leaf loses a tenth and never falls below half.
  const std::int32_t hp = c.hp;
  // With 1000 max hp, 520 left and 300 damage, a tough leaf goes to max(490, 500) = 500, an
  // ordinary one to 220.
  const std::int32_t left = part.tough != 0 ? std::max(hp - damage / 10, c.max_hp / 2) : hp - damage;
  // 4.
  if (left <= 0) {
    clear_pending_hit(c);
    // Act 14 is the one step hands to destroyed, which plays the leaf's end.
    part.set_act(ctx, 14, 2, true);
    c.hp = 0;
    return;
  }
  // 5.
  if (c.affect_kind == 1) {
    if (part.act_lock == 0) {
      // An odd reaction word gives act 1, an even one act 2. A locked leaf keeps its act, but one
      // that is exploding restarts its clip.
      part.set_act(ctx, static_cast<std::int16_t>(2 - (ctx.situation->reaction_word & 1)), 0, true);
    } else if (part.act == 21) {
      part.motion.set("ANM_ex31exp1", ctx.anim_lookup);
    }
  }
  // 6.
  c.hp = static_cast<std::int16_t>(left);
}

}  // namespace leaf
}  // namespace tovel::battle::tessik
