#pragma once
// The enemy AI as the foe step calls it: each call builds the AI's context from the foe
// step's, runs the AI's entry point, and turns the motion requests the AI left into the
// step's foe events, in the order they were pushed, for the step to drain after the call.
#include <cstdint>
#include <optional>
#include <vector>

#include "tovel/battle/enemy_ai/shared.h"
#include "tovel/battle/enemy_motion/events.h"

namespace tovel::battle {
class BattleWorld;
}

namespace tovel::battle::enemy_ai {

struct TakenAction;
struct CheckedAction;

// The wrapping field of a battle world: its near point and its wrap back into the field.
// Without a world the field does not wrap.
class WorldField final : public WrapField {
 public:
  explicit WorldField(const BattleWorld* world = nullptr) : world_(world) {}
  ps2f::Vec4 wrap_offset(const ps2f::Vec4& point) const override;
  ps2f::Vec4 wrap_into(const ps2f::Vec4& offset) const override;

 private:
  const BattleWorld* world_;
};

// What world combat gives every enemy AI call of a frame beside the foe step's context.
struct AiSettings {
  std::optional<Slot> player;
  std::uint32_t cooldown_bonus = 0;
  std::uint8_t hold = 0;
  std::uint8_t keep_timer = 0;
};

// A motion request as the foe event of the same kind: kind 1 its target (flag bit 0 when
// there is one), 4 the level in the first word, 5 the row, 6 the skill reference's tag,
// list and index as words, 9 the value as the event's float.
FoeEvent foe_event_of(const MotionRequest& request);
// The launch record of a started action: a launch (tag 0 or 1, the target's slot) only
// for a table skill aimed at its target.
FoeLaunch launch_of(const TakenAction& taken);
// The hit frame's answer: a table skill as its row with bit 0 set, an own skill by its
// list in bits 8 to 15, no hit without a skill.
FoeStrike strike_of(const CheckedAction& checked);

class MotionAi final : public EnemyAi {
 public:
  AiSettings settings;

  void track(FoeMotionCx& cx, Slot slot) override;
  void think(FoeMotionCx& cx, Slot slot) override;
  void think_leashed(FoeMotionCx& cx, Slot slot) override;
  void post_step(FoeMotionCx& cx, Slot slot) override;
  void request_state(FoeMotionCx& cx, Slot slot, std::uint16_t state) override;
  bool choose_action(FoeMotionCx& cx, Slot slot) override;
  bool update(FoeMotionCx& cx, Slot slot) override;
  std::uint32_t reacquire(FoeMotionCx& cx, Slot slot) override;
  FoeLaunch take_action(FoeMotionCx& cx, Slot slot) override;
  FoeStrike check_action(FoeMotionCx& cx, Slot slot) override;

 private:
  // Runs f(EnemyCx&) and hands the requests it left to the foe step.
  template <class F>
  decltype(auto) call(FoeMotionCx& cx, F&& f);
  EnemyCx context(FoeMotionCx& cx);
  void hand_over(FoeMotionCx& cx, EnemyCx& ecx);

  // The requests' room, kept between calls.
  std::vector<MotionRequest> spare_;
};

}  // namespace tovel::battle::enemy_ai
