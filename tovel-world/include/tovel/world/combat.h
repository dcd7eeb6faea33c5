#pragma once
// World combat's state of one loaded area, kept from load to leave: the party AI, the
// fighting party, the entry chains, the player slot, the scene and its enemy states, the
// area's encounter table, the member records, the battle's lists and maps, the shared
// combat data, the running actions, the two random generators and the talk state, in the
// order world combat lays them out. The world's own frame fields follow them.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tovel/battle/battle_world.h"
#include "tovel/battle/boss/command.h"
#include "tovel/battle/cell.h"
#include "tovel/battle/coryl_frame.h"
#include "tovel/battle/enemy_motion.h"
#include "tovel/battle/enemy_motion/events.h"
#include "tovel/battle/entry.h"
#include "tovel/battle/entry_cx.h"
#include "tovel/battle/evparty/pending.h"
#include "tovel/battle/flow.h"
#include "tovel/battle/follow/modes.h"
#include "tovel/battle/note.h"
#include "tovel/battle/party.h"
#include "tovel/battle/party_ai.h"
#include "tovel/battle/party_ai/orders.h"
#include "tovel/battle/party_motions.h"
#include "tovel/battle/ride_step.h"
#include "tovel/battle/scene.h"
#include "tovel/battle/tables.h"
#include "tovel/data/battle_tables.h"
#include "tovel/data/lcg64.h"
#include "tovel/data/mt19937.h"
#include "tovel/world/combat/breath_records.h"
#include "tovel/world/combat/cast_records.h"
#include "tovel/world/combat/weapon_records.h"
#include "tovel/world/lights.h"
#include "tovel/world/records.h"
#include "tovel/world/scene.h"

namespace tovel {
struct Combat;
}  // namespace tovel
namespace tovel::battle {
struct GimmickArea;
}  // namespace tovel::battle

namespace tovel::combat {
// The battle group's two foe-list tables as the area's encounters pick from them, and
// the volume they are of.
struct CharacterLists {
  std::vector<EnemyLists> lists;
  std::vector<EnemyListEnds> ends;
  std::uint8_t volume = 0;
};

// What `load_area_combat` builds once per area: the battle tables first, the volume's
// gimmick table, the player's and the members' clips and values, the lists the
// encounters read, and the volume last. Built once and shared, never changed.
struct CombatSetup {
  battle::Tables tables;
  battle::GimmickTable gimmicks;
  battle::CorylData player_motions;
  battle::FellowData member_motions;
  CharacterLists character_lists;
  battle::AreaBattleLists foe_lists;
  std::uint8_t volume = 0;
  // The foes' motion data: the clip cues and names, and each foe row's pace. Until they
  // are read from the disc they stay empty, and foes keep their place (speed 0).
  battle::FoeClips foe_clips;
  std::vector<battle::FoePace> foe_paces;
  // The volume's combat group the breaths read their rows from; none: the table store's.
  std::shared_ptr<const Combat> combat;
  // The values a disc's program holds and no finder reads yet: the running speed each
  // enlisted character's follow record starts with (console float; none leaves it as
  // the record starts) and the members' motion record each fight's state starts with.
  // Only the demonstration's own answers give them (world/area_answers.h).
  std::optional<std::uint32_t> run_speed;
  battle::follow::MotionRecord member_motion;
  // Each foe kind's body file (kind, file), which the area's cast loads for the kinds its
  // encounters can bring; a real disc's program names them where no finder reaches yet.
  std::vector<std::pair<std::int32_t, std::string>> foe_bodies;
};
// The gimmick bodies, entry circle and gimmick models of an area.
struct GimmickRecord;
// A town's encounter set-up.
struct TownEncounters;
// The player character's loaded body and hand props.
struct ModelRecord;
}  // namespace tovel::combat

namespace tovel::battle {
// A character's condition state kept aside while it leaves the party; opaque here.
struct SavedChara;
}  // namespace tovel::battle
namespace tovel::battle::enemy_ai {
// The enemy AI that the foes' motion calls (enemy_ai/motion_ai.h).
class MotionAi;
}  // namespace tovel::battle::enemy_ai

