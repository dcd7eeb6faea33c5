#pragma once
// The battle context: what world combat hands battle code for one call. It is built from
// the area's combat state and the world's view of the frame, borrows everything it refers
// to for the call and owns only its own lists, which die with it. Through it battle code
// asks where a point lies on the wrapping field, how high the ground is, what a ray hits,
// registers its characters' hit volumes and asks about the camera.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "tovel/battle/battle_world.h"
#include "tovel/battle/camera.h"
#include "tovel/battle/cell.h"
#include "tovel/battle/coryl.h"
#include "tovel/battle/entry_cx.h"
#include "tovel/battle/geometry.h"
#include "tovel/battle/note.h"
#include "tovel/battle/party.h"
#include "tovel/battle/skill.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/world/combat.h"
#include "tovel/world/combat_ops.h"

namespace tovel::hit {
class HitSet;
}  // namespace tovel::hit

namespace tovel::world {

class WorldState;

// What the world shows world combat of the frame: the frame context, the area's hit
// meshes (none: nothing is hit) and whether the area's free flag is up.
struct WorldView {
  const CombatContext* context = nullptr;
  hit::HitSet* hits = nullptr;
  const battle::Camera* camera = nullptr;
  // The same camera record as the player's binding steps and unlocks it (none: its
  // camera operations answer as a world without a camera).
  battle::Camera* player_camera = nullptr;
  // The wrap box, as combat_bounds gives it.
  battle::FieldBounds bounds;
  std::uint8_t area_flag = 0;
  std::uint8_t free_flag = 1;
  std::int32_t place_kind = 0;
  // The save image when there is no frame context.
  const SaveData* save = nullptr;
  // The battle camera's shakes, which posted camera commands start (none: they start
  // nothing).
  battle::CameraShake* shake = nullptr;
  // The world the stage's re-syncs write a character back through (none: the re-sync
  // kinds do nothing).
  WorldState* world = nullptr;
};

// The bounds' four corners as the wrap box.
battle::FieldBounds wrap_box(const Bounds& bounds);

// An action request battle code posts: its optional target (tag and slot), the actor, the
// skill index, whether it starts at once and whether it may hit.
struct ActionRequest {
  std::optional<std::pair<std::uint32_t, battle::Slot>> target;
  battle::Slot actor = 0;
  std::uint32_t skill = 0;
  std::uint8_t immediate = 0;
  std::uint8_t hit = 0;
  friend bool operator==(const ActionRequest&, const ActionRequest&) = default;
};

// A note of the player's control (the battle library's, which the control hands over).
using PlayerNote = battle::PlayerNote;

class CombatCx final : public battle::EntryWorld,
                       public battle::MemberWorld,
                       public battle::Stage,
                       public battle::AiWorld {
 public:
  // The context of one call. `entry` copies the frame view's bytes and flags (the entry
  // bridges); the other bridges see them zero and the state's cached free flag.
  static CombatCx make(CombatState& state, const WorldView& view, bool entry);

  // The fields in the order world combat lays them out.
  std::optional<battle::Slot> player_slot;
  std::vector<std::uint8_t> area_bytes;
  std::vector<battle::Slot> rethink_slots;
  std::vector<ActionRequest> spare;
  std::vector<std::int32_t> skill_flag_counts;
  battle::Notes notes;
  std::vector<const battle::MemberAi*> ai_members;
  // The current action of every scene slot as the character step last read it, before
  // the player's control and again before each member's.
  std::vector<std::uint32_t> current_actions;
  CombatState* state = nullptr;
  hit::HitSet* hits = nullptr;
  const battle::Camera* camera = nullptr;
  battle::Camera* player_camera = nullptr;
  battle::CameraShake* shake = nullptr;
  WorldState* world = nullptr;
  const SaveData* save = nullptr;
  std::array<std::uint8_t, 32> entry_info{};
  battle::FieldBounds bounds;
  ps2f::Vec4 wrap_origin{0, 0, 0, 0x3F800000u};
  ps2f::Vec4 actor_position{0, 0, 0, 0x3F800000u};
  const battle::NavGrid* navi = nullptr;
  std::uint64_t reserved = 0;
  std::int32_t town_kind = 0;
  std::array<std::uint8_t, 12> member_pair{};
  // The player slot's act code as the context was built, which the player's binding
  // asks the running actions about.
  std::uint16_t motion_word = 0;
  std::uint8_t area_flag = 0;
  std::uint8_t party_down = 0;
  std::uint8_t reserved_byte = 0;
  std::uint8_t free_flag = 0;

  // The base.
  ps2f::Vec4 near_point(const ps2f::Vec4& point) const override;
  ps2f::Vec4 wrap_point(const ps2f::Vec4& offset) const override;
  void keep_near_each(std::span<ps2f::Vec4> points) const override;
  std::uint32_t ground_height(const ps2f::Vec4& point, std::uint32_t mask) override;
  std::uint32_t ground_kind() override;
  std::uint32_t ray_distance(const ps2f::Vec4& from, const ps2f::Vec4& to, std::uint32_t mask, bool flag) override;
  // The volume moved through the meshes and the other bodies under its id: bit 0 another
  // body met it, bit 1 the meshes pushed it; its push and ground word come back in it.
  std::uint32_t move_volume(battle::Slot slot, battle::HitVolume& volume) override;
  // The class bits of the bodies that pushed the last volume moved.
  std::uint32_t wall_word() override;
  void set_volume(battle::Slot slot, battle::HitVolume& volume, bool on) override;
  void update_volume(battle::Slot slot, const battle::HitVolume& volume) override;
  bool in_camera_arc(const ps2f::Vec4& point, std::uint16_t angle) override;
  std::uint32_t camera_approach(const ps2f::Vec4& point, std::uint32_t a, std::uint32_t b, std::uint32_t far,
                                std::uint32_t near) override;
  // The party's world bodies, through the slots' member records (combat/member_record.h).
  void rebuild_member_record(battle::Slot slot, std::int32_t chara) override;
  void set_member_object(battle::Slot slot, bool second, std::span<const std::uint8_t> name) override;
  std::uint16_t body_state(battle::Slot slot, bool second) override;
  std::uint8_t advance_member_pose(battle::Slot slot, bool second, std::uint32_t speed) override;
  void body_list(battle::Slot slot, bool second, std::vector<battle::BodyEvent>& out) override;
  // The right hand's matrix the action step left, else the one the pose gives now.
  std::optional<ps2f::Mat4> member_matrix(battle::Slot slot) override;
  bool is_ai_member(const battle::MemberAi& member) const override;
  ps2f::Vec4 view_angles() const override;

  // The entry extension.
  bool on_screen(const ps2f::Vec4& point) override;
  // The listener is the battle camera: a gimmick inside its 0x3000 arc is heard.
  bool near_listener(const ps2f::Vec4& point) override;
  void post_command(battle::Slot slot, const battle::PostedCommand& command, const battle::FrameInfo& frame) override;

  // The member extension.
  std::array<std::uint8_t, kFlagRecord> flag_record() const override { return member_pair; }
  std::span<const std::uint8_t> queued_bytes() const override { return area_bytes; }
  ps2f::Vec4 route_point(std::uint16_t index) const override;
  ps2f::Vec4 route_node(std::int32_t index) const override;

  // The stage and the AI world; commands that act come with the stage's own operations.
  std::uint32_t act(const battle::StageCommand& command, const battle::FrameInfo& frame) override;
  std::uint32_t act_in_frame(const battle::StageCommand& command, const battle::FrameInfo& frame) override;
  battle::Bytes chara_name(battle::Slot slot) const override;
  std::uint32_t member_value(std::size_t index) const override;
  std::uint32_t request(const battle::StageCommand& command, const battle::FrameInfo& frame) override {
    return act(command, frame);
  }
  ps2f::Vec4 wrap_near(const ps2f::Vec4& point) const override { return near_point(point); }
  std::uint32_t chat_request(const battle::StageCommand& command, const battle::FrameInfo& frame) override {
    return act_in_frame(command, frame);
  }
  std::uint32_t skill_flag_count(std::size_t index) const override { return member_value(index); }

  // The id the slot's volume goes under.
  std::uint32_t volume_id(battle::Slot slot) const;

  // The player's binding: one note of the player's control. A battle note of kind 33
  // naming a slot puts the slot on the rethink list; any other battle note is kept when
  // it concerns the chat or the effect host and goes on as a tag-1 event. Of the
  // binding's own kinds, 49 shifts the meshes' origin by its two values, 50 marks the
  // player as having acted, 51 places the player's member record and 53 sets its
  // override; the others go on as tag-1 events.
  void player_command(const PlayerNote& note);
  // The camera's current preset as a tag-0 event: its eye, target and distance.
  void queue_camera_event();
  // The player's point: the reference position moves there, and the slot's member record
  // (none: 0) stands there with the camera's approach to it as its draw factors; the
  // first factor goes to `factor`, the approach's last byte becomes the record's update
  // flag and the answer.
  std::uint8_t move_player_point(battle::Slot slot, const ps2f::Vec4& point, std::uint32_t scale,
                                 std::uint32_t& factor);

 private:
  // The player's member record; none without a player or a record.
  MemberRecord* player_record() const;
  // Appends the volume to the meshes' bodies under the slot's id, active.
  void register_volume(battle::Slot slot, const battle::HitVolume& volume);
  // Starts the command's skill for its slot with the running actions borrowed for the
  // start alone; the action's index, none when nothing started.
  std::optional<std::size_t> start_action(const battle::StageCommand& command);
  // Removes the slot's first registered volume entry.
  void drop_volume(battle::Slot slot);
  // Whether the stage keeps the note for the character step: it makes a chat event, or
  // the effect host needs it.
  static bool keeps_note(const battle::BattleNote& note);
};

// The stage the character step hands party motion: the context behind its borrow, held
// alone for each command, so a command that comes back to the stage while one runs
// stops the program.
class BorrowedStage final : public battle::Stage {
 public:
  explicit BorrowedStage(battle::CheckedCell<CombatCx>& cell) : cell_(&cell) {}
  std::uint32_t act(const battle::StageCommand& command, const battle::FrameInfo& frame) override;
  ps2f::Vec4 near_point(const ps2f::Vec4& point) const override;
  std::uint32_t act_in_frame(const battle::StageCommand& command, const battle::FrameInfo& frame) override;
  battle::Bytes chara_name(battle::Slot slot) const override;

