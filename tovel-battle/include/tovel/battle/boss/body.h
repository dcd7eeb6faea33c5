#pragma once
// A boss body as the foe record of its scene slot holds it: the body's per-frame output
// for world combat, its acting state (`BossPart`) with the small operations every boss
// and the pattern interpreter work through, its systems, and the static definition
// every body of a fight refers to. A body is a plain value: a copy owns everything in it
// and shares only the definition.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tovel/battle/boss/camera.h"
#include "tovel/battle/boss/command.h"
#include "tovel/battle/boss/motion.h"
#include "tovel/battle/boss/pool.h"
#include "tovel/battle/boxed.h"
#include "tovel/battle/note.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel {
class Rand;
}

namespace tovel::battle {

struct Boss;
struct BattleCtx;
class StateHash;
struct FadeRecord;
struct SkillRow;

// One step of a def's step lists: a type, and for type 11 the system kind and phase; type
// 10 runs a nested list.
struct BossStep {
  std::uint8_t type = 0;
  std::uint8_t kind = 0;
  std::uint8_t phase = 0;
  const BossStep* nested = nullptr;
  std::size_t nested_count = 0;
};

// What world combat hands a fight's set-up, in its order: the new boss slot's position, the
// player's follow position (zero without one), the starter's vector, the encounter's
// vector, and the flag that picks a form.
struct BossSetUpArgs {
  ps2f::Vec4 slot_position, follow_position, starter, encounter;
  std::uint8_t flag = 0;
};
using BossSetUp = Boss (*)(BattleCtx& ctx, const BossSetUpArgs& args);
// What a body does when a hit or a condition reaches its slot: the def's reaction list.
using BossHitHook = void (*)(Boss& body, BattleCtx& ctx);

// One boss fight's fixed data. Defs are static and never change while a fight runs.
struct BossDef {
  // 0 and 2 name clips by the model prefix, 1 by `anim_prefix`.
  std::uint8_t anim_source = 0;
  std::string anim_prefix;
  std::optional<std::uint16_t> number;
  // An f32 bit pattern.
  std::optional<std::uint32_t> extra;
  std::string model_prefix;
  std::string composite;
  std::vector<std::string> part_composites;
  std::vector<std::string> anim_names;
  BossSetUp set_up = nullptr;
  std::vector<std::uint8_t> kinds;
  std::vector<BossStep> first_steps, reaction_steps, second_steps, form_steps;
  BossHitHook hit_hook = nullptr;
  std::uint16_t id = 0;
  std::uint8_t part_flag = 0;
  std::uint8_t model_choice = 0;
};

// The numberless defs that still count as bosses 8 and 9: the second and third forms.
const BossDef& second_form_def();
const BossDef& third_form_def();
// The def of a boss number; none for a number no fight has.
const BossDef* boss_def(std::uint16_t number);
// The defs of bodies that are parts of a fight, built by their fight's code, never by number.
enum class PartDef : std::uint8_t { brother, leaf, seed, killer_eye, eye, root, core, mobble, plain };
const BossDef& part_def(PartDef which);

// A hit that reached a body while its fight's context was out, replayed at its next step.
// A list of them ends at the first entry without a source.
struct KeptHit {
  std::int16_t kind = 0;
  std::int32_t value = 0;
  std::int16_t extra = 0;
  std::optional<Slot> source;
  bool operator==(const KeptHit&) const = default;
};

struct BossSystem;
using BossSystems = std::vector<std::pair<std::uint8_t, BossSystem>>;

// What a system kind does each frame: its preparation for the next frame, one phase of
// its step (run while it is out of its body's list, beside the others), and the new body
// a form change asks it for. Each kind's table comes with that kind's fight.
struct BossSystemOps {
  void (*prepare)(BossSystem& system, Boss& body, BattleCtx& ctx) = nullptr;
  void (*step)(BossSystem& system, std::uint8_t phase, BossPart& part, BossSystems& others, BattleCtx& ctx) = nullptr;
  Box<Boss> (*change_form)(BossSystem& system, BossPart& part, BattleCtx& ctx) = nullptr;
};

// The state of a system kind that owns more than bytes: clips, lists and the nested
// bodies of a fight's minions, brothers and forms. Its kind's module defines it; copying
// the system copies it whole, every nested body with its own systems.
class SystemState {
 public:
  virtual ~SystemState() = default;
  virtual std::unique_ptr<SystemState> clone() const = 0;
  virtual bool same(const SystemState& other) const = 0;
  // Digests what `same` compares, for a fight's per-frame hash.
  virtual void hash(StateHash& h) const = 0;
};

// One system state of a body: its kind, its boxed state bytes and its kind's operations,
// and the owned state of a kind that holds more.
struct BossSystem {
  std::uint8_t kind = 0;
  Box<std::vector<std::uint8_t>> state;
  const BossSystemOps* ops = nullptr;
  CloneBox<SystemState> owned;
  bool operator==(const BossSystem&) const = default;
};

// The acting state of a body.
struct BossPart {
  // The body's short-lived objects.
  ObjectPool pool;
  // Commands made while the body handled hits outside its own step.
  Commands kept_commands;
  std::vector<KeptHit> kept_hits;
  Motion motion;
  // The clip of each act.
  std::vector<std::optional<std::string>> act_table;
  ps2f::Vec4 target_pos, target_center;
  // Added to the position every frame while moving.
  ps2f::Vec4 act_vector;
  // Radians; z is the facing.
  ps2f::Vec4 rotation;
  ps2f::Vec4 aim_point, aim_image;
  ps2f::Vec4 move_destination, move_start, move_extra;
  BossView view;
  std::uint32_t target_distance = 0, target_heading = 0;
  std::uint32_t speed = 0, move_heading = 0;
  std::int32_t defeat_situation = 0;
  std::uint32_t aim_distance = 0, aim_heading = 0;
  std::int32_t pattern_position = 0, pattern_code = 13, pattern_word = -2;
  std::int32_t withdrawn = 0;
  std::int32_t saved_collision = 0;
  std::int32_t wait = 0, wait_counter = 0;
  // 1 defeated and not yet reported, -1 to report the undoing, 0 nothing pending.
  std::int32_t defeat_state = 0, defeat_flag = 0;
  std::uint32_t fade = ps2f::kOne, fade_base = ps2f::kOne;
  std::int16_t stun_counter = 0;
  std::int16_t act = 0;
  // Low half the act step, high half the act counter.
  std::int32_t act_timer = 0;
  std::uint8_t follow_camera = 0, tint_switch = 0, visible = 0, view_lock = 0, pattern_set = 0;
  // 0 none; 2 or 3 while an act set with that mode holds.
  std::uint8_t act_lock = 0;
  // `defeated` is the busy flag: set while an act must not be cut short and while the body
  // is dying; hits other than the breaking one pass it by, and `report_state` reads it.
  std::uint8_t motion_ended = 0, stun = 0, tough = 0, hold = 1, shown = 1, collision = 0, defeated = 0;
  // Set the first time act 12 is set.
  std::uint8_t second_phase = 0;
  // What the second group of bosses keeps beside the rest.
  std::uint8_t shared_health = 0, drained = 0, hask = 0;
  std::int32_t report_value = 0;
  std::int32_t settings_word = 0;
  bool operator==(const BossPart&) const = default;

