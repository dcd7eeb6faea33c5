/*
 * Starts battle actions and runs each of them frame by frame until it is done. start and
 * start_request both go through push, which stores a snapshot of actor, target and row flags.
 * run_action then refreshes actor and target, plays motion events, lands the skill, places marks
 * and counts the frame, in that order. Landing code gathers damage notes in the frame's own list
 * and merges them into the caller's. An action ends by having done set, after which run_action
 * returns at once. basic_hit and player_hit work outside this path, on the attacker's current
 * target and skill.
 */
#include "tovel/battle/flow.h"

#include <algorithm>

#include "tovel/battle/affect.h"
#include "tovel/battle/damage.h"
#include "tovel/battle/geometry.h"
#include "tovel/battle/refresh.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle {
namespace {

constexpr std::uint32_t kKeepsTarget = 0x4000;
constexpr std::uint32_t kSupportKinds = 0x1C00;
// Two bits, and either one is enough, as the test asks for a nonzero overlap.
constexpr std::uint32_t kPaidOnLanding = 0x50000;
constexpr std::uint32_t kActorKinds = 0x0700000F;
constexpr std::uint8_t kSpenders = 0x05;
constexpr std::int16_t kHealFrame = 75;
constexpr std::int16_t kSupportFrames = 450;
// -1.0: the gap a member's hit replaces with its default.
constexpr std::uint32_t kNoGap = 0xBF800000u;
// 450.0: the player's swing reaches this far past the target's edge.
constexpr std::uint32_t kPlayerReach = 0x43E10000u;

const SkillRow* action_row(const Tables& tables, std::int32_t skill) { return tables.skill(skill); }

bool listed_active(const Scene& scene, std::optional<Slot> slot) {
  return slot && scene.contains(*slot) && scene.at(*slot).state == 0;
}

// State 1 passes here but fails listed_active, so an actor in that state stays attached to its
// action while checks for state 0 turn it away.
bool still_standing(const Scene& scene, Slot slot) { return scene.contains(slot) && scene.at(slot).state < 2; }

bool own_mode(const Action& a) { return a.mode == kOwnStart || a.mode == kItemStart; }

void clear_skill(Chara& c) {
  c.skill = 0;
  c.skill_mode = 0;
}

// Clears the actor's skill fields for own and item starts.
void clear_actor(Scene& scene, const Action& a) {
  if (own_mode(a) && a.actor) clear_skill(scene.at(*a.actor));
}

void pay(Chara& c, const SkillRow& row) {
  // Subtracts in 32 bits and clamps before narrowing, so a cost above what is left gives 0: 10 -
  // 25 is -15, stored as 0.
  c.sp = static_cast<std::int16_t>(std::clamp<std::int32_t>(c.sp - row.sp_cost, 0, INT16_MAX));
}

bool heal_skill(std::int32_t s) { return (s >= 150 && s <= 155) || s == kHealX; }

// The notes of a landing without an actor name nobody as their cause.
void name_nobody(Notes& notes) {
  for (BattleNote& n : notes) {
    NoteSubjects subs = subjects(n);
    for (std::size_t i = 0; i < subs.count; ++i) {
      if (subs.who[i]->tag == Who::Me) *subs.who[i] = Who::nobody();
    }
  }
}

void merge(FlowFrameOut& out, Notes& notes) {
  notes.insert(notes.end(), out.notes.begin(), out.notes.end());
  // Emptied so that a second merge in the same frame can't append these notes again.
  out.notes.clear();
}

ps2f::Vec4 body_point(const MotionInput& input, const ps2f::Vec4& at) {
  return input.body_point ? input.body_point(at) : at;
}

// A hit event of the actor's motion.
void motion_hit(Action& a, std::int32_t kind, const Tables& tables, Scene& scene, const MotionInput& input, Rand& rand,
                Notes& notes, FlowFrameOut& out) {
  const SkillRow* row = action_row(tables, a.skill);
  switch (kind) {
    case 1:
    case 3: {
      if (!a.actor || row == nullptr) return;
      const HitOptions options{0, 1};
      if (a.target && listed_active(scene, a.target)) {
        strike_damage(tables, scene, *a.actor, *a.target, *row, a.hit_counter, a.skill, rand, options, out.notes);
      } else {
        // With no active target the hit goes to the last stored target position, and target_flags,
        // kept since the start, stands in for the flags of the character.
        ps2f::Vec4 centre = body_point(input, a.target_pos);
        point_damage(tables, scene, *a.actor, centre, static_cast<std::uint8_t>(a.target_flags), *row, a.skill, rand,
                     options, out.notes);
        // With no one standing there, the hit's effect starts at the point itself.
        out.effect_points.push_back({centre.x, centre.y});
      }
      merge(out, notes);
      return;
    }
    case 2:
    case 4:
      // Being in the scene is enough here, whatever the state, unlike the damage kinds above.
      if (a.target && scene.contains(*a.target)) {
        notes.push_back(note::Affect{static_cast<std::uint16_t>(kind), {1, 0, 0}, Who::chara(*a.target),
                                     a.actor ? Who::chara(*a.actor) : Who::nobody()});
      }
      return;
    case 5:
      // This switches marks on and places none itself; add_marks then places them on each run,
      // this one included, until something clears the flag.
      a.marks = 1;
      return;
    case 6:
      a.marks = 0;
      return;
    default:
      return;
  }
}

// Lands a skill whose effect comes at the start; the rest of its frames wait for the
// actor's motion to end.
void land_now(Action& a, const Tables& tables, Scene& scene, Rand& rand, Notes& notes, FlowFrameOut& out) {
  const SkillRow* row = action_row(tables, a.skill);
  const bool target_ready =
      a.target && scene.contains(*a.target) && (scene.at(*a.target).state == 0 || a.skill == kResurrect);
  // The hit belongs to frame 0 alone, and later runs just wait for the end. An own or item start
  // also needs its actor active; a plain start does not.
  if (a.frame == 0 && target_ready && (!own_mode(a) || listed_active(scene, a.actor))) {
    skill::hit_targets(tables, scene, a.actor, *a.target, a.skill, a.mode, a.recover_arg != 0, rand, out);
    if (!a.actor) name_nobody(out.notes);
    merge(out, notes);
    // Item starts are not charged here. Sitting inside the frame 0 branch keeps the cost to one
    // payment.
    if (a.mode == kOwnStart && a.actor && row && (scene.at(*a.actor).flags() & kSpenders) != 0 &&
        (row->flags & kPaidOnLanding) != 0) {
      pay(scene.at(*a.actor), *row);
    }
  }
  if (a.mode == kPlainStart || !a.actor) {
    a.done = 1;
    return;
  }
  Chara& actor = scene.at(*a.actor);
  // 0x85 is kSpenders plus 0x80. An actor with none of these bits ends at once with its skill
  // fields untouched, one with 0x04 alone waits for its clip to end, and one with 0x80 clears its
  // skill and ends without waiting.
  if ((actor.flags() & 0x85) == 0) {
    a.done = 1;
  } else if (actor.clip_ended != 0 || (actor.flags() & 0x80) != 0) {
    clear_skill(actor);
    a.done = 1;
  }
}

void land_heal(Action& a, const Tables& tables, Scene& scene, Notes& notes, FlowFrameOut& out) {
  // Plain starts heal on their first run. The others wait until the counter reads exactly 75, and
  // done, set below, keeps it to one landing.
  if (a.mode != kPlainStart && a.frame != kHealFrame) return;
  if (a.target && scene.contains(*a.target)) {
    // A target in the scene is enough to set heal_landed, while the healing also needs an actor.
    // kHealX takes its amount from the action's value; the other heals pass 0.
    out.heal_landed = 1;
    if (a.actor) {
      const std::int32_t amount = a.skill == kHealX ? static_cast<std::int32_t>(a.value) : 0;
      skill::heal_targets(tables, scene, *a.actor, *a.target, a.skill, amount, notes);
    }
  }
  if (!a.actor) {
    a.done = 1;
    return;
  }
  const SkillRow* row = action_row(tables, a.skill);
  if (a.mode == kOwnStart && row) pay(scene.at(*a.actor), *row);
  if (own_mode(a)) clear_actor(scene, a);
  a.done = 1;
}

void land_recovery(Action& a, Scene& scene, const MotionInput& input, Notes& notes) {
  if (!a.target) return;
  const Slot t = *a.target;
  const bool enabled = scene.contains(t);
  // Remembers where this recovery's notes begin, so that notes already in the list are not tied to
  // slot t below.
  const std::size_t first = notes.size();
  scene.lend(t, [&](Chara& c) { recover(c, t, a.skill, a.recover_arg, input.recover_byte != 0, enabled, notes); });
  for (std::size_t i = first; i < notes.size(); ++i) resolve_me(notes[i], t);
  a.done = 1;
}

void land(Action& a, const Tables& tables, Scene& scene, const MotionInput& input, Rand& rand, Notes& notes,
          FlowFrameOut& out) {
  // The order of these tests matters: a skill that hits at the start never reaches the flag tests,
  // and a basic attack is not ended here.
  if (a.hits_now) {
    land_now(a, tables, scene, rand, notes, out);
    return;
  }
  if (a.skill == kBasicAttack) {
    // done can already be set at this point, by the clip ending earlier in the same run.
    if (a.done != 0 && a.actor) clear_skill(scene.at(*a.actor));
    return;
  }
  // These support skills last until frame 450, then drop their marks too, so the closing run
  // places none. With actor flag 0x20 the action ends at once and the actor's skill fields stay.
  if ((a.skill_flags & 1) != 0 && (a.skill_flags & kSupportKinds) != 0) {
    if (a.actor && (scene.at(*a.actor).flags() & 0x20) != 0) {
      a.done = 1;
    } else if (a.frame >= kSupportFrames) {
      clear_actor(scene, a);
      a.done = 1;
      a.marks = 0;
    }
    return;
  }
  if ((a.skill_flags & 2) != 0) {
    if (heal_skill(a.skill)) return land_heal(a, tables, scene, notes, out);
    if (a.skill >= kCure && a.skill <= kResurrect) return land_recovery(a, scene, input, notes);
    // A skill with an attack class is left unfinished here and reports its class again on the next
    // run.
    const std::uint8_t cls = attack_class(a.skill);
    if (cls != 255) {
      out.attack_class = cls;
      return;
    }
    a.done = 1;
    if (own_mode(a) && a.actor && scene.contains(*a.actor) && (scene.at(*a.actor).flags() & kSpenders) != 0) {
      clear_skill(scene.at(*a.actor));
    }
    return;
  }
  if (a.skill != 0) a.done = 1;
}

void add_marks(Action& a, const Tables& tables, const Scene& scene, const MotionInput& input, Notes& notes) {
  if (a.marks == 0 || action_row(tables, a.skill) == nullptr || !a.actor) return;
  if (a.target && scene.contains(*a.target)) {
    skill::mark_targets(tables, scene, a.skill, *a.actor, *a.target, notes);
  } else {
    skill::mark_around(tables, scene, a.skill, *a.actor, static_cast<std::uint32_t>(a.target_flags),
                       body_point(input, a.target_pos), notes);
  }
}

// Ends the action as a skill whose target went away or down.
std::uint8_t end_for_target(Action& a, Scene& scene) {
  a.done = 1;
  clear_actor(scene, a);
  return a.done;
}

}  // namespace

