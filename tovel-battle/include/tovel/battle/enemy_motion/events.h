#pragma once
// One foe step's context and the queue of foe events it fills: the events the step keeps
// (notes on the foe's behalf and hits that only set the target's event mark) and the ones
// it hands to the entry object's sink, in the order they were pushed.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tovel/battle/affect.h"
#include "tovel/battle/battle_world.h"
#include "tovel/battle/enemy_motion.h"
#include "tovel/battle/note.h"

namespace tovel {
class Rand;
class SaveData;
}  // namespace tovel

namespace tovel::battle {

struct Scene;
struct Tables;
struct FoeMotionCx;
struct FrameInfo;

// A foe event: the kind, then the fields the kind uses (the rest stay zero).
//    0 `note`                            1 `flags` (bit 0: act), `target`
//    2 conditions cleared                3 left the scene's lists
//    5 `row`                             7 remove the foe from its entry object
//    8 a successor: `vectors` position, body angles, spawn vector, spawn vectors 2, 3;
//      `words` {u16 value, 0}; `row`; `frames` 60 or 30
//   10 the AI's launch record: `words` {tag, value, value}
//   11 `words` {clip event value, cue id}  12 `words` {clip event value}
//   13 `words` {event kind, event value, element, state, phase, fx_on}
//   14 `words` {element, state, phase, fx_on}
//   15 `name` the trail block; `vectors` tint, position, body angles; `words` {count,
//      fx_value, clip_no, clip_frame, fx_on, from a clip event}
//   16, 17 `vectors` the body matrix's rows; `real` the value
//   18 `vectors` {point}; `words` {cue id}  19 `vectors` {point}; `real` size; `words` {fx_value}
//   20 `vectors` {point}; `words` {2, 20, fx_value}; `real` 3.0
//   21 `name` the dust block; `words` {entry, variant, fx_value}
//   22 `words` {breath index}
//   23 `name` the breath block; `words` {entry, flag, state frames, fx_on}; `real` breath_arg
struct FoeEvent {
  static constexpr std::uint16_t kEnd = 0xFFFF;
  std::uint16_t kind = 0;
  BattleNote note;
  std::uint32_t flags = 0;
  Slot target = 0;
  std::int32_t row = 0;
  std::uint16_t frames = 0;
  std::array<ps2f::Vec4, 5> vectors{};
  std::array<std::int32_t, 6> words{};
  std::uint32_t real = 0;
  std::string name;
  bool operator==(const FoeEvent&) const = default;
};

// Where the events the step does not keep go: the entry object's sink in a fight, a
// recorder in tests.
using FoeSink = std::function<void(FoeMotionCx&, Slot, const FoeEvent&)>;

// The AI's answer at an attack's launch frame: a launch when `tag` is below 2.
struct FoeLaunch {
  std::uint32_t tag = 2;
  std::uint32_t a = 0, b = 0;
  bool operator==(const FoeLaunch&) const = default;
};

// The AI's answer at an attack's hit frame: no hit for `tag` 2. `attack` names a skill row
// (bit 0 set, the row in the high 32 bits) or one of the foe's own attacks (bits 8 to 15).
struct FoeStrike {
  Slot target = 0;
  std::uint64_t attack = 0;
  std::uint8_t tag = 2;
  bool operator==(const FoeStrike&) const = default;
};

// The enemy AI as the foe step calls it. Each call may leave its motion requests (foe
// events: kind 0 a note, kind 1 a hit that marks its target, the rest for the world) in
// the context's queue; the step drains them after each call. The default body of every
// call does nothing.
class EnemyAi {
 public:
  virtual ~EnemyAi() = default;
  virtual void track(FoeMotionCx&, Slot) {}
  virtual void think(FoeMotionCx&, Slot) {}
  virtual void think_leashed(FoeMotionCx&, Slot) {}
  virtual void post_step(FoeMotionCx&, Slot) {}
  virtual void request_state(FoeMotionCx&, Slot, std::uint16_t) {}
  virtual bool choose_action(FoeMotionCx&, Slot) { return false; }
  virtual bool update(FoeMotionCx&, Slot) { return false; }
  // The gap as it stood after the nearest-target choice.
  virtual std::uint32_t reacquire(FoeMotionCx&, Slot) { return 0; }
  virtual FoeLaunch take_action(FoeMotionCx&, Slot) { return {}; }
  virtual FoeStrike check_action(FoeMotionCx&, Slot) { return {}; }
};

// What a foe's clips are named from: the cue ids clip events 1 and 2 play, and the lists
// of clip names (`clip_set` 1 is the first list).
struct FoeClips {
  std::vector<std::int32_t> cues;
  std::vector<std::vector<std::string>> names;
};

// The enemy entry's motion values, by row: its clip-speed factor, its base walking speed,
// its size class and the roaming bound.
struct FoePace {
  std::uint32_t clip_speed = 0x3F800000u;
  std::uint32_t base_speed = 0;
  std::int32_t size_class = 1;
  std::int32_t roam_bound = 0;
  bool operator==(const FoePace&) const = default;
};

struct FoeMotionCx {
  std::vector<EnemyState>* states = nullptr;
  Scene* scene = nullptr;
  const Tables* tables = nullptr;
  Rand* rand = nullptr;
  std::vector<FoeEvent> events;
  std::int32_t live_foes = 0;
  bool hurry = false;
  EnemyAi* ai = nullptr;
  FoeSink sink;
  AffectEnv affect;
  // The world the foe moves through; the frame's battle data (a fight's defaults when
  // none); the clip tables and the entries' motion values (none: no names, default pace).
  EntryWorld* world = nullptr;
  const FrameInfo* frame = nullptr;
  const FoeClips* clips = nullptr;
  const std::vector<FoePace>* paces = nullptr;
  // Emptied queues kept for the next flush, so that a frame's events reuse their room; the
  // same for the notes a refresh or a hit leaves and the lists a strike walks, so that a
  // fight that runs allocates nothing a frame. Each user takes one and gives it back, as
  // a hit's notes may lead to another hit before they are done.
  std::vector<std::vector<FoeEvent>> spare_queues;
  std::vector<Notes> spare_notes;
  std::vector<std::vector<Slot>> spare_slots;
  std::vector<std::vector<BodyEvent>> spare_body_events;
};

// A foe frame's emptied lists (its event queue and the spares of a FoeMotionCx) kept by
// a caller that builds a context for each foe, so that they keep their room from foe to
// foe and frame to frame.
struct FoeSpares {
  std::vector<FoeEvent> events;
  std::vector<std::vector<FoeEvent>> queues;
  std::vector<Notes> notes;
  std::vector<std::vector<Slot>> slots;
  std::vector<std::vector<BodyEvent>> body_events;
};

namespace enemy_motion {

// The spares lent to a context for one frame of a foe, and given back emptied.
void lend_spares(FoeSpares& spares, FoeMotionCx& cx);
void take_back_spares(FoeSpares& spares, FoeMotionCx& cx);

// The slot's state; "an enemy's state" when absent (or the slot is past the list). Asked
// for many times in each foe's frame, so the check sits here and only the failure is out
// of line.
[[noreturn]] void no_enemy_state();
inline const EnemyState& enemy_state(const FoeMotionCx& cx, Slot slot) {
  if (cx.states == nullptr || slot >= cx.states->size() || !(*cx.states)[slot].present()) [[unlikely]]
    no_enemy_state();
  return (*cx.states)[slot];
}
inline EnemyState& enemy_state_writable(FoeMotionCx& cx, Slot slot) {
  return const_cast<EnemyState&>(enemy_state(std::as_const(cx), slot));
}

// The foe's race for its row: (race, raw index), the race 22 and index -1 past every
// group; the race-dependent steps skip race 22.
struct RaceOf {
  std::int32_t race = 22;
  std::int32_t index = -1;
  bool operator==(const RaceOf&) const = default;
};
RaceOf race_of(const Tables& tables, std::int32_t row);

// One key per candidate slot for the AI's target choice: 0 for a slot not standing or at
// least `limit` away on the ground plane; else the distance's bits (0 for a slot that
// loses nothing unless `mode` is 1), its HP in bits 32-47 and its level in bits 48-63.
std::vector<std::uint64_t> target_keys(const Tables& tables, const Scene& scene, const std::vector<Slot>& candidates,
                                       const ps2f::Vec4& point, std::uint32_t limit, std::uint8_t mode);

// An empty list with the room of an earlier one, and the list given back when done.
template <class List>
List take_spare(std::vector<List>& spares) {
  if (spares.empty()) return {};
  List list = std::move(spares.back());
  spares.pop_back();
  return list;
}
template <class List>
void keep_spare(std::vector<List>& spares, List list) {
  list.clear();
  spares.push_back(std::move(list));
}

void push(FoeMotionCx& cx, FoeEvent event);
// Takes the queue out and handles it in order up to its end or a kind 0xFFFF; events
// pushed meanwhile wait in the new queue for the next flush.
void flush_events(FoeMotionCx& cx, Slot slot);
// One note on the slot's behalf: effects land, a retarget asks the AI, the rest go out.
void dispatch_note(FoeMotionCx& cx, Slot slot, const BattleNote& note);
// The effect of `kind` with `amount` on `target`, its notes dispatched for `slot`.
void inflict(FoeMotionCx& cx, Slot slot, Slot target, bool act, std::optional<Slot> source, std::uint16_t kind,
             std::int16_t amount);

}  // namespace enemy_motion
}  // namespace tovel::battle
