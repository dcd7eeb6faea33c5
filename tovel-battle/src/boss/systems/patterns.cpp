/*
 * Interprets integer pattern lists that drive a boss body between its acts. idle_turn stops and
 * turns the body, sits out the wait the last code left behind, then picks a target and hands over
 * to the owner's restart. restart_pattern plays one code at the stored position and stores the
 * position that comes back, so the list advances code by code. Codes that cast take their wait
 * from a short second list played through the owner, whose returned position is dropped. What must
 * last between calls lives in BossPart: pattern_position, pattern_code, wait and wait_counter.
 */
#include "tovel/battle/boss/patterns.h"

#include "tovel/battle/battle_world.h"
#include "tovel/battle/boss/group.h"
#include "tovel/battle/geometry.h"
#include "tovel/battle/item.h"
#include "tovel/battle/party.h"
#include "tovel/battle/skill.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle::boss {
namespace {

constexpr std::uint32_t kMinusHalfPi = 0xBFC90FDBu;  // -1.5707964
constexpr std::int16_t kIdleAct = 0, kSecondIdleAct = 12;
constexpr std::uint16_t kHeld = 3, kFree = 1;

void still(BossPart& part) {
  part.speed = 0;
  part.act_vector = {0, 0, 0, ps2f::kOne};
}

void act(PatternOwner& owner, BossPart& part, BattleCtx& ctx, std::int16_t a) { owner.set_act(part, ctx, a, kHeld, true); }

Chara& own_chara(BattleCtx& ctx) { return ctx.scene->at(ctx.current); }

// The skill from the owner's slot on the target as a plain start, reported when it starts.
void cast(BattleCtx& ctx, Slot target, std::int32_t skill) {
  // Without tables or a random source the cast is dropped quietly, and a start that yields nothing
  // pushes no command.
  if (!ctx.tables || !ctx.rand) return;
  const std::optional<SkillStart> start =
      skill::start(ctx.tables->skills, *ctx.scene, ctx.current, target, skill, kPlainStart, false, *ctx.rand);
  if (start) ctx.push_command(skill_started(*start, std::nullopt, skill, kPlainStart, target));
}

// Code 6: the point `d` ahead along the aim heading, wrapped into the field.
void move_ahead(PatternOwner& owner, BossPart& part, BattleCtx& ctx, std::int32_t d) {
  // The distance is laid on the x axis, then turned by the aim heading less a quarter turn.
  const ps2f::Mat4 turn = ps2f::Mat4::rotate_z(ps2f::Mat4::rotate_z(ps2f::Mat4::identity(), part.aim_heading), kMinusHalfPi);
  const ps2f::Vec4 along{ps2f::from_i32(d), 0, 0, owner.moves_by_direction() ? 0u : ps2f::kOne};
  const ps2f::Vec4& here = own_chara(ctx).pos;
  const ps2f::Vec4 point = ps2f::Vec4::add(ps2f::Mat4::apply(turn, along), here);
  part.move_destination = ctx.world ? ctx.world->wrap_point(point) : point;
  part.move_start = here;
}

// Code 9: a target by the mode and the skill on it, then a 30-frame wait; no target
// waits the same and keeps the pattern on this code.
std::int32_t aim_and_cast(PatternOwner& owner, BossPart& part, BattleCtx& ctx, std::int32_t p, std::int32_t q,
                          std::int32_t mode, std::int32_t skill) {
  part.retarget(ctx, mode);
  if (!ctx.target_alive(own_chara(ctx).target)) {
    (void)owner.single_code(part, ctx, pattern::kThirtyFrames, 0);
    // p may be the closing -1 that wrapped to this code; stepping it again wraps to the same 9, so
    // the search for a target repeats either way.
    return p;
  }
  part.track_target(ctx);
  if (const std::optional<Slot> target = own_chara(ctx).target; target && skill != -1) cast(ctx, *target, skill);
  (void)owner.step(part, ctx, pattern::kThirtyFrames, 0);
  // Skips both operands: a 9 at position 4 has its mode at 5 and its skill at 6, and position 7
  // comes next.
  return q + 2;
}

// Code 12: every standing member but the chosen one as a plain start, then the chosen,
// searched from the third back, through the remembering start; the wait lasts until the
// skill has ended.
void cast_on_party(PatternOwner& owner, BossPart& part, BattleCtx& ctx, std::int32_t skill) {
  std::array<std::optional<Slot>, 3> members{};
  if (ctx.party) members = ctx.party->members;
  std::optional<Slot> chosen;
  // With the third member down and the first two alive, the second is chosen: the first gets the
  // plain cast, the second comes last.
  for (auto it = members.rbegin(); it != members.rend() && !chosen; ++it) {
    if (ctx.target_alive(*it)) chosen = *it;
  }
  if (skill != -1) {
    for (const std::optional<Slot>& m : members) {
      if (m && m != chosen && ctx.target_alive(m)) cast(ctx, *m, skill);
    }
  }
  if (chosen && ctx.target_alive(chosen) && ctx.tables && ctx.rand) {
    if (const auto started = item::use_skill_on(*ctx.tables, *ctx.scene, ctx.current, *chosen, skill, true, false, *ctx.rand)) {
      const StartRequest& r = std::get<item::step::Skill>(started->kind).request;
      ctx.push_command(skill_started(r.start, std::nullopt, skill, r.type, *chosen));
    }
  }
  (void)owner.step(part, ctx, pattern::kUntilTheSkillEnds, 0);
}

}  // namespace

std::int32_t PatternOwner::step(BossPart& part, BattleCtx& ctx, PatternList list, std::int32_t position) {
  return pattern::step(*this, part, ctx, list, position);
}