namespace tovel::world {

// World combat's operations that the world calls (combat_ops.h).
class CombatOps;
// The battle routines world combat's bridges call (combat/routines.h).
class BattleRoutines;
namespace motion {
// The steps party motion hands work to (combat/motion.h).
class MotionSteps;
}  // namespace motion
// The fight's neighbours the frame steps call (combat/fight_hooks.h).
class FightHooks;
// The boss framework a boss fight runs (combat/boss_step.h).
class BossCode;
// A boss's files (combat/boss_records.h).
struct BossFiles;

// The foes' swing trails (combat/foe_trails.h).
struct FoeTrails;

struct SceneEntry {
  std::int32_t id = 0;
  std::uint64_t slot = 0;
  friend bool operator==(const SceneEntry&, const SceneEntry&) = default;
};

// A gimmick record of the member holder: the model id of the entries it is drawn for
// (the gimmick's kind) and a pair of floats for each of its parts (each loaded record of
// the kind, its two closing words), which a member record of such an entry takes over.
struct GimmickParts {
  std::int32_t id = 0;
  std::vector<std::array<std::uint32_t, 2>> parts;
  friend bool operator==(const GimmickParts&, const GimmickParts&) = default;
};

// A status the talk host's frame hook applies once its frames have run out.
struct StatusTimer {
  bool active = false;
  battle::Slot slot = 0;
  std::array<std::int32_t, 2> value{};
  std::int32_t count = 0;
};

// Whether the party is alert: 0 calm, 1 alert, 2 calming; the frames the state holds;
// the range foes alert at (console float, negative: unlimited).
struct AlertState {
  static constexpr std::uint32_t kDefaultRange = 0x45098000u;  // 2200.0
  std::int32_t state = 0;
  std::int32_t hold = 0;
  std::uint32_t range = kDefaultRange;
  friend bool operator==(const AlertState&, const AlertState&) = default;
};

// An optional variant of a combat event whose copies, moves, destruction and comparison
// are compiled once, in combat/event.cpp: the visit tables of the battle's note and boss
// command variants were the heaviest part of every unit that copied or kept an event.
// Everything else is std::optional's own.
template <class T>
struct HeldOptional : std::optional<T> {
  using std::optional<T>::optional;
  using std::optional<T>::operator=;
  HeldOptional() = default;
  HeldOptional(const std::optional<T>& o);
  HeldOptional(std::optional<T>&& o) noexcept;
  HeldOptional(const HeldOptional& o);
  HeldOptional(HeldOptional&& o) noexcept;
  HeldOptional& operator=(const HeldOptional& o);
  HeldOptional& operator=(HeldOptional&& o) noexcept;
  ~HeldOptional();
  bool operator==(const HeldOptional& o) const;
};
extern template struct HeldOptional<battle::BattleNote>;
extern template struct HeldOptional<battle::BattleCommand>;

// One record of the combat event list handed to the game's effect host: a tag, then the
// tag's fields (tag 10: the slot's condition look with its state byte).
struct CombatEvent {
  std::uint8_t tag = 0;
  std::uint8_t state = 0;
  std::int32_t look = 0;
  battle::Slot slot = 0;
  // Tags 8 and 19: the action's skill; tag 0: the camera preset's value.
  std::uint32_t value = 0;
  // Tag 8: the hit target's eight bytes.
  std::array<std::uint8_t, 16> bytes{};
  // Tag 7: the line the member says, the volume's Shift-JIS bytes.
  std::vector<std::uint8_t> line;
  // Tag 14: the extra list a running action's frame returned; tag 3: a gimmick request's
  // values, in the order the effect host reads them.
  std::vector<std::uint32_t> words;
  // Tag 0: the camera preset's eye and target.
  std::array<ps2f::Vec4, 2> points{};
  // Tag 1: the player's note; tag 4: the posted command.
  HeldOptional<battle::BattleNote> note;
  std::optional<battle::PostedCommand> command;
  // Tag 3: what an entry routine reported, whole, or a gimmick request's kind, slot, place
  // and value.
  std::optional<battle::EntryEvent> entry;
  // Tag 20: a boss body's command, whole, with the body's slot in `slot`.
  HeldOptional<battle::BattleCommand> boss_command;
  // Tag 21: a battle note told by its type, its selector and, from type 2 on, its variant
  // word (and under variant 9 its sub-code; under variants below 2 and 4 the variant
  // table's kind). Tags 21 and 22 look their sounds up with the two values of `pair`;
  // both keep their position in `points[0]`, their flag byte in `state`, their value (or
  // message word) in `value`, a voice's event in `look` and their text in `line` (the
  // volume's Shift-JIS bytes; UTF-8 text for a type-2 note's variant 2).
  std::int32_t note_type = 0;
  std::uint32_t selector = 0;
  std::uint32_t variant = 0;
  std::uint32_t code = 0;
  std::array<std::int32_t, 2> pair{};
  friend bool operator==(const CombatEvent&, const CombatEvent&) = default;
};

// What a slot's condition upkeep and the enemy AI hand back; kind 2 cleared the slot's
// conditions.
struct ConditionChange {
  std::uint16_t kind = 0;
  friend bool operator==(const ConditionChange&, const ConditionChange&) = default;
};

// A boss encounter: its number (-1 none), the boss's slot, whether it finished (bit 0),
// the boss's files and its tint override (a percentage and a colour); the fight itself
// is `CombatState::boss`.
struct BossEncounter {
  std::int64_t id = -1;
  battle::Slot slot = 0;
  std::uint8_t finished = 0;
  std::shared_ptr<const BossFiles> data;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> tint;
};

// What the character step writes of the player's world data for the action step (the
// player view).
struct PlayerFrame {
  ps2f::Vec4 position;
  ps2f::Vec4 facing;
  std::array<std::uint32_t, 4> words{};
  std::array<std::uint8_t, 4> bytes{};
};

// A mount the field ride has started: the volume's ride tables, the creature's model and
// which creature it is (its messages' column and its clips' digit).
struct PendingMount {
  std::shared_ptr<const battle::RideTables> tables;
  std::shared_ptr<const desktop::QrsFile> model;
  std::int32_t number = 0;
};

// One of the ride's two bodies: the pose of the clip it plays (none until its model has
// the clip) and the two vectors the battle ride reports for it.
struct RideBody {
  std::optional<chara::Pose> pose;
  std::array<ps2f::Vec4, 2> vectors{};
};

// What the field ride builds for a fight: the battle ride's state and its mode (1 keeps
// the ride's hit volume registered), its flags (bit 0: built in an area of kind 0), the
// two bytes cleared every frame (the aim's done byte and the finished byte), the byte
// the battle ride keeps, the tables and model it runs on, its two bodies and the events
// of the second one's last advance, the rider's model with a copy of its record's
// events, and the second body's aim: the camera report's values and its flag word.
struct RideRecord {
  battle::MoggleRide state;
  std::int32_t mode = 0;
  std::uint32_t flags = 0;
  std::array<std::uint8_t, 2> frame_bytes{};
  std::uint8_t kept = 0;
  std::shared_ptr<const battle::RideTables> tables;
  std::shared_ptr<const desktop::QrsFile> model;
  std::array<RideBody, 2> bodies;
  std::vector<battle::BodyEvent> events;
  std::shared_ptr<const chara::Prop> rider;
  std::vector<MemberEvent> rider_events;
  std::array<std::uint32_t, 4> aim{};
  std::uint32_t aim_flags = 0;
};

// Where the ride charges: its point and mode word (2: no target; bit 0 ends the ride).
struct RideTarget {
  ps2f::Vec4 point;
  std::uint32_t mode = 2;
};

// The ride: its frame counter, the boxed ride record, the pending mount, the target, and
// the ready, world-ride and ride-active bytes.
struct RideGroup {
  std::uint32_t frames = 0;
  battle::Box<RideRecord> record;
  std::optional<PendingMount> mount;
  std::optional<RideTarget> target;
  std::uint8_t ready = 0;
  std::uint8_t world_ride = 0;
  std::uint8_t active = 0;
};

// The battle-mode tracker's record.
struct ModeTracker {
  std::int32_t mode = 0;
  std::uint16_t previous = 0;
  std::int16_t countdown = 60;
  std::int32_t result = 0;
  friend bool operator==(const ModeTracker&, const ModeTracker&) = default;
};

struct CombatState {
  // Bit value 4 of a slot's status byte: the character is leaving the area.
  static constexpr std::uint8_t kLeaving = 4;

