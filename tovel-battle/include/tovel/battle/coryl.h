#pragma once
// The player character's side of a fight around its frame-by-frame control: everything
// the control may ask of the world (`CorylHost`), and the handling of what it hands back
// (status conditions, the pad's rumble, its hit volume, the party AI's messages) with the
// report of its own hits to the party AI.
#include <array>
#include <cstdint>
#include <optional>

#include "tovel/battle/battle_world.h"
#include "tovel/battle/note.h"
#include "tovel/battle/party.h"
#include "tovel/battle/party_ai.h"
#include "tovel/battle/party_motions.h"
#include "tovel/battle/refresh.h"
#include "tovel/battle/scene.h"
#include "tovel/battle/tables.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::battle {

// A note of the player's control: a battle note (its kind below 36), or one of the
// binding's own kinds from 36 up with its two values and, for the player's place, its
// position and rotation.
struct PlayerNote {
  std::uint8_t kind = 0;
  std::optional<BattleNote> note;
  std::array<std::uint32_t, 2> values{};
  std::array<ps2f::Vec4, 2> points{};
  static PlayerNote of(const BattleNote& n) { return {note_kind(n), n, {}}; }
};

// What a walk of the player through the meshes reads and leaves: where it stands.
struct CorylWalk {
  ps2f::Vec4 position{0, 0, 0, ps2f::kOne};
};

// The control's part of the player's camera sequence: the step it is at, whether it is
// done, and the two points it keeps.
struct CorylControl {
  std::int32_t step = 0;
  std::uint8_t done = 0;
  std::array<ps2f::Vec4, 2> points{};
};

// Everything the player's control may ask of the world in a frame: the battle world's
// services, the stage, and the camera, walking, hit-mesh and action questions of its
// own. The world's binding borrows its frame context for each call alone, so the
// control never nests them. The defaults answer as a world with no camera, no meshes
// and no running actions.
class CorylHost : public virtual BattleWorld, public Stage {
 public:
  // Seen through either interface, the same wrap.
  ps2f::Vec4 near_point(const ps2f::Vec4& point) const override = 0;

  // A note for the world (the rumble, the party's events, the binding's own kinds).
  virtual void player_command(const PlayerNote& /*note*/) {}
  // The active camera preset's mode word, and the preset selector.
  virtual std::uint32_t camera_mode() const { return 0; }
  virtual std::uint8_t camera_selector() const { return 0; }
  // The camera's pitch and yaw (lanes 0 and 2).
  virtual ps2f::Vec4 camera_angles() const { return {}; }
  // The heading the active preset is locked to, while it is locked.
  virtual std::optional<std::uint32_t> camera_locked_heading() const { return std::nullopt; }
  virtual void clear_camera_lock() {}
  // The camera follows the focus under the control's view angles (radians).
  virtual void camera_follow(const ps2f::Vec4& /*focus*/, const std::array<std::uint32_t, 3>& /*angles*/) {}
  // The camera follows the focus, kept clear of the meshes, in the follow-behind style.
  virtual void camera_follow_probed(const ps2f::Vec4& /*focus*/) {}
  // The camera's preset as a camera event for the effect host.
  virtual void queue_camera_event() {}
  // Moves the player's character by the step through the meshes; the walk's word.
  virtual std::uint32_t walk_chara(Slot /*slot*/, Chara& /*chara*/, CorylWalk& /*walk*/, std::uint32_t /*value*/,
                                   std::uint8_t /*flag*/, const ps2f::Vec4& /*step*/) {
    return 0;
  }
  // The attribute word of the meshes' last contact, when the last query met one.
  virtual std::optional<std::uint32_t> last_contact_bits() const { return std::nullopt; }
  // Whether the meshes carry their own wrap box, and that box ((0, 0, 0, 1.0) without).
  virtual std::uint8_t has_area_box() const { return 0; }
  virtual ps2f::Vec4 area_box() const { return {0, 0, 0, ps2f::kOne}; }
  // The player's point for the world: its answer byte, the draw factor in `factor`.
  virtual std::uint8_t move_player_point(Slot /*slot*/, const ps2f::Vec4& /*point*/, std::uint32_t /*scale*/,
                                         std::uint32_t& /*factor*/) {
    return 0;
  }
  // The id of the action the slot runs, 0 when none.
  virtual std::uint32_t current_action(const Scene& /*scene*/, Slot /*slot*/) { return 0; }
  // One step of the player's special camera sequence.
  virtual void camera_sequence_step(Slot /*slot*/, Chara& /*chara*/, CorylControl& /*control*/,
                                    std::uint32_t& /*motion*/) {}

 protected:
  ~CorylHost() = default;
};

namespace coryl {
class Decision;
}

// What one call into the player's battle code is lent.
struct CorylCx {
  const Tables& tables;
  const CorylData& data;
  Scene& scene;
  const Party& party;
  PartyAi& party_ai;
  Rand& random;
  CorylHost& host;
  // The frame the stage commands run in.
  FrameInfo frame = FrameInfo::defaults();
  // The party AI's choice for him while it drives him; without one his follow record's
  // orders stand as they are.
  coryl::Decision* decision = nullptr;
};

// The side flags of a slot's parameter source; a slot past the scene stops the program.
std::uint32_t side_flags_of(Slot slot, const Scene& scene);

namespace coryl {

// The party AI's decision for the player (target, skill, item, where to go), asked once a
// frame of his step while it drives him, between his follow record's sync and his slot's.
class Decision {
 public:
  virtual void decide(CorylCx& cx, Slot slot) = 0;

 protected:
  ~Decision() = default;
};

// The party AI's message kinds carry 1 in their upper half.
constexpr std::uint32_t message_kind(std::uint16_t kind) { return 1u << 16 | kind; }
// The binding's note that asks the pad for a rumble of its first value.
inline constexpr std::uint8_t kRumbleNote = 54;

// Every note in order: its unset subjects become the player, a condition naming a slot
// is taken on the player's behalf, every other note is handled.
void handle_notes(CorylCx& cx, Slot player, Notes notes);
// One note: damage rumbles, the cancel runs a stage command, the player's hit volume is
// registered or withdrawn, the party AI hears of greetings and raises; the rest goes to
// the world as it is.
void handle_note(CorylCx& cx, Slot player, const BattleNote& note);
// A condition on the target, its follow record (when it has one) mirroring the slot
// after, and the notes it raised handled.
void take_condition(CorylCx& cx, Slot player, Slot target, std::optional<Slot> source, std::uint16_t code,
                    EffectPayload values);
// Lands the skill on the player's target (none: an outcome of 0) and tells the party AI
// at once.
void report_hit(CorylCx& cx, Slot player, std::uint32_t skill);

}  // namespace coryl
}  // namespace tovel::battle