  // The defaults every set-up starts a part from: stopped, hidden, pattern 13 and word -2.
  static BossPart reset();

  std::uint16_t act_step() const { return static_cast<std::uint16_t>(act_timer & 0xFFFF); }
  std::uint16_t act_counter() const { return static_cast<std::uint16_t>(static_cast<std::uint32_t>(act_timer) >> 16); }

  void set_act(BattleCtx& ctx, std::int16_t act, std::uint16_t mode, bool animate);
  std::optional<Slot> choose_target(BattleCtx& ctx, std::int32_t mode, std::uint32_t max_distance);
  void retarget(BattleCtx& ctx, std::int32_t mode);
  void track_target(BattleCtx& ctx);
  void turn_toward(std::uint32_t angle);
  void accelerate(std::uint32_t limit, std::uint32_t step);
  void decelerate(std::uint32_t limit, std::uint32_t step);
  void enable_hits(BattleCtx& ctx);
  void disable_hits(BattleCtx& ctx);
  std::uint32_t hit_area(BattleCtx& ctx, const ps2f::Vec4& centre, const SkillRow& attack) const;
  std::uint32_t strike_area(BattleCtx& ctx, const ps2f::Vec4& centre, const SkillRow& attack);
  // The act setter is the owner's: bosses hand their own variant of `set_act`.
  using ActSetter = void (*)(BossPart& part, BattleCtx& ctx, std::int16_t act, std::uint16_t mode, bool animate);
  void take_hit(BattleCtx& ctx, ActSetter set);
  void take_hit(BattleCtx& ctx);
  // A stateless object at the current slot with the part's rotation; its pool index.
  std::int32_t spawn_object(BattleCtx& ctx, const PoolBlueprint& blueprint);
  // The pool index of the remains object it leaves.
  std::int32_t defeat(BattleCtx& ctx, std::uint32_t ahead, std::uint32_t height);
  bool report_state(BattleCtx& ctx, std::uint16_t busy);
  // The current slot's pending notes: the hits on the slot itself are kept for the
  // body's own step, every other note goes to the context.
  void collect_notes(BattleCtx& ctx, Notes pending);
  ps2f::Vec4 point_toward(BattleCtx& ctx, const ps2f::Vec4& point, std::uint32_t distance) const;

