#pragma once
// The player character's frame in a fight: the pad and field the world hands it, the
// view it shares with the camera, and the step that turns the stick into a heading and a
// speed, moves him through the meshes, and runs his acts and attack chain.
#include <cstdint>
#include <optional>

#include "tovel/battle/coryl.h"
#include "tovel/battle/geometry.h"
#include "tovel/battle/skill.h"

namespace tovel::battle {

struct AiCtx;

// What the world reads off the pad and the field every frame.
struct PlayerInput {
  // The field's wrap bounds (console floats).
  FieldBounds bounds;
  // The stick's direction in radians (pi straight up) and its push, 0 to 255.
  std::uint32_t stick_dir = 0;
  std::uint8_t stick_mag = 0;
  std::uint8_t hold = 0;
  // The second keeps the ground's marked contacts quiet; the third is handed on to the
  // damage entry.
  std::uint8_t first_flag = 0;
  std::uint8_t quiet_ground = 0;
  std::uint8_t third_flag = 1;
};

// The world's status of the fight as the player's acts read it.
struct CombatStatus {
  // 1 stops the idle clock.
  std::int32_t idle_hold = 0;
  // Nonzero while a fight is on: the ready stand rather than the relaxed one.
  std::int32_t fighting = 0;
  std::int16_t phase = 0;
};

// What the player shares with the camera, kept by the world for the area's life.
struct PlayerView {
  ps2f::Vec4 look{0, 0, 0, ps2f::kOne};
  ps2f::Vec4 look_seq{0, 0, 0, ps2f::kOne};
  ps2f::Vec4 look2{0, 0, 0, ps2f::kOne};
  // The first-person view; its third lane is the heading the view camera may turn.
  ps2f::Vec4 fp_view{0, 0, 0, ps2f::kOne};
  // The player's place relative to his carrier, from the previous frame.
  ps2f::Vec4 carrier_offset{0, 0, 0, ps2f::kOne};
  std::int32_t control_mode = 0;
  // Nonzero while the world's own sequence runs the player.
  std::int32_t sequence_phase = 0;
  // The gap to the target less its radius, and the heading toward it.
  std::int32_t aim_gap = 0;
  std::uint32_t target_heading = 0;
  // Frames of the current push, counted to 4.
  std::int16_t hold_count = 0;
  // Frames until the attack chain's step is forgotten.
  std::int16_t attack_end_count = 0;
  std::int16_t stuck_count = 0;
  // The clip speed of the frame, 256 normal.
  std::int16_t clip_speed = 256;
  std::uint8_t sequence_view = 0;
  // 1 while the player can neither steer nor act.
  std::uint8_t disabled = 0;
  // The weapon glow a skill of his lit, which a plain attack without an element puts out.
  WeaponGlowState glow;

  std::uint32_t& view_heading() { return fp_view.z; }
};

// A frame's pad, status and view for the step, beside the call's battle context.
struct CorylFrame {
  PlayerInput input;
  CombatStatus status;
  PlayerView& view;
};

namespace coryl {

// The note of one weapon glow a started skill asks for.
inline constexpr std::uint8_t kGlowNote = 37;

// The player's motion bits.
inline constexpr std::uint32_t kHeldBit = 1u << 0, kShownBit = 1u << 1, kBusyBit = 1u << 2,
                               kMovingBit = 1u << 3, kStoppedBit = 1u << 4, kRunningBit = 1u << 5,
                               kLitBit = 1u << 6, kSwingBit = 1u << 11, kHiddenBit = 1u << 13;

// The stick's push as the control reads it: nothing below 64, 32 to 126 for 64 to 127,
// itself above; held back for the first four frames of a push under `hold`, and
// nothing while the player is disabled. `hold_count` counts the push.
std::uint32_t stick_value(std::uint8_t magnitude, std::uint8_t hold, bool disabled, std::int16_t& hold_count);

// The player's frame; the battle notes it raised, for the note handler.
Notes step(CorylCx& cx, CorylFrame& frame, Slot slot);
// The field's UI takes the player (act 25, facing the target) and gives him back.
void enter_act(CorylCx& cx, CorylFrame& frame, Slot slot, std::optional<Slot> target);
void leave_act(Scene& scene, PartyAi& party_ai, Slot slot);
// Whether the party AI drives the player.
bool is_auto(const PartyAi& party_ai, Slot slot);
// The player's follow record made (when missing) and given his slot's motion.
void sync_follow(const Scene& scene, PartyAi& party_ai, Slot slot);

// The act step, run in the middle of the frame after the camera's; a swing's blow adds
// its notes to `notes`.
void acts(CorylCx& cx, CorylFrame& frame, Slot slot, Notes& notes);
// Turns the player toward his target; a target no longer active is dropped.
void face_target(CorylCx& cx, CorylFrame& frame, Slot slot);
// The stop request: the flow stops the player's running action.
void stop_action(CorylCx& cx, Slot slot);
// Riv everi's engage request while the party AI drives the player: he takes the target
// and starts the plain attack, or the skill or item the AI ranks best every 180 frames.
// 1 started (or a command already runs), 0 nothing started now, 255 out of reach or
// nothing usable. A player without an AI record stops the program.
std::uint8_t engage(AiCtx& ctx, Slot slot, Slot target);

}  // namespace coryl
}  // namespace tovel::battle