// Sets done on the actor's basic attacks but leaves the entries in the list. An entry that was
// already done counts as found too.
bool Flow::supersede_basic(Slot actor) {
  bool found = false;
  for (RunningAction& a : actions) {
    if (a.actor == actor && a.skill == kBasicAttack) {
      a.done = 1;
      found = true;
    }
  }
  return found;
}

// Returns the new action's index with the start's result, or nothing if skill::start refuses; then
// no action is pushed and the actor's target stays. has_target is read by its lowest bit: 2 means
// no target, 3 means one.
std::optional<std::pair<std::size_t, SkillStart>> Flow::start(const Tables& tables, Scene& scene, Slot actor,
                                                              std::uint32_t has_target, Slot target,
                                                              std::int32_t skill, std::uint8_t type, Rand& rand) {
  // Has to come before skill::start, which takes the result as its reset argument.
  const bool reset = type != kPlainStart && supersede_basic(actor);
  std::optional<SkillStart> started = skill::start(tables.skills, scene, actor, target, skill, type, reset, rand);
  if (!started) return std::nullopt;
  const std::optional<Slot> aimed = (has_target & 1) != 0 ? std::optional<Slot>{target} : std::nullopt;
  if (type != kPlainStart) scene.at(actor).target = aimed;
  const std::size_t index = push(tables, scene, actor, aimed, skill, type, *started);
  // push has read the start by now, so it can be moved out.
  return std::pair{index, std::move(*started)};
}