namespace pattern {

void idle_act(PatternOwner& owner, BossPart& part, BattleCtx& ctx) {
  act(owner, part, ctx, owner.second_phase(part) ? kSecondIdleAct : kIdleAct);
}

// Differs from idle_act in the first phase only: act 0 is set with kFree here and with kHeld
// there.
void plain_idle_act(PatternOwner& owner, BossPart& part, BattleCtx& ctx) {
  if (owner.second_phase(part)) {
    owner.set_act(part, ctx, kSecondIdleAct, kHeld, true);
  } else {
    owner.set_act(part, ctx, kIdleAct, kFree, true);
  }
}

// Plays the code at p and returns the position to play next; storing it is the caller's job. For
// {2, 30, 3, -1}, position 0 waits 30 and returns 2, position 2 sets act 16 and returns 3, and
// position 3 wraps, plays the wait again and returns 2.
std::int32_t step(PatternOwner& owner, BossPart& part, BattleCtx& ctx, PatternList list, std::int32_t p) {
  // 1.
  still(part);
  // 2. Outside the list.
  const auto size = static_cast<std::int64_t>(list.size());
  // A position of -1 idles for this call and returns 0, so the list begins with the next one.
  if (p < 0 || p >= size) {
    part.pattern_code = 0;
    plain_idle_act(owner, part, ctx);
    return p + 1;
  }
  // 3. A closing -1 wraps to the first code.
  std::int32_t at = p;
  std::int32_t code = list[static_cast<std::size_t>(p)];
  if (code == -1) {
    at = 0;
    code = list[0];
  }
  const std::int32_t q = at + 1;
  // Operands past the end read as 0, so a list cut short is never read outside its span.
  const auto arg = [&](std::int32_t i) { return i >= 0 && i < size ? list[static_cast<std::size_t>(i)] : 0; };
  part.pattern_code = code;
  // 4.
  switch (code) {
    case 2: {
      std::int32_t n = arg(q);
      // An endless wait is kept only once the whole party is down, because idle_turn never leaves
      // a wait of -1.
      if (n == -1 && !ctx.party_all_down()) n = 30;
      part.wait = n;
      part.wait_counter = 0;
      idle_act(owner, part, ctx);
      return q + 1;
    }
    case 3: act(owner, part, ctx, 16); return q;
    case 4: act(owner, part, ctx, 18); return q;
    case 5: act(owner, part, ctx, 17); return q;
    case 6:
      move_ahead(owner, part, ctx, arg(q));
      act(owner, part, ctx, 7);
      return q + 1;
    case 7: act(owner, part, ctx, 8); return q;
    case 8: idle_act(owner, part, ctx); return q;
    case 9: return aim_and_cast(owner, part, ctx, p, q, arg(q), arg(q + 1));
    case 11: {
      // The operand at q is not read for this code but still takes up a place, so the return skips
      // two.
      const std::int32_t skill = arg(q + 1);
      if (skill != -1) cast(ctx, ctx.current, skill);
      (void)owner.step(part, ctx, kThirtyFrames, 0);
      return q + 2;
    }
    case 12: cast_on_party(owner, part, ctx, arg(q)); return q + 1;
    default: plain_idle_act(owner, part, ctx); return q;
  }
}

}  // namespace pattern

// Goes on from the stored position; it goes back to the start only when that position rests on a
// -1.
std::int32_t restart_pattern(PatternOwner& owner, BossPart& part, BattleCtx& ctx, PatternList list) {
  const std::int32_t p = part.pattern_position;
  if (p >= 0 && p < static_cast<std::int64_t>(list.size()) && list[static_cast<std::size_t>(p)] == -1) {
    part.pattern_position = 0;
  }
  still(part);
  pattern::plain_idle_act(owner, part, ctx);
  part.pattern_position = owner.step(part, ctx, list, part.pattern_position);
  return part.pattern_position;
}

void idle_turn(BossPart& part, PatternOwner& owner, BattleCtx& ctx, bool count) {
  // 1.
  if (count) {
    // The counter is the high half of act_timer and the step the low half: counter 4 with step 2
    // becomes 5 << 16 | 2. The 16-bit cast makes 65535 roll over to 0 and leaves the step alone.
    const auto counter = static_cast<std::uint16_t>(part.act_counter() + 1u);
    part.act_timer = static_cast<std::int32_t>(std::uint32_t{counter} << 16 | part.act_step());
  }
  still(part);
  // 2. A sixteenth of the way round, the short way, never by 0.
  part.turn_toward(part.target_heading);
  // 3. The wait.
  const std::int32_t wait = part.wait;
  if (wait == -1) return;
  if (wait > 0) {
    // The counter is compared before it is raised, so a wait of 30 holds for 31 calls (counter 0
    // to 30) and the 32nd goes on.
    if (part.wait_counter++ <= wait) return;
    part.wait = 0;
  } else if (wait == -2) {
    if (own_chara(ctx).skill != 0) return;
    part.wait = 0;
  }
  // 4.
  part.retarget(ctx, 0);
  const std::optional<Slot> t = own_chara(ctx).target;
  // The wait has run out by now, so without a target the next call comes straight back to the
  // search.
  if (!t || !ctx.scene->contains(*t)) return;
  part.track_target(ctx);
  owner.restart(part, ctx);
}

// Consumes the list from its back, dropping the entries it passes over too: with A and B in state
// 0 and C not, {A, B, C} gives B and leaves {A}.
std::optional<Slot> last_standing(std::vector<std::optional<Slot>>& slots, const Scene& scene) {
  while (!slots.empty()) {
    const std::optional<Slot> s = slots.back();
    slots.pop_back();
    if (s && scene.contains(*s) && scene.at(*s).state == 0) return s;
  }
  return std::nullopt;
}

}  // namespace tovel::battle::boss
