// Kormat's set-up, his pattern codes, his phase and form switches and the system phases
// around his act machine: the pool, the motion with act 21's glow, the protect countdown
// and the watch over his hits.
#include <cstdlib>
#include <cstring>

#include "boss/kormat/detail.h"
#include "tovel/battle/boss/arena.h"
#include "tovel/battle/boss/group.h"
#include "tovel/battle/boss/kormat/eff.h"
#include "tovel/battle/boss/part_services.h"
#include "tovel/battle/boss/state_hash.h"
#include "tovel/battle/boss/systems.h"
#include "tovel/battle/param.h"
#include "tovel/battle/skill.h"
#include "tovel/battle/tables.h"
#include "tovel/data/combat_tables.h"
#include "tovel/data/fatal.h"
#include "tovel/data/mt19937.h"

namespace tovel::battle::kormat {

namespace {

using namespace detail;
using boss_detail::bits;
constexpr std::uint32_t kLowered = bits(500.0f), kNear = bits(200.0f), kFar = bits(1000.0f);
// The glow's colour: red, green, blue and the spare byte.
constexpr std::int32_t kGlowColour = 128 | 64 << 8 | 64 << 16;


// The numbers are those kept in part.pattern_set. A set outside 1 to 3 gives an empty list.
boss::PatternList list_of(const BattleCtx& ctx, std::uint8_t set) {
  const Combat& c = ctx.combat_tables();
  switch (set) {
    case 1: return c.kormat_normal;
    case 2: return c.kormat_super;
    case 3: return c.kormat_epitaph;
    default: return {};
  }
}

// Codes 9, 10 and 11: a target by the mode, or the one he has; act 22 for code 10, else
// a skill on it or on himself and the wait until it has ended. Without a good target he
// waits 30 frames and tries the same code again.
std::int32_t use_skill(KormatState& state, BossPart& part, BattleCtx& ctx, boss::PatternList codes, std::int32_t code,
                       std::int32_t p, std::int32_t next) {
  // q walks over the words that follow the code: code 9 has a mode and a skill, code 10 only a
  // mode, code 11 only a skill. Returning q goes on with the pattern, returning p reads the same
  // code again.
  std::int32_t q = next;
  if (code == 9 || code == 10) {
    const std::int32_t mode = boss::word_at(codes, q++);
    // A mode of zero or more is left to choose_target; a negative one picks at random among the
    // standing members.
    if (mode >= 0) {
      me(ctx).target = part.choose_target(ctx, mode, kReach);
    } else {
      (void)draw(ctx);
      const std::vector<Slot> members = boss::standing_members(ctx);
      if (members.empty()) {
        (void)pattern_step(state, part, ctx, boss::kWaitForGood, 0);
        return q;
      }
      const std::int64_t r = draw(ctx);
      // The draw is widened to 64 bits first, so abs has an answer even for the lowest 32-bit
      // value. With three members a draw of -7 gives index 1. The list can't be empty here, so the
      // remainder is defined.
      me(ctx).target = members[static_cast<std::size_t>(std::abs(r) % static_cast<std::int64_t>(members.size()))];
    }
  }
  // This holds for code 11 too: he needs a living target even though the skill goes on himself.
  // Mode 3 is the one second try.
  if (!ctx.target_alive(me(ctx).target)) {
    me(ctx).target = part.choose_target(ctx, 3, kReach);
    if (!ctx.target_alive(me(ctx).target)) {
      (void)pattern_step(state, part, ctx, boss::pattern::kThirtyFrames, 0);
      // The wait was started from a short list of its own, so the position that call gave back
      // means nothing in this pattern and is dropped.
      return p;
    }
  }
  part.track_target(ctx);
  if (code == 10) {
    (void)draw(ctx);
    part.set_act(ctx, 22, kHeld, true);
    return q;
  }
  const std::int32_t skill = boss::word_at(codes, q++);
  const std::optional<Slot> skill_target = code == 11 ? std::optional<Slot>(ctx.current) : me(ctx).target;
  boss::use_skill_on_target(ctx, skill_target, skill, 1);
  (void)pattern_step(state, part, ctx, boss::pattern::kUntilTheSkillEnds, 0);
  return q;
}

// The 32 bytes of an effect placement from its eight words.
std::array<std::uint8_t, 32> placement_of(const std::array<std::uint32_t, 8>& words) {
  std::array<std::uint8_t, 32> out{};
  std::memcpy(out.data(), words.data(), out.size());
  return out;
}

// Phase 6: the clip one frame on (held while act 21 is at its step 2), and act 21's glow.
void advance_motion(KormatState& state, BossPart& part, BattleCtx& ctx) {
  // While he isn't shown both the clip and the glow stand still.
  if (part.shown == 0) return;
  // During the hold motion_ended keeps its last value, so code that waits for the clip's end sees
  // no change.
  if (part.act != 21 || part.act_step() != 2) part.motion_ended = part.motion.step() ? 1 : 0;
  if (part.act == 21 && ps2f::lt(0, state.glow) && !boss_detail::is_zero(state.glow)) {
    // The glow goes out as its raw float bits; the cast doesn't round it to a whole number.
    ctx.push_command(cmd::Kind46{ctx.current, static_cast<std::int32_t>(state.glow), kGlowColour});
  }
}

// Phase 8: the protect countdown stands still while an attack keeps him engaged.
void hold_countdown(const BossPart& part, BattleCtx& ctx) {
  if (part.defeated == 0 || part.second_phase != 0) return;
  FoeStats* stats = ctx.scene->shared_param_write(ctx.current);
  // One is added back each frame, which balances a countdown that loses one a frame. A count of
  // zero or less is left alone, so a finished countdown doesn't start again.
  if (stats != nullptr && stats->protect_break > 0) ++stats->protect_break;
}

// Half is rounded down: a protect_max of 1001 gives 500. Without stats the gauge reads 0, and
// without a record the limit is 0, so a gauge of 0 then counts as reached.
bool gauge_reached_half(BattleCtx& ctx) {
  const FoeStats* stats = ctx.scene->shared_param(ctx.current);
  const std::int16_t g = stats != nullptr ? stats->protect : 0;
  const FoeRecord* record = me(ctx).foe();
  const auto limit = static_cast<std::int16_t>(record != nullptr ? record->row.protect_max >> 1 : 0);
  return g >= limit;
}

// Phase 9: the watch over the hit waiting on his slot.
void watch(KormatState& state, BossPart& part, BattleCtx& ctx) {
  if (part.defeated != 0) return;
  // 1.
  std::uint16_t kind = me(ctx).affect_kind;
  // Kind 21 gets past act lock 2, so the drained form can begin in the middle of an act that holds
  // off the other hits.
  if (kind != 21 && part.act_lock == 2) return;
  // 2.
  switch (kind) {
    case 1:
    case 3:
      if (me(ctx).affect_amount > 0 && part.act == 0) {
        const std::int32_t r = draw(ctx);
        // The remainder lies between -4 and 4, so the byte is 60 to 64. The draw is made only for
        // a hit with an amount while he is in act 0.
        const auto byte = static_cast<std::uint8_t>(std::abs(signed_remainder(r, 5)) + 60);
        ctx.push_command(cmd::CueAtByte{me(ctx).pos, 195, byte});
      }
      part.take_hit(ctx);
      break;
    case 13:
      // Kind 13 is wiped without take_hit. The local copy is cleared as well, and the test of step
      // 3 then ends the watch.
      me(ctx).affect_kind = 0;
      kind = 0;
      break;
    case 21:
      enter_drained(part, state, ctx);
      if (FoeStats* stats = ctx.scene->shared_param_write(ctx.current)) {
        // As a signed 16-bit value this is -1, below any half mark of zero or more.
        stats->protect = static_cast<std::int16_t>(0xFFFF);
        stats->protect_break = 0;
      }
      break;
    default: part.take_hit(ctx); break;
  }
  // 3.
  if (part.second_phase != 0 || (kind != 1 && kind != 3)) return;
  // 4.
  if (state.phase == 0 && gauge_reached_half(ctx)) enter_super(part, state, ctx);
  // 5.
  if (part.second_phase != 0 || ctx.tables == nullptr) return;
  const std::int32_t t = skill_target_kind(ctx.tables->skills, me(ctx).skill);
  // Form 0 answers skills of target kind 0 and form 1 those of kind 1. Form 2, the drained one,
  // matches neither and sends nothing.
  if (!((state.form == 0 && t == 0) || (state.form == 1 && t == 1))) return;
  ctx.push_effect10(placement_of({9, state.form, 0, 0, 0, 0, 0, 0}));
}

}  // namespace

const BossSystemOps kOps{nullptr, boss::step_own<KormatState, system_step>, nullptr};

// A field added to KormatWords must be added here too, or two states that differ only in it would
// hash alike.
void hash_value(StateHash& h, const KormatWords& w) {
  h.add(w.reserved, w.beam, w.ring, w.vanish, w.skill_countdown_presence, w.skill_countdown, w.skill, w.tint, w.phase,
        w.form, w.glow);
}

void KormatState::hash(StateHash& h) const { h.add(static_cast<const KormatWords&>(*this)); }

bool KormatState::same(const SystemState& other) const { return boss::same_words<KormatState, KormatWords>(*this, other); }

Boss setup(BattleCtx& ctx, const ps2f::Vec4& placement, const ps2f::Vec4& rotation, const ps2f::Vec4& aim,
           const BossDef* def) {
  // 1.
  BossPart part = BossPart::reset();
  part.act_table = boss::clip_table(ctx.combat_tables().kormat_anims);
  part.tough = 1;
  part.hold = 0;
  part.shown = 1;
  part.collision = 1;
  // 2.
  ps2f::Vec4 at = placement;
  // Only the slot's position is lowered: a placement at y 0 puts him at -500.0.
  at.y = ps2f::sub(at.y, kLowered);
  me(ctx).pos = at;
  part.rotation = rotation;
  // 3.
  part.set_act(ctx, 0, 0, true);
  ctx.scene->enlist(ctx.current);
  part.tint_switch = 1;
  // 4.
  part.aim_point = {aim.x, aim.y, aim.z, ps2f::kOne};
  part.aim_image = ctx.image(part.aim_point);
  // 5.
  Boss::begin_fight(part, ctx, kNear, kFar);
  // 6.
  ctx.push_command(cmd::Instruction::plain(0));
  ctx.push_command(cmd::Instruction::with_byte(0));
  // 7.
  Boss body;
  body.def = def != nullptr ? def : boss_def(6);
  body.systems = systems::from_kinds(body.def->kinds);
  // The part is moved into the body here, so the steps after this must use body.part and no longer
  // part.
  body.part = std::move(part);
  // 8.
  const std::optional<systems::KindBorrow> own = systems::take_kind(body.systems, 13);
  // state points at the borrowed system's state, so own has to stay in scope for the steps below.
  // The cast gives null for another type of state, and that is fatal, as nothing after it could
  // run.
  auto* state = own ? dynamic_cast<KormatState*>(own->state) : nullptr;
  if (state == nullptr) tovel::fatal("Kormat's def has it");
  // 9.
  state->phase = 0;
  body.part.pattern_set = 1;
  body.part.pattern_position = 0;
  // The first code runs during set-up, and the position kept is the one after it. The list must be
  // the one pattern_set names, because restart_pattern picks its list by that number.
  body.part.pattern_position = pattern_step(*state, body.part, ctx, list_of(ctx, 1), 0);
  // 10.
  load_form(*state, ctx, 0);
  return body;
}

// The arguments go by place, not by name: starter is used as the rotation and encounter as the
// aim.
Boss setup_from(BattleCtx& ctx, const BossSetUpArgs& args) {
  return setup(ctx, args.slot_position, args.starter, args.encounter);
}

// Runs the code at position and returns where to read next. His own codes are handled here; the
// rest go to the shared step, which gets position and not next because it reads the code itself.
std::int32_t pattern_step(KormatState& state, BossPart& part, BattleCtx& ctx, boss::PatternList codes,
                          std::int32_t position) {
  const std::optional<boss::CodeAt> at = boss::stop_at_code(part, ctx, codes, position);
  if (!at) return position + 1;
  const std::int32_t code = at->code, next = at->next;
  const auto held = [&](std::int16_t act) {
    part.set_act(ctx, act, kHeld, true);
    return next;
  };
  switch (code) {
    // The same code gives act 13 once second_phase is set and act 4 before that.
    case 1: return held(part.second_phase != 0 ? 13 : 4);
    case 2: return boss::wait_code(part, ctx, codes, next);
    case 9:
    case 10:
    case 11: return use_skill(state, part, ctx, codes, code, position, next);
    case 14: return held(3);
    case 15: return held(5);
    case 17: return held(21);
    case 19: return held(23);
    case 20: return held(25);
    case 21: return held(6);
    default: {
      Owner owner(state);
      return boss::pattern::step(owner, part, ctx, codes, position);
    }
  }
}

std::int32_t restart_pattern(KormatState& state, BossPart& part, BattleCtx& ctx) {
  Owner owner(state);
  return boss::restart_pattern(owner, part, ctx, list_of(ctx, part.pattern_set));
}

void enter_super(BossPart& part, KormatState& state, BattleCtx& ctx) {
  // watch enters this phase only from phase 0, so setting it to 1 keeps the next hit from starting
  // the pattern over.
  state.phase = 1;
  part.pattern_set = 2;
  part.pattern_position = 0;
  part.pattern_position = pattern_step(state, part, ctx, list_of(ctx, 2), 0);
}

void enter_drained(BossPart& part, KormatState& state, BattleCtx& ctx) {
  // 1.
  part.tough = 0;
  part.set_act(ctx, 12, kHeld, true);
  // 2.
  state.form = 2;
  boss::spawn_shared_part(ctx, ctx.current, kDrainedRow, ctx.current);
  // 3.
  me(ctx).hp = kDrainedHealth;
  me(ctx).max_hp = kDrainedHealth;
  // 4.
  state.phase = 2;
  part.pattern_set = 3;
  part.pattern_position = 0;
  part.pattern_position = pattern_step(state, part, ctx, list_of(ctx, 3), 0);
  // Cleared last, so it also overrides a speed set by the pattern's first code.
  part.speed = 0;
  // 5.
  const boss::ObjectRef reserved = std::exchange(state.reserved, boss::ObjectRef{});
  if (reserved.presence == 1 && reserved.index >= 0 && static_cast<std::size_t>(reserved.index) < part.pool.size()) {
    PoolObject& object = part.pool.at(static_cast<std::size_t>(reserved.index));
    // A pool entry that is already free is left untouched; one in use is only marked as no longer
    // alive.
    if (object.kind != kPoolFree) object.alive = 0;
  }
}

void load_form(KormatState& state, BattleCtx& ctx, std::uint32_t form) {
  // The form is kept even when the row can't be loaded; the returns below then leave the record
  // and stats as they were.
  state.form = form;
  if (form >= kFormRows.size() || ctx.tables == nullptr) return;
  const std::size_t row = kFormRows[form];
  if (row >= ctx.tables->bosses.size()) return;
  const FoeRow& source = ctx.tables->bosses[row];
  if (FoeRecord* record = me(ctx).foe()) record->row = source;
  // The current values start again from the row's base, so changes made to them during the fight
  // are lost with the switch.
  if (FoeStats* stats = ctx.scene->shared_param_write(ctx.current)) stats->current = source.base;
}

void system_step(KormatState& state, std::uint8_t phase, BossPart& part, BossSystems& others, BattleCtx& ctx) {
  // Each phase comes as a call of its own, and a number without a case does nothing.
  switch (phase) {
    case 0: part.pool.step_kind8(ctx, false, part, eff::step); return;
    case 1: run_act(state, part, others, ctx); return;
    case 6: advance_motion(state, part, ctx); return;
    case 8: hold_countdown(part, ctx); return;
    case 9: watch(state, part, ctx); return;
    default: return;
  }
}

}  // namespace tovel::battle::kormat
