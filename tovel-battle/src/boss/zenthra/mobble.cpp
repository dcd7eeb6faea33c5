// The Mobbles' records, their set-up and attribute lookup, their frame with its fades, and
// the appearance and countdown steps that lead to their actions.
#include "tovel/battle/boss/state_hash.h"
#include "tovel/battle/boss/zenthra/mobble.h"

#include <cmath>

#include "boss/zenthra/detail.h"
#include "boss/zenthra/mobble_detail.h"
#include "tovel/battle/boss/group.h"
#include "tovel/battle/boss/part_services.h"
#include "tovel/battle/boss/systems.h"
#include "tovel/battle/boss/zenthra/services.h"
#include "tovel/battle/chara.h"
#include "tovel/battle/skill.h"
#include "tovel/battle/tables.h"
#include "tovel/data/combat_tables.h"
#include "tovel/data/fatal.h"

namespace tovel::battle::zenthra {

namespace {

using namespace detail;
using namespace mobble_detail;

// ps2f does its arithmetic on the 32-bit patterns of floats, so the rates are written as bits.
// They are amounts per call: at 0.05 an alpha climbs from 0 to 1 in about 20 calls.
constexpr std::uint32_t kMobFadeStep = 0x3D4CCCCDu;    // 0.05
constexpr std::uint32_t kMobFlyInStep = 0x3CA3D70Au;   // 0.02
constexpr std::uint32_t kMobAppearSpin = 0x3E99999Au;  // 0.3
constexpr std::uint32_t kMobIdleSpin = 0x3DA3D70Au;    // 0.08
constexpr std::uint32_t kMobThirty = 0x41F00000u;
constexpr std::uint32_t kMobRaised200 = 0x43480000u;
constexpr std::uint32_t kMobRaised230 = 0x43660000u;
constexpr std::int32_t kMobSupportSkill = 295;
constexpr std::int32_t kMobCastAct = 4, kMobDiveAct = 3;

// The kind-30 reaction to a hit: the way every Zenthra part takes one, unless the
// Mobble's act is locked or it is busy (a hit state 21 always lands).
void mobble_system_step(BossSystem& /*system*/, std::uint8_t phase, BossPart& part, BossSystems& /*others*/,
                        BattleCtx& ctx) {
  if (phase != 9) return;
  const Chara& me = ctx.scene->at(ctx.current);
  if (me.affect_kind != 21 && (part.act_lock == 2 || part.defeated != 0)) return;
  (void)take_hit(part, ctx);
}

// The stun latch of the framework's step lists.
void mobble_stun(BossPart& part) {
  // With no stun set the counter is held at 0, so the next stun gets its full length. A set stun
  // keeps the speed at 0 for 61 calls; the 61st clears both the counter and the latch.
  if (part.stun == 0) {
    part.stun_counter = 0;
    return;
  }
  part.speed = 0;
  if (++part.stun_counter >= 61) {
    part.stun_counter = 0;
    part.stun = 0;
  }
}

// The start of a chosen Mobble: row, countdown, power, fade, target and its way in.
void choose(BattleCtx& ctx, boss::LentPart& entry, MobbleWords& m) {
  BossPart& part = entry.body->part;
  const Slot slot = entry.slot;
  const std::int32_t a = mobble::attribute(m, ctx.combat_tables());
  // An attribute outside the playable range sits out: hide sets part.hold, which makes frame
  // return at once, so choose is not tried again until that hold is cleared.
  if (a < 0 || a >= kSitsOut) {
    m.attribute = kSitsOut;
    mobble::hide(ctx, part, m);
    return;
  }
  m.attribute = a;
  // set_up spawned the part on kMobbleRow; now that the attribute is known the part is spawned
  // again on its own row. Family 2 with attribute 3, for example, takes row 23.
  boss::spawn_shared_part(ctx, slot, mobble::row_for(m.family, a), slot);
  m.countdown = m.reload = mobble::countdown_for(m.family, a);
  // Power is set for attribute 0 alone, since act_out passes it on with that attribute's skill and
  // with no other.
  if (a == 0) m.power = mobble::power_for(m.family);
  part.shown = 1;
  // In this mode, and while launch_flag is still 0, fade raises the alpha by 0.05 a frame on top
  // of what fly_in adds.
  m.mode = kLaunched;
  ctx.scene->at(slot).target = mobble::pick_target(ctx, part);
  part.set_act(ctx, 0, 1, true);
  const ps2f::Vec4 start = m.appear_flag != 0 ? m.appear_anchor : ctx.scene->at(m.owner).pos;
  ctx.scene->at(slot).pos = start;
  // The fade-in puts the Mobble at its place at once, at least 50 out from the start because abs
  // keeps the draw from going below 0. home moves with it, as new_path lays its paths around home.
  if (m.fade_in != 0) {
    const std::uint32_t angle = scaled_draw(ctx, 1.5);
    const std::uint32_t reach = ps2f::add(ps2f::abs(scaled_draw(ctx, 100.0)), bits(50.0f));
    ps2f::Vec4 p = ps2f::Vec4::add(start, turned_z({0, reach, 0, ps2f::kOne}, angle));
    p.z = ps2f::add(p.z, scaled_draw(ctx, 50.0));
    ctx.scene->at(slot).pos = p;
    m.home = p;
  } else {
    // The flight in takes its side, 200 or -200, from the low bit of one draw, then draws the
    // angle and three heights. The order of the draws matters: swapping two of them gives
    // different results from the same random stream.
    const std::uint32_t side = (ctx.random().next_u32() & 1u) == 0 ? bits(200.0f) : bits(-200.0f);
    const std::uint32_t angle = scaled_draw(ctx, 1.5);
    const std::uint32_t h1 = ps2f::add(ps2f::abs(scaled_draw(ctx, 100.0)), bits(50.0f));
    const std::uint32_t h2 = ps2f::add(ps2f::abs(scaled_draw(ctx, 100.0)), bits(100.0f));
    const std::uint32_t h3 = ps2f::abs(scaled_draw(ctx, 50.0));
    // The control points start at the anchor, rise at least 50 and then at least 100 straight
    // above it, and end 200 out to the turned side at height h3.
    m.appear[0] = start;
    m.appear[1] = ps2f::Vec4::add(start, {0, 0, h1, 0});
    m.appear[2] = ps2f::Vec4::add(start, {0, 0, h2, 0});
    m.appear[3] = ps2f::Vec4::add(start, turned_z({side, 0, h3, ps2f::kOne}, angle));
    const ps2f::Vec4 above = raised(start, kMobRaised200);
    ctx.start_effect(10, EffectPlacement::at(above), EffectKey{});
    ctx.start_effect(266, EffectPlacement::at(above), EffectKey{});
  }
  m.segment = 1;
  ctx.push_command(cmd::CueAtByte{ctx.scene->at(slot).pos, 193, 56});
  m.appearance = 1;
}

// Runs once a frame while appearance is 1. With fade adding 0.05 and this adding 0.02, an alpha
// starting at 0 gains 0.07 a frame and is full after about 15. A fade-in is over at that point; a
// flight is over when its curve ends, whatever the alpha.
void fly_in(BattleCtx& ctx, Slot slot, MobbleWords& m) {
  m.alpha = ps2f::add(m.alpha, kMobFlyInStep);
  if (ps2f::lt(ps2f::kOne, m.alpha)) m.alpha = ps2f::kOne;
  if (m.fade_in != 0) {
    if (!ps2f::lt(m.alpha, ps2f::kOne)) m.appearance = 2;
    return;
  }
  if (m.segment >= 1 && m.segment <= 3) {
    if (ps2f::lt(ps2f::kOne, m.t)) {
      ++m.segment;
      m.t = 0;
    }
  }
  // Tested again because the step above may just have moved segment to 4, which has no piece of
  // curve and means the flight is done.
  if (m.segment >= 1 && m.segment <= 3) {
    ctx.scene->at(slot).pos = curve_at(m.t, segment_of(m.appear, m.segment));
    // With the step of 0.005 that hide sets, t grows by 0.15 a call and passes 1 on the seventh.
    // The three segments therefore take about 21 calls.
    m.t = ps2f::add(m.t, ps2f::mul(kMobThirty, m.step));
    return;
  }
  m.launch_flag = 1;
  m.appearance = 2;
}

// Ends the set-up. Clearing setup_byte sends step down its normal branch from the next frame, and
// entered lets the countdown run. new_path reads the position through ctx.current, so this has to
// run as the Mobble's own slot.
void enter(BattleCtx& ctx, Slot slot, MobbleWords& m) {
  m.setup_byte = 0;
  mobble::new_path(ctx, m);
  m.mode = 0;
  m.alpha = ps2f::kOne;
  m.entered = 1;
  const CharaHead& head = ctx.scene->at(slot).head();
  // The block is emptied first so that no contact point or push from an earlier life remains, then
  // sized from the head of the row chosen for this attribute.
  m.contact = ContactBlock{};
  m.contact.size = head.body_radius;
  m.contact.height = static_cast<std::uint32_t>(head.word24);
  m.contact.registered = 1;
  // From here the scene counts the Mobble as present; death takes it off again.
  ctx.scene->enlist(slot);
  m.appearance = 3;
  // The path step is 0.005 plus a draw that cannot be negative, so a segment lasts about 200 calls
  // at the longest and Mobbles differ in pace.
  m.step = ps2f::add(ps2f::abs(scaled_draw(ctx, 0.005)), 0x3BA3D70Au);
  m.recall = 0;
}

// acts is indexed by the Mobble's own index, so its own entry is skipped and a cast of its own
// does not block it.
bool another_casts(std::span<const std::int16_t> acts, std::size_t own) {
  for (std::size_t i = 0; i < acts.size(); ++i) {
    if (i != own && acts[i] == kMobCastAct) return true;
  }
  return false;
}

// An index outside the table yields skill 1 instead of reading past the end.
std::int16_t skill_entry(std::span<const std::int16_t> table, std::int32_t i) {
  return i >= 0 && static_cast<std::size_t>(i) < table.size() ? table[static_cast<std::size_t>(i)] : std::int16_t{1};
}

// Warnings share one effect key per slot, so from the second on the running effect is put in state
// 2 before the next starts. The code packs attribute and warning number: attribute 2 at its second
// warning gives 13 + 512 + 65536 = 66061.
void start_warning(BattleCtx& ctx, Slot slot, MobbleWords& m) {
  const EffectKey key{5, static_cast<std::uint8_t>(slot)};
  if (m.warnings > 0) ctx.set_effect_state(key, 2);
  const auto code = static_cast<std::uint32_t>(13 + 256 * m.attribute + 65536 * m.warnings);
  ctx.start_effect(code, EffectPlacement::following(4, static_cast<std::uint8_t>(slot)), key);
  m.warning_shown = 1;
  ++m.warnings;
}

// The action a Mobble's countdown ends in, by its attribute.
void act_out(BattleCtx& ctx, boss::LentPart& entry, MobbleWords& m) {
  BossPart& part = entry.body->part;
  const Slot slot = entry.slot;
  const std::int32_t a = m.attribute;
  if (a < 0 || a > 3) return;
  Chara& me = ctx.scene->at(slot);
  // Attributes 1 and 2 aim afresh at the moment of acting. Attribute 0 acts on its owner, and
  // attribute 3 picks its target later, inside the dive.
  if (a == 1 || a == 2) me.target = mobble::pick_target(ctx, part);
  m.warning_shown = 0;
  if (a != 3) {
    m.countdown = m.reload;
    m.warnings = 0;
  }
  const EffectKey key{5, static_cast<std::uint8_t>(slot)};
  // The last warning runs under this same key, so it is put in state 2 before the action's own
  // effect starts. That effect sits at effect_point, which step refreshed earlier in this frame.
  ctx.set_effect_state(key, 2);
  ctx.start_effect(static_cast<std::uint32_t>(14 + 256 * a), EffectPlacement::at(m.effect_point), key);
  const Combat& combat = ctx.combat_tables();
  if (a == 1 || a == 2) {
    // The remainder is taken before abs, so even the smallest integer is no trouble. A draw of -9
    // gives -9 % 7 = -2 and so entry 2; the index stays within 0 to 6, or 0 to 11 for the other
    // table.
    const std::int32_t r = draw_signed(ctx);
    const std::int16_t skill = a == 1 ? skill_entry(combat.zenthra_various_skills, std::abs(r % 7))
                                      : skill_entry(combat.zenthra_downer_skills, std::abs(r % 12));
    const std::optional<Slot> target = ctx.scene->at(slot).target;
    // An entry of -1 stands for no skill. In that case, or without a target, nothing is started,
    // yet the Mobble still goes into the cast act below.
    if (target && skill != -1 && ctx.tables != nullptr) {
      const std::optional<SkillStart> start =
          skill::start(ctx.tables->skills, *ctx.scene, slot, *target, skill, kPlainStart, false, ctx.random());
      if (start) {
        ctx.push_command(cmd::SkillStartedBy{boss::skill_started(*start, std::nullopt, skill, 1, *target), slot});
      }
    }
    part.set_act(ctx, kMobCastAct, 0, true);
  } else if (a == 0) {
    ctx.push_command(cmd::Kind27{slot, kMobSupportSkill});
    std::optional<SkillStart> start;
    if (ctx.tables != nullptr) {
      start = skill::start(ctx.tables->skills, *ctx.scene, slot, m.owner, kMobSupportSkill, kOwnStart, false,
                           ctx.random());
    }
    // This plain message goes out if the skill did not start, so a SkillStartedBy follows the
    // Kind27 command either way. A successful start replaces it with one that carries m.power.
    cmd::SkillStarted said{.subjects = std::nullopt, .value = std::nullopt, .skill = kMobSupportSkill, .mode = 0,
                           .byte = 0, .target = m.owner};
    if (start) {
      said = boss::skill_started(*start, m.power, kMobSupportSkill, 0, m.owner);
    }
    ctx.push_command(cmd::SkillStartedBy{said, slot});
    part.set_act(ctx, kMobCastAct, 0, true);
  } else {
    part.set_act(ctx, kMobDiveAct, 0, true);
    m.countdown = m.reload;
    m.warnings = 0;
  }
  ctx.set_effect_state(key, 4);
  m.warning_shown = 0;
}

// The countdown of an entered Mobble in act 0 or 1, with its three warnings.
void count_down(BattleCtx& ctx, boss::LentPart& entry, MobbleWords& m, std::span<const std::int16_t> acts) {
  const auto c = static_cast<double>(m.countdown);
  const auto reload = static_cast<double>(m.reload);
  // The warnings count decides which threshold is tested, so they come one at a time and in order.
  // With a reload of 270 they fall at counts 215, 134 and 80.
  const bool due = (m.warnings == 0 && c < 0.8 * reload) || (m.warnings == 1 && c < 0.5 * reload) ||
                   (m.warnings == 2 && c < 0.3 * reload);
  if (due) start_warning(ctx, entry.slot, m);
  // The action falls on the call that finds 0, so a countdown of 270 acts on the 271st call. The
  // -1 left behind is overwritten in each branch below.
  const std::int32_t before = m.countdown--;
  if (before != 0) return;
  // Two Mobbles do not cast at once: this one waits another 60 counts. Its warnings are not reset,
  // so after three of them the wait passes without a new one.
  if (another_casts(acts, static_cast<std::size_t>(m.index))) {
    m.countdown = 60;
  } else if (ctx.scene->party.empty()) {
    m.countdown = 2;
  } else {
    act_out(ctx, entry, m);
  }
}

// The idle act: along its paths while its target stands, else counting toward a new one.
void idle(BattleCtx& ctx, boss::LentPart& entry, MobbleWords& m) {
  BossPart& part = entry.body->part;
  Chara& me = ctx.scene->at(entry.slot);
  const bool target_in = me.target && ctx.scene->contains(*me.target);
  if (target_in && me.event_mark == 0 && me.cond_a_timer < 1) {
    // hide leaves retarget_state at 1, so a new arrival picks a target again on its first idle
    // call here; at 2 it keeps the one it has.
    if (m.retarget_state == 0) {
      m.retarget_state = 1;
      ++m.retarget_count;
    } else if (m.retarget_state == 1) {
      m.retarget_state = 2;
      ctx.scene->at(entry.slot).target = mobble::pick_target(ctx, part);
    }
    mobble::path_step(ctx, m);
    // The dive starts from mode 0 alone. A recall is copied into dive_latch first; the end of the
    // dive clears both, or the Mobble would dive again at once.
    if (m.mode == 0) {
      if (m.recall != 0) {
        m.dive_latch = m.recall;
        part.set_act(ctx, kMobDiveAct, 0, true);
      } else if (m.dive_latch != 0) {
        part.set_act(ctx, kMobDiveAct, 0, true);
      }
    }
    return;
  }
  // The test is for equality, so one count yields one new target, on its 150th call. The counter
  // goes on rising past it until hide sets it to 0.
  if (++m.idle_counter == 150) ctx.scene->at(entry.slot).target = mobble::pick_target(ctx, part);
  m.launch_flag = 1;
}

}  // namespace

void hash_value(StateHash& h, const ContactBlock& w) {
  h.add(w.a, w.b, w.c, w.size, w.height, w.point, w.push_out, w.registered);
}

// Fields are listed by hand, while same compares through the record's operator==. A new field must
// be added here too, or two states that differ in it hash alike.
void hash_value(StateHash& h, const MobbleWords& w) {
  h.add(w.list_index, w.list_position, w.offset, w.home, w.index, w.launched, w.launch_flag, w.mode, w.saved_mode,
        w.recall, w.family, w.cycles, w.recall_byte, w.setup_byte, w.mode_byte, w.owner, w.wave, w.dive_shake, w.path,
        w.appear, w.flight, w.dive_target, w.appear_anchor, w.effect_point, w.target_height, w.contact, w.power,
        w.alpha, w.retarget_state, w.retarget_count, w.t, w.step, w.saved_t, w.shape, w.segment, w.appearance,
        w.flight_segment, w.cycle, w.cycle_limit, w.countdown, w.reload, w.dive_latch, w.hit_pending, w.attribute,
        w.warnings, w.idle_counter, w.fade_in, w.appear_flag, w.warning_shown, w.entered);
}

void MobbleState::hash(StateHash& h) const { h.add(static_cast<const MobbleWords&>(*this)); }

// The cast gives null for a state of another type, which then counts as different.
bool MobbleState::same(const SystemState& other) const {
  const auto* o = dynamic_cast<const MobbleState*>(&other);
  return o != nullptr && static_cast<const MobbleWords&>(*o) == static_cast<const MobbleWords&>(*this);
}

const BossSystemOps kMobbleOps{nullptr, mobble_system_step, nullptr};

// The record is reached through the part's own system state. An empty state or one of another type
// both give null here and end in the fatal error, so callers can use the reference unchecked.
MobbleState& record_of(boss::LentPart& mobble) {
  auto* s = dynamic_cast<MobbleState*>(mobble.own.owned.get());
  if (s == nullptr) tovel::fatal("a system the def names");
  return *s;
}

const MobbleState& record_of(const boss::LentPart& mobble) {
  const auto* s = dynamic_cast<const MobbleState*>(mobble.own.owned.get());
  if (s == nullptr) tovel::fatal("a system the def names");
  return *s;
}

namespace mobble {

// Each fight owns four rows in a run, one per attribute: fight 1 has 16 to 19 and fight 4 has 28
// to 31. Needs a fight of at least 1 and an attribute of 0 to 3.
std::size_t row_for(std::int32_t fight, std::int32_t attribute) {
  return static_cast<std::size_t>(16 + 4 * (fight - 1) + attribute);
}

// The fight matters for attribute 0 alone, where fights 3 and 4 share 360. Attribute 3 takes the
// default of 150.
std::int32_t countdown_for(std::int32_t fight, std::int32_t attribute) {
  switch (attribute) {
    case 0: return fight == 1 ? 270 : fight == 2 ? 390 : 360;
    case 1: return 270;
    case 2: return 600;
    default: return 150;
  }
}

std::int32_t power_for(std::int32_t fight) { return fight == 1 ? 200 : fight == 2 ? 400 : 600; }

// A fight outside 1 to 4 has no attack; fly then skips the hit but still plays its cue.
std::optional<std::uint64_t> dive_attack(std::int32_t fight) {
  switch (fight) {
    case 1: case 4: return 35;
    case 2: return 39;
    case 3: return 54;
    default: return std::nullopt;
  }
}

boss::LentPart set_up(BattleCtx& ctx, Slot slot, Slot core, std::int32_t index, std::int32_t fight) {
  BossPart part = BossPart::reset();
  boss::spawn_shared_part(ctx, slot, kMobbleRow, slot);
  for (const std::optional<std::string_view>& clip : ctx.combat_tables().zenthra_mobble_anims) {
    // A missing clip is stored as an empty entry rather than skipped, so the later clips keep
    // their positions.
    part.act_table.push_back(clip ? std::optional<std::string>(*clip) : std::nullopt);
  }
  ctx.scene->at(slot).pos = {0, 0, 0, ps2f::kOne};
  part.rotation.z = boss_detail::kHalfPi;
  part.motion.set("ANM_ex0gnut0", ctx.anim_lookup);
  // set_act is given no slot, so it is called with this one made current.
  as_slot(ctx, slot, [&] { part.set_act(ctx, 0, 0, true); });
  auto state = std::make_unique<MobbleState>();
  state->wave.set("ANM_xx11wave", ctx.anim_lookup);
  state->owner = core;
  state->index = index;
  state->family = static_cast<std::uint16_t>(fight);
  state->path.fill({0, 0, 0, ps2f::kOne});
  const BossDef& def = part_def(PartDef::mobble);
  BossSystem own{kMobbleKind, {}, &kMobbleOps, CloneBox<SystemState>(std::move(state))};
  return boss::LentPart::make(def, std::move(part), systems::from_kinds(def.kinds), std::move(own), slot);
}

std::int32_t attribute(MobbleWords& mobble, const Combat& combat) {
  // Other families sit out here, before the tables are read; row_for counts on a fight of at least
  // 1.
  if (mobble.family < 1 || mobble.family > 4) return kSitsOut;
  const std::size_t passes = core::passes_of(mobble, combat);
  if (passes == 0) {
    mobble.list_position = 0;
    return kSitsOut;
  }
  // The position wraps to the start: with three passes, position 3 becomes 0.
  if (mobble.list_position >= passes) mobble.list_position = 0;
  return core::select_pattern(mobble, combat);
}

// Puts the record back to where choose can start it: setup_byte 1, appearance 0, segment 1, t and
// alpha 0. It finds the warning effect through ctx.current, so it must run as the Mobble's own
// slot. The mode ends as kHome, and a caller that wants another sets it afterwards.
void hide(BattleCtx& ctx, BossPart& part, MobbleWords& m) {
  m.setup_byte = 1;
  m.recall_byte = 1;
  m.step = 0x3BA3D70Au;
  m.launch_flag = 0;
  m.segment = 1;
  m.mode = kHome;
  m.alpha = 0;
  m.retarget_state = 1;
  m.retarget_count = 0;
  m.t = 0;
  m.flight_segment = 0;
  m.saved_t = 0;
  m.cycle = 0;
  m.cycle_limit = 3;
  m.countdown = 0;
  m.recall = 0;
  m.dive_latch = 0;
  m.appearance = 0;
  m.warning_shown = 0;
  m.warnings = 0;
  m.idle_counter = 0;
  m.path.fill({0, 0, 0, ps2f::kOne});
  ctx.set_effect_state(EffectKey{5, static_cast<std::uint8_t>(ctx.current)}, 4);
  part.hold = 1;
}

// An active Mobble, one with launch_flag set, loses alpha in the death act alone. An inactive one
// fades by its mode, and both the return and the withdrawal set mode_byte when they finish.
void fade(BattleCtx& ctx, BossPart& part, MobbleWords& m) {
  if (m.launch_flag != 0) {
    if (part.act == 14) {
      const std::uint32_t a = ps2f::sub(m.alpha, kMobFadeStep);
      m.alpha = ps2f::lt(a, 0) ? 0 : a;
    }
    return;
  }
  switch (m.mode) {
    case kLaunched:
      m.alpha = ps2f::add(m.alpha, kMobFadeStep);
      if (ps2f::lt(ps2f::kOne, m.alpha)) m.alpha = ps2f::kOne;
      return;
    case kReturning:
      m.alpha = ps2f::add(m.alpha, kMobFadeStep);
      // The return ends once the sum goes above 1, so an alpha of exactly 1 takes one more call.
      if (!ps2f::lt(ps2f::kOne, m.alpha)) return;
      m.alpha = ps2f::kOne;
      m.mode_byte = 1;
      // With a saved mode the Mobble goes back to it, still inactive and without its hits enabled;
      // without one it becomes active in mode 0.
      if (m.saved_mode != 0) {
        m.mode = m.saved_mode;
      } else {
        m.launch_flag = 1;
        m.mode = 0;
        part.enable_hits(ctx);
      }
      return;
    case kWithdrawn: {
      const std::uint32_t a = ps2f::sub(m.alpha, kMobFadeStep);
      if (!ps2f::lt(a, 0)) {
        m.alpha = a;
        return;
      }
      m.alpha = 0;
      m.mode = 4;
      m.mode_byte = 1;
      return;
    }
    default:
      return;
  }
}

void step(BattleCtx& ctx, boss::LentPart& entry, std::span<const std::int16_t> acts) {
  BossPart& part = entry.body->part;
  MobbleWords& m = record_of(entry);
  const Slot slot = entry.slot;
  // cycle runs from 0 to cycle_limit, so with the limit of 3 it meets the limit on one call in
  // four. That paces the command sent during the dive.
  if (++m.cycle > m.cycle_limit) m.cycle = 0;
  if (m.setup_byte != 0) {
    part.rotation.z = spin(part.rotation.z, kMobAppearSpin);
    switch (m.appearance) {
      case 0: choose(ctx, entry, m); break;
      case 1: fly_in(ctx, slot, m); break;
      case 2: enter(ctx, slot, m); break;
      default: break;
    }
    ctx.scene->at(slot).event_mark = 0;
    return;
  }
  // Set before count_down, because act_out places its effect at this point in the same call.
  m.effect_point = raised(ctx.scene->at(slot).pos, kMobRaised230);
  // This may change part.act, so the switch below already sees the new act.
  if (m.entered != 0 && (part.act == 0 || part.act == 1)) count_down(ctx, entry, m, acts);
  part.rotation.z = spin(part.rotation.z, kMobIdleSpin);
  switch (part.act) {
    case 1: case 2: case 4: case 5: case 11: case 12: case 13: case 14:
      break;
    case 3:
      if (m.cycle == m.cycle_limit) {
        cmd::Kind31 k;
        k.word = slot;
        k.values = {part.motion.frame >> 8, 0, 0, 0, ps2f::kOne, 0, 0, 0, ps2f::kOne, 0, kMobThirty};
        k.further = {0, bits(80.0f), bits(0.5f), bits(-0.02f)};
        ctx.push_command(k);
      }
      break;
    case 0:
      idle(ctx, entry, m);
      break;
    default:
      part.set_act(ctx, 0, 0, true);
      break;
  }
  // Cleared last, since idle reads the mark earlier in this call.
  ctx.scene->at(slot).event_mark = 0;
}

// The order matters. The stun zeroes the speed before act_step and move use it, and step comes
// before act_step so an act it chooses begins in the same frame. The motion advances last, so the
// acts see the motion_ended of the frame before. The alpha is copied to the part once fade, step
// and the acts are done with it.
void frame(BattleCtx& ctx, Slot slot, boss::LentPart& entry, std::span<const std::int16_t> acts, BossView* drift) {
  BossPart& part = entry.body->part;
  if (part.hold != 0) return;
  MobbleWords& m = record_of(entry);
  as_slot(ctx, slot, [&] {
    frame::aim(part, ctx);
    part.report_state(ctx, static_cast<std::uint16_t>(ctx.situation != nullptr ? ctx.situation->defeat_value : 0));
    mobble_stun(part);
    fade(ctx, part, m);
    step(ctx, entry, acts);
    act_step(ctx, entry, drift);
    move(ctx, part, m);
    if (part.shown != 0) {
      part.motion_ended = part.motion.step() ? 1 : 0;
      part.fade = m.alpha;
      part.fade_base = m.alpha;
      part.update_view(ctx);
    }
  });
}

}  // namespace mobble
}  // namespace tovel::battle::zenthra
