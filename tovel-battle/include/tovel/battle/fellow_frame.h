#pragma once
// A party member's frame in a fight: its parameter upkeep and status timers, the party
// AI's decision, walking and settling on the ground, facing and reach, the events of its
// body clip, its conditions and notes, and the act machine that shows what it does
// (idle, moving, attacks, skills, down, getting up, vanishing, appearing). World combat
// builds a `FellowCx` for each member it steps and drains the notes after the call.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "tovel/battle/battle_world.h"
#include "tovel/battle/note.h"
#include "tovel/battle/party.h"
#include "tovel/battle/party_ai.h"
#include "tovel/battle/party_motions.h"
#include "tovel/battle/refresh.h"
#include "tovel/battle/scene.h"
#include "tovel/battle/tables.h"
#include "tovel/data/mt19937.h"

namespace tovel::battle::fellow {

// The kinds of a member's own notes, after the battle's notes (0 to 35).
inline constexpr std::uint8_t kGuardRaised = 36, kGuardLowered = 37, kLevelUp = 38, kKnockedBack = 39,
                              kWithdrawn = 40, kPlace = 41, kShown = 42, kHidden = 43, kActStart = 44,
                              kSkillStart = 45, kSkillFlags = 46, kFadeStart = 47, kAppearStart = 48,
                              kClipEvent = 49, kStepEvent = 50, kConditionNote = 0;

// A note of the member's frame for the world to drain: one of the battle's notes, or one
// of the member's own kinds with its value (kind 46 also its code), the slot it names,
// and (kinds 39 and 41) the member's position and facing block.
struct MemberNote {
  std::uint8_t kind = 0;
  std::optional<BattleNote> note;
  std::int32_t value = 0;
  std::int32_t code = 0;
  std::optional<Slot> slot;
  ps2f::Vec4 position;
  ps2f::Vec4 facing;
  friend bool operator==(const MemberNote&, const MemberNote&) = default;
};
using MemberNotes = std::vector<MemberNote>;

// The member's motion object: the world's services with the members' own four, whether
// the area has a place for the member this frame and where, the frame view's flag byte
// and whether the camera lets the member be seen.
class MemberMotion : public virtual MemberWorld {
 public:
  virtual bool has_area_box() const { return false; }
  virtual ps2f::Vec4 area_box() const { return {0, 0, 0, ps2f::kOne}; }
  virtual std::uint8_t frame_view_flag() const { return 0; }
  virtual bool member_camera_approach(Slot /*slot*/) { return false; }

 protected:
  ~MemberMotion() = default;
};

struct FellowCx;

// The party AI's choice for a member (target, skill, item, where to go), asked once a
// frame; a cx without one leaves the member's orders as they are.
class Decision {
 public:
  virtual void decide(FellowCx& cx, Slot slot) = 0;

 protected:
  ~Decision() = default;
};

// One member's call: what the member reads and writes and the world's services.
struct FellowCx {
  MemberNotes& notes;
  const Tables& tables;
  const FellowData& data;
  Scene& scene;
  const Party& party;
  PartyAi& party_ai;
  // The world's three switches.
  std::array<std::uint32_t, 3> switches{};
  // 1: the party AI is not asked this frame.
  std::uint8_t ai_off = 0;
  FrameInfo frame;
  Rand& rand;
  MemberMotion& motion;
  Stage& stage;
  // The id of the action a slot runs, 0 when none; and the byte handed with it.
  std::function<std::uint32_t(Slot)> current_action;
  std::uint8_t action_byte = 0;
  Decision* decision = nullptr;
};

// One frame of the member in `slot`.
void update(FellowCx& cx, Slot slot);
// The member's parameters and, in hit state 0, its timers; `hit_state` -1 refreshes and
// notes the conditions only.
void upkeep(FellowCx& cx, Slot slot, std::int32_t hit_state);
void walk(FellowCx& cx, Slot slot);
void sync_position(FellowCx& cx, Slot slot);
// Bit 0 the member was stopped, bit 1 it is settled, bit 2 it was too far to move.
std::uint32_t settle(FellowCx& cx, Slot slot);
void face_target(FellowCx& cx, Slot slot);
bool target_in_reach(FellowCx& cx, Slot slot);
void on_body_event(FellowCx& cx, Slot slot, std::uint32_t kind, std::uint32_t value);

// The member's side of conditions, notes and hits.
void take_condition(FellowCx& cx, Slot member, Slot target, std::optional<Slot> source, std::uint16_t condition,
                    std::array<std::int32_t, 2> values);
void handle_notes(FellowCx& cx, Slot member, Notes notes);
void handle_note(FellowCx& cx, Slot member, const BattleNote& note);
void report_hit(FellowCx& cx, Slot member, std::int32_t skill);
void release_walk(Scene& scene, PartyAi& party_ai, Slot slot);

// One frame of the act machine.
void act(FellowCx& cx, Slot slot);
// The member's act becomes `act`: its clip-end flag cleared, act flags 0x804 set.
void set_act(Scene& scene, PartyAi& party_ai, Slot slot, std::int16_t act);
// A copy of the slot's follow record, or the default one.
FollowAi follow_copy_or_default(const PartyAi& party_ai, Slot slot);

}  // namespace tovel::battle::fellow
