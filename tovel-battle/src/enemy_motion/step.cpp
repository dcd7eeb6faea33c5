// A foe's frame: the order of its parts, the upkeep, the drain and the race effects.
#include "tovel/battle/enemy_motion/step.h"

#include "motion_detail.h"

#include <algorithm>

#include "tovel/battle/battle_world.h"
#include "tovel/battle/enemy_motion/race_motion.h"
#include "tovel/battle/enemy_motion/steer.h"
#include "tovel/battle/geometry.h"
#include "tovel/battle/refresh.h"
#include "tovel/battle/scene.h"
#include "tovel/battle/tables.h"
#include "tovel/data/fatal.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/tables.h"

namespace tovel::battle::enemy_motion {
namespace {

using detail::bits;
using detail::body_height;
using detail::ease_value;
using detail::kNoRace;

// The races by their index in the group table.
constexpr std::int32_t kRaceC = 6, kRaceD = 7, kRaceF = 9, kRaceG = 10, kRaceH = 11, kRaceL = 14;
// upkeep skips a foe whose flags have none of these three bits.
constexpr std::uint32_t kFoeBitsMask = 0xE0u;

// Pushes one event and flushes at once, so anything still queued in cx goes out in the same flush.
// drain and step fetch the foe's state anew after such a flush instead of relying on a reference
// taken before it.
void send(FoeMotionCx& cx, Slot slot, FoeEvent e) {
  push(cx, std::move(e));
  flush_events(cx, slot);
}

FoeEvent event_of(std::uint16_t kind) { return FoeEvent{.kind = kind}; }


// A context without a frame falls back to one shared set of defaults, built on the first call.
const FrameInfo& frame_of(const FoeMotionCx& cx) {
  static const FrameInfo kDefaults = FrameInfo::defaults();
  return cx.frame != nullptr ? *cx.frame : kDefaults;
}

// 5. The main refresh of a foe, its ticks and notes carried out on the foe's behalf.
void upkeep(FoeMotionCx& cx, Slot slot) {
  Chara& c = cx.scene->at(slot);
  if (!c.is_foe() || (c.flags() & kFoeBitsMask) == 0) return;
  // The notes sit in a local while they are dispatched, because dispatch_note gets the whole
  // context and must not disturb the list being walked. Handing the list back afterwards keeps its
  // storage for the next call.
  Notes notes = take_spare(cx.spare_notes);
  refresh_params(*cx.tables, c, slot, false, frame_of(cx), notes);
  for (const BattleNote& n : notes) dispatch_note(cx, slot, n);
  keep_spare(cx.spare_notes, std::move(notes));
}

// 6. What the rest of the frame reads: the health share, the speed limit, the countdowns,
// then the AI's view of the target.
void per_frame_values(FoeMotionCx& cx, Slot slot) {
  EnemyState& s = enemy_state_writable(cx, slot);
  const Chara& c = cx.scene->at(slot);
  // The share is worked out on float bits: 50 of 200 hit points gives 0.25.
  s.health = ps2f::div(ps2f::from_i32(c.hp), ps2f::from_i32(c.max_hp));
  // The AI's alarm fades by 30 % a frame.
  s.alarm = ps2f::mul(s.alarm, bits(0.7f));
  const FoePace pace = entry_pace(cx, s.row);
  // c.speed is a multiplier that clear_conditions sets back to 1, so a foe without conditions runs
  // at its entry's base speed times its own scale.
  s.top_speed = ps2f::mul(c.speed, ps2f::mul(pace.base_speed, s.speed_scale));
  // The floor matters when hurrying: a cooldown of 1 less 2 would be -1 and is held at 0.
  if (s.cooldown > 0) s.cooldown = static_cast<std::int16_t>(std::max(0, s.cooldown - (cx.hurry ? 2 : 1)));
  // State 7 holds this countdown; it goes on once the foe leaves that state.
  if (s.recover > 0 && s.state != 7) --s.recover;
  if (cx.ai != nullptr) cx.ai->track(cx, slot);
  flush_events(cx, slot);
}

// 7. A drained foe leaves the lists once and asks for the foe that takes its place.
void drain(FoeMotionCx& cx, Slot slot) {
  {
    // This event is queued without a flush. The send of kind 2 after clear_conditions carries both
    // out, so the conditions are already gone when the defeat is handled.
    FoeEvent defeat = event_of(5);
    defeat.row = enemy_state(cx, slot).row;
    push(cx, std::move(defeat));
  }
  clear_conditions(cx, slot);
  send(cx, slot, event_of(2));
  EnemyState& s = enemy_state_writable(cx, slot);
  // gone guards the delisting and the kind 3 event, so a second call skips both. It is set after
  // that event has been flushed, through a freshly fetched state.
  if (s.gone == 0) {
    if (cx.scene->contains(slot)) cx.scene->delist(slot);
    send(cx, slot, event_of(3));
    enemy_state_writable(cx, slot).gone = 1;
  }
  const EnemyState& now = enemy_state(cx, slot);
  const Successor next = successor_of(*cx.tables, now.row);
  // The request carries the successor's row and frame count along with this foe's position, body
  // angles and spawn data, so it holds what is needed to start the next foe where this one stood.
  FoeEvent ask = event_of(8);
  ask.vectors = {cx.scene->at(slot).pos, now.body_angles, now.spawn_data[0], now.spawn_data[1], now.spawn_data[2]};
  ask.row = next.row;
  ask.frames = next.frames;
  send(cx, slot, std::move(ask));
}

// 12. The body's matrix and the cues that follow it.
void body_cues(FoeMotionCx& cx, Slot slot) {
  EnemyState& s = enemy_state_writable(cx, slot);
  // Without effects neither the cues nor body_matrix are renewed, and the matrix keeps the value
  // last stored.
  if (s.fx_on == 0) return;
  const Chara& c = cx.scene->at(slot);
  const ps2f::Mat4 turn = ps2f::Mat4::rotate_zyx(ps2f::Mat4::identity(), s.body_angles);
  // The lift is an offset along the body's own y axis, turned with the body before it is added to
  // the position. With all angles zero, a lift of -300 places the matrix at pos.y + 300. The w of
  // the position is kept.
  const ps2f::Vec4 raised = ps2f::Mat4::apply(turn, {0, ps2f::neg(s.lift), 0, 0});
  const ps2f::Vec4 at{ps2f::add(c.pos.x, raised.x), ps2f::add(c.pos.y, raised.y), ps2f::add(c.pos.z, raised.z),
                      c.pos.w};
  const ps2f::Mat4 m = ps2f::Mat4::from_rotation_translation(at, s.body_angles);
  // Both cues carry the matrix in vectors 0 to 3 and differ in their kind and real value.
  auto cue = [&](std::uint16_t kind, std::uint32_t value) {
    FoeEvent e = event_of(kind);
    for (int i = 0; i < 4; ++i) e.vectors[static_cast<std::size_t>(i)] = m[i];
    e.real = value;
    push(cx, std::move(e));
  };
  // The camera cue needs a world to measure against, so it is left out without one; the cue of
  // kind 17 goes out either way.
  if (s.dual_clip != 0 && cx.world != nullptr) {
    const std::uint32_t reach =
        cx.world->camera_approach(c.pos, c.head().body_radius, body_height(c), bits(7000.0f), bits(600.0f));
    cue(16, ps2f::mul(reach, s.fx_scale));
  }
  cue(17, s.fx_scale);
  // Stored before the flush and before race_effects, which places race C's sparks with it in the
  // same frame.
  s.body_matrix = m;
  flush_events(cx, slot);
}

FoeEvent at_point(std::uint16_t kind, const ps2f::Vec4& point) {
  FoeEvent e = event_of(kind);
  e.vectors[0] = point;
  return e;
}

// Fills the name and the first two words; breath_block adds words 2 and 3 and the real value on
// top.
FoeEvent named(std::uint16_t kind, const char* block, std::int32_t entry, std::int32_t second) {
  FoeEvent e = event_of(kind);
  e.name = block;
  e.words[0] = entry;
  e.words[1] = second;
  return e;
}

void breath_tick(FoeMotionCx& cx, std::int32_t index) {
  FoeEvent e = event_of(22);
  e.words[0] = index;
  push(cx, std::move(e));
}

void breath_block(FoeMotionCx& cx, const EnemyState& s, const char* block, std::int32_t entry, std::int32_t flag) {
  FoeEvent e = named(23, block, entry, flag);
  e.words[2] = s.timer;
  e.words[3] = s.fx_on;
  e.real = s.breath_arg;
  push(cx, std::move(e));
}

// Race g's dust and steps follow how fast it runs against its entry's base speed.
void running_dust(FoeMotionCx& cx, Slot slot) {
  EnemyState& s = enemy_state_writable(cx, slot);
  const FoePace pace = entry_pace(cx, s.row);
  // The absolute value makes a backward run count like a forward one. The tests below go from slow
  // to fast, so their order decides the band: speed 9 against base 10 gives 0.9, which means size
  // 4 on every second frame, while a ratio of 1.1 gives size 5 on every frame.
  const std::uint32_t r = ps2f::abs(ps2f::div(s.speed, pace.base_speed));
  const ps2f::Vec4 pos = cx.scene->at(slot).pos;
  std::uint32_t size = 0;
  std::uint16_t every = 1;
  if (ps2f::lt(r, bits(0.5f))) {
    size = bits(2.0f), every = 5;
  } else if (ps2f::lt(r, bits(0.8f))) {
    size = bits(3.0f), every = 3;
  } else if (ps2f::le(r, ps2f::kOne)) {
    size = bits(4.0f), every = 2;
  } else {
    size = bits(5.0f), every = 1;
  }
  // every is at least 1 in each band, so the remainder is defined.
  if (s.timer % every == 0) {
    FoeEvent dust = at_point(19, pos);
    dust.real = size;
    dust.words[0] = s.fx_value;
    push(cx, std::move(dust));
  }
  const bool fast = ps2f::lt(ps2f::kOne, r);
  // Comparing float bits for equality works here because size was assigned from the same constant;
  // it picks out the band from 0.8 up to and including 1.
  if (size == bits(4.0f) || fast) {
    // The timer is tested before the random source is touched, so a draw is made on one frame in
    // sixteen at most. Moving the draw up would shift the numbers later users of cx.rand get.
    if (s.timer % 16 != 0) return;
    const std::uint32_t chance = cx.rand->next_u32();
    // The mask gives a chance of one in four above base speed and one in eight at or just below
    // it.
    if ((chance & (fast ? 3u : 7u)) != 0) return;
    static constexpr std::int32_t kSteps[] = {161, 160, 60, 177};
    FoeEvent step_cue = at_point(18, pos);
    // The second draw happens for a fast foe alone; the slower band takes 161 without drawing.
    step_cue.words[0] = fast ? kSteps[cx.rand->next_u32() & 3u] : 161;
    step_cue.words[1] = s.fx_value;
    push(cx, std::move(step_cue));
  }
}

// 15. What each race shows beyond its motion.
void race_effects(FoeMotionCx& cx, Slot slot, std::int32_t race) {
  EnemyState& s = enemy_state_writable(cx, slot);
  const std::int16_t mode = s.action_kind_copy;
  const bool engaged = s.has_target != 0;
  switch (race) {
    case kRaceC:
      // Sparks come on odd timer values. The four points are in body space, and their w of 1 makes
      // the matrix's translation apply to them.
      if (mode == 3 && s.state == 5 && s.timer % 2 == 1) {
        static constexpr float kSparks[4][2] = {{200, -300}, {-200, -300}, {130, 200}, {-130, 200}};
        for (const auto& p : kSparks) {
          FoeEvent e = at_point(20, ps2f::Mat4::apply(s.body_matrix, {bits(p[0]), bits(p[1]), 0, ps2f::kOne}));
          e.words = {2, 20, s.fx_value, 0, 0, 0};
          e.real = bits(3.0f);
          push(cx, std::move(e));
        }
      }
      break;
    case kRaceD:
      if (mode == 3) {
        // In mode 3 hover is eased toward -50 during state 8 and back toward 0 at the larger rate
        // otherwise; in other modes it is left as it stands here.
        if (s.state == 8) {
          ease_value(s.hover, bits(-50.0f), bits(0.08f));
        } else {
          ease_value(s.hover, 0, bits(0.2f));
        }
      }
      break;
    case kRaceF:
      if (mode == 2) {
        // The lift has a window: phases 2 and 3 of state 6, up to timer 49. Outside it, but still
        // in mode 2, it eases back to 0. body_cues has already run this frame, so its matrix takes
        // up the new lift on the next one.
        if (s.state == 6 && (s.ai_phase == 2 || s.ai_phase == 3) && s.timer <= 49) {
          ease_value(s.lift, bits(-300.0f), bits(0.04f));
        } else {
          ease_value(s.lift, 0, bits(0.1f));
        }
      }
      break;
    case kRaceG:
      if (s.think_select != 0 && s.clip_no == 7) running_dust(cx, slot);
      break;
    case kRaceH:
      // Race H ticks two breaths, indices 0 and 1, where race L ticks index 0 alone. The block's
      // flag is the timer's low bit, so it alternates as the timer counts.
      if ((mode == 3 || mode == 4) && s.fx_on != 0) {
        breath_tick(cx, 0);
        breath_tick(cx, 1);
        if (engaged && s.state == 6 && s.ai_phase == 4) breath_block(cx, s, "ehkBrParam", 0, s.timer & 1);
      }
      break;
    case kRaceL:
      if (s.fx_on == 0) break;
      if (mode == 4) {
        // The target has the opposite sign to race F's, and the window is longer, up to timer 189.
        if (s.state == 6 && s.ai_phase == 4 && s.timer <= 189) {
          ease_value(s.lift, bits(300.0f), bits(0.04f));
        } else {
          ease_value(s.lift, 0, bits(0.1f));
        }
        if (s.breath_on != 0) {
          breath_tick(cx, 0);
          // The entry in the block follows the action: mode 4 uses entry 0 in phase 4 and entry 1
          // in phase 5, and mode 2 below uses entry 2.
          if (engaged && s.state == 6 && (s.ai_phase == 4 || s.ai_phase == 5)) {
            breath_block(cx, s, "elBrParam", s.ai_phase == 4 ? 0 : 1, 0);
          }
        }
      } else if (mode == 2 && s.breath_on != 0) {
        breath_tick(cx, 0);
        if (engaged && s.state == 6 && s.ai_phase == 4) breath_block(cx, s, "elBrParam", 2, 0);
      }
      break;
    default: break;
  }
  // The race's events are queued above and go out together here.
  flush_events(cx, slot);
}

FoeEvent element_state(const EnemyState& s, std::int32_t element) {
  FoeEvent e = event_of(14);
  e.words = {element, s.state, s.ai_phase, s.fx_on, 0, 0};
  return e;
}

}  // namespace

// A missing table or a row outside it yields a default FoePace rather than a stop, so callers need
// no check of their own before the lookup.
FoePace entry_pace(const FoeMotionCx& cx, std::int32_t row) {
  if (cx.paces == nullptr || row < 0 || static_cast<std::size_t>(row) >= cx.paces->size()) return {};
  return (*cx.paces)[static_cast<std::size_t>(row)];
}

void clear_conditions(FoeMotionCx& cx, Slot slot) {
  Chara& c = cx.scene->at(slot);
  c.event_mark = 0;
  for (std::int16_t* t : {&c.sp_regen_timer, &c.sp_drain_timer, &c.cond_a_timer, &c.cond_b_timer, &c.cond_c_timer,
                          &c.hp_regen_timer, &c.poison_timer, &c.cond_d_timer, &c.speed_timer}) {
    *t = 0;
  }
  // Speed goes back to one, not zero, because per_frame_values multiplies the top speed by it.
  c.speed = ps2f::kOne;
  c.look = -1;
  if (FoeRecord* f = c.foe()) {
    FoeStats& s = f->shared.write();
    s.mods = {};
    s.mod_timers = {};
    s.protect = 0;
    s.protect_break = 0;
  }
}

// Picks a linked kind if the row has one, else row 203 for rows 203 to 206, else the first row of
// its race. The frame count is 60 when the result opens its race and 30 otherwise. If row 5 has
// race index 1 and the sizes begin 3, 4, the race starts at row 3: without a link the answer is
// row 3 and 60 frames, and with a link to row 4 it is row 4 and 30 frames.
Successor successor_of(const Tables& tables, std::int32_t row) {
  if (row < 0 || static_cast<std::size_t>(row) >= tables.enemies.size()) {
    // A negative row is reported as a large unsigned number, -1 as 4294967295.
    store::index_out_of_range(static_cast<std::size_t>(static_cast<std::uint32_t>(row)), tables.enemies.size());
  }
  const CharaHead& head = tables.enemies[static_cast<std::size_t>(row)].row.head;
  // The first row of the race, and of the four rows that share one successor.
  std::int32_t first = row;
  const RaceOf race = race_of(tables, row);
  if (race.race < kNoRace) {
    first = 0;
    for (std::int32_t r = 0; r < race.index; ++r) first += tables.race_sizes[static_cast<std::size_t>(r)];
  }
  std::int32_t next = first;
  // The flags must equal 0x40 exactly; a row with further bits set falls through to the next rule
  // even if it has a kind_source.
  if (head.flags == 0x40 && head.kind_source >= 0) {
    next = head.kind_source;
  } else if (row >= 203 && row <= 206) {
    next = 203;
  }
  const RaceOf next_race = race_of(tables, next);
  std::int32_t next_first = next;
  if (next_race.race < kNoRace) {
    next_first = 0;
    for (std::int32_t r = 0; r < next_race.index; ++r) next_first += tables.race_sizes[static_cast<std::size_t>(r)];
  }
  return {next, static_cast<std::uint16_t>(next == next_first ? 60 : 30)};
}

// Finds the flags of the skill behind the current action and returns the lowest set bit among 2 to
// 7. Flags of 0x28 have bits 3 and 5, so the result is 3. Zero stands for no such bit as well as
// for an action without a usable skill.
std::int32_t action_element(const FoeMotionCx& cx, Slot slot) {
  const EnemyState& s = enemy_state(cx, slot);
  const Tables& tables = *cx.tables;
  std::uint32_t flags = 0;
  if (s.action.tag == SkillRef::kTable) {
    if (s.action.index < 0 || static_cast<std::size_t>(s.action.index) >= tables.skills.size()) return 0;
    flags = tables.skills[static_cast<std::size_t>(s.action.index)].flags;
  } else if (s.action.tag == SkillRef::kOwn) {
    // The foe's own lists 0, 1, 4 and 5 map to its skills 0 to 3; lists 2 and 3 have none and give
    // 0.
    static constexpr std::int32_t kOwnSlots[] = {0, 1, -1, -1, 2, 3};
    if (s.action.list >= 6 || kOwnSlots[s.action.list] < 0) return 0;
    if (s.row < 0 || static_cast<std::size_t>(s.row) >= tables.enemies.size()) return 0;
    flags = tables.enemies[static_cast<std::size_t>(s.row)].skills[static_cast<std::size_t>(kOwnSlots[s.action.list])].flags;
  } else {
    return 0;
  }
  for (std::int32_t bit = 2; bit <= 7; ++bit) {
    if ((flags & (1u << bit)) != 0) return bit;
  }
  return 0;
}

// Runs one foe's frame in a fixed order and returns true when the foe is finished: removed,
// drained, or stood down with its body in state 2 or 3 or already gone. False covers a full frame
// and the early exits after which the foe stays. A context without scene, tables or random source
// is fatal.
bool step(FoeMotionCx& cx, Slot slot) {
  if (cx.scene == nullptr || cx.tables == nullptr || cx.rand == nullptr) tovel::fatal("a foe's frame without its battle");
  enemy_state(cx, slot);
  Scene& scene = *cx.scene;
  // 1. The entrance: the foe is marked while it walks in and stands in play at its end.
  {
    EnemyState& s = enemy_state_writable(cx, slot);
    // A timer of 2 gives one marked frame at 1, then reaches 0 and sets state 0. The mark is
    // cleared again after race_motion, so in a full frame it holds for the upkeep, the AI and the
    // race's motion.
    if (s.spawn_timer != 0) {
      --s.spawn_timer;
      if (s.spawn_timer > 0) scene.at(slot).event_mark = 1;
      if (s.spawn_timer == 0) scene.at(slot).state = 0;
    }
  }
  // 2. Removal.
  if (scene.at(slot).state == 3) {
    send(cx, slot, event_of(7));
    return true;
  }
  const std::int32_t race = race_of(*cx.tables, enemy_state(cx, slot).row).race;
  // 3. A weaving foe of race g cannot be stood down, and stays listed while it is in play.
  if (race == kRaceG && enemy_state(cx, slot).stand_down != 0) {
    EnemyState& s = enemy_state_writable(cx, slot);
    // This has to come before part 4, which would otherwise drop the foe's target and end its
    // frame.
    if (s.think_select != 0) s.stand_down = 0;
    if (s.gone == 0 && !scene.contains(slot)) scene.enlist(slot);
  }
  // 4. Standing down: conditions and target dropped, standing still.
  if (enemy_state(cx, slot).stand_down != 0) {
    clear_conditions(cx, slot);
    send(cx, slot, event_of(2));
    const std::uint16_t body = scene.at(slot).state;
    // The body's state is read after the flush, so a change made while the event was carried out
    // counts here.
    if (body == 2 || body == 3 || enemy_state(cx, slot).gone != 0) return true;
    EnemyState& s = enemy_state_writable(cx, slot);
    s.has_target = 0;
    // With course and aim both on the present heading, no turn is left over from before.
    s.course = s.heading;
    s.aim_heading = s.heading;
    if (cx.ai != nullptr) cx.ai->request_state(cx, slot, 0);
    flush_events(cx, slot);
    // Speed and clip are written after the AI's request and its flush, so these values are the
    // ones that stand.
    EnemyState& now = enemy_state_writable(cx, slot);
    now.speed = 0;
    now.clip_no = 6;
    now.clip_shown = 0;
    return false;
  }
  // 5. and 6. Upkeep and the frame's values.
  upkeep(cx, slot);
  per_frame_values(cx, slot);
  // 7. Drained: the successor takes over.
  if ((scene.at(slot).react_flags & 4u) != 0) {
    drain(cx, slot);
    return true;
  }
  // 8. The decision and the race's motion.
  if (cx.ai != nullptr) {
    if (enemy_state(cx, slot).think_select != 0) {
      cx.ai->think_leashed(cx, slot);
    } else {
      cx.ai->think(cx, slot);
    }
  }
  // Events from the decision are carried out before post_step, and those of post_step before the
  // motion, so each part works on the state the one before it left.
  flush_events(cx, slot);
  if (cx.ai != nullptr) cx.ai->post_step(cx, slot);
  flush_events(cx, slot);
  race_motion(cx, slot, entry_pace(cx, enemy_state(cx, slot).row).roam_bound);
  scene.at(slot).event_mark = 0;
  // 9. to 11. The move and the clips.
  move(cx, slot);
  play_clips(cx, slot, race);
  // 12. The body's cues.
  body_cues(cx, slot);
  // A foe without a race has moved and given its body cues by now; the parts below are skipped for
  // it.
  if (race == kNoRace) return false;
  // 13. The element of the action.
  if (enemy_state(cx, slot).element_fx != 0) {
    send(cx, slot, element_state(enemy_state(cx, slot), action_element(cx, slot)));
  }
  // 14. The weapon's trail at the frame's end; races 2, 3 and 4 draw none here.
  if (enemy_state(cx, slot).trail) {
    // Leaving here also skips race_effects, which has no case for these indices.
    if (race >= 1 && race <= 3) return false;
    const EnemyState& s = enemy_state(cx, slot);
    FoeEvent trail = event_of(15);
    trail.name = s.trail->block;
    trail.vectors = {s.trail->tint, scene.at(slot).pos, s.body_angles, {}, {}};
    trail.words = {s.trail->count, s.fx_value, s.clip_no, s.clip_frame, s.fx_on, 0};
    send(cx, slot, std::move(trail));
  }
  // 15. The race's effects.
  race_effects(cx, slot, race);
  return false;
}

}  // namespace tovel::battle::enemy_motion