// Pushes a start that was worked out beforehand: skill::start is not called and the actor's stored
// target is not changed. value and recover_arg, which push leaves alone, are filled in through the
// returned index.
std::size_t Flow::start_request(const Tables& tables, Scene& scene, Slot actor, std::optional<Slot> target,
                                const StartRequest& request) {
  if (request.type == kOwnStart || request.type == kItemStart) supersede_basic(actor);
  const std::size_t index = push(tables, scene, actor, target, request.skill, request.type, request.start);
  if (request.has_value) actions[index].value = static_cast<std::uint32_t>(request.value);
  actions[index].recover_arg = request.byte;
  return index;
}

// Copies positions and flags as they are now. run_action later refreshes the positions but not the
// flags. The returned index is the last place in the list, so it holds until entries are removed
// or reordered.
std::size_t Flow::push(const Tables& tables, const Scene& scene, Slot actor, std::optional<Slot> target,
                       std::int32_t skill, std::uint8_t type, const SkillStart& start) {
  const SkillRow* row = action_row(tables, skill);
  const Chara& a = scene.at(actor);
  RunningAction act;
  act.id = serial++;
  act.actor = actor;
  act.target = target;
  act.skill = skill;
  act.hit_counter = static_cast<std::int16_t>(start.element_hit);
  act.actor_pos = a.pos;
  if (target) act.target_pos = scene.at(*target).pos;
  act.skill_flags = row ? row->flags : 0;
  act.target_flags = target ? static_cast<std::int32_t>(scene.at(*target).flags()) : 0;
  act.actor_word = a.head().word24;
  act.hits_now = start.hits_now;
  act.marks = start.marks;
  act.by_motion = type == kOwnStart && voiced != 0 && (a.flags() & kSpenders) != 0 && row && !row->motion_name.empty();
  act.mode = type;
  actions.push_back(std::move(act));
  return actions.size() - 1;
}

