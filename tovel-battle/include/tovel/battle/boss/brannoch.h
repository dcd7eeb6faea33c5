#pragma once
// Brannoch, boss 3: one body beside its wave. The set-up, his own pattern codes, his idle
// turn, his scripted camera, his wave and the act machine, run by the system phases of
// kind 2 that his def's steps name; his effect pieces are in `brannoch/eff.h`.
#include <cstdint>
#include <memory>

#include "tovel/battle/boss/arena.h"
#include "tovel/battle/boss/body.h"
#include "tovel/battle/boss/patterns.h"
#include "tovel/battle/boss/systems.h"

namespace tovel::battle::brannoch {

// The words of system kind 2's state.
struct BrannochWords {
  // The prediction's text clip (act 3).
  Motion text_clip;
  // The pool object an act waits for, and the remains of act 14.
  boss::ObjectRef effect_object, defeat_object;
  // Act 24's countdown before its skill.
  std::int32_t countdown_on = 0, countdown = 0;
  // Act 5's camera: its eye and look-at (the look-at follows the trail's head), a spare
  // value, the fade word of its last step, a spare word and byte.
  ps2f::Vec4 camera_eye{0, 0, 0, ps2f::kOne}, camera_look_at{0, 0, 0, ps2f::kOne};
  std::uint32_t camera_spare = 0, camera_fade = ps2f::kOne;
  std::int32_t camera_word = 0;
  std::uint8_t camera_byte = 0;
  std::uint8_t shots_laid = 0;
  std::int32_t sub_step = 0, sub_counter = 0;
  // -1 none; 0 while a tint is on and its end is owed.
  std::int32_t tint = -1;
  // The prediction (0 to 3) and whether the great attack waits for it.
  std::int32_t prediction = 0, prediction_pending = 0;
  std::uint32_t spin = 0, fade = 0;
  std::int32_t skill = 0;
  // 0 the normal list, 1 the super list taken, 2 the epitaph list taken.
  std::int32_t list = 0;
  std::uint8_t shots_done = 0;
  bool operator==(const BrannochWords&) const = default;
};
void hash_value(StateHash& h, const BrannochWords& w);
// The boxed state of system kind 2.
struct BrannochState final : SystemState, BrannochWords {
  std::unique_ptr<SystemState> clone() const override { return std::make_unique<BrannochState>(*this); }
  bool same(const SystemState& other) const override;
  void hash(StateHash& h) const override;
};
extern const BossSystemOps kOps;

// The def's set-up: the slot placed 500.0 back and 10.0 up, the first act, the aim, the
// camera, the two instructions and the first code of the normal list (or the great
// attack while a prediction waits). A def without his system stops the program.
Boss setup(BattleCtx& ctx, const ps2f::Vec4& placement, const ps2f::Vec4& rotation, const ps2f::Vec4& aim,
           const BossDef* def = nullptr);
Boss setup_from(BattleCtx& ctx, const BossSetUpArgs& args);

// The code at the position, his own or the shared interpreter's; the next position.
std::int32_t pattern_step(BrannochState& state, BossPart& part, BattleCtx& ctx, boss::PatternList codes,
                          std::int32_t position);
// The list of the part's pattern set (1 normal, 2 super, 3 epitaph) resumed.
std::int32_t restart_pattern(BrannochState& state, BossPart& part, BattleCtx& ctx);
// Acts 0 and 12: the turn toward the target, the wait, the retarget and the resume.
void idle_turn(BossPart& part, BrannochState& state, BattleCtx& ctx);
// The third preset looking at the point from the offset turned by the angles; a fight
// without a camera block stops the program.
void aim_camera(BattleCtx& ctx, const ps2f::Vec4& look_at, const ps2f::Vec4& angles, const ps2f::Vec4& offset);
// Acts 4 and 13: the wave's clip, its cues, its object at frame 40 (45 slow), its hit at
// 55 (59 slow) and the shake while it plays.
void wave_step(BossPart& part, BrannochState& state, Motion& wave, BattleCtx& ctx, bool fast);
// Phase 1.
void run_act(BrannochState& state, BossPart& part, BossSystems& others, BattleCtx& ctx);
// Phase 9: the hit, the drain's health and the watch on the protect gauge.
void react(BrannochState& state, BossPart& part, BattleCtx& ctx);
void system_step(BrannochState& state, std::uint8_t phase, BossPart& part, BossSystems& others, BattleCtx& ctx);

}  // namespace tovel::battle::brannoch
