#pragma once
// Vorrakh, boss 0: one body beside its wave. The set-up, his own pattern codes, his idle
// act, the act machine and the system phases of kind 1 that his def's steps run.
#include <cstdint>
#include <memory>

#include "tovel/battle/boss/arena.h"
#include "tovel/battle/boss/body.h"
#include "tovel/battle/boss/patterns.h"
#include "tovel/battle/boss/systems.h"

namespace tovel::battle::vorrakh {

// The words of system kind 1's state.
struct VorrakhWords {
  // The last object of act 6's first two stages, of its third, and the remains of act 14.
  boss::ObjectRef bolt, burst, gaze;
  Tween fade_tween{0, 0, 0, 0, 0, ps2f::kOne};
  // 0 while his screen tint is on, -1 while off.
  std::int32_t tint = -1;
  // 0 the normal list, 1 the super list taken, 2 the epitaph list taken.
  std::int32_t pattern_stage = 0;
  std::uint32_t weave_heading = 0;
  bool operator==(const VorrakhWords&) const = default;
};
void hash_value(StateHash& h, const VorrakhWords& w);
// The boxed state of system kind 1.
struct VorrakhSystem final : SystemState, VorrakhWords {
  std::unique_ptr<SystemState> clone() const override { return std::make_unique<VorrakhSystem>(*this); }
  bool same(const SystemState& other) const override;
  void hash(StateHash& h) const override;
};
extern const BossSystemOps kOps;

// The def's set-up: the slot placed, the part's first act, the camera, the first code of
// the normal list and the aim. A def without his system stops the program.
Boss setup(BattleCtx& ctx, const ps2f::Vec4& placement, const ps2f::Vec4& rotation, const ps2f::Vec4& aim,
           const BossDef* def = nullptr);
// The def's shim: the new slot's position as the placement, the starter's vector as the
// rotation and the encounter's as the aim.
Boss setup_from(BattleCtx& ctx, const BossSetUpArgs& args);

// The code at the position, his own or the shared interpreter's; the next position.
std::int32_t pattern_step(VorrakhSystem& system, BossPart& part, BattleCtx& ctx, boss::PatternList codes,
                          std::int32_t position);
// The list of the part's pattern set (1 normal, 2 super, 3 epitaph) resumed.
std::int32_t restart_pattern(VorrakhSystem& system, BossPart& part, BattleCtx& ctx);
// The idle wait: above 0 it counts to its length, -2 holds while his action runs, -1 for
// good; whether it still holds.
bool still_waiting(BossPart& part, BattleCtx& ctx);
// Acts 0 to 2.
void idle(BossPart& part, VorrakhSystem& system, BattleCtx& ctx);
// Phase 1.
void run_act(VorrakhSystem& system, BossPart& part, BossSystems& others, BattleCtx& ctx);
// The kind-1 entry of the def's type-11 steps.
void system_step(VorrakhSystem& system, std::uint8_t phase, BossPart& part, BossSystems& others, BattleCtx& ctx);

}  // namespace tovel::battle::vorrakh