// The first unfinished action of the slot decides the answer; later ones are not looked at. 0
// means nothing to report.
std::uint32_t Flow::current_action(const Tables& tables, const Scene& scene, Slot slot, std::uint32_t query) const {
  if (slot >= scene.slot_count()) return 0;
  const Chara& c = scene.at(slot);
  const bool acting_kind = (c.flags() & kActorKinds) != 0;
  for (const RunningAction& a : actions) {
    if (a.actor != slot || a.done != 0) continue;
    const auto id = static_cast<std::uint32_t>(a.skill);
    if (tables.volume > 0) return acting_kind && a.skill != c.skill ? 0 : id;
    if (!acting_kind) return 0;
    const SkillRow* row = action_row(tables, a.skill);
    // Queries 17 and 18 accept either of the two low row flags, the others just the lowest: with
    // row flags 2 and world_flag 0, query 17 gets the id and query 3 gets 0.
    const std::uint32_t bits = query == 17 || query == 18 ? 3u : 1u;
    return a.world_flag != 0 || (row && (row->flags & bits) != 0) ? id : 0;
  }
  return 0;
}

// done is not checked, so a finished basic attack still in the list counts.
bool Flow::has_basic_attack(Slot slot) const {
  return std::ranges::any_of(actions, [&](const RunningAction& a) { return a.actor == slot && a.skill == kBasicAttack; });
}