  // The camera: the view step answers whether the body is visible.
  bool update_view(BattleCtx& ctx);
  void set_view_mode(BattleCtx& ctx, std::int32_t mode);
  void set_view_mode_with(BattleCtx& ctx, std::int32_t mode, std::uint32_t value);
  void set_view(BattleCtx& ctx, const ps2f::Vec4& look_at, const ps2f::Vec4& point);
  void set_view_along(BattleCtx& ctx, const ps2f::Vec4& point, const ps2f::Vec4& angles, const ps2f::Vec4& offset);
  void reset_camera(const BossSettings& settings);
  void view_follow(BattleCtx& ctx);
  void shake(BattleCtx& ctx, std::uint32_t ax, std::uint32_t ay, std::uint32_t az);
  void shake_even(BattleCtx& ctx, std::uint32_t amplitude);
  void shake_drawn(BattleCtx& ctx, std::uint32_t ax, std::uint32_t ay, std::uint32_t az);
};

// A per-frame request of a body for world combat: a clip or object name and its words.
struct FrameRequest {
  std::optional<std::string> name;
  std::vector<std::uint32_t> words;
  bool operator==(const FrameRequest&) const = default;
};

struct FrameOutput {
  std::optional<std::array<std::uint8_t, 64>> record;
  ps2f::Vec4 position, rotation;
  std::uint8_t shown = 0;
  std::uint8_t byte = 0;
  bool operator==(const FrameOutput&) const = default;
};

// One of a boss's images as world combat draws it: its clip, slot, set (0 to 2), turn,
// fade and whether it shows; and one falling particle of the images' bursts with its shape.
struct ImageEntry {
  Motion clip;
  Slot slot = 0;
  std::uint8_t set = 0;
  ps2f::Vec4 rotation;
  std::uint32_t view = 0;
  std::uint8_t shown = 0;
  bool operator==(const ImageEntry&) const = default;
};
struct ImagePoint {
  ps2f::Vec4 position;
  std::uint64_t shape = 0;
  ps2f::Vec4 spin;
  bool operator==(const ImagePoint&) const = default;
};

// A point a body publishes for world combat and the effects each frame: a leaf's (kind 8)
// or a Mobble's (kind 4) place, by slot; the final boss's anchors (kinds 1 to 3) carry
// their index in the slot word.
struct BossMarker {
  std::uint8_t kind = 0;
  std::uint64_t slot = 0;
  ps2f::Vec4 point;
  bool operator==(const BossMarker&) const = default;
};

struct Boss {
  // Bodies begun together with this one this frame.
  std::vector<Slot> sub_bodies;
  // Cleared at the start of every frame, the names with them.
  std::vector<FrameRequest> requests;
  std::array<std::vector<std::uint64_t>, 4> frame_lists;
  // The body's own clip (kind 0): the frame it reached, and whether it shows.
  std::uint32_t motion_frame = 0;
  FrameOutput output;
  std::uint32_t motion_shown = 0;
  // Tessik's act 8 (kind 7).
  std::uint8_t act_eight = 0;
  // Model object names that a fight's preparation lists for world combat, in pairs.
  std::vector<std::string> leaf_objects;
  std::vector<ImageEntry> image_entries;
  std::vector<ImagePoint> image_points;
  std::vector<BossMarker> markers;
  std::uint32_t flash = 0;
  BossPart part;
  std::vector<std::pair<std::uint8_t, BossSystem>> systems;
  // Static; shared by every copy.
  const BossDef* def = nullptr;
  bool operator==(const Boss&) const = default;

