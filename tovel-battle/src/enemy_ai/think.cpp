/*
 * Runs a foe's decisions as a state machine, where the state number picks the branch and the timer
 * counts frames since the state was entered. think and think_leashed are two variants of the
 * deciding step; both read the gap and target kept by the targeting code and leave their result in
 * the state and in the queue of motion requests. post_step then overrides that result for lost
 * targets, distance from home, confusion, hits and death. It has to follow the deciding step,
 * because it clears the hit flag think_leashed reads and expects the timer to have been counted.
 */
#include "tovel/battle/enemy_ai/think.h"

#include "tovel/battle/enemy_ai/action.h"
#include "tovel/battle/enemy_ai/target.h"
#include "tovel/battle/param.h"
#include "tovel/battle/scene.h"
#include "tovel/battle/tables.h"
#include "tovel/data/ps2f.h"
#include "tovel/events/journal.h"

namespace tovel::battle::enemy_ai {
namespace {

constexpr std::uint32_t kVanish = 0xC0000000u;    // -2.0
constexpr std::uint32_t kReappear = 0x45098000u;  // 2200.0
constexpr std::uint32_t kLeash = 0x43FA0000u;     // 500.0
// The bit of motion_flags that reports a hit; think_leashed reads it and post_step consumes it.
constexpr std::uint32_t kHitFlag = 0x08;

// A state change that always restarts the timer, and one that only does on a change.
void go(EnemyState& s, std::uint16_t state) {
  s.state = state;
  // Zero marks a state as just entered, which first_frame and the death step in post_step rely on.
  s.timer = 0;
}
void go_if_changed(EnemyState& s, std::uint16_t state) {
  // Asking for the current state leaves its timer running, so a repeated request does not restart
  // an attack.
  if (s.state != state) go(s, state);
}

bool gt(std::uint32_t a, std::uint32_t b) { return ps2f::lt(b, a); }
// Each call uses up one draw, so its place in a condition decides whether the generator advances
// and what later draws return.
bool odd(EnemyCx& cx) { return (draw(*cx.rand) & 1) != 0; }

// What the think steps read of the foe's row.
struct Ranges {
  std::uint32_t sight, keep, reach, near;
  std::int16_t cooldown;
};
Ranges ranges(const Tables& tables, const EnemyState& s) {
  const FoeAi& ai = foe_ai(tables, s.row);
  return {sight_range(tables, s), ai.keep_range, ai.reach, ai.near_range, ai.cooldown};
}

void rest_cooldown(const EnemyCx& cx, EnemyState& s, std::int16_t row_cooldown) {
  // A bonus of 2 on a row cooldown of 60 gives 76; the sum is cut to 16 bits.
  s.cooldown = static_cast<std::int16_t>(cx.cooldown_bonus * 8 + static_cast<std::uint32_t>(row_cooldown));
}

// The attack, a chase or a rethink, as the reach says.
std::uint16_t attack_or_chase(EnemyCx& cx, Slot slot, EnemyState& s, std::uint32_t reach) {
  // The action is tried first whatever the distance; the reach matters only when none can be
  // chosen. A gap equal to the reach counts as within it.
  if (choose_action(cx, slot, s)) return 6;
  return gt(s.gap, reach) ? 3 : 0;
}

// A foe's first frame in a state is the one its timer has not counted yet.
bool first_frame(const EnemyState& s) { return s.timer == 0; }

void count_down(std::int16_t& count, std::int32_t by) {
  // Stops at zero instead of passing it: 5 by 3 gives 2, then 0.
  if (count > 0) count = static_cast<std::int16_t>(count > by ? count - by : 0);
}

// The wandering state of both think steps: now and then a pause, and a chase once
// somebody is in range.
void wander(EnemyCx& cx, Slot slot, EnemyState& s) {
  ++s.timer;
  // Every 256th frame has a three in four chance of a pause. The search below still runs, so a
  // target found in that same frame turns the pause into a chase.
  if ((s.timer & 0xFF) == 0 && (draw(*cx.rand) & 3) != 0) go(s, 5);
  if (retarget(cx, slot, s)) go_if_changed(s, 3);
}

// An attack over: back to deciding, with the row's rest before the next.
void end_attack(const EnemyCx& cx, EnemyState& s, std::int16_t row_cooldown) {
  go(s, 0);
  s.action_done = 0;
  rest_cooldown(cx, s, row_cooldown);
}

}  // namespace

void leave_scene(EnemyCx& cx, Slot slot) {
  // Used both for a vanish, which enlists the slot again a frame later, and for death, where
  // post_step also sets left_scene to prevent that.
  cx.scene->delist(slot);
  cx.requests.push_back({.kind = MotionRequest::kLeft});
}

void request_state(EnemyCx& cx, Slot slot, EnemyState& s, std::uint16_t requested) {
  // The requested state is only a wish: 6 can end as 6, 3 or 0, and 1 can end as 1, 6 or 0,
  // depending on hold, cooldown and whether an action can be chosen.
  const Ranges r = ranges(*cx.tables, s);
  std::uint16_t next = requested;
  if (requested == 6) {
    next = attack_or_chase(cx, slot, s, r.reach);
  } else if (requested == 1) {
    if (cx.hold != 0) {
      // The cooldown is tested first, so no action is chosen while it runs.
      next = s.cooldown == 0 && choose_action(cx, slot, s) ? 6 : 0;
    } else if (s.group_member <= 0 || s.cooldown != 0) {
      // The first member of a group has group_member 0 and takes state 1 as asked; later members
      // may attack instead once their cooldown is zero.
      next = 1;
    } else {
      next = choose_action(cx, slot, s) ? 6 : 1;
    }
  }
  go_if_changed(s, next);
}

void think(EnemyCx& cx, Slot slot, EnemyState& s) {
  const Ranges r = ranges(*cx.tables, s);
  Chara& me = cx.scene->at(slot);
  // 1. Every fourth frame a foe that keeps its distance looks for the nearest again.
  if (!is_zero(r.keep) && (s.timer & 3) == 1 && s.state != 6) {
    // Mode 0 takes the nearest party member. If the gap is still wider than the keep range, the
    // row's own target mode chooses again. State 6 is left out so that an attack keeps its target.
    choose_target(cx, slot, s, 0);
    if (gt(s.gap, r.keep)) retarget(cx, slot, s);
  }
  switch (s.state) {
    case 0: {
      ++s.timer;
      if (stop_count(me) != 0 || bind_count(me) != 0) break;
      if (action_running(me)) {
        // A running action is broken into only by a later group member that has flinched before,
        // is off cooldown and has its target nearer than the near range.
        if (cx.hold == 0 && s.flinch_count != 0 && s.cooldown == 0 && s.has_target != 0 && ps2f::lt(s.gap, r.near) &&
            s.group_member != 0) {
          request_state(cx, slot, s, 6);
        }
      } else if (s.has_target == 0) {
        if (retarget(cx, slot, s)) {
          go_if_changed(s, 3);
        } else if ((s.timer & 63) == 63 && odd(cx)) {
          // The chance comes at timer 63, 127 and so on, and half of those draws start wandering.
          go_if_changed(s, 2);
        }
      } else if (gt(s.gap, r.near)) {
        // With a near range of 300 and a keep range of 100, a gap of 400 starts a chase once the
        // timer passes 30, a gap of 80 asks for state 1, and a gap of 200 asks for an attack when
        // the cooldown is zero.
        if (s.timer > 30) go(s, 3);
      } else if (!is_zero(r.keep) && ps2f::lt(s.gap, r.keep)) {
        request_state(cx, slot, s, 1);
      } else if (s.cooldown == 0) {
        request_state(cx, slot, s, 6);
      }
      break;
    }
    case 1: {
      ++s.timer;
      if (s.has_target == 0) {
        go(s, 5);
        break;
      }
      // Keeps the timeout below from replacing the pause in the same frame.
      bool paused = false;
      if (s.timer >= 17 && gt(s.gap, r.reach)) {
        // A follower may hang back for a while, at half its cooldown.
        if (s.group_member != 0 && s.cooldown != 0 && !ps2f::lt(s.health, kHalf) && !odd(cx)) {
          // Halving rounds toward zero, so a cooldown of 1 is over at once. This needs at least
          // kHalf health and an even draw; otherwise an attack is requested.
          s.cooldown = static_cast<std::int16_t>(s.cooldown / 2);
          go(s, 5);
          paused = true;
        } else {
          request_state(cx, slot, s, 6);
        }
      }
      if (!paused && (s.timer > 240 || (s.timer >= 91 && s.lull_count > 90))) {
        // Reached after 240 frames, or from frame 91 when lull_count is above 90. None of the
        // outcomes is state 1, so the foe leaves this state here.
        const std::uint16_t next = attack_or_chase(cx, slot, s, r.reach);
        go_if_changed(s, next);
        if (next == 6) s.lull_count = 0;
      }
      // A change of state above has reset the timer to zero, so from 17 on the foe is still in
      // state 1.
      if (s.cooldown == 0 && s.group_member != 0 && s.timer >= 17) {
        const bool acting = action_running(me);
        // request_state calls choose_action again, so the second call settles whether the foe
        // attacks, chases or rethinks.
        if ((!acting && choose_action(cx, slot, s)) || (acting && s.flinch_count != 0)) request_state(cx, slot, s, 6);
      }
      break;
    }
    case 2:
      wander(cx, slot, s);
      break;
    case 3:
      ++s.timer;
      // From frame 241 on, each frame has a one in eight chance of giving up the chase; before
      // that no draw is taken.
      if (s.has_target == 0 || ps2f::lt(s.gap, r.reach) || (s.timer >= 241 && (draw(*cx.rand) & 7) == 0)) go(s, 5);
      break;
    case 4:
      ++s.timer;
      // A foe that cannot get back gets an even chance to stop at frame 256 and every 32 frames
      // after that.
      if (ps2f::le(s.home_gap, r.sight) || (s.timer >= 241 && s.timer % 32 == 0 && odd(cx))) go(s, 5);
      break;
    case 5:
      ++s.timer;
      if (ps2f::lt(s.alarm, ps2f::kOne)) {
        s.alarm = 0;
        go(s, 0);
      }
      break;
    case 6: {
      // A mark left by an earlier action would otherwise end this attack on its first frame.
      if (first_frame(s)) s.action_done = 0;
      ++s.timer;
      if (s.action_kind == 4 || s.action_kind == 5) {
        const SkillRow* skill = resolve_skill(*cx.tables, s.row, s.action);
        if (skill != nullptr && ps2f::le(s.gap, skill->range())) {
          // The request is repeated on each frame the target is within the skill's range, until
          // the attack ends.
          cx.requests.push_back({.kind = MotionRequest::kPerform,
                                 .target = cx.tables->volume == 0 ? s.target : s.action_target});
        }
      }
      if (s.action_done != 0 || s.timer >= 241) end_attack(cx, s, r.cooldown);
      break;
    }
    case 7: {
      if (first_frame(s)) {
        s.action_done = 0;
        s.timer = 1;
        // Counts frames spent in this state rather than hits; a nonzero value later lets a foe
        // break into its own action and helps a high-level one ignore hits.
        ++s.flinch_count;
        break;
      }
      ++s.timer;
      ++s.flinch_count;
      if (s.action_done == 0) {
        if (s.timer > 240) go(s, 0);
        break;
      }
      // From here on the reaction is over. A foe that is held, or acting under hold, simply
      // returns to deciding, and the others may answer at once.
      if (bind_count(me) != 0 || stop_count(me) != 0 || (action_running(me) && cx.hold != 0)) {
        go(s, 0);
      } else if (is_zero(r.keep)) {
        if (s.cooldown != 0) {
          go(s, 0);
        } else if (retarget(cx, slot, s)) {
          request_state(cx, slot, s, 6);
        } else {
          go_if_changed(s, 0);
        }
      } else if (s.group_member != 0 && !ps2f::lt(s.health, kHalf) && (draw(*cx.rand) & 3) != 0) {
        go(s, 0);
      } else {
        // The remainder keeps the draw's sign: modes -2 to 2, the negative ones taking
        // the first member in range.
        choose_target(cx, slot, s, signed_remainder(draw(*cx.rand), 3));
        // State 1 is requested, not set, so a later group member off cooldown can go straight to
        // an attack.
        request_state(cx, slot, s, 1);
      }
      s.action_done = 0;
      break;
    }
    case 8:
    case 9:
      // Nothing is decided here, but the timer must run: post_step uses it to time the stages of
      // death.
      ++s.timer;
      break;
    default:
      break;
  }
}

void think_leashed(EnemyCx& cx, Slot slot, EnemyState& s) {
  const Ranges r = ranges(*cx.tables, s);
  Scene& scene = *cx.scene;
  Chara& me = scene.at(slot);
  // 1. The nearest, then the row's own choice when the nearest is too far.
  choose_target(cx, slot, s, 0);
  // Unlike in think, this choice is made every frame, even during an attack.
  if (gt(s.gap, r.keep)) retarget(cx, slot, s);
  // 2. The tiered foes shake off conditions faster.
  if (s.tier >= 2 && s.tier <= 4) {
    for (std::int16_t* count : {&me.cond_a_timer, &me.cond_b_timer, &me.cond_c_timer, &me.cond_d_timer}) {
      // The tier is the number of frames taken off, so tier 3 shortens each condition by three per
      // step.
      count_down(*count, s.tier);
    }
  }
  // 3. The vanish: gone one frame, back the next, settled the one after.
  bool vanishing = false;
  // Phase 1 is set further down, after this switch, so a vanish starts on the following frame.
  switch (s.vanish_phase) {
    case 1:
      cx.requests.push_back({.kind = MotionRequest::kVanish, .value = kVanish});
      leave_scene(cx, slot);
      s.vanish_phase = 2;
      vanishing = true;
      break;
    case 2:
      cx.requests.push_back({.kind = MotionRequest::kVanish, .value = kReappear});
      // A foe that left through death stays off the lists even if its vanish was under way.
      if (s.left_scene == 0) scene.enlist(slot);
      s.vanish_phase = 3;
      vanishing = true;
      break;
    case 3:
      s.vanish_phase = 0;
      break;
    default:
      break;
  }
  // 4. The leash of the tiered foes.
  if (s.tier > 1) {
    const bool acting = action_running(me);
    if (acting && (me.motion_flags & kHitFlag) != 0 && bind_count(me) == 0 && stop_count(me) == 0 && cx.hold == 0) {
      if (me.affect_kind == 1 || me.affect_kind == 3) s.vanish_phase = 1;
    } else if (s.tier == 2) {
      // Fires on the frame an action ends, as was_acting still holds the previous frame's value.
      // The vanishing test keeps a vanish in progress from starting over.
      if (!vanishing && !acting && s.was_acting != 0) s.vanish_phase = 1;
    } else if (s.tier == 3 || s.tier == 4) {
      if (!acting) {
        // Without an action the count moves one step toward zero from either side: 2 becomes 1,
        // and -2 becomes -1.
        if (s.leash_count > 0) --s.leash_count;
        if (s.leash_count < 0) ++s.leash_count;
      } else if (s.was_acting == 0) {
        if (s.leash_count == 0) s.leash_count = 1;
        // The leash is measured from where the action began, not from home.
        s.anchor = me.pos;
      } else {
        if (s.leash_count != 0) ++s.leash_count;
        // Passing the anchor through the wrap and back keeps it comparable with the foe's position
        // when the distance is taken.
        s.anchor = cx.field->wrap_into(cx.field->wrap_offset(s.anchor));
        if (gt(distance_2d(cx.tables->volume, me.pos, s.anchor), kLeash) && s.vanish_phase == 0) s.vanish_phase = 1;
      }
    }
    // Stored last, because the tests above compare this frame with the one before.
    s.was_acting = acting ? 1 : 0;
  }
  // 5. By state.
  switch (s.state) {
    case 0:
      ++s.timer;
      if (action_running(me)) {
        if (cx.hold == 0) go(s, 1);
      } else if (s.has_target != 0) {
        if (gt(s.gap, r.near)) {
          // The chase starts at once here, without the 30-frame wait of think.
          go(s, 3);
        } else if (ps2f::lt(s.gap, r.keep) || s.cooldown != 0) {
          if (cx.hold == 0) go(s, 1);
        } else if (choose_action(cx, slot, s)) {
          go(s, 6);
        }
      } else if (retarget(cx, slot, s)) {
        go_if_changed(s, 3);
      } else if ((s.timer & 63) == 0 && odd(cx)) {
        go_if_changed(s, 2);
      }
      break;
    case 1:
      ++s.timer;
      if (s.has_target == 0 || (s.timer >= 17 && gt(s.gap, r.reach))) go(s, 5);
      break;
    case 2:
      wander(cx, slot, s);
      break;
    case 3:
      ++s.timer;
      if (s.has_target == 0) {
        go(s, 5);
      } else if (ps2f::lt(s.gap, r.reach)) {
        go(s, 0);
      }
      break;
    case 4:
      ++s.timer;
      if (ps2f::lt(s.home_gap, r.sight)) go(s, 5);
      break;
    case 5:
      ++s.timer;
      if (ps2f::lt(s.alarm, ps2f::kOne)) {
        s.alarm = 0;
        go(s, 0);
      } else if (s.timer >= 33 && (draw(*cx.rand) & 3) == 0) {
        // A second draw picks the way out: one in four chases, one in four takes state 1 or, under
        // hold, 0, and the remaining half goes back to deciding. Only that last way clears the
        // alarm.
        const std::int32_t pick = draw(*cx.rand) & 3;
        if (pick == 0) {
          go_if_changed(s, 3);
        } else if (pick == 1) {
          go_if_changed(s, cx.hold == 0 ? 1 : 0);
        } else {
          s.alarm = 0;
          go_if_changed(s, 0);
        }
      }
      break;
    case 6:
      if (first_frame(s)) s.action_done = 0;
      ++s.timer;
      if (s.action_done != 0 || s.timer > 300) {
        end_attack(cx, s, r.cooldown);
      } else if (s.has_target == 0) {
        // Losing the target bypasses end_attack, so the cooldown is not renewed.
        go(s, 0);
      }
      break;
    case 7:
      if (first_frame(s)) {
        s.action_done = 0;
        s.timer = 1;
      } else {
        ++s.timer;
        if (s.action_done == 1) {
          go(s, 0);
          s.action_done = 0;
        }
      }
      break;
    case 8:
    case 9:
      ++s.timer;
      break;
    default:
      break;
  }
}

void post_step(EnemyCx& cx, Slot slot, EnemyState& s) {
  const Tables& tables = *cx.tables;
  Scene& scene = *cx.scene;
  Chara& me = scene.at(slot);
  // This limit is held against the distance from home, and drop against the gap to the target.
  const std::uint32_t lose = home_range(tables, s);
  const std::uint32_t drop = search_range(tables, s);
  const std::uint32_t reach = foe_ai(tables, s.row).reach;
  // 1. A target out of sight is let go.
  if (s.has_target != 0 && s.state != 6 && gt(s.gap, drop)) {
    // A foe in state 6 is exempt, so an attack under way is not cut short by a target moving off.
    drop_target(s);
    s.alarm = 0;
    go_if_changed(s, 0);
  }
  // 2. Too far from home: back there.
  if (gt(s.home_gap, lose) && s.state < 4) {
    drop_target(s);
    // Only states 0 to 3 are sent home; a foe already returning keeps its timer.
    go(s, 4);
  }
  // 3. Confusion.
  const bool counts = confuse_count(me) != 0 || turn_count(me) != 0;
  if (s.confused != 0 && !counts) {
    s.confused = 0;
    // Both counts are zero by now, so this choice goes back to the ordinary targets.
    retarget(cx, slot, s);
    if (tables.volume != 0) go_if_changed(s, 0);
  } else if (s.confused == 0 && counts) {
    s.confused = 1;
  }
  if (s.confused != 0) {
    // Repeated every frame while confused, so the target follows whichever count is still running.
    retarget(cx, slot, s);
    if (s.target == slot) {
      // A foe that is its own target works its cooldown off here, toward zero from either side,
      // and may then attack.
      if (s.cooldown > 0) --s.cooldown;
      if (s.cooldown < 0) ++s.cooldown;
      if ((s.state == 1 || s.state == 3) && s.cooldown == 0) go_if_changed(s, attack_or_chase(cx, slot, s, reach));
    }
  }
  // 4. and 5. Acting or held fast: no alarm, and no target unless attacking or beyond.
  const bool held = stop_count(me) != 0 || bind_count(me) != 0;
  if (action_running(me) || held) s.alarm = 0;
  // States 6 to 9 are spared, so attacks, hit reactions and death run on while the foe is held.
  if ((held || (action_running(me) && cx.hold != 0)) && (s.state < 6 || s.state > 9)) {
    drop_target(s);
    go_if_changed(s, 0);
  }
  // 6. The hit reaction.
  const bool hit = (me.motion_flags & kHitFlag) != 0;
  // Cleared once copied, so one hit is answered once.
  me.motion_flags &= ~kHitFlag;
  if (hit) {
    if (me.affect_kind == 1) {
      if (me.hp <= 0) {
        go_if_changed(s, 8);
      } else if (me.affect_amount > 0 && s.state != 6 && s.state != 7 &&
                 !(me.head().level > 30 && s.flinch_count != 0)) {
        // A level 31 foe with a nonzero flinch_count does not flinch again, while a level 30 one
        // does. Hits that land during states 6 and 7 do not restart the reaction.
        go(s, 7);
      }
    } else if (me.affect_kind == 3) {
      if (me.hp <= 0) go_if_changed(s, 8);
    } else if (me.affect_kind == 20 && me.state == 2) {
      // A downed foe is stood up again, but if its hp is still zero or less the next step puts it
      // straight back down.
      me.state = 0;
      go_if_changed(s, 0);
    }
  }
  // 7. Death: down at once, out of the fight 90 frames later, gone 30 after that.
  if (me.hp <= 0 && s.state < 8) go(s, 8);
  // Entering state 8 above leaves the timer at zero, so the foe goes down in this same call.
  if (s.state == 8 && s.timer == 0) {
    me.state = 2;
    clear_action(me, cx.requests);
  }
  if (s.state == 8 && s.timer >= 91) {
    // Moving to state 9 restarts the timer, so everything in this block happens once per death.
    go_if_changed(s, 9);
    clear_action(me, cx.requests);
    leave_scene(cx, slot);
    s.left_scene = 1;
    cx.requests.push_back({.kind = MotionRequest::kLevel, .value = static_cast<std::uint16_t>(me.head().level)});
    // The event carries the row in 16 bits, so a row that does not fit sends none.
    if (s.row >= 0 && s.row <= 0xFFFF) {
      events::emit_event(events::Defeated{{events::Foe::Kind::Enemy, static_cast<std::uint16_t>(s.row)}});
    }
    s.presence = 2;
    s.presence_frames = 30;
    cx.requests.push_back({.kind = MotionRequest::kSlain, .value = static_cast<std::uint32_t>(s.row)});
  }
  if (s.state == 9 && s.timer >= 31) me.state = 3;
}

void request_state(EnemyCx& cx, Slot slot, std::uint16_t requested) {
  // The forms without a state fetch it through with_state; code that already holds one calls the
  // longer forms directly.
  with_state(cx, slot, [&](EnemyState& s) { request_state(cx, slot, s, requested); });
}
void think(EnemyCx& cx, Slot slot) {
  with_state(cx, slot, [&](EnemyState& s) { think(cx, slot, s); });
}
void think_leashed(EnemyCx& cx, Slot slot) {
  with_state(cx, slot, [&](EnemyState& s) { think_leashed(cx, slot, s); });
}
void post_step(EnemyCx& cx, Slot slot) {
  with_state(cx, slot, [&](EnemyState& s) { post_step(cx, slot, s); });
}

std::uint32_t reacquire(EnemyCx& cx, Slot slot) {
  return with_state(cx, slot, [&](EnemyState& s) {
    const std::uint16_t kept = s.state;
    // choose_target gives up on an empty field only in state 0, so the state is set to that for
    // the first choice and then restored.
    s.state = 0;
    choose_target(cx, slot, s, 0);
    const std::uint32_t gap = s.gap;
    s.state = kept;
    retarget(cx, slot, s);
    // The gap returned belongs to the first, nearest choice, although the foe ends up with the
    // target its row's mode picks.
    return gap;
  });
}

}  // namespace tovel::battle::enemy_ai
