#pragma once
// Party motion: the stage commands of the party's battle code pass three wrappers on their
// way to the frame's stage. The wrappers carry out the kinds that are party motion's own
// (the follow modes, route steps, AI moves, the player's motion step and a member's hit
// volume going into the meshes) and hand every other kind, unchanged, to the stage they
// wrap. None of them keeps anything past the call that built it.
#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "tovel/battle/battle_world.h"
#include "tovel/battle/coryl.h"
#include "tovel/world/combat.h"
#include "tovel/world/combat/borrowed_world.h"

namespace tovel::hit {
class HitSet;
}  // namespace tovel::hit

namespace tovel::world::motion {

// The character step's frame record; route steps are handed its step value.
struct StepRecord {
  std::uint32_t value = 0;
};

// One 16-byte block of a command's payload.
using Block = std::array<std::uint64_t, 2>;

// What a follow step is lent: the area's state, the tables, the party and the step
// record handed on; the grid's last field in place of the grid; the member's world and
// the stage its route steps go to.
struct FollowCx {
  CombatState& world;
  const battle::Tables& tables;
  battle::Party& party;
  StepRecord& step;
  std::array<std::uint32_t, 2>& anchor;
  battle::MemberWorld& members;
  battle::Stage& stage;
};

// What an AI move is lent: the member's world, the grid with its navigation points, the
// count, and the area's state and the context cell its party context is read from.
struct AiMoveCx {
  battle::MemberWorld& world;
  battle::NavGrid& grid;
  const battle::NaviNodes& nodes;
  CombatState& state;
  Cell& cell;
  std::uint32_t count = 0;
};

// An AI move's answer: its value counts only when the flag's lowest bit is set.
struct AiMoveAnswer {
  std::uint32_t flag = 0;
  std::uint32_t value = 0;
};

// The work the wrappers and the player's binding hand on: the follow modes, the route
// step, the AI move and the player's motion step of the battle library, and the world
// camera's follow steps, the character walk and the player's camera sequence. The follow
// modes, the route step and the AI move are the battle library's (combat/member_follow.cpp
// and combat/member_moves.cpp); until each of the others is carried out in its own module
// its default stands in: nothing moves, the answer is 0.
class MotionSteps {
 public:
  virtual ~MotionSteps() = default;
  // Kinds 2 to 5: the battle library's follow mode for the command's slot, toward the
  // target its first two words name, with the area's member motion record.
  virtual std::uint32_t follow(FollowCx& cx, const battle::StageCommand& command, battle::Scene& scene,
                               battle::PartyAi& party_ai, Rand& random);
  // Kind 6: the grid search of the member's route from the first block's point to the
  // second's, the step value as the navigation mode.
  virtual std::uint32_t route_step(CombatState& state, battle::Slot slot, std::uint32_t step, battle::NavGrid& grid,
                                   battle::MemberWorld& world, const Block& from, const Block& to);
  // Kinds 7, 8, 12 and 13: the battle library's AI moves, whose world requests go to the
  // stage handed in.
  virtual AiMoveAnswer ai_move(const battle::StageCommand& command, const battle::FrameInfo& frame,
                               battle::Stage& stage, AiMoveCx& cx);
  // Kind 9.
  virtual std::uint32_t player_motion(const battle::FrameInfo& frame, battle::Stage& stage, battle::Slot slot,
                                      std::uint64_t word, std::uint32_t value);
  // The world camera follows the focus under the view angles, over the area's bytes.
  virtual void camera_follow(battle::Camera& camera, const ps2f::Vec4& focus, const std::array<std::uint32_t, 3>& angles,
                             const std::array<std::uint8_t, 32>& area);
  // The same kept clear of the meshes through their probe.
  virtual void camera_follow_probed(battle::Camera& camera, const ps2f::Vec4& focus,
                                    const std::array<std::uint8_t, 32>& area, std::int32_t area_kind,
                                    hit::HitSet* hits);
  // The character moved by the step through the meshes; its result word.
  virtual std::uint32_t walk_chara(CombatCx& cx, battle::Slot slot, battle::Chara& chara, battle::CorylWalk& walk,
                                   std::uint32_t value, std::uint8_t flag, const ps2f::Vec4& step);
  // One step of the player's camera sequence; its first step takes the selector to 3.
  virtual void camera_sequence(CombatState& state, battle::Camera& camera, battle::Slot slot, battle::Chara& chara,
                               battle::CorylControl& control, std::uint32_t& motion);
};

// The combat state's steps, or the stand-ins when none are installed.
MotionSteps& motion_steps(const CombatState& state);

// What a party-motion wrapper and the player's binding hold beside the wrapped stage:
// the area's state, the battle tables, the fighting party, the step record, the grid,
// the context cell, the count handed to AI moves and the steps they hand work to.
struct MotionParts {
  CombatState& world;
  const battle::Tables& tables;
  battle::Party& party;
  StepRecord& step;
  battle::NavGrid& grid;
  Cell& cell;
  std::uint32_t count = 0;
  MotionSteps& steps;