  // 1. The party AI: its board, members and the member and follow records by slot.
  battle::PartyAi party_ai;
  // The party's standing orders the members' decisions read. The field has no tactics
  // menu yet, so they stay as the fight starts them: each member runs its own mode step
  // near its leader (setting 1), as a party no one has given orders fights.
  battle::party_ai::PartyOrders orders = battle::party_ai::PartyOrders{.setting = 1};
  // The members' motion parameters the follow modes read: the distance a member keeps
  // from its leader, the step a steer's probe is measured in and the angle each party
  // position stands off by (16-bit units). The fight starts with the set-up's, which
  // only the demonstration's answers fill; on a real disc they are not ported yet and
  // stay 0: members settle on their place and all share one.
  battle::follow::MotionRecord member_motion;
  // 2. The fighting party: its members' scene slots, the character ids of its three
  // positions (an empty one `Party::kNoId`) and the members counted.
  battle::Party party = battle::Party::none();
  // 3. The entry chains: foes, magic circles, objects.
  battle::EntryChains entry_chains;
  // 4. The player's slot; every step does nothing without it.
  std::optional<battle::Slot> player_slot;
  // 5. Statuses waiting their frames.
  std::array<StatusTimer, 16> status_timers{};
  // 6. The scene.
  battle::Scene scene;
  // 7. The foes' states by slot; tag 2 marks a slot without one.
  std::vector<battle::EnemyState> enemy_states;
  // 8. The navigation grid, with the area's navigation points.
  battle::NavGrid grid;
  // 9. The area's encounter table.
  battle::EncounterTable encounter;
  // 10. The party's (character id, slot) pairs, searched front to back.
  std::vector<SceneEntry> pairs;
  // 11. The party's parameter copies.
  std::vector<std::pair<std::int32_t, battle::Param>> party_params;
  // 12. The member holder: cast entries, prop and gimmick records, a value, and each
  // battle character's world-side record by slot.
  std::vector<combat::CastEntry> cast_entries;
  std::vector<combat::PropRecord> prop_records;
  std::vector<std::shared_ptr<const chara::GimmickProp>> gimmick_records;
  std::shared_ptr<const chara::MagicCircle> circle_record;
  // Each gimmick record's id and its parts' float pairs, which entry events of kinds 31
  // and 32 hand a member record; the loaded records above do not carry the parts yet.
  std::vector<GimmickParts> gimmick_parts;
  std::uint32_t holder_value = 2;
  std::map<battle::Slot, MemberRecord> members;
  // 13. The combat events of the frame.
  std::vector<CombatEvent> events;
  // 14. Working lists: notes waiting for the drain, a further list, the record lists
  // entry events add each frame, the breaths' effects, hits and map with its counters,
  // and a list emptied by every character step.
  battle::Notes waiting_notes;
  std::vector<std::uint64_t> further_notes;
  std::vector<std::vector<std::uint64_t>> entry_records;
  std::vector<BreathEffect> breath_effects;
  RecentRecords<BreathHitRecord> breath_hits;
  BreathMap breaths;
  // The breath effects asked for and the breath hits made.
  std::array<std::uint64_t, 2> breath_counters{};
  std::vector<std::array<std::vector<std::uint64_t>, 2>> step_pairs;
  // The notes party chat reacts to next, and the scripted party run a cut-in scene left
  // (none: nothing to run).
  battle::Notes chat_notes;
  std::optional<battle::evparty::FoeRequest> pending_run;
  // The dust sources' counters by the key of what raises them, and the dust events made;
  // each fighter's weapon state, the hit shape its runs use and the live weapon pieces;
  // the runs' hits and summaries, and the summaries' result count.
  std::unordered_map<std::uint64_t, std::vector<std::uint16_t>> dust_sources;
  std::uint64_t dust_count = 0;
  std::unordered_map<battle::Slot, WeaponState> weapons;
  std::unordered_map<battle::Slot, MemberAim> hit_shapes;
  std::map<std::pair<battle::Slot, std::uint32_t>, WeaponPiece> weapon_pieces;
  RecentRecords<WeaponHit> weapon_hits;
  RecentRecords<WeaponSummary> weapon_summaries;
  std::uint64_t weapon_results = 0;
  // The stage's points for the game's area mode (a vector and a word each), which world
  // core takes out.
  std::vector<std::pair<ps2f::Vec4, std::uint64_t>> area_mode_points;
  // 15. The player's hold inputs (0 hold, else release), the last step's foes, the
  // snapshot map and the kind-34 records.
  std::vector<std::uint8_t> control_inputs;
  std::vector<battle::Slot> last_foes;
  std::map<battle::Slot, std::vector<std::uint64_t>> snapshots;
  std::vector<std::uint64_t> kind34_records;
  // 16. A record handed to the player's battle control.
  std::optional<std::vector<std::uint8_t>> control_record;
  // 17. The boss encounter.
  BossEncounter boss_fight;
  // 18. Two values and the party parameter overrides of characters 0 to 17 (null:
  // absent).
  std::uint32_t override_value = 0;
  std::uint64_t override_word = 0;
  std::array<std::shared_ptr<const battle::SavedChara>, 18> chara_states{};
  // 19. The player view.
  PlayerFrame player_frame;
  // The player's view shared with the camera, and the pad as his control reads it, which
  // world core writes before the characters' step.
  battle::PlayerView player_view;
  battle::PlayerInput player_input;
  // 20. The ride.
  RideGroup ride;
  // 21. The shared combat data.
  std::shared_ptr<const combat::CombatSetup> shared;
  // 22. The further maps, the world matrices by slot and the condition looks by slot.
  std::map<battle::Slot, std::uint64_t> map_a, map_b;
  std::map<battle::Slot, ps2f::Mat4> matrices;
  std::uint32_t map_value = 0;
  std::array<std::uint64_t, 2> map_words{};
  std::map<battle::Slot, std::uint32_t> looks;
  // 23. The running actions behind their borrow, a value and a byte.
  battle::CheckedCell<battle::Flow> flow;
  std::uint32_t flow_value = 0;
  std::uint8_t flow_byte = 1;
  // 24. The combat random state, handed to battle code as its random source.
  Lcg64 world_random;
  // 25. The handed-over index of the event list, the effect outputs, three maps the
  // entry events fill for drawing, and the drain request.
  std::uint64_t handed_over = 0;
  std::vector<std::uint64_t> effect_outputs;
  std::array<std::map<battle::Slot, std::uint64_t>, 3> draw_maps;
  std::uint8_t drain_request = 0;
  std::array<std::uint32_t, 2> drain_values{};
  // 26. The member entry settings (combat/setup.h) and the value party-AI records start
  // with.
  std::uint32_t word_26 = 0x0100FFFF;
  std::int16_t ai_value = 0;
  // 27.
  std::array<ps2f::Vec4, 5> vectors_27 = unit_vectors();
  // 28.
  std::array<std::uint32_t, 4> zeroes_28{};
  std::uint32_t word_28 = 0x100;
  std::uint8_t byte_28 = 2;
  // 29. The battle-mode tracker.
  ModeTracker mode_tracker;
  // 30. The second generator (boss code, dust and breath) and its step counter.
  Mt19937 mt;
  std::uint16_t mt_counter = 0;
  // 31. The talk state: the alert's mode, value and range; the sway-off word; a value
  // and the world counter; the player-control bytes.
  AlertState alert;
  std::uint32_t sway_off = 0x0100003F;
  // The boss sway's phases and the value of the boss's command 52, both outliving a fight.
  SwayPhases sway_phases;
  std::int32_t boss_value = 0;
  std::uint16_t talk_value = 0;
  std::uint16_t world_counter = 0;
  std::uint8_t control_pending = 0;
  std::uint8_t player_acted = 0;
  std::uint8_t control_spare = 0;
  std::uint8_t tint_copy = 1;
  std::uint8_t camera_flag = 0;

