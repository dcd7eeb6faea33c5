// Tessik's act machine: the choice before the drain (act 0), the hidden moves, the roam,
// the ghost chase, the circling with its leaf drop, the pause, the idle act once drained
// and the stomp. The attacks and leaf orders are in attacks.cpp.
#include "boss/tessik/detail.h"
#include "tovel/battle/boss/arena.h"
#include "tovel/battle/boss/group.h"
#include "tovel/battle/boss/travel.h"
#include "tovel/battle/battle_world.h"
#include "tovel/battle/chara.h"
#include "tovel/battle/geometry.h"
#include "tovel/battle/param.h"
#include "tovel/battle/skill.h"
#include "tovel/data/combat_tables.h"
#include "tovel/data/fatal.h"
#include "tovel/data/mt19937.h"

namespace tovel::battle::tessik {

using namespace detail;

namespace {

constexpr std::uint32_t kSixthPi = bits(0.523599f);
constexpr std::uint32_t kTenDegrees = bits(0.174533f);

// A foe without a shared parameter block counts as having no protect, so the quarter tests below
// fail for it.
std::int16_t protect_now(BattleCtx& ctx) {
  const FoeStats* stats = ctx.scene->shared_param(ctx.current);
  return stats != nullptr ? stats->protect : 0;
}

// True only for a target that is both set and still on a scene list.
bool listed(BattleCtx& ctx, std::optional<Slot> slot) { return slot && ctx.scene->contains(*slot); }

// Closes a sixteenth of the remaining angle per call.
void turn_facing(BossPart& part, std::uint32_t toward) { part.rotation.z = turned_toward(part.rotation.z, toward, 8); }

// Act 0.
void choose(BossPart& part, TessikState& state, TessikLeaves& leaves, BattleCtx& ctx) {
  still(part);
  turn_facing(part, part.target_heading);
  // Drawn once, on the act's first frame. The mask leaves the bit worth 2 clear, so the results
  // are 0, 1, 4, 5 and so on up to 61.
  if (boss::count_up(part) == 0) state.countdown = static_cast<std::int32_t>(ctx.random().next_u32() & 61);
  part.speed = 0;
  me(ctx).target = part.choose_target(ctx, 0, kReach);
  // Without a target no act is chosen and the search is repeated next frame. Leaves that are still
  // under orders are retired with order 27.
  if (!me(ctx).target) {
    if (state.order_leaves != 0) order_all(leaves, 27, part, state, ctx);
    return;
  }
  part.track_target(ctx);
  // The order of the tests is the priority: a stomp that is due comes before everything about the
  // leaves, and the laser comes last. The timer restarts at 50 to 81.
  if (state.stomp_timer == 0) {
    set_act(part, ctx, 31, kHeld);
    state.stomp_timer = 50 + static_cast<std::int32_t>(ctx.random().next_u32() & 31);
  } else if (state.leaves_landed != 0) {
    state.leaves_landed = 0;
    set_act(part, ctx, 26, kHeld);
  } else if (state.order_leaves != 0) {
    set_act(part, ctx, 27, kHeld);
    state.order_leaves = 0;
  } else if (state.circle_flag != 0) {
    set_act(part, ctx, 20, kHeld);
  } else if (state.laser_due == 0) {
    // circle_next alternates between circling straight away and first looking at how many leaves
    // are out.
    if (state.circle_next == 0) {
      state.circle_next = 1;
      set_act(part, ctx, 20, kHeld);
    } else if (leaves_out(leaves) == kStations) {
      // The laser becomes due only while protect is above a quarter of the gauge: with a maximum
      // of 1000, from 251 up.
      if (protect_now(ctx) > gauge_max(ctx) / 4) state.laser_due = 1;
      set_act(part, ctx, 26, kHeld);
    } else {
      state.circle_next = 0;
      set_act(part, ctx, 20, kHeld);
    }
  } else if (leaves_out(leaves) != 0) {
    set_act(part, ctx, 30, kHeld);
  } else {
    // Once half_done is set, a laser that has been fired is followed by act 5, which clears the
    // count, so the two then take turns.
    if (state.half_done != 0 && state.laser_count > 0) {
      set_act(part, ctx, 5, kHeld);
      state.laser_count = 0;
    } else {
      start_act(part, ctx, 25, kHeld, false);
      ++state.laser_count;
    }
    state.laser_due = 0;
    state.circle_next = 1;
  }
}

// Act 7.
void hidden_move(BossPart& part, TessikState& state, BattleCtx& ctx) {
  rise_to(part, bits(50.0f));
  // There is no return here: the first frame hides Tessik and goes straight on to the movement
  // below.
  if (part.act_step() == 0) {
    withdraw(part, ctx);
    boss::set_stage(part, 1, part.act_counter());
    ctx.push_cue(229);
  }
  if (part.act_step() == 1) {
    const std::uint16_t c = part.act_counter();
    if (c % 4 == 3) ctx.push_command(cmd::Kind0{});
    // Gives up after 120 frames even if the destination was not reached, so the hidden move cannot
    // last forever.
    if (c > 120) {
      boss::set_stage(part, 2, c);
    } else {
      // The destination is taken through ctx.image before measuring, so heading and distance use
      // the same image of it.
      const ps2f::Vec4 p = ctx.image(part.move_destination);
      const Chara& self = me(ctx);
      part.move_heading = heading(self.center, p);
      const std::uint32_t d = ctx.distance_2d(self.center, p);
      if (ps2f::lt(d, bits(100.0f)) || !ps2f::lt(0, d)) boss::set_stage(part, 2, c);
      part.rotation.z = part.move_heading;
      boss::set_counter(part, static_cast<std::uint16_t>(c + 1));
    }
    return;
  }
  // Undoes the withdraw of step 0; without it Tessik would stay out of reach of hits.
  come_back(part, ctx);
  (void)resume_pattern(state, part, ctx);
  part.fade = ps2f::kOne;
}

// Act 8.
void hidden_dash(BossPart& part, TessikState& state, BattleCtx& ctx) {
  part.rotation.z = part.move_heading;
  switch (part.act_step()) {
    case 0:
      withdraw(part, ctx);
      // Collision is off for the dash and comes back only in the last step, so another way out of
      // this act has to restore it too.
      part.collision = 0;
      part.move_heading = part.aim_heading;
      part.speed = bits(100.0f);
      state.start_position = me(ctx).pos;
      boss::set_stage(part, 1, part.act_counter());
      return;
    case 1: {
      if (boss::count_up(part) % 4 == 0) ctx.push_command(cmd::Kind0{});
      const ps2f::Vec4 p = ctx.image(state.start_position);
      // The dash ends by distance from its start, not by time: more than 1500 units.
      if (ps2f::lt(bits(1500.0f), ctx.distance_2d(p, me(ctx).center))) boss::set_stage(part, 2, part.act_counter());
      return;
    }
    default:
      come_back(part, ctx);
      part.collision = 1;
      set_act(part, ctx, idle_act(state), kHeld);
      return;
  }
}

// Act 12.
void drained_idle(BossPart& part, TessikState& state, BattleCtx& ctx) {
  (void)boss::count_up(part);
  still(part);
  turn_facing(part, part.target_heading);
  // A positive wait counts frames, -2 holds until action_word is 0, and -1 holds until other code
  // changes it. With a wait of 30 and a counter at 0, 31 calls return early.
  if (part.wait > 0) {
    if (part.wait_counter++ <= part.wait) return;
    part.wait = 0;
  } else if (part.wait == -2) {
    if (me(ctx).action_word != 0) return;
    part.wait = 0;
  } else if (part.wait == -1) {
    return;
  }
  me(ctx).target = part.choose_target(ctx, 0, kReach);
  // The pattern moves on only with a listed target; otherwise the act stays and tries again next
  // frame.
  if (listed(ctx, me(ctx).target)) {
    part.track_target(ctx);
    (void)resume_pattern(state, part, ctx);
  }
}

// Act 16.
void roam(BossPart& part, TessikState& state, BattleCtx& ctx) {
  const std::uint16_t c = boss::count_up(part);
  if (c > 120) {
    // Hits come back only if Tessik is neither held nor gone from the scene.
    if (part.hold == 0 && ctx.scene->contains(ctx.current)) part.enable_hits(ctx);
    ctx.push_command(cmd::Kind8{0});
    (void)resume_pattern(state, part, ctx);
    return;
  }
  part.speed = bits(30.0f);
  if (part.stun != 0 || me(ctx).event_mark != 0) {
    part.speed = 0;
    return;
  }
  if (c == 0) {
    // The base heading is fixed once, on the first frame; the later swings are measured from it
    // and do not add up.
    const std::uint32_t h = ps2f::add(part.aim_heading, boss_detail::random_angle(ctx.random()));
    state.swing_base = state.swing_angle = h;
    part.move_heading = normalize_angle(h);
    state.start_position = me(ctx).pos;
  }
  // Every 32 frames the step flips between 0 and 1 and the aim moves to the other side, 30 degrees
  // from the base heading, which gives a weaving path.
  if (c % 32 == 31) {
    const bool was_one = part.act_step() == 1;
    boss::set_stage(part, was_one ? 0 : 1, part.act_counter());
    state.swing_angle = normalize_angle(was_one ? ps2f::sub(state.swing_base, kSixthPi) : ps2f::add(state.swing_base, kSixthPi));
  }
  // Shift 9 closes a thirty-second of the gap per frame, half as fast as turn_facing.
  part.move_heading = turned_toward(part.move_heading, state.swing_angle, 9);
  if (in_arena(part.aim_point.x, part.aim_point.y, ctx, me(ctx).center)) {
    part.rotation.z = part.move_heading;
  } else {
    (void)resume_pattern(state, part, ctx);
  }
}

// Each way out of the chase passes here after the pattern call, so the half-faded, hidden state
// does not outlast the act.
void chase_done(BossPart& part, BattleCtx& ctx) {
  part.fade = ps2f::kOne;
  part.enable_hits(ctx);
  ctx.push_command(cmd::Kind8{0});
}

// Act 18.
void ghost_chase(BossPart& part, TessikState& state, BattleCtx& ctx) {
  const std::uint16_t c = part.act_counter();
  switch (part.act_step()) {
    case 0:
      part.accelerate(bits(150.0f), bits(150.0f));
      withdraw(part, ctx);
      state.fade.set(part.fade_base, bits(0.5f), bits(15.0f));
      ctx.push_cue(229);
      boss::set_stage(part, 1, c);
      return;
    case 1: {
      boss::set_counter(part, static_cast<std::uint16_t>(c + 1));
      if (c % 4 == 3) ctx.push_command(cmd::Kind0{});
      // A lost target is replaced on the spot. If none is left, the pattern is put on wait instead
      // of resumed.
      if (!listed(ctx, me(ctx).target)) {
        me(ctx).target = part.choose_target(ctx, 0, kReach);
        if (!me(ctx).target) {
          (void)pattern_step(state, part, ctx, boss::kWaitForGood, 0);
          chase_done(part, ctx);
          return;
        }
        part.track_target(ctx);
      } else {
        part.move_heading = part.target_heading;
        if (ps2f::lt(part.target_distance, bits(150.0f)) || !ps2f::lt(0, part.target_distance)) {
          (void)resume_pattern(state, part, ctx);
          chase_done(part, ctx);
          return;
        }
      }
      // A chase that never gets within 150 units ends through step 2 once the count reaches 120.
      if (c > 119) boss::set_stage(part, 2, part.act_counter());
      part.rotation.z = part.move_heading;
      (void)state.fade.step();
      part.fade = state.fade.current;
      return;
    }
    default:
      (void)resume_pattern(state, part, ctx);
      chase_done(part, ctx);
      return;
  }
}

// Act 20's drop of the first leaf at home.
void drop_leaf(BossPart& part, TessikState& state, TessikLeaves& leaves, BattleCtx& ctx) {
  state.leaf_timer = 0;
  for (std::size_t i = 0; i < leaves.lent.entries.size(); ++i) {
    boss::LentPart& leaf = leaves.lent.entries[i];
    // The first leaf that is not armed is the one dropped, at most one per call.
    if (leaf_out(leaf)) continue;
    leaf_of(leaf).order_word = 0;
    // The hold left by the leaf's last finish is cleared before the new order.
    leaf.body->part.hold = 0;
    leaf_order(leaves, i, 24, part, state, ctx);
    const std::int32_t n = leaf_of(leaf).number;
    // A number outside 0 to 11 leaves the loop and is handled as if no leaf were left to drop.
    if (n < 0 || n > 11) break;
    // The numbers shape the rhythm: after leaves 0 and 6 Tessik goes to act 4, after leaf 5 it may
    // use a skill and then pauses, and after the others it keeps circling.
    if (n % 6 == 0) {
      set_act(part, ctx, 4, kHeld);
    } else if (n == 5) {
      me(ctx).target = part.choose_target(ctx, 3, kReach);
      if (ctx.target_alive(me(ctx).target)) {
        const std::vector<std::int32_t>& skills = ctx.combat_tables().tessik_drop_skills;
        // The draw happens whatever the skill list holds. An index past its end gives skill 0, and
        // an entry of -1 means no skill is used.
        const std::uint32_t r = ctx.random().next_u32() % 3;
        const std::int32_t skill = r < skills.size() ? skills[r] : 0;
        if (skill != -1) boss::use_skill_on_target(ctx, me(ctx).target, skill, 0);
      }
      set_act(part, ctx, 22, kHeld);
    }
    return;
  }
  // Reached when no leaf could be dropped: either the laser is made due or circle_next is set, and
  // act 0 decides from there.
  state.leaf_timer = 0;
  if (protect_now(ctx) > gauge_max(ctx) / 4) {
    state.laser_due = 1;
  } else {
    state.circle_next = 1;
  }
  set_act(part, ctx, 0, kHeld);
}

// Act 20.
void circle(BossPart& part, TessikState& state, TessikLeaves& leaves, BattleCtx& ctx) {
  rise_to(part, bits(10.0f));
  state.circle_flag = 1;
  turn_facing(part, part.move_heading);
  if (state.snapped_frames > 89) {
    still(part);
    set_act(part, ctx, 8, kHeld);
    return;
  }
  if (part.stun != 0 || me(ctx).event_mark != 0) {
    still(part);
    const std::uint16_t s = part.act_step();
    // Within this act the step serves as a count of stunned frames. A stun of over 60 breaks the
    // circling off into act 4; a shorter one stops Tessik while the code below still turns it and
    // counts toward the next leaf.
    boss::set_stage(part, static_cast<std::uint16_t>(s + 1), part.act_counter());
    if (s > 60) {
      set_act(part, ctx, 4, kHeld);
      return;
    }
  }
  const std::uint32_t d = ps2f::abs(part.aim_distance);
  // A right angle to the direction of the aim point, so that moving along it circles that point.
  const std::uint32_t side = ps2f::add(boss_detail::kHalfPi, part.aim_heading);
  if (ps2f::lt(bits(1500.0f), d)) {
    // Too far out, the path bends 10 degrees toward the aim point. This branch returns before the
    // leaf timer, so no leaf is dropped out there.
    part.move_heading = ps2f::sub(side, kTenDegrees);
    turn_facing(part, part.move_heading);
    if (!in_arena(part.aim_point.x, part.aim_point.y, ctx, me(ctx).center)) {
      still(part);
      set_act(part, ctx, 8, kHeld);
    }
    return;
  }
  if (ps2f::lt(d, bits(1000.0f))) {
    // Too close, the path bends away, more so the nearer it is: at 750 units the share is 0.5 and
    // the heading turns 45 degrees outward, at 0 it points straight away.
    const std::uint32_t share = ps2f::sub(ps2f::kOne, ps2f::div(d, bits(1500.0f)));
    part.move_heading = ps2f::add(side, ps2f::mul(boss_detail::kHalfPi, share));
  } else {
    part.move_heading = side;
  }
  // The old value is tested, so a leaf is due on the 61st counted frame; drop_leaf sets the timer
  // back to 0.
  if (state.leaf_timer++ < 60) return;
  drop_leaf(part, state, leaves, ctx);
}

// Act 22.
void pause(BossPart& part, TessikState& state, BattleCtx& ctx) {
  still(part);
  if (part.wait != 0) --part.wait;
  // Waits for the clip's first frame after the count ends, so the change of act falls where the
  // clip begins.
  if (part.wait == 0 && part.motion.frame < 256) {
    set_act(part, ctx, idle_act(state), kHeld);
    part.wait = part.wait_counter = 0;
  }
}

// Act 31.
void stomp(BossPart& part, BattleCtx& ctx) {
  // The offset is turned by the facing before it is moved to Tessik's center, so the point stays
  // fixed relative to its body. It is worked out anew each frame.
  const ps2f::Mat4 m = ps2f::Mat4::translate(
      ps2f::Mat4::rotate_z(ps2f::Mat4::translate(ps2f::Mat4::identity(), {0, bits(-465.0f), bits(200.0f), ps2f::kOne}),
                           part.rotation.z),
      me(ctx).center);
  ps2f::Vec4 q = ps2f::Mat4::apply(m, {0, 0, 0, ps2f::kOne});
  // Puts the point on the ground; without a world it keeps the height from the matrix.
  if (ctx.world != nullptr) q.z = ctx.world->ground_height(q, 0);
  switch (part.act_step()) {
    case 0:
      if (listed(ctx, me(ctx).target)) {
        boss::set_stage(part, 1);
        return;
      }
      me(ctx).target = part.choose_target(ctx, 0, kReach);
      if (me(ctx).target) {
        boss::set_stage(part, 1);
      } else {
        start_act(part, ctx, 0, kHeld, false);
      }
      return;
    case 1: {
      if (boss::count_up(part) < 21) return;
      // The cue's timer draws as it is made; the object carries the stomp's record.
      (void)Ramp::make(ctx.random(), q, 0, bits(50.0f), bits(0.3f), 128, 3, 15);
      PoolBlueprint blueprint = PoolBlueprint::of_type(11);
      blueprint.set_blueprint_word(1, 128);
      (void)part.pool.spawn_at(ctx, blueprint, q, part.rotation);
      boss::set_stage(part, 2);
      return;
    }
    default: {
      const std::uint16_t c = boss::count_up(part);
      // The party is tested on one frame only, when the old count is 2, so one stomp cannot hit
      // twice.
      if (c == 2) (void)boss::hit_party(part, ctx, std::nullopt, q, 11);
      if (c + 1 >= 35) set_act(part, ctx, 0, kHeld);
      return;
    }
  }
}

// Acts 1, 2 and 17 have no step of their own: once the clip ends Tessik idles again.
void settle(BossPart& part, TessikState& state, BattleCtx& ctx) {
  // A missing or empty clip counts as finished, as there is no clip end to wait for.
  const bool clip = part.motion.name.has_value() && part.motion.length > 0;
  if (clip && part.motion_ended == 0) return;
  start_act(part, ctx, idle_act(state), state.drained != 0 ? kHeld : 1, true);
}

}  // namespace

// Runs the step of the current act once per call; a change of act made by a step takes effect on
// the next call. An act not listed does nothing, so something else has to lead Tessik out of it.
void act_step(BossPart& part, TessikState& state, TessikLeaves& leaves, TessikLaser& laser, Motion& wave,
              BattleCtx& ctx) {
  switch (part.act) {
    case 0: choose(part, state, leaves, ctx); return;
    case 1:
    case 2:
    case 17: settle(part, state, ctx); return;
    case 4: wave_act(part, state, wave, ctx); return;
    case 5: grab_act(part, ctx); return;
    case 7: hidden_move(part, state, ctx); return;
    case 8: hidden_dash(part, state, ctx); return;
    case 9: camera_grab_act(part, state, ctx); return;
    case 11: drain_act(part, state, leaves, ctx); return;
    case 12: drained_idle(part, state, ctx); return;
    case 13: drained_wave_act(part, state, wave, ctx); return;
    case 14: defeat_act(part, state, ctx); return;
    case 16: roam(part, state, ctx); return;
    case 18: ghost_chase(part, state, ctx); return;
    case 20: circle(part, state, leaves, ctx); return;
    case 22: pause(part, state, ctx); return;
    case 25: laser_act(part, state, laser, ctx); return;
    case 26: recall_act(part, state, leaves, ctx); return;
    case 27: rise_act(part, state, leaves, ctx); return;
    case 28: landing_act(part, state, leaves, ctx); return;
    case 30: deploy_act(part, state, leaves, ctx); return;
    case 31: stomp(part, ctx); return;
    default: return;
  }
}

namespace detail {

std::uint32_t turned_toward(std::uint32_t angle, std::uint32_t target, unsigned shift) {
  const auto a = static_cast<std::uint32_t>(radians_to_angle(angle)) & 0xFFFFu;
  const auto b = static_cast<std::uint32_t>(radians_to_angle(target)) & 0xFFFFu;
  // The difference wraps within 16 bits, so the turn takes the shorter way round; up to 32768 it
  // goes upward, beyond that downward.
  const std::uint32_t d = (b - a) & 0xFFFFu;
  if (d == 0) return angle;
  // Moves by 16 / 2^shift of the gap. With shift 8, going from 0x1000 toward 0x2000 moves 256 to
  // 0x1100, and the reverse goes from 0x2000 to 0x1F00.
  std::uint32_t v = d < 32769 ? d * 16 : 0x100000u - d * 16;
  v >>= shift;
  // A gap too small for the shift still closes by one unit per call, so the target is reached.
  if (v == 0) v = 1;
  const std::uint32_t n = d < 32769 ? a + v : a - v;
  return angle_to_radians(static_cast<std::int16_t>(n & 0xFFFFu));
}

void rise_to(BossPart& part, std::uint32_t top) {
  // A speed already at or above top is kept, not lowered. From 0 it reaches top at once; from -20
  // with a top of 50 it goes to 30 first.
  if (ps2f::lt(part.speed, top) || boss_detail::is_zero(part.speed) || ps2f::lt(part.speed, 0)) {
    const std::uint32_t s = ps2f::add(part.speed, top);
    part.speed = ps2f::lt(s, top) ? s : top;
  }
}

// Has to be matched by come_back or an equal pair of calls, or Tessik stays hidden and cannot be
// hit.
void withdraw(BossPart& part, BattleCtx& ctx) {
  part.disable_hits(ctx);
  ctx.push_command(cmd::Kind8{1});
}

void come_back(BossPart& part, BattleCtx& ctx) {
  part.enable_hits(ctx);
  ctx.push_command(cmd::Kind8{0});
}

// Out means armed, whether the leaf hangs, burns or is already held; leaf_halted tells the held
// ones apart.
bool leaf_out(boss::LentPart& leaf) { return leaf_of(leaf).armed != 0; }
bool leaf_halted(const boss::LentPart& leaf) { return leaf.body->part.hold != 0; }
std::size_t leaves_out(TessikLeaves& leaves) {
  std::size_t n = 0;
  for (boss::LentPart& leaf : leaves.lent.entries) n += leaf_out(leaf) ? 1 : 0;
  return n;
}

}  // namespace detail

}  // namespace tovel::battle::tessik