 private:
  battle::CheckedCell<CombatCx>* cell_;
};

// The AI world over a stage: its requests are the stage's commands and its wrap the
// stage's. Over the borrowed stage it is riv everi's own event handler for a party-AI
// call made while the context is lent.
class StageAiWorld final : public battle::AiWorld {
 public:
  explicit StageAiWorld(battle::Stage& stage) : stage_(&stage) {}
  std::uint32_t request(const battle::StageCommand& command, const battle::FrameInfo& frame) override {
    return stage_->act(command, frame);
  }
  ps2f::Vec4 wrap_near(const ps2f::Vec4& point) const override { return stage_->near_point(point); }
  std::uint32_t chat_request(const battle::StageCommand& command, const battle::FrameInfo& frame) override {
    return stage_->act_in_frame(command, frame);
  }
  battle::Bytes chara_name(battle::Slot slot) const override { return stage_->chara_name(slot); }

 private:
  battle::Stage* stage_;
};

// The events of an action's start: a tag-8 event per hit target (kind 0 the actor, 1 the
// target when bit 0 of the target flag is set, 2 the entry's own slot in its first
// value) with the skill and the entry's values, then a tag-19 event when the start lands
// at once. Nothing without a start.
void queue_action_targets(std::vector<CombatEvent>& events, battle::Slot actor, std::uint32_t target_flag,
                          battle::Slot target, std::uint32_t skill, const battle::SkillStart* start);

// Runs `routine` with a battle context built for the call and hands back its answer; the
// context and its lists are gone when it returns.
template <class Routine>
decltype(auto) with_battle_cx(CombatState& state, const WorldView& view, Routine&& routine) {
  CombatCx cx = CombatCx::make(state, view, false);
  return std::forward<Routine>(routine)(cx);
}
// The entry routines' context over the battle context: the area's key from the frame's
// town state, the shared tables, the scene and its enemy states, the combat random state,
// the save image and the encounter table, with the battle context as its world.
battle::EntryCx entry_cx_of(CombatState& state, CombatCx& cx, const WorldView& view);
// The events an entry routine raised go to the combat events as tag 3, in its order; a
// member that left (kind 7) loses its member record before its event goes.
void queue_entry_events(CombatState& state, std::vector<battle::EntryEvent> events);
// The same for the entry routines, which see the frame view's bytes and flags and get
// their own entry context; its events are queued once the routine is done.
template <class Routine>
auto with_entry_cx(CombatState& state, const WorldView& view, Routine&& routine) {
  CombatCx cx = CombatCx::make(state, view, true);
  battle::EntryCx entry = entry_cx_of(state, cx, view);
  if constexpr (std::is_void_v<std::invoke_result_t<Routine, battle::EntryCx&, CombatCx&>>) {
    std::forward<Routine>(routine)(entry, cx);
    queue_entry_events(state, std::move(entry.events));
  } else {
    auto result = std::forward<Routine>(routine)(entry, cx);
    queue_entry_events(state, std::move(entry.events));
    return result;
  }
}
// The same for party chat and the party AI, which see the AI world, draw from the combat
// random state and get the party's group-0 chain, leader first.
template <class Routine>
decltype(auto) with_ai_cx(CombatState& state, const WorldView& view, Routine&& routine) {
  CombatCx cx = CombatCx::make(state, view, false);
  const std::vector<battle::Slot> chain = battle::party_chain(state.entry_chains, 0);
  return std::forward<Routine>(routine)(static_cast<battle::AiWorld&>(cx), state.world_random,
                                        std::span<const battle::Slot>(chain));
}

}  // namespace tovel::world
