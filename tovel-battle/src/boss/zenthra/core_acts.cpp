// Zenthra's core acts, its death and revival, the Mobble scheduler with its pick, mark and
// recall, the fights' mode switch, and the core's system kind 29.
#include <cmath>

#include "boss/zenthra/detail.h"
#include "tovel/battle/boss/arena.h"
#include "tovel/battle/boss/zenthra/core.h"
#include "tovel/battle/boss/zenthra/services.h"
#include "tovel/battle/chara.h"
#include "tovel/battle/party.h"
#include "tovel/battle/skill.h"
#include "tovel/battle/tables.h"
#include "tovel/data/combat_tables.h"

namespace tovel::battle::zenthra {

namespace {

using namespace detail;

constexpr std::uint32_t kReviveFade = 0x3CA3D70Au;  // 0.02
constexpr std::uint32_t kPullReach = 0x459C4000u;   // 5000.0
constexpr std::uint32_t kDecay = 0x40A00000u;       // 5.0

// act_timer holds two halves: the step in the low 16 bits and a counter in the high 16. Only the
// low half is replaced here.
void set_act_step(BossPart& part, std::uint16_t step) {
  part.act_timer = static_cast<std::int32_t>((static_cast<std::uint32_t>(part.act_timer) & 0xFFFF0000u) | step);
}
// Returns the counter as it was before the raise. A timer of 0x00030001 becomes 0x00040001 and the
// call returns 3; the cast makes 65535 wrap to 0 without touching the step.
std::uint16_t raise_act_counter(BossPart& part) {
  const std::uint16_t before = part.act_counter();
  part.act_timer =
      static_cast<std::int32_t>(std::uint32_t{static_cast<std::uint16_t>(before + 1)} << 16 | part.act_step());
  return before;
}

void core_act(boss::LentPart& entry, BattleCtx& ctx, std::int16_t act, std::uint16_t mode) {
  as_slot(ctx, entry.slot, [&] { entry.body->part.set_act(ctx, act, mode, true); });
}

// Stops at 0 and never turns negative: a speed of 12 goes to 7, 2 and then 0.
void decay_speed(BossPart& part) {
  if (!positive(part.speed)) return;
  const std::uint32_t s = ps2f::sub(part.speed, kDecay);
  part.speed = positive(s) ? s : 0;
}

// Empty places in the party are left out, and without a party the list is empty, so callers can
// loop over it without a check.
std::vector<Slot> present_members(const BattleCtx& ctx) {
  std::vector<Slot> out;
  if (ctx.party == nullptr) return out;
  for (const std::optional<Slot>& s : ctx.party->members) {
    if (s) out.push_back(*s);
  }
  return out;
}

// Act 3: the members standing near the core are pulled in, the Mobbles out are called
// back, and the act ends once every Mobble is idle or down.
void pull(boss::LentPart& entry, ZenthraCore& core, std::span<boss::LentPart> mobbles, BattleCtx& ctx) {
  BossPart& part = entry.body->part;
  as_slot(ctx, entry.slot, [&] {
    for (const Slot s : present_members(ctx)) {
      if (!ctx.scene->contains(s)) continue;
      const ps2f::Vec4& p = ctx.scene->at(s).pos;
      // Nearness is tested on x and y apart, so the reach is a square around the centre and not a
      // circle. Height is ignored.
      const bool near_x = ps2f::lt(ps2f::abs(ps2f::sub(p.x, core.centre.x)), kPullReach);
      const bool near_y = ps2f::lt(ps2f::abs(ps2f::sub(p.y, core.centre.y)), kPullReach);
      if (near_x && near_y) ctx.inflict(s, 5, 0xFFFF);
    }
  });
  if (part.act_step() == 0) {
    for (boss::LentPart& m : mobbles) {
      // Asked for once, in step 0. The step is 1 right after, so the waiting test below already
      // runs in the same call.
      if (!at_home(record_of(m))) record_of(m).recall = 1;
    }
    set_act_step(part, 1);
  }
  if (part.act_step() == 1) {
    for (const boss::LentPart& m : mobbles) {
      // One Mobble in any act other than 0 or 14 keeps the pull going, and the members near the
      // core are inflicted again on each call until it ends.
      if (m.body->part.act != 14 && m.body->part.act != 0) return;
    }
    core_act(entry, ctx, 0, 1);
  }
}

// Act 13: the wave spreads from the core and stuns the party on its 25th frame.
void wave(boss::LentPart& entry, ZenthraCore& core, BattleCtx& ctx) {
  BossPart& part = entry.body->part;
  if (part.act_step() == 0) {
    core.wave.set("ANM_xx11wave", ctx.anim_lookup);
    set_act_step(part, 1);
  }
  const std::uint16_t before = raise_act_counter(part);
  // before is the count ahead of this call, so with a counter that starts at 0 this is the 25th
  // call. Testing for equality makes the stun happen once.
  if (before + 1 == 25) {
    as_slot(ctx, entry.slot, [&] {
      for (const Slot s : present_members(ctx)) ctx.inflict(s, 1, 10);
    });
  }
  const bool ended = core.wave.step();
  const Chara& c = ctx.scene->at(entry.slot);
  ctx.push_command(cmd::Kind32{1, 0, entry.slot, c.pos, part.rotation, static_cast<std::int32_t>(core.wave.reached)});
  // Act 12 does nothing in run_act, and drive leaves it alone, so the core rests there after the
  // wave.
  if (ended) core_act(entry, ctx, 12, 3);
}

// The reset of a revival: the next cycle's core, held until its fight lets it appear.
void reset_for_cycle(boss::LentPart& entry, ZenthraCore& core, std::span<boss::LentPart> mobbles, BattleCtx& ctx) {
  // Raised first, because the choice of each Mobble's list below goes by the new cycle.
  ++core.cycle;
  core.boost_flag = 1;
  // With hold set, step_all returns at once, so nothing of the new cycle runs until the hold is
  // lifted.
  entry.body->part.hold = 1;
  core.appearing = 1;
  // Together with appearing this leads to the one-time start in appear, which looks for a fade of
  // exactly 0.
  core.fade = 0;
  core.target_mode = 1;
  core.choices = 0;
  core.t = 0;
  core.speed = 0x3BA3D70Au;
  core.moving = ps2f::kOne;
  core.segment = 1;
  core.wave_marker = 0;
  core.mode = 0;
  core.launches = 0;
  core.parity = 0;
  core.exposure_cause = 0;
  // Needs boost_flag raised above, so that the new cycle's hp boost is added, and comes before the
  // mark is read from max_hp.
  core::set_form(ctx, core, entry.slot, core.form_type, 0);
  core.hp_mark = ctx.scene->at(entry.slot).max_hp;
  core.hide_timer = 0;
  core.segment_word = 30;
  core.segment_changed = 0;
  core.fade_done = 1;
  core.spare_word = 0;
  core.spare_byte = 0;
  core.path.fill({0, 0, 0, ps2f::kOne});
  core.effect_place = {0, 0, 0, ps2f::kOne};
  const Combat& combat = ctx.combat_tables();
  const auto next = static_cast<std::size_t>(core.cycle);
  for (boss::LentPart& m : mobbles) {
    MobbleState& r = record_of(m);
    bool exists = false;
    switch (r.family) {
      case 1: exists = next == 0; break;
      case 2: exists = next < combat.zenthra_mobble_lists_2.size(); break;
      case 3: exists = next < combat.zenthra_mobble_lists_3.size(); break;
      case 4: exists = next < combat.zenthra_mobble_lists_4.size(); break;
      default: break;
    }
    // A family without a list for this cycle keeps its last one. With three lists, cycles 0, 1 and
    // 2 take lists 0, 1 and 2, and cycle 3 stays with list 2.
    if (exists) r.list_index = next;
    ++r.cycles;
  }
  core_act(entry, ctx, 0, 1);
}

// Act 14: the core dies, calls its Mobbles home, rises and fades, and is reset.
void death(boss::LentPart& entry, ZenthraCore& core, std::span<boss::LentPart> mobbles, BattleCtx& ctx) {
  BossPart& part = entry.body->part;
  const Slot m = entry.slot;
  switch (part.act_step()) {
    case 0:
      // Step 0 runs once: the core leaves the scene's list and its running effects are ended.
      // Clearing core.effects afterwards is what lets appear start them again.
      ctx.scene->delist(m);
      for (const auto& [flag, id] : {std::pair{0, kEffectEven}, std::pair{1, kEffectOdd}}) {
        if (core.effects[static_cast<std::size_t>(flag)] == 0) continue;
        set_effect_mode(ctx, id, m, 2);
        set_effect_mode(ctx, id, m, 4);
      }
      core.effects = {};
      core.effect_place = ctx.scene->at(m).pos;
      core.view_angles = {0, 0, 0, ps2f::kOne};
      // revive counts its cues from here, with the same counter that appear uses.
      core.appearance = 0;
      set_act_step(part, 1);
      return;
    case 1:
      (void)core::recall_mobbles(entry, mobbles, ctx);
      // The recall above is repeated on each call, and the death goes on only when every Mobble is
      // home.
      if (!all_home(mobbles)) return;
      // Form 5 in cycle 3 goes straight to the reset in step 10, without the rise and the fade.
      set_act_step(part, core.form_type == 5 && core.cycle == 3 ? 10 : 2);
      return;
    case 2:
      core.lift = {0, 0, bits(200.0f), ps2f::kOne};
      // The place is raised by 200 in z before the effect starts there. The step then changes to
      // 3, so the lift happens once while revive goes on fading.
      core.effect_place = ps2f::Vec4::add(core.effect_place, core.lift);
      start_effect(ctx, 9, core.effect_place, 255);
      set_act_step(part, 3);
      core.lift.z = 0;
      core::revive(entry, mobbles, ctx);
      return;
    case 3:
      core::revive(entry, mobbles, ctx);
      return;
    case 10:
      reset_for_cycle(entry, core, mobbles, ctx);
      return;
    default:
      return;
  }
}

// An unknown family counts as having no lists, which makes list_of return null for it.
std::size_t family_size(const MobbleWords& r, const Combat& combat) {
  switch (r.family) {
    case 1: return 1;
    case 2: return combat.zenthra_mobble_lists_2.size();
    case 3: return combat.zenthra_mobble_lists_3.size();
    case 4: return combat.zenthra_mobble_lists_4.size();
    default: return 0;
  }
}

const combat_types::Mobbles* list_of(const MobbleWords& r, const Combat& combat) {
  // This test guards the indexing below. For family 1 it leaves only index 0, since that family
  // has a single list.
  if (r.list_index >= family_size(r, combat)) return nullptr;
  const auto i = static_cast<std::size_t>(r.list_index);
  switch (r.family) {
    case 1: return &combat.zenthra_mobble_lists;
    case 2: return &combat.zenthra_mobble_lists_2[i];
    case 3: return &combat.zenthra_mobble_lists_3[i];
    case 4: return &combat.zenthra_mobble_lists_4[i];
    default: return nullptr;
  }
}

}  // namespace

// The order of the puts is the layout of the payload: the effect, the slot that owns it, then the
// mode.
void set_effect_mode(BattleCtx& ctx, std::int32_t effect, Slot slot, std::uint8_t mode) {
  Payload p;
  p.put(effect).put(slot).put(mode);
  push_effect_kind(ctx, 6, p);
}

void start_effect(BattleCtx& ctx, std::int32_t value, const ps2f::Vec4& place, std::uint8_t byte) {
  Payload p;
  p.put(value).vec(place).put(byte);
  push_effect_kind(ctx, 5, p);
}

bool take_damage(BossPart& part, BattleCtx& ctx) { return take_hit(part, ctx); }

void set_part_mode(boss::LentPart& entry, std::span<boss::LentPart> mobbles, BattleCtx& ctx, std::int32_t mode) {
  ZenthraCore& core = core_of(entry);
  if (mode == 8) {
    // Saved before the mode is overwritten; the fade-in of mode 7 and restore_part return to it.
    core.previous_mode = core.mode;
    core.moving = 0;
    as_slot(ctx, entry.slot, [&] { entry.body->part.disable_hits(ctx); });
    for (boss::LentPart& m : mobbles) {
      MobbleState& r = record_of(m);
      // Mobbles at home are left as they are. Those that are out keep their mode in saved_mode and
      // can no longer be hit while withdrawn.
      if (at_home(r)) continue;
      r.launch_flag = 0;
      r.saved_mode = r.mode;
      r.mode_byte = 0;
      as_slot(ctx, m.slot, [&] { m.body->part.disable_hits(ctx); });
      r.mode = kWithdrawn;
    }
    core.fade_done = 0;
    core.mode = 8;
    return;
  }
  if (mode == 7) {
    // A repeated request for mode 7 must not send the Mobbles back again or switch the effect a
    // second time; it only clears fade_done.
    if (core.mode != 7) {
      for (boss::LentPart& m : mobbles) {
        MobbleState& r = record_of(m);
        if (at_home(r)) continue;
        r.mode_byte = 0;
        r.mode = kReturning;
      }
      // Shows the effect of the core's own form again, the odd one for parity 1 and the even one
      // for parity 0, if it had been started.
      if (core.parity == 1 && core.effects[1] != 0) {
        core.effects[3] = 0;
        set_effect_mode(ctx, kEffectOdd, entry.slot, 0);
      } else if (core.parity == 0 && core.effects[0] != 0) {
        core.effects[2] = 0;
        set_effect_mode(ctx, kEffectEven, entry.slot, 0);
      }
    }
    core.fade_done = 0;
    core.mode = 7;
    return;
  }
  core.mode = mode;
}

// Reaches in one call the state that mode 7 ends in. Hits stay off for a core that is on hold.
void restore_part(boss::LentPart& entry, BattleCtx& ctx) {
  ZenthraCore& core = core_of(entry);
  core.moving = ps2f::kOne;
  core.mode = core.previous_mode;
  core.fade = ps2f::kOne;
  core.fade_done = 1;
  if (entry.body->part.hold == 0) entry.body->part.enable_hits(ctx);
}

namespace core {

// Looks up three levels: the list for the cycle, the pass within it, then the entry for this
// Mobble's index. Any level out of range means the Mobble sits this pass out.
std::int32_t select_pattern(const MobbleWords& mobble, const Combat& combat) {
  const combat_types::Mobbles* passes = list_of(mobble, combat);
  if (passes == nullptr || mobble.list_position >= passes->size()) return kSitsOut;
  const std::vector<std::int16_t>& pass = (*passes)[static_cast<std::size_t>(mobble.list_position)];
  // The negative case is tested first, since the cast would turn -1 into a huge unsigned number.
  if (mobble.index < 0 || static_cast<std::size_t>(mobble.index) >= pass.size()) return kSitsOut;
  return pass[static_cast<std::size_t>(mobble.index)];
}

std::size_t passes_of(const MobbleWords& mobble, const Combat& combat) {
  const combat_types::Mobbles* passes = list_of(mobble, combat);
  return passes != nullptr ? passes->size() : 0;
}

void advance_passes(std::span<boss::LentPart> mobbles, const Combat& combat) {
  for (boss::LentPart& m : mobbles) {
    MobbleState& r = record_of(m);
    if (r.family == 1 && r.list_index != 0) continue;
    const std::size_t n = passes_of(r, combat);
    // Steps to the next pass and wraps: with three passes the positions run 0, 1, 2, 0. Without
    // any pass the position stays at 0.
    r.list_position = n == 0 || r.list_position + 1 >= n ? 0 : r.list_position + 1;
  }
}

void run_act(boss::LentPart& entry, std::span<boss::LentPart> mobbles, BattleCtx& ctx) {
  ZenthraCore& core = core_of(entry);
  BossPart& part = entry.body->part;
  switch (part.act) {
    case 0:
    case 4:
    case 5:
    case 12:
      return;
    case 1:
    case 2:
      // Going back to act 0 is what lets drive choose targets and fly again.
      if (part.motion_ended != 0) core_act(entry, ctx, 0, 0);
      decay_speed(part);
      return;
    case 3:
      pull(entry, core, mobbles, ctx);
      decay_speed(part);
      return;
    case 11:
      part.tough = 0;
      core_act(entry, ctx, 12, 3);
      part.speed = 0;
      return;
    case 13:
      wave(entry, core, ctx);
      return;
    case 14:
      death(entry, core, mobbles, ctx);
      return;
    case 20:
      // Marks the Mobble that the last pick left in core.chosen; with -1 there, nothing is marked.
      mark_mobble(entry, mobbles, ctx);
      core_act(entry, ctx, 21, 3);
      return;
    case 21:
      pick_mobble(entry, mobbles, ctx);
      core_act(entry, ctx, 0, 1);
      return;
    default:
      core_act(entry, ctx, 0, 0);
      return;
  }
}

void revive(boss::LentPart& entry, std::span<boss::LentPart> mobbles, BattleCtx& ctx) {
  ZenthraCore& core = core_of(entry);
  BossPart& part = entry.body->part;
  // 1. and 2.
  core.fade = ps2f::sub(core.fade, kReviveFade);
  if (core.final_stage == 0) {
    const ps2f::Vec4 at = ctx.scene->at(entry.slot).pos;
    if (core.appearance == 0) ctx.push_command(cmd::CueAtByte{at, 193, 58});
    if (core.appearance == 5) ctx.push_command(cmd::CueAtByte{at, 194, 64});
    if (core.appearance == 12) ctx.push_command(cmd::CueAtByte{at, 193, 57});
    ++core.appearance;
  }
  // 3.
  core.view_angles = ctx.boss_context()->camera.angles();
  // 4.
  if (raise_act_counter(part) == 30) {
    Payload p;
    p.put(std::int32_t{0}).vec(core.effect_place).put(std::uint8_t{255}).put(std::int32_t{265});
    push_effect_kind(ctx, 5, p);
  }
  // 5.
  if (positive(core.fade)) return;
  reset_for_cycle(entry, core, mobbles, ctx);
}

void launch_mobbles(boss::LentPart& entry, std::span<boss::LentPart> mobbles, BattleCtx& ctx) {
  ZenthraCore& core = core_of(entry);
  // 1.
  if (core.mode == 4 || ps2f::lt(core.fade, ps2f::kOne)) return;
  // 2.
  if (core.launch_phase == 0 || core.launch_phase == 1) {
    // Launching begins only after start_limit calls of waiting. recall_mobbles sets the wait back
    // to 0, so an exposure brings the full wait again.
    if (core.start_wait < core.start_limit) {
      ++core.start_wait;
      return;
    }
    if (core.launches < 5) {
      const std::int32_t before = core.launch_timer++;
      // The timer is compared before its raise, so launches lie launch_gap + 1 calls apart: with a
      // gap of 60, every 61st call.
      if (before == core.launch_gap) {
        pick_mobble(entry, mobbles, ctx);
        mark_mobble(entry, mobbles, ctx);
        core.launch_timer = 0;
        ++core.launches;
        // Phase 1 holds check_exposure back until all five launches are done.
        core.launch_phase = 1;
      }
      return;
    }
    core.launch_phase = 2;
  }
  // 3.
  ++core.start_wait;
  if (core.launch_phase != 2 || core.launches < 1 || !all_home(mobbles)) return;
  core.launches = 0;
  core.start_wait = 0;
  // A finished round moves the exposure forward. In the final stage the time limit is set to 600,
  // so adding 1200 is enough to pass it, and drive calls check_exposure right after this.
  core.exposure_timer += core.final_stage != 0 ? 1200 : 1800;
  advance_passes(mobbles, ctx.combat_tables());
}

void pick_mobble(boss::LentPart& entry, std::span<boss::LentPart> mobbles, BattleCtx& ctx) {
  ZenthraCore& core = core_of(entry);
  const Combat& combat = ctx.combat_tables();
  // 1.
  boss::LentPart* first = nullptr;
  for (boss::LentPart& m : mobbles) {
    const MobbleState& r = record_of(m);
    // At least one Mobble has to be at home with a pattern in this pass. If there is none, the
    // function returns and core.chosen keeps its value.
    if (select_pattern(r, combat) != kSitsOut && at_home(r)) {
      first = &m;
      break;
    }
  }
  if (first == nullptr) return;
  record_of(*first).home = core.centre;
  // 2.
  for (boss::LentPart& m : mobbles) {
    // Takes the first Mobble on hold, which need not be the one found above, places it by its
    // offset and releases it.
    if (m.body->part.hold == 0) continue;
    MobbleState& r = record_of(m);
    const ps2f::Vec4 base = core.final_stage != 0 ? core.alternative : ctx.scene->at(entry.slot).pos;
    ctx.scene->at(m.slot).pos = ps2f::Vec4::add(base, r.offset);
    m.body->part.hold = 0;
    r.launched = 1;
    core.chosen = r.index;
    return;
  }
  // No Mobble was on hold; -1 makes the next mark_mobble do nothing.
  core.chosen = -1;
}

void mark_mobble(boss::LentPart& entry, std::span<boss::LentPart> mobbles, BattleCtx& ctx) {
  const ZenthraCore& core = core_of(entry);
  if (core.chosen < 0 || static_cast<std::size_t>(core.chosen) >= mobbles.size()) return;
  MobbleState& r = record_of(mobbles[static_cast<std::size_t>(core.chosen)]);
  // A picked Mobble that has no pattern in this pass is not launched.
  if (select_pattern(r, ctx.combat_tables()) == kSitsOut) return;
  r.launch_flag = 1;
  r.mode = kLaunched;
}

// Returns how many Mobbles this call sent back. check_exposure treats 0 as one of its signs that
// the recall is over.
std::int32_t recall_mobbles(boss::LentPart& entry, std::span<boss::LentPart> mobbles, BattleCtx& ctx) {
  ZenthraCore& core = core_of(entry);
  core.start_wait = 0;
  core.launch_phase = 0;
  core.launches = 0;
  std::int32_t recalled = 0;
  for (boss::LentPart& m : mobbles) {
    MobbleState& r = record_of(m);
    if (m.body->part.hold != 0 || at_home(r)) continue;
    ctx.scene->at(m.slot).hp = 0;
    as_slot(ctx, m.slot, [&] { m.body->part.set_act(ctx, 14, 2, true); });
    r.recall_byte = 0;
    // The cue is played for the first Mobble only, so recalling several at once sounds once per
    // call.
    if (recalled == 0) ctx.push_command(cmd::CueAtByte{ctx.scene->at(entry.slot).pos, 194, 48});
    ++recalled;
  }
  return recalled;
}

// The core counts too, and an empty span answers false, so having no Mobbles is not taken for
// idleness.
bool all_idle(const boss::LentPart& entry, std::span<const boss::LentPart> mobbles) {
  if (mobbles.empty()) return false;
  const auto idle = [](const boss::LentPart& p) { return p.body->part.act == 0 || p.body->part.act == 14; };
  if (!idle(entry)) return false;
  for (const boss::LentPart& m : mobbles) {
    if (!idle(m)) return false;
  }
  return true;
}

void body_step(BattleCtx& ctx, Slot core_slot, boss::LentPart& entry, std::span<boss::LentPart> mobbles) {
  as_slot(ctx, core_slot, [&] {
    // The fade comes first so that a mode it ends is already seen by drive, and run_act comes last
    // to carry on the act that drive has left in place.
    fade_step(entry, ctx);
    drive(entry, mobbles, ctx);
    run_act(entry, mobbles, ctx);
  });
}

void step_all(boss::LentPart& entry, std::span<boss::LentPart> mobbles, BattleCtx& ctx, BossView* drift) {
  if (entry.body->part.hold != 0) return;
  body_step(ctx, entry.slot, entry, mobbles);
  std::vector<std::int16_t> acts;
  for (boss::LentPart& m : mobbles) {
    // Collected anew for each Mobble, because the frame of an earlier one may have changed its
    // act.
    acts.clear();
    for (const boss::LentPart& each : mobbles) acts.push_back(each.body->part.act);
    mobble::frame(ctx, m.slot, m, acts, drift);
  }
}

void system_step(ZenthraCore& core, std::uint8_t phase, BossPart& part, BossSystems& /*others*/, BattleCtx& ctx) {
  if (phase != 9) return;
  Chara& me = ctx.scene->at(ctx.current);
  // 1.
  if (me.affect_kind != 21 && (part.act_lock == 2 || part.defeated != 0)) return;
  // 2.
  if (!take_damage(part, ctx) || core.final_stage != 0) return;
  // 3. The class of the skill that hit, by the same rule every target choice uses.
  const std::int32_t skill = me.affect_skill;
  // Guards the table lookup. The basic attack is let through without the range test, and any other
  // number outside the table ends here.
  if (skill != kBasicAttack && (skill < 0 || static_cast<std::size_t>(skill) >= ctx.tables->skills.size())) return;
  const std::int32_t h = skill_target_kind(ctx.tables->skills, skill);
  // 4.
  if (h == core.parity) {
    ctx.notes.push_back(note::ResistantShield{static_cast<std::uint32_t>(core.parity), Who::chara(ctx.current)});
  }
}

}  // namespace core

// Only the step hook is filled; it passes the core's own state to system_step.
const BossSystemOps kCoreOps{nullptr, boss::step_own<ZenthraCore, core::system_step>, nullptr};

}  // namespace tovel::battle::zenthra