  // The def's boss number; the two numberless forms count as 8 and 9.
  std::optional<std::uint16_t> def_number() const;
  // The attack reaches the party; the number of members hit.
  std::uint32_t hit_party(BattleCtx& ctx, std::optional<Slot> target, std::optional<ps2f::Vec4> centre,
                          std::uint64_t skill);
  // The kept boss instructions, in order; the other kept commands stay in theirs.
  std::vector<cmd::Instruction> take_instructions();
  // The motion step of a shown body whose fade record shapes its clip: in act 21 the
  // record's ramps say when the clip has ended, in act 23 the record's fade thins the
  // body out as the clip plays; any other act steps as every body does.
  void step_motion_faded(FadeRecord& record);

  // The empty body: the plain def, no systems, every field zero but the camera byte.
  static Boss plain();

  static void begin_fight(BossPart& part, BattleCtx& ctx, std::uint32_t near, std::uint32_t far);
  // Prepares the body for the next frame: the frame's outputs cleared, the systems'
  // preparations, then the listed sub-bodies begun in their own slots.
  void begin_frame(BattleCtx& ctx);
};

// The attack a skill number makes: a copy of its row, an empty row past the table.
SkillRow attack_from_skill(const BattleCtx& ctx, std::uint64_t skill);

namespace boss {
// The facing turned a sixteenth of the way toward the goal in 16-bit angles, the shorter
// way and by at least one unit; from exactly half a turn away it turns the positive way.
// A facing already at the goal is left as it is. Every boss turns its facing and its
// headings by this one rule.
std::uint32_t turned_toward(std::uint32_t facing, std::uint32_t goal);
// The image of point plus offset turned by -pi/2 and then angle about z, wrapped back into
// the field.
ps2f::Vec4 offset_point(BattleCtx& ctx, const ps2f::Vec4& point, std::uint32_t angle, const ps2f::Vec4& offset);
}  // namespace boss

struct Party;
struct Scene;
struct Tables;

// What a hit on a boss slot is resolved with outside the body's own step.
struct HitDelivery {
  Scene& scene;
  const BossSettings& settings;
  const Party* party = nullptr;
  Rand& rand;
  Notes& notes;
};
// A hit reached the slot: with the fight's context at hand the def's reaction runs on the
// body now, its commands kept on the body and its notes handed on; without it the hit
// waits on the body for its next step.
void deliver_hit(const HitDelivery& at, Slot slot);
// The hits a body kept, delivered now in order, up to the first without a source.
void replay_hits(const HitDelivery& at, Slot slot);

}  // namespace tovel::battle