  // The state's own tables, party, grid and steps; a state without its shared data is
  // one no fight was set up in, and stops the program.
  static MotionParts of(CombatState& state, Cell& cell, StepRecord& step, std::uint32_t count);
};

// Who carries a command out: the wrapped stage, or one of party motion's own steps.
enum class Carrier : std::uint8_t { Inner, Follow, Route, AiMove, PlayerMotion, Register };
enum class Wrapper : std::uint8_t { Party, Follow, Route };
// The one routing table: by wrapper, command kind and whether the command came through
// `act_in_frame`.
Carrier carrier_of(Wrapper wrapper, std::uint16_t kind, bool in_frame);

// What the three wrappers share: each command to the wrapper's own routing, the wrap about
// the reference position and the names through the cell, a member value of 0, and the
// hand-on to the wrapped stage.
class WrappedStage : public battle::Stage {
 public:
  std::uint32_t act(const battle::StageCommand& command, const battle::FrameInfo& frame) override {
    return carry(command, frame, false);
  }
  std::uint32_t act_in_frame(const battle::StageCommand& command, const battle::FrameInfo& frame) override {
    return carry(command, frame, true);
  }
  ps2f::Vec4 near_point(const ps2f::Vec4& point) const override;
  battle::Bytes chara_name(battle::Slot slot) const override;
  std::uint32_t member_value(std::size_t) const override { return 0; }

 protected:
  WrappedStage(Cell& cell, battle::Stage& inner, MotionSteps& steps) : cell_(&cell), inner_(&inner), steps_(&steps) {}
  ~WrappedStage() = default;
  // `in_frame`: the command came through act_in_frame.
  virtual std::uint32_t carry(const battle::StageCommand& command, const battle::FrameInfo& frame, bool in_frame) = 0;
  std::uint32_t pass(const battle::StageCommand& command, const battle::FrameInfo& frame, bool in_frame);

  Cell* cell_;
  battle::Stage* inner_;
  MotionSteps* steps_;
};

// The outer wrapper, around the context cell's own stage.
class PartyMotion final : public WrappedStage {
 public:
  PartyMotion(const MotionParts& parts, battle::Stage& inner);

 private:
  std::uint32_t carry(const battle::StageCommand& command, const battle::FrameInfo& frame, bool in_frame) override;
  MotionParts parts_;
};

// The stage an AI move's own follow steps go through: follow modes and registration,
// no route steps.
class FollowMotion final : public WrappedStage {
 public:
  FollowMotion(const MotionParts& parts, battle::Stage& inner);

 private:
  std::uint32_t carry(const battle::StageCommand& command, const battle::FrameInfo& frame, bool in_frame) override;
  MotionParts parts_;
};

// The stage a follow step's route steps go through, with the member's world it lends
// them.
class RouteMotion final : public WrappedStage {
 public:
  RouteMotion(Cell& cell, battle::NavGrid& grid, battle::Stage& inner, std::uint32_t step, CombatState& world,
              MotionSteps& steps);
  BorrowedMemberWorld& members() { return members_; }

 private:
  std::uint32_t carry(const battle::StageCommand& command, const battle::FrameInfo& frame, bool in_frame) override;
  BorrowedMemberWorld members_;
  battle::NavGrid* grid_;
  std::uint32_t step_;
  CombatState* world_;
};

}  // namespace tovel::world::motion