// Returns done after one frame: 0 while the action goes on, 1 once it has ended, 255 for a support
// skill without an active actor.
std::uint8_t run_action(Action& a, const Tables& tables, Scene& scene, const MotionInput& input, Rand& rand,
                        Notes& notes, FlowFrameOut& out) {
  if (a.done != 0) return a.done;
  const SkillRow* row = action_row(tables, a.skill);
  // 2. The actor.
  if (a.actor && !still_standing(scene, *a.actor)) {
    if (a.skill == kBasicAttack) clear_skill(scene.at(*a.actor));
    // From here the action goes on without an actor, and actor_pos keeps the last place stored.
    a.actor.reset();
  } else if (a.actor) {
    a.actor_pos = scene.at(*a.actor).pos;
  }
  // 3. A support skill whose actor is gone.
  if (own_mode(a) && !listed_active(scene, a.actor) && row && (row->flags & 1) != 0) {
    a.done = 255;
    return a.done;
  }
  // 4. The target.
  if (a.target) {
    const bool keeps = (row && (row->flags & kKeepsTarget) != 0) || a.by_motion != 0;
    if (scene.contains(*a.target)) {
      if (scene.at(*a.target).state != 0 && !keeps && a.skill != kBasicAttack && a.skill != kResurrect) {
        return end_for_target(a, scene);
      }
      a.target_pos = scene.at(*a.target).pos;
    } else if (keeps || a.skill == kBasicAttack) {
      // The action goes on and aims at the last target_pos. Resurrect may aim at a fallen target
      // but has no exception for one that left the scene.
      a.target.reset();
    } else {
      return end_for_target(a, scene);
    }
  }
  // 5. The actor's motion events.
  if (a.by_motion != 0) {
    // Events are played before the clip's end is looked at, so a hit on the last frame still
    // lands.
    for (const auto& [code, value] : input.events) {
      if (code == 1 || code == 2) {
        if (a.actor && (scene.at(*a.actor).flags() & kPartyBits) != 0) out.cues.push_back(value);
      } else if (code == kSwingEvent) {
        ++out.swings;
      } else if (code == kHitEvent) {
        motion_hit(a, value, tables, scene, input, rand, notes, out);
      }
    }
    if (input.clip_ended == 1) {
      clear_actor(scene, a);
      a.done = 1;
      a.marks = 0;
    }
  }
  // 6. Landing; 7. marks.
  land(a, tables, scene, input, rand, notes, out);
  // Comes after land, so an action that has just ended can still place marks on its last run
  // unless its ending cleared the flag.
  add_marks(a, tables, scene, input, notes);
  ++a.frame;
  return a.done;
}

// Both ends of a range belong to it: 215 lies in 213 to 216 and gives 2, while 192 gives 255. The
// ranges cover 193 to 294 without gap or overlap, so their order is free; with an overlap, the
// first match would win.
std::uint8_t attack_class(std::int32_t skill) {
  struct Block {
    std::int32_t first, last;
    std::uint8_t cls;
  };
  static constexpr Block kBlocks[] = {
      {193, 196, 0}, {225, 228, 0}, {257, 260, 0}, {273, 276, 0}, {197, 200, 1}, {209, 212, 1}, {229, 232, 1},
      {241, 244, 1}, {261, 264, 1}, {213, 216, 2}, {233, 236, 2}, {245, 248, 2}, {265, 268, 2}, {277, 280, 2},
      {201, 204, 3}, {217, 220, 3}, {249, 252, 3}, {281, 284, 3}, {205, 208, 4}, {221, 224, 4}, {237, 240, 4},
      {253, 256, 4}, {269, 272, 4}, {285, 294, 4},
  };
  for (const Block& b : kBlocks) {
    if (skill >= b.first && skill <= b.last) return b.cls;
  }
  return 255;
}