  // World core's fields beside them.
  // The status byte of each scene slot.
  std::vector<std::uint8_t> slot_status;
  std::shared_ptr<const combat::GimmickRecord> gimmicks;
  std::uint16_t gimmick_value = 0;
  // The party's characters of the area's cast, which the member holder's lists start
  // with; the area's load builds it once.
  combat::CharacterCast party_cast;
  std::shared_ptr<const combat::TownEncounters> encounters;
  // Set by the first run of the area entry step.
  std::uint8_t entry_done = 0;
  // The negation of the party hold.
  std::uint8_t hold = 1;
  // World combat's operations; none until world combat is installed (combat_ops).
  std::shared_ptr<CombatOps> ops;
  // The battle routines; none until the battle library's are installed (routines.h).
  std::shared_ptr<BattleRoutines> routines;
  // The boss framework; none: the battle library's (combat/boss_step.h).
  std::shared_ptr<const BossCode> bosses;
  // The steps party motion hands work to; none until they are installed
  // (combat/motion.h).
  std::shared_ptr<motion::MotionSteps> motion;
  // The fight's neighbours; the stand-ins until the game installs its own.
  std::shared_ptr<FightHooks> fight;
  // The fight's enemy AI, which every foe's motion calls; made by the first foe step,
  // its settings set once a frame (combat/foe_step.h).
  std::shared_ptr<battle::enemy_ai::MotionAi> foe_ai;
  // The lists the foes' frames reuse from foe to foe and frame to frame.
  battle::FoeSpares foe_spares;
  // The area's gimmicks: their shared random word and the requests of the last entry
  // step, kept here until the effect host takes them (made by the first entry step).
  std::shared_ptr<battle::GimmickArea> gimmicks_area;
  // What the world's frame reads and writes beside them (scene.h).
  std::vector<BattleLogRecord> battle_log;
  std::uint32_t entry_value = 0;
  std::optional<RideParams> focus_point;
  std::optional<BossFight> boss;
  // The foes' swing trails, made by their first trail event; their quads go to `trails`.
  std::shared_ptr<FoeTrails> foe_trails;
  std::vector<std::vector<TrailQuad>> trails;
  std::vector<SlashGroup> slashes;
  std::vector<PendingSymbol> pending_symbols;
  std::vector<EffectRequest> pending_effects;
  std::vector<EffectNote> pending_notes;
  std::optional<SpecialChara> special;
  // The light sources of the frame: each member's own light, the boss parts' point
  // lights and the three maps of lights the frame's objects carry.
  WorldLights lights;
  std::vector<WorldRequest> requests;
  std::uint8_t area_request = 0;
  std::uint8_t ride_start = 0;
  // The rideable creature's record is loaded.
  std::uint8_t has_creature = 0;
  std::uint8_t stop = 0;
  std::uint8_t one_shot = 0;
  CameraPreset camera_preset;
  std::uint32_t camera_start = 0;

