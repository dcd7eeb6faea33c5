#pragma once
// Kormat, boss 6: one body beside its wave, fought in two forms that are foe rows of their
// own, then in the second phase and, once drained, on the epitaph list. The set-up, his own
// pattern codes, the phase and form switches and the system phases of kind 13.
#include <cstdint>
#include <memory>

#include "tovel/battle/boss/arena.h"
#include "tovel/battle/boss/body.h"
#include "tovel/battle/boss/patterns.h"
#include "tovel/battle/boss/systems.h"

namespace tovel::battle::kormat {

// The words of system kind 13's state.
struct KormatWords {
  // A pool object no act of his keeps, dropped when he is drained; the beam of act 3, the
  // ring of act 6 and the remains of act 14.
  boss::ObjectRef reserved, beam, ring, vanish;
  // Act 22's frames before its skill.
  std::int32_t skill_countdown_presence = 0, skill_countdown = 0;
  // The skill acts 22, 23 and 25 cast.
  std::int32_t skill = 0;
  // 0 while a tint an act started is to be ended, else -1.
  std::int32_t tint = -1;
  // 0 normal, 1 second, 2 drained.
  std::uint32_t phase = 0;
  // 0 or 1, and 2 once drained.
  std::uint32_t form = 0;
  // The strength of act 21's glow, never below 0.
  std::uint32_t glow = 0;
  bool operator==(const KormatWords&) const = default;
};
void hash_value(StateHash& h, const KormatWords& w);
// The boxed state of system kind 13.
struct KormatState final : SystemState, KormatWords {
  std::unique_ptr<SystemState> clone() const override { return std::make_unique<KormatState>(*this); }
  bool same(const SystemState& other) const override;
  void hash(StateHash& h) const override;
};
extern const BossSystemOps kOps;

// The foe rows of his two forms.
inline constexpr std::array<std::size_t, 2> kFormRows = {42, 43};
// The foe row he takes once drained, with this health.
inline constexpr std::size_t kDrainedRow = 6;
inline constexpr std::int16_t kDrainedHealth = 7000;

// The def's set-up: the slot placed, the first act, the camera, the first code of the
// normal list and form 0. A def without his system stops the program.
Boss setup(BattleCtx& ctx, const ps2f::Vec4& placement, const ps2f::Vec4& rotation, const ps2f::Vec4& aim,
           const BossDef* def = nullptr);
// The def's shim: the new slot's position, the starter's vector and the encounter's.
Boss setup_from(BattleCtx& ctx, const BossSetUpArgs& args);

// The code at the position, his own or the shared interpreter's; the next position.
std::int32_t pattern_step(KormatState& state, BossPart& part, BattleCtx& ctx, boss::PatternList codes,
                          std::int32_t position);
// The list of the part's pattern set (1 normal, 2 super, 3 epitaph) resumed.
std::int32_t restart_pattern(KormatState& state, BossPart& part, BattleCtx& ctx);

// The second phase: the super list from its start.
void enter_super(BossPart& part, KormatState& state, BattleCtx& ctx);
// The drained phase: act 12, foe row 6 with 7000 health, the epitaph list, the reserved
// object gone.
void enter_drained(BossPart& part, KormatState& state, BattleCtx& ctx);
// The form and, for a row inside the table, its row and its battle block.
void load_form(KormatState& state, BattleCtx& ctx, std::uint32_t form);

// The part's view from in front of his target, looking back past it, for his casts.
void aim_view(BossPart& part, BattleCtx& ctx);

// Phase 1.
void run_act(KormatState& state, BossPart& part, BossSystems& others, BattleCtx& ctx);
// The kind-13 entry of the def's type-11 steps.
void system_step(KormatState& state, std::uint8_t phase, BossPart& part, BossSystems& others, BattleCtx& ctx);

}  // namespace tovel::battle::kormat
