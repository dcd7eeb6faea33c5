// Ulvareth's killer eyes: their making, their launch, the slave order, their pattern
// codes and their reaction to hits.
#include <algorithm>
#include <cstring>

#include "boss/boss_detail.h"
#include "tovel/battle/boss/arena.h"
#include "tovel/battle/boss/group.h"
#include "tovel/battle/boss/part_services.h"
#include "tovel/battle/boss/state_hash.h"
#include "tovel/battle/boss/systems.h"
#include "tovel/battle/boss/ulvareth/killer_eye.h"
#include "tovel/battle/geometry.h"
#include "tovel/battle/party.h"
#include "tovel/battle/scene.h"
#include "tovel/battle/skill.h"
#include "tovel/battle/tables.h"
#include "tovel/data/combat_tables.h"
#include "tovel/data/fatal.h"
#include "tovel/data/mt19937.h"

namespace tovel::battle::ulvareth::killer_eye {

namespace {

using boss_detail::bits;
// make() spawns from row 9. launch() then spawns the same slot again from row 45 plus the eye's
// number, so rows 45, 46 and 47 serve numbers 0, 1 and 2.
constexpr std::size_t kKillerSpawnRow = 9, kKillerFirstRow = 45;
constexpr std::uint32_t kKillerLowered = bits(500.0f), kKillerReach = bits(999999.0f);
constexpr std::uint32_t kKillerSize = bits(100.0f), kKillerTall = bits(200.0f);
constexpr std::uint16_t kKillerHeld = 3;
constexpr std::int32_t kCompelSkill = 154;
constexpr std::uint32_t kHalfTurnUnits = 0x47000000u;  // 32768.0

ps2f::Vec4 ke_unit_w() { return {0, 0, 0, ps2f::kOne}; }

// Lets the shared pattern code in boss:: call back into this eye's own run_pattern() and
// restart(), with the master and number that those two need.
class KillerOwner final : public boss::PatternOwner {
 public:
  explicit KillerOwner(const EyeRef& eye) : eye_(eye) {}
  std::int32_t step(BossPart& part, BattleCtx& ctx, boss::PatternList list, std::int32_t position) override {
    return run_pattern(eye_, part, ctx, list, position);
  }
  void restart(BossPart& part, BattleCtx& ctx) override { killer_eye::restart(eye_, part, ctx); }

 private:
  // Held by reference, so the EyeRef must outlive the owner. run_pattern() and restart() keep to
  // this by making the owner on their own stack for a single call.
  const EyeRef& eye_;
};

// The context's current slot for as long as the value lives.
class KillerAt {
 public:
  // The old slot is saved before the body overwrites it, and the destructor puts it back on every
  // way out of the scope, early returns included.
  KillerAt(BattleCtx& ctx, Slot slot) : ctx_(ctx), was_(ctx.current) { ctx.current = slot; }
  ~KillerAt() { ctx_.current = was_; }
  KillerAt(const KillerAt&) = delete;
  KillerAt& operator=(const KillerAt&) = delete;