  // Every group empty, the shared data taken over and the seed as the combat random
  // state (world core hands over the generator state its save record keeps).
  static CombatState make(std::shared_ptr<const combat::CombatSetup> shared, std::uint64_t seed);

  // Made, moved and destroyed in combat/state.cpp, where the code for its many groups is
  // generated once (every field carries its start value, so a state made with {} still
  // starts as it did); its copies stay here, so only a unit that copies one pays for them.
  CombatState();
  CombatState(const CombatState&) = default;
  CombatState(CombatState&&);
  CombatState& operator=(const CombatState&) = default;
  CombatState& operator=(CombatState&&);
  ~CombatState();

 private:
  static std::array<ps2f::Vec4, 5> unit_vectors() {
    std::array<ps2f::Vec4, 5> v{};
    for (auto& x : v) x.w = ps2f::kOne;
    return v;
  }
};

// The slot of the first pair with the id; none when no pair has it.
std::optional<battle::Slot> scene_slot_of(const CombatState& state, std::int32_t id);

// Five ids resolved to their slots (a negative or unlisted id to none), with the party.
struct PartySlots : battle::PartySlots {
  static PartySlots from_ids(const CombatState& state, const std::array<std::int32_t, 5>& ids);
};

// The foes of chain 0 in link order, then the boss while its fight runs, it has not
// finished and the scene lists its slot.
std::vector<battle::Slot> active_party_slots(const CombatState& state);

// The player's slot with its follow record, its member record (none without one) and
// whether the scene lists it; none without a player slot inside the scene that has a
// follow record.
struct PlayerRecords {
  battle::Chara* chara = nullptr;
  battle::FollowAi* follow = nullptr;
  battle::Slot slot = 0;
  MemberRecord* member = nullptr;
  bool listed = false;
};
std::optional<PlayerRecords> player_records(CombatState& state);

// At the first change that cleared the slot's conditions, the slot's condition look is
// dropped with an event of tag 10 (state 2, look -1); later changes are not looked at.
void queue_look_clear(const std::map<battle::Slot, std::uint32_t>& looks, std::vector<CombatEvent>& events,
                      battle::Slot slot, std::span<const ConditionChange> changes);

}  // namespace tovel::world
