#pragma once
// What Brannoch's set-up, phases and act machine share.
#include <optional>

#include "boss/boss_detail.h"
#include "tovel/battle/boss/brannoch.h"
#include "tovel/battle/scene.h"
#include "tovel/data/fatal.h"

namespace tovel::battle::brannoch::detail {

inline constexpr std::uint32_t kReach = boss_detail::bits(999999.0f);
inline constexpr std::uint16_t kHeld = 3;
// The great attack alone, run when a prediction waits for it.
inline constexpr std::int32_t kGreatAttack[] = {15, 0, 0, 0, -1};

inline Chara& me(BattleCtx& ctx) { return ctx.scene->at(ctx.current); }

inline Motion& wave_of(BossSystems& others) {
  Motion* wave = boss::find_wave(others);
  if (wave == nullptr) tovel::fatal("Brannoch's def has a wave");
  return *wave;
}

// The list of a pattern set: 1 normal, 2 super, 3 epitaph; none for another.
boss::PatternList list_of(const BattleCtx& ctx, std::uint8_t set);
// A new list: the great attack first while a prediction waits in the first phase, else
// the list from its start with the prediction dropped.
void start_list(BrannochState& state, BossPart& part, BattleCtx& ctx, std::uint8_t set);

// Camera script: the third preset at the eye, looking at the point; camera back: the
// fight's own preset again.
void camera_script(BattleCtx& ctx, const ps2f::Vec4& eye, const ps2f::Vec4& look_at);
void camera_back(BattleCtx& ctx);
// Hold on: hits off and the body out of the fight, with the defeat flag given.
void hold_on(BossPart& part, BattleCtx& ctx, std::int32_t flag);
// Tint start: the dark tint of the length while the tint switch is set.
void tint_start(BrannochState& state, BossPart& part, BattleCtx& ctx, std::uint32_t length);
// Tint end: the closing command owed since a tint start, then none owed.
void tint_end(BrannochState& state, BossPart& part, BattleCtx& ctx);
// Hold off: hits back on and the body no longer out of the fight.
void hold_off(BossPart& part, BattleCtx& ctx);
// Act 5.
void great_attack(BrannochState& state, BossPart& part, BattleCtx& ctx);
// Acts 3, 6, 24 and 25.
void prediction(BrannochState& state, BossPart& part, BattleCtx& ctx);
void curse(BrannochState& state, BossPart& part, BattleCtx& ctx);
void random_skill(BrannochState& state, BossPart& part, BattleCtx& ctx);
void spell(BrannochState& state, BossPart& part, BattleCtx& ctx);
// Acts 7, 16, 18, 21 and 22.
void charge(BrannochState& state, BossPart& part, BattleCtx& ctx);
void walk(BrannochState& state, BossPart& part, BattleCtx& ctx);
void rush(BrannochState& state, BossPart& part, BattleCtx& ctx);
void leap(BrannochState& state, BossPart& part, BattleCtx& ctx);
void spin_shots(BrannochState& state, BossPart& part, BattleCtx& ctx);
// The frames act 25's spell holds him: the table's four spells, none for any other.
std::optional<std::uint16_t> spell_frames(std::int32_t skill);
// An unlisted spell lets him go once his slot runs no skill, and at the latest after this.
inline constexpr std::uint16_t kLongestSpell = 150;

}  // namespace tovel::battle::brannoch::detail
