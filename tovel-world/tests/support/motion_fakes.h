#pragma once
// Party motion over a small fight: the combat state of four party slots (the player in
// 0), the frame's battle context in its cell, recording stand-ins for the stage the
// wrappers hand commands to and for the steps they hand work to.
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "hit_fixtures.h"
#include "tovel/world/combat/motion.h"

namespace tovel::world::testing {

// The wrapped stage: each command written down, answered 100 + its kind.
class RecordingStage final : public battle::Stage {
 public:
  explicit RecordingStage(std::vector<std::string>& log) : log_(&log) {}
  std::uint32_t act(const battle::StageCommand& c, const battle::FrameInfo&) override {
    log_->push_back(fmt::format("inner {}", c.kind));
    return 100u + c.kind;
  }
  ps2f::Vec4 near_point(const ps2f::Vec4& point) const override { return point; }
  std::uint32_t act_in_frame(const battle::StageCommand& c, const battle::FrameInfo&) override {
    log_->push_back(fmt::format("inner in frame {}", c.kind));
    return 100u + c.kind;
  }
  battle::Bytes chara_name(battle::Slot) const override { return {}; }
  std::uint32_t member_value(std::size_t) const override { return 77; }

 private:
  std::vector<std::string>* log_;
};

// The steps: each call written down and answered by its own hundred plus the kind; a
// follow step and an AI move hand the stage they are given the command in `issue`, when
// set, as a follow mode hands out its route steps.
class RecordingSteps final : public motion::MotionSteps {
 public:
  std::uint32_t follow(motion::FollowCx& cx, const battle::StageCommand& c, battle::Scene&, battle::PartyAi&,
                       Rand&) override {
    log.push_back(fmt::format("follow {}", c.kind));
    anchors.push_back(&cx.anchor);
    if (issue) (void)cx.stage.act(*issue, battle::FrameInfo::defaults());
    return 200u + c.kind;
  }
  std::uint32_t route_step(CombatState&, battle::Slot slot, std::uint32_t step, battle::NavGrid&, battle::MemberWorld&,
                           const motion::Block& from, const motion::Block& to) override {
    log.push_back(fmt::format("route slot {} step {} blocks {} {}", slot, step, from[0], to[1]));
    return 300;
  }
  motion::AiMoveAnswer ai_move(const battle::StageCommand& c, const battle::FrameInfo&, battle::Stage& stage,
                               motion::AiMoveCx& cx) override {
    log.push_back(fmt::format("ai {} count {}", c.kind, cx.count));
    if (issue) (void)stage.act(*issue, battle::FrameInfo::defaults());
    return {ai_flag, 400u + c.kind};
  }
  std::uint32_t player_motion(const battle::FrameInfo&, battle::Stage& stage, battle::Slot slot, std::uint64_t word,
                              std::uint32_t value) override {
    log.push_back(fmt::format("player slot {} word {} value {}", slot, word, value));
    motion_stage = &stage;
    return 500;
  }
  void camera_follow(battle::Camera&, const ps2f::Vec4&, const std::array<std::uint32_t, 3>& angles,
                     const std::array<std::uint8_t, 32>&) override {
    log.push_back(fmt::format("camera follow {}", angles[0]));
  }
  void camera_follow_probed(battle::Camera&, const ps2f::Vec4&, const std::array<std::uint8_t, 32>&, std::int32_t,
                            hit::HitSet*) override {
    log.push_back("camera probed");
  }

  std::vector<std::string> log;
  std::vector<const void*> anchors;
  std::optional<battle::StageCommand> issue;
  std::uint32_t ai_flag = 1;
  const battle::Stage* motion_stage = nullptr;
};

struct MotionFight {
  static constexpr battle::Slot kPlayer = 0;

  CombatState state;
  std::unique_ptr<motion::Cell> cell;
  motion::StepRecord step{41};
  RecordingSteps steps;
  std::vector<std::string> log;
  RecordingStage inner{log};

  explicit MotionFight(hit::HitSet* hits = nullptr, bool player = true)
      : state(CombatState::make(std::make_shared<combat::CombatSetup>(), 1)) {
    for (int i = 0; i < 4; ++i) state.scene.push(battle::Chara::new_member(battle::Param{}), 0);
    if (player) state.player_slot = kPlayer;
    WorldView view;
    view.hits = hits;
    cell = std::make_unique<motion::Cell>(CombatCx::make(state, view, false));
  }
  motion::MotionParts parts() {
    motion::MotionParts p = motion::MotionParts::of(state, *cell, step, 3);
    return motion::MotionParts{p.world, p.tables, p.party, p.step, p.grid, p.cell, p.count, steps};
  }
  static battle::StageCommand command(std::uint16_t kind, battle::Slot slot = 2) {
    battle::StageCommand c;
    c.kind = kind;
    c.slot = slot;
    c.value = 9;
    c.words = {11, 12, 13, 14};
    return c;
  }
};

}  // namespace tovel::world::testing
