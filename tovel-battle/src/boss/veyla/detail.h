#pragma once
// What Veyla's set-up, phases and act machine share.
#include "tovel/battle/boss/veyla.h"
#include "tovel/battle/scene.h"

namespace tovel::battle::veyla::detail {

inline constexpr std::uint16_t kHeld = 3, kFree = 1;

inline Chara& me(BattleCtx& ctx) { return ctx.scene->at(ctx.current); }

// Her pattern owner: her own step and resume for the shared interpreter.
class Owner final : public boss::PatternOwner {
 public:
  explicit Owner(VeylaSystem& system) : system_(system) {}
  std::int32_t step(BossPart& part, BattleCtx& ctx, boss::PatternList list, std::int32_t position) override {
    return pattern_step(system_, part, ctx, list, position);
  }
  void restart(BossPart& part, BattleCtx& ctx) override { (void)restart_pattern(system_, part, ctx); }

 private:
  VeylaSystem& system_;
};

}  // namespace tovel::battle::veyla::detail