namespace {

// The target of a basic hit: listed, active and not at 0 HP.
std::optional<Slot> basic_target(const Scene& scene, Slot attacker) {
  const Chara& a = scene.at(attacker);
  if (!a.target || !scene.contains(*a.target)) return std::nullopt;
  const Chara& t = scene.at(*a.target);
  if (t.state != 0 || t.hp == 0) return std::nullopt;
  return a.target;
}

// A basic hit that reached (or missed) its target: the damage of the attacker's current
// skill as an HP loss, -1 for a miss, and the member's chat on a foe.
void land_basic(const Tables& tables, Scene& scene, Slot attacker, Slot t, bool missed, Rand& rand, Notes& notes) {
  const std::int16_t skill = scene.at(attacker).skill;
  const Who on = Who::chara(t), by = Who::chara(attacker);
  // A miss returns before hit_one, so no damage is worked out and rand is left alone.
  if (missed) {
    notes.push_back(note::Affect{kHpLoss, {-1, skill, 0}, on, by});
    return;
  }
  const SkillRow* row = action_row(tables, skill);
  if (row == nullptr) return;
  const HitOutcome hit = hit_one(tables, scene, attacker, t, *row, ps2f::kOne, HitType::Rolled, 100, rand, {0, 1}, notes);
  notes.push_back(note::Affect{kHpLoss, {static_cast<std::int16_t>(hit.damage), skill, 0}, on, by});
  // Target flags of 0x1F, which is 31, fall short, and 0x20 passes.
  if (scene.at(attacker).ai != 0 && scene.at(t).flags() >= 32) {
    notes.push_back(note::ChatAttack{hit.damage, skill, by, on});
  }
}

}  // namespace

// Measures from the target's edge to the attacker's centre, less the attacker's own radius. It
// misses when reach is below the gap, so a reach of 50.0 still hits at a gap of 50.0.
void basic_hit(const Tables& tables, Scene& scene, Slot attacker, std::uint32_t reach, std::uint32_t default_gap,
               Rand& rand, Notes& notes) {
  const std::optional<Slot> t = basic_target(scene, attacker);
  if (!t) return;
  const Chara& a = scene.at(attacker);
  std::uint32_t gap = ps2f::sub(edge_distance(tables.volume, scene.at(*t), a.center.x, a.center.y), a.head().body_radius);
  // Compares bit patterns, so just an exact -1.0 is replaced.
  if (gap == kNoGap) gap = default_gap;
  land_basic(tables, scene, attacker, *t, ps2f::lt(reach, gap), rand, notes);
}

// Returns the gap as an integer for a hit and a miss alike, and nothing without a valid target. At
// distance 500.0 and target radius 40.0 the gap is 460.0, past 450.0, so the swing misses.
std::optional<std::int32_t> player_hit(const Tables& tables, Scene& scene, Slot player, Rand& rand, Notes& notes) {
  const std::optional<Slot> t = basic_target(scene, player);
  if (!t) return std::nullopt;
  const Chara& target = scene.at(*t);
  // The player's swing is measured from where he stands to the target's edge.
  const std::uint32_t gap =
      ps2f::sub(distance_2d(tables.volume, scene.at(player).pos, target.pos), target.head().body_radius);
  land_basic(tables, scene, player, *t, ps2f::lt(kPlayerReach, gap), rand, notes);
  return float_to_int(gap);
}

}  // namespace tovel::battle