 private:
  BattleCtx& ctx_;
  Slot was_;
};

// An index before the start or past the end reads as 0, so a missing operand becomes 0 and an
// empty list gives code 0, not the end mark -1.
std::int32_t ke_word(std::span<const std::int32_t> list, std::int64_t i) {
  return i >= 0 && i < static_cast<std::int64_t>(list.size()) ? list[static_cast<std::size_t>(i)] : 0;
}

// Codes 14 to 16: the skill from the eye on the target, told as command 16 unless the
// start answers nothing at all.
void ke_cast(BattleCtx& ctx, Slot target, std::int32_t skill, bool compel) {
  if (ctx.tables == nullptr || ctx.rand == nullptr) return;
  // The cast runs from the context's current slot, so a caller must have made the eye current
  // first.
  const std::optional<SkillStart> start =
      skill::start(ctx.tables->skills, *ctx.scene, ctx.current, target, skill, 1, false, *ctx.rand);
  if (!start) return;
  cmd::SkillStarted told = boss::skill_started(*start, std::nullopt, skill, 1, target);
  told.byte = compel ? 1 : 0;
  ctx.push_command(std::move(told));
}

// What kind of blow the attacker's skill is; none for skill 1 or one outside the table.
std::optional<std::int32_t> ke_skill_kind(const BattleCtx& ctx, std::int16_t skill) {
  // The range is tested before the table is indexed, and a negative skill is refused before its
  // cast to an unsigned size.
  if (ctx.tables == nullptr || skill == 1 || skill < 0 || static_cast<std::size_t>(skill) >= ctx.tables->skills.size()) {
    return std::nullopt;
  }
  // Bit 0 is tested before bit 1, and under bit 1 the first match wins. Flags 0x1 give 0, 0x401
  // give -1, 0x2 give 1, 0x10002 give 2, and 0x60002 give 3 because 0x40000 is looked at before
  // 0x20000.
  const std::uint32_t flags = ctx.tables->skills[static_cast<std::size_t>(skill)].flags;
  if ((flags & 1u) != 0) return (flags & 0x1C00u) == 0 ? 0 : -1;
  if ((flags & 2u) != 0) {
    if ((flags & 0x40000u) != 0) return 3;
    if ((flags & 0x10000u) != 0) return 2;
    if ((flags & 0x20000u) != 0) return -2;
    return 1;
  }
  return -1;
}

// Shows an effect when the blow's kind matches the foe row's type: type 2 with kind 1 gives 1,
// type 1 with kind 0 gives 0. Every other pair ends without an effect. It changes no hit points.
void ke_weak_point(BattleCtx& ctx, const Chara& me) {
  const FoeRecord* foe = me.foe();
  if (foe == nullptr) return;
  const std::optional<std::int32_t> kind = ke_skill_kind(ctx, me.affect_skill);
  if (!kind) return;
  const std::int32_t type = foe->row.head.word4;
  std::int32_t which = -1;
  if (type == 2 && *kind == 1) which = 1;
  if (type == 1 && *kind == 0) which = 0;
  if (which < 0) return;
  // Zeroed first, since only bytes 0 to 3 (effect), 8 to 15 (slot) and 16 to 19 (which match) are
  // written below and the gaps must not hold stray data.
  std::array<std::uint8_t, 48> placement{};
  const std::uint32_t effect = 17;
  const std::uint64_t slot = ctx.current;
  std::memcpy(placement.data(), &effect, 4);
  std::memcpy(placement.data() + 8, &slot, 8);
  std::memcpy(placement.data() + 16, &which, 4);
  ctx.push_effect(placement, 0);
}

// Applies the damage already worked out in the eye's affect fields. A negative amount is shown as
// a number but gives no spark and leaves the hit points alone.
void ke_blow(BossPart& part, BattleCtx& ctx, Chara& me) {
  const std::int32_t damage = me.affect_amount;
  ctx.push_command(cmd::NumberShown{2, damage});
  if (damage < 0) return;
  ctx.push_command(cmd::HitSpark{me.cause});
  std::int32_t left = me.hp - damage;
  // A tough eye takes a fifth of the blow and is left with no less than half its maximum. With
  // 1000 of 1200 points, a blow of 500 leaves 900, and one of 2500 would leave 500 but stops at
  // 600.
  if (part.tough != 0) left = std::max<std::int32_t>(me.hp - damage / 5, me.max_hp / 2);
  // The breaking act starts here. The eye is not taken off the scene's list at this point;
  // break_apart() does that on its first frame.
  if (left < 1) {
    boss::clear_conditions(me);
    part.set_act(ctx, kBreakAct, 2, true);
    ctx.push_command(cmd::CueAtByte{ctx.scene->at(ctx.current).pos, 175, 48});
    ctx.scene->at(ctx.current).hp = 0;
    return;
  }
  ctx.push_command(cmd::CueAtByte{me.pos, 175, 52});
  me.hp = static_cast<std::int16_t>(left);
}

void prepare_killer(BossSystem& /*system*/, Boss& /*body*/, BattleCtx& /*ctx*/) {}

}  // namespace

// The callbacks that make() attaches to each killer eye. react() is how hits reach the code below.
const BossSystemOps kOps{prepare_killer, react, nullptr};

void hash_value(StateHash& h, const Contact& w) {
  h.add(w.handle, w.word, w.first, w.second, w.position, w.push_out, w.flags);
}

void hash_value(StateHash& h, const KillerWords& w) {
  h.add(w.remains, w.spin, w.home, w.motion, w.contact, w.trail, w.lunge_radius, w.lunge_accel, w.holding,
        w.entrance_done);
}

// Both bases go into the hash, in a fixed order. A field added to either set of words must also be
// added to its hash_value(), or two differing states could hash alike.
void KillerEyeState::hash(StateHash& h) const {
  h.add(static_cast<const third::GreatEyeWords&>(*this), static_cast<const KillerWords&>(*this));
}

// The cast comes back null for another kind of state, so unlike states compare as different
// instead of being read through the wrong type.
bool KillerEyeState::same(const SystemState& other) const {
  const auto* o = dynamic_cast<const KillerEyeState*>(&other);
  return o != nullptr &&
         static_cast<const third::GreatEyeWords&>(*o) == static_cast<const third::GreatEyeWords&>(*this) &&
         static_cast<const KillerWords&>(*o) == static_cast<const KillerWords&>(*this);
}

// Null both when the system owns nothing and when it owns some other state. words() is the form
// for callers that cannot go on without it.
KillerWords* words_of(BossSystem& own) { return dynamic_cast<KillerEyeState*>(own.owned.get()); }

KillerWords& words(boss::LentPart& eye) {
  KillerWords* w = words_of(eye.own);
  if (w == nullptr) tovel::fatal("a killer eye's own state");
  return *w;
}

// Turns `from` a fraction of the way to `to` by the shorter side, in units of 65536 to the full
// circle. The fraction is 16 / 2^shift, so shift 8 covers a sixteenth of the gap per call and a
// larger shift turns more slowly.
std::uint32_t turn_by(std::uint32_t from, std::uint32_t to, std::uint32_t shift) {
  const auto a = static_cast<std::uint16_t>(radians_to_angle(from));
  const auto b = static_cast<std::uint16_t>(radians_to_angle(to));
  // Unsigned 16-bit subtraction makes the gap wrap by itself: from 65000 to 1000 it is 1536, not
  // -64000.
  const auto d = static_cast<std::uint16_t>(b - a);
  std::int32_t step = 0;
  if (d <= 32768) {
    // With shift 8 a gap of 16384 gives a step of 1024. The floor of 1 keeps small gaps from
    // rounding to no movement, and it also applies when the gap is 0.
    step = std::max<std::int32_t>((16 * static_cast<std::int32_t>(d)) >> shift, 1);
  } else {
    // Past half a circle the shorter way is backward. A gap of 61440 is 4096 units the other way,
    // which at shift 8 gives -256.
    step = -std::max<std::int32_t>((0x100000 - 16 * static_cast<std::int32_t>(d)) >> shift, 1);
  }
  // Passing through unsigned 16 bits wraps the sum, and the signed reading puts it in -32768 to
  // 32767, so the answer lies from -pi up to just under pi.
  const auto turned = static_cast<std::int16_t>(static_cast<std::uint16_t>(a + step));
  return ps2f::div(ps2f::mul(boss_detail::kPiBits, ps2f::from_i32(turned)), kHalfTurnUnits);
}

// Builds an eye that is held, unseen and without collision. It stays so until launch() clears the
// hold, because step() returns at once on a held part.
boss::LentPart make(BattleCtx& ctx, Slot slot, const ps2f::Vec4& position, const ps2f::Vec4& /*direction*/) {
  BossPart part = BossPart::reset();
  part.hold = 1;
  part.shown = 0;
  part.collision = 0;
  boss::spawn_shared_part(ctx, slot, kKillerSpawnRow, slot);
  part.act_table = boss::clip_table(ctx.combat_tables().ulvareth_killer_anims);
  Chara& c = ctx.scene->at(slot);
  ps2f::Vec4 p = position;
  // The eye waits 500 units below the given point. launch() later replaces this position with the
  // master's home.
  p.y = ps2f::sub(p.y, kKillerLowered);
  c.pos = p;
  if (!part.act_table.empty() && part.act_table[0]) {
    // The eye's slot is current only while its clip is set, and the caller's slot comes back
    // afterwards.
    const KillerAt at(ctx, slot);
    part.motion.set(*part.act_table[0], ctx.anim_lookup);
  }
  auto state = std::make_unique<KillerEyeState>();
  state->contact.word = c.foe() != nullptr ? c.foe()->row.head.word32 : 0;
  state->contact.first = kKillerSize;
  state->contact.second = kKillerTall;
  state->contact.position = p;
  const BossDef& def = part_def(PartDef::killer_eye);
  BossSystem own;
  own.kind = third::kGreatEyeKind;
  // Points at the one constant table, so the pointer stays valid for every eye made here.
  own.ops = &kOps;
  own.owned = CloneBox<SystemState>(std::move(state));
  return boss::LentPart::make(def, std::move(part), systems::from_kinds(def.kinds), std::move(own), slot);
}

// Brings a held eye into play and starts its entrance. It expects an eye that make() has built,
// and it resets the target, place, pattern words, clip and scale, so an eye that has broken apart
// can come back.
void launch(BattleCtx& ctx, boss::LentPart& eye, const third::GreatEyeMaster& master) {
  BossPart& part = eye.body->part;
  const std::int32_t number = third::great_state(eye).index % 3;
  const KillerAt at(ctx, eye.slot);
  Chara& c = ctx.scene->at(eye.slot);
  // 1.
  std::optional<Slot> member;
  // The remainder keeps the sign of the index, so -4 gives -1 and is turned into 1 before it
  // selects a member.
  if (ctx.party != nullptr) member = ctx.party->members[static_cast<std::size_t>(number < 0 ? -number : number)];
  // Each eye prefers the party member at its own number, and a target is chosen freely only when
  // that member is not standing.
  c.target = boss::standing(ctx, member) ? member : part.choose_target(ctx, 0, kKillerReach);
  // 2.
  part.track_target(ctx);
  c.pos = master.home;
  // The master's rotation is used here as four plain words: aim distance, aim heading, pattern
  // position and pattern code. The last two are floats cut to integers.
  part.aim_distance = master.rotation.x;
  part.aim_heading = master.rotation.y;
  part.pattern_position = static_cast<std::int32_t>(master.rotation.z);
  part.pattern_code = static_cast<std::int32_t>(master.rotation.w);
  // 3.
  boss::spawn_shared_part(ctx, eye.slot, kKillerFirstRow + static_cast<std::size_t>(number < 0 ? -number : number),
                          eye.slot);
  // 4.
  part.hold = 0;
  part.shown = 1;
  part.collision = 0;
  // Starts at no size. entrance() grows this value to 1, and draw() sends it with the model.
  part.fade = part.fade_base = 0;
  part.motion.restart(ctx);
  (void)part.motion.step();
  part.speed = 0;
  part.act_vector = ke_unit_w();
  part.set_act(ctx, kEntranceAct, kKillerHeld, true);
}

// Runs one order from the master outside the eye's own list. The result is stored as the eye's
// pattern position.
void obey(BattleCtx& ctx, boss::LentPart& eye, const third::GreatEyeMaster& master) {
  const std::int32_t row = ctx.scene->at(eye.slot).head().char_id;
  if (row < 45 || row > 47) return;
  // Character 45 gets code 14, 46 gets 15 and 47 gets 16, which are the three casting codes in
  // run_pattern(). The order stands at word 0, so the position becomes 1 afterwards.
  const std::array<std::int32_t, 5> list{row - 31, 0, 0, 0, -1};
  const EyeRef ref{&master, third::great_state(eye).index % 3};
  const KillerAt at(ctx, eye.slot);
  BossPart& part = eye.body->part;
  part.pattern_position = run_pattern(ref, part, ctx, list, 0);
}

boss::PatternList act_list(BattleCtx& ctx, std::int32_t number) {
  const Combat& c = ctx.combat_tables();
  switch (number) {
    case 0: return c.ulvareth_killer_acts;
    case 1: return c.ulvareth_downner_acts;
    case 2: return c.ulvareth_rips_acts;
    // A number outside 0 to 2 gets an empty list, whose words all read as 0.
    default: return {};
  }
}

// Carries out the code at `position` and returns the position to go on from. The eye must be the
// current slot, since the casts and act changes work on it.
std::int32_t run_pattern(const EyeRef& eye, BossPart& part, BattleCtx& ctx, boss::PatternList list,
                         std::int32_t position) {
  // 1.
  std::int32_t next = position + 1;
  std::int32_t code = ke_word(list, position);
  // The end mark wraps to the start within the same call. For {7, 120, -1}, position 0 starts an
  // approach of 120 and returns 2; position 2 finds -1, runs code 7 again and returns 2 as well.
  if (code == -1) {
    code = ke_word(list, 0);
    next = 1;
  }
  part.speed = 0;
  part.act_vector = ke_unit_w();
  part.pattern_code = code;
  Chara& me = ctx.scene->at(ctx.current);
  const Combat& tables = ctx.combat_tables();
  switch (code) {
    // 3.
    case 7:
      part.set_act(ctx, kApproachAct, kKillerHeld, true);
      // Only the low 16 bits take the operand; the high half of the timer is kept.
      part.act_timer = (part.act_timer & static_cast<std::int32_t>(0xFFFF0000u)) |
                       (ke_word(list, next) & 0xFFFF);
      // One more than usual, to step over the operand. Without it the frame count would be run as
      // the next code.
      return next + 1;
    // 4. and 5.
    case 14:
    case 15: {
      const auto r = static_cast<std::int32_t>(ctx.random().next_u32());
      // The random word is read as signed, so the remainder can be negative and is negated below:
      // -15 % 13 is -2, which picks entry 2.
      const std::int64_t i = (code == 14 ? r % 13 : r % 3);
      const std::int32_t skill = ke_word(code == 14 ? tables.ulvareth_killer_skills : tables.ulvareth_killer_compels,
                                         i < 0 ? -i : i);
      // A table entry of -1 means no cast this time. The code still counts as done and the list
      // moves on.
      if (!me.target || skill == -1) return next;
      ke_cast(ctx, *me.target, skill, code == 15);
      return next;
    }
    case 16:
      // This cast goes to the boss's slot, not to the eye's target.
      if (eye.master != nullptr) ke_cast(ctx, eye.master->boss, kCompelSkill, false);
      return next;
    // 6.
    case 17: part.set_act(ctx, kGrabAct, kKillerHeld, true); return next;
    // 2.
    default: {
      KillerOwner owner(eye);
      // Takes the original position, not `next`, so the shared step reads the word at that place
      // itself.
      return boss::pattern::step(owner, part, ctx, list, position);
    }
  }
}

void restart(const EyeRef& eye, BossPart& part, BattleCtx& ctx) {
  KillerOwner owner(eye);
  (void)boss::restart_pattern(owner, part, ctx, act_list(ctx, eye.number));
}

// Where a finished act goes next. A hidden master puts the eye on the holding pattern; otherwise
// its own list starts again from the act list for its number.
void resume(const EyeRef& eye, BossPart& part, KillerWords& w, BattleCtx& ctx) {
  if (eye.master != nullptr && eye.master->hidden) {
    w.holding = true;
    part.pattern_position = run_pattern(eye, part, ctx, kHoldingPattern, 0);
    return;
  }
  w.holding = false;
  restart(eye, part, ctx);
}

void react(BossSystem& /*system*/, std::uint8_t phase, BossPart& part, BossSystems& /*others*/, BattleCtx& ctx) {
  // Hits are handled in phase 9 alone; other phases pass through untouched.
  if (phase != 9) return;
  Chara& me = ctx.scene->at(ctx.current);
  const std::uint16_t state = me.affect_kind;
  // 1.
  if (state == 21) {
    part.take_hit(ctx);
    return;
  }
  // 2.
  if (part.act_lock == 2 || part.defeated != 0) return;
  // Kinds 1 and 3 are the blows this file resolves itself; the rest go to the shared handler.
  if (state != 1 && state != 3) {
    part.take_hit(ctx);
    return;
  }
  // Once the whole party is down or the battle is stopped, blows no longer cost the eye hit
  // points.
  if (ctx.party_all_down() || ctx.stop != 0) return;
  ke_blow(part, ctx, me);
  // 3.
  ke_weak_point(ctx, me);
}

}  // namespace tovel::battle::ulvareth::killer_eye
