// Veyla's set-up, her pattern codes, her strike and hit reaction, and her system phases.
#include "boss/veyla/detail.h"
#include <cstdlib>

#include "boss/boss_detail.h"
#include "tovel/battle/boss/arena.h"
#include "tovel/battle/boss/group.h"
#include "tovel/battle/boss/state_hash.h"
#include "tovel/battle/boss/systems.h"
#include "tovel/battle/boss/veyla.h"
#include "tovel/battle/party.h"
#include "tovel/battle/scene.h"
#include "tovel/data/combat_tables.h"
#include "tovel/data/fatal.h"
#include "tovel/data/mt19937.h"

namespace tovel::battle::veyla {

namespace {

using namespace detail;
using boss_detail::bits;
constexpr std::uint32_t kReach = bits(999999.0f), kLowered = bits(500.0f), kRaised = bits(50.0f);
constexpr std::uint32_t kNear = bits(250.0f), kFar = bits(1000.0f);


// Takes one number from the shared generator. Calls whose result is thrown away still advance it,
// so removing one would shift the draws that follow.
std::int32_t draw(BattleCtx& ctx) { return static_cast<std::int32_t>(ctx.random().next_u32()); }


// An unknown set gives an empty list rather than another set's codes.
boss::PatternList list_of(const BattleCtx& ctx, std::uint8_t set) {
  const Combat& c = ctx.combat_tables();
  switch (set) {
    case 1: return c.veyla_normal;
    case 2: return c.veyla_expert;
    case 3: return c.veyla_epitaph;
    default: return {};
  }
}

// Codes 9, 10 and 11.
std::int32_t use_skill(VeylaSystem& system, BossPart& part, BattleCtx& ctx, boss::PatternList codes, std::int32_t code,
                       std::int32_t next) {
  // q walks the operands after the code: 9 has a mode and a skill, 10 a mode, 11 a skill. With
  // next at 5, code 9 reads words 5 and 6 and returns 7.
  std::int32_t q = next;
  if (code == 9 || code == 10) {
    const std::int32_t mode = boss::word_at(codes, q++);
    if (mode >= 0) {
      me(ctx).target = part.choose_target(ctx, mode, kReach);
    } else {
      (void)draw(ctx);
      const std::vector<Slot> members = boss::standing_members(ctx);
      if (members.empty()) return pattern_step(system, part, ctx, boss::kWaitForGood, 0);
      // The draw is widened to 64 bits because the lowest 32-bit value has no positive counterpart
      // in 32 bits. With three members, a draw of -7 picks index 1. The empty case has returned
      // already, so the remainder has a divisor.
      const std::int64_t r = draw(ctx);
      me(ctx).target = members[static_cast<std::size_t>(std::abs(r) % static_cast<std::int64_t>(members.size()))];
    }
  }
  // This applies to code 11 too: even a skill she uses on herself needs a live target, or she
  // waits thirty frames.
  if (!ctx.target_alive(me(ctx).target)) {
    me(ctx).target = part.choose_target(ctx, 3, kReach);
    if (!ctx.target_alive(me(ctx).target)) return pattern_step(system, part, ctx, boss::pattern::kThirtyFrames, 0);
  }
  part.track_target(ctx);
  if (code == 10) {
    (void)draw(ctx);
    // Act 22 chooses its own target and skill when it opens, so code 10 has no skill word to read.
    part.set_act(ctx, 22, kHeld, true);
    return q;
  }
  const std::int32_t skill = boss::word_at(codes, q++);
  const std::optional<Slot> skill_target = code == 11 ? std::optional<Slot>(ctx.current) : me(ctx).target;
  boss::use_skill_on_target(ctx, skill_target, skill, 1);
  (void)pattern_step(system, part, ctx, boss::pattern::kUntilTheSkillEnds, 0);
  // The wait's own return value belongs to a different list, so the place in the caller's list is
  // returned.
  return q;
}

// The temporary modifier words: the low and high halves of the word after the gauge.
void set_second_modifier(Chara& c, std::int16_t value) {
  // Replaces the high half and keeps the low: a word of 7 given 100 becomes 0x00640007.
  const auto low = static_cast<std::uint32_t>(c.look) & 0xFFFFu;
  c.look = static_cast<std::int32_t>(low | static_cast<std::uint32_t>(static_cast<std::uint16_t>(value)) << 16);
}

}  // namespace

const BossSystemOps kOps{nullptr, boss::step_own<VeylaSystem, system_step>, nullptr};

// The fields are listed by hand, so a new one in VeylaWords has to be added here or the hash will
// not reflect it.
void hash_value(StateHash& h, const VeylaWords& w) {
  h.add(w.storm_clip0, w.storm_clip1, w.beam, w.gaze, w.flash_presence, w.flash_count, w.storm_point, w.home, w.skill,
        w.pattern_stage, w.storm_angle, w.tint, w.storm_radius, w.storm_flag, w.instruction_byte,
        w.saved_instruction_byte);
}

void VeylaSystem::hash(StateHash& h) const { h.add(static_cast<const VeylaWords&>(*this)); }

bool VeylaSystem::same(const SystemState& other) const { return boss::same_words<VeylaSystem, VeylaWords>(*this, other); }

Boss setup(BattleCtx& ctx, const ps2f::Vec4& placement, const ps2f::Vec4& rotation, const ps2f::Vec4& aim,
           const BossDef* def) {
  // 1.
  BossPart part = BossPart::reset();
  part.act_table = boss::clip_table(ctx.combat_tables().veyla_anims);
  part.tough = 1;
  part.hold = 0;
  part.shown = 1;
  part.collision = 1;
  // 2.
  ps2f::Vec4 at = placement;
  at.y = ps2f::sub(at.y, kLowered);
  at.z = ps2f::add(at.z, kRaised);
  me(ctx).pos = at;
  part.rotation = rotation;
  // 3.
  part.set_act(ctx, 0, 0, true);
  ctx.scene->enlist(ctx.current);
  // 4.
  part.aim_point = {aim.x, aim.y, aim.z, ps2f::kOne};
  part.aim_image = ctx.image(part.aim_point);
  // 5.
  part.tint_switch = 1;
  Boss::begin_fight(part, ctx, kNear, kFar);
  // 6.
  ctx.push_command(cmd::Instruction::plain(0));
  ctx.push_command(cmd::Instruction::with_byte(0));
  // 7.
  Boss body;
  body.def = def != nullptr ? def : boss_def(5);
  body.systems = systems::from_kinds(body.def->kinds);
  body.part = std::move(part);
  // part was moved into body above, so from here on the code uses body.part. The system is
  // borrowed from body.systems, which keeps owning it.
  const std::optional<systems::KindBorrow> own = systems::take_kind(body.systems, 12);
  auto* system = own ? dynamic_cast<VeylaSystem*>(own->state) : nullptr;
  if (system == nullptr) tovel::fatal("Veyla's def has it");
  // 8.
  system->home = body.part.aim_point;
  body.part.pattern_set = 1;
  body.part.pattern_position = 0;
  system->pattern_stage = 0;
  // Runs the first pattern code during set-up, so her first act and the next position are in place
  // when the body is returned.
  body.part.pattern_position = pattern_step(*system, body.part, ctx, list_of(ctx, 1), 0);
  return body;
}

Boss setup_from(BattleCtx& ctx, const BossSetUpArgs& args) {
  return setup(ctx, args.slot_position, args.starter, args.encounter);
}

std::int32_t pattern_step(VeylaSystem& system, BossPart& part, BattleCtx& ctx, boss::PatternList codes,
                          std::int32_t position) {
  const std::optional<boss::CodeAt> at = boss::stop_at_code(part, ctx, codes, position);
  // When stop_at_code gives no code, the position still moves on by one.
  if (!at) return position + 1;
  const std::int32_t code = at->code, next = at->next;
  const auto held = [&](std::int16_t act) {
    part.set_act(ctx, act, kHeld, true);
    return next;
  };
  switch (code) {
    case 1: return held(part.second_phase != 0 ? 13 : 4);
    case 2: return boss::wait_code(part, ctx, codes, next);
    case 9:
    case 10:
    case 11: return use_skill(system, part, ctx, codes, code, next);
    case 14: return held(3);
    case 15: return held(5);
    case 16: return held(6);
    case 17: return held(23);
    case 18: return held(24);
    default: {
      Owner owner(system);
      // Passes position, not next, because the shared interpreter reads the code again for itself.
      return boss::pattern::step(owner, part, ctx, codes, position);
    }
  }
}

std::int32_t restart_pattern(VeylaSystem& system, BossPart& part, BattleCtx& ctx) {
  Owner owner(system);
  // The list is looked up from pattern_set at this moment, so a change of set takes effect on the
  // next restart.
  return boss::restart_pattern(owner, part, ctx, list_of(ctx, part.pattern_set));
}

void strike(BossPart& part, BattleCtx& ctx) {
  // The modifier has to be in place before hit_party and is cleared straight after, so it applies
  // to this hit alone. The clearing zeroes both halves of the word.
  set_second_modifier(me(ctx), 100);
  (void)boss::hit_party(part, ctx, std::nullopt, me(ctx).pos, 22);
  me(ctx).look = 0;
}

// Kinds 1 and 3 are worked out here and the rest go to the shared take_hit. A negative amount is
// shown as a number but leaves hp alone.
void react(VeylaSystem& system, BossPart& part, BattleCtx& ctx) {
  Chara& self = me(ctx);
  const std::uint16_t kind = self.affect_kind;
  if (kind != 1 && kind != 3) {
    part.take_hit(ctx);
    return;
  }
  if (ctx.party_all_down() || ctx.suppress != 0) return;
  const std::int16_t amount = self.affect_amount;
  ctx.push_command(cmd::NumberShown{2, amount});
  if (amount < 0) return;
  ctx.push_command(cmd::HitSpark{self.cause});
  std::int16_t left = 0;
  if (part.tough != 0) {
    const auto tenth = static_cast<std::int16_t>(static_cast<std::uint16_t>(amount) / 10);
    const auto after = static_cast<std::int16_t>(self.hp - tenth);
    const auto half = static_cast<std::int16_t>(self.max_hp / 2);
    // While she is tough, hits cannot take her below half. With max_hp 12000, a hit of 5000 takes
    // 500: 10000 becomes 9500, but 6200 would fall to 5700 and is held at 6000.
    left = std::max(after, half);
  } else {
    left = static_cast<std::int16_t>(self.hp - amount);
  }
  if (left <= 0) {
    ctx.push_command(cmd::SlotDefeated{});
    boss::clear_conditions(self);
    part.speed = 0;
    part.act_vector = {0, 0, 0, ps2f::kOne};
    part.set_act(ctx, 14, 2, true);
    left = 0;
  } else if (kind == 1 && part.act == 0) {
    const std::int32_t wait = part.wait, counter = part.wait_counter;
    // The low bit of reaction_word picks act 1 or 2. This happens just from act 0, so a hit does
    // not break off an attack, and her pause is kept across the change.
    part.set_act(ctx, static_cast<std::int16_t>(2 - (ctx.situation->reaction_word & 1)), 0, true);
    part.wait = wait;
    part.wait_counter = counter;
  }
  me(ctx).hp = left;
  // Stage 0 is left for good here, so the move to set 2 happens once; drain's stage 3 rules it out
  // as well.
  if (system.pattern_stage == 0 && boss::gauge_half_full(ctx)) {
    part.pattern_set = 2;
    part.pattern_position = 0;
    system.pattern_stage = 2;
    part.pattern_position = pattern_step(system, part, ctx, list_of(ctx, 2), 0);
  }
}

void system_step(VeylaSystem& system, std::uint8_t phase, BossPart& part, BossSystems& others, BattleCtx& ctx) {
  // Phases without a case do nothing. Phase 1 runs her act and phase 9 her reaction to a hit, and
  // both work on the same part and system.
  switch (phase) {
    case 0: part.pool.step_kind7(ctx, false, step_object); return;
    case 1: run_act(system, part, others, ctx); return;
    case 8: boss::hold_protect_countdown(part, ctx); return;
    case 9: react(system, part, ctx); return;
    default: return;
  }
}

}  // namespace tovel::battle::veyla
