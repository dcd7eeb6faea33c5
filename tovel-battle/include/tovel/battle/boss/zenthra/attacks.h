#pragma once
// Zenthra's attack acts of the main fight: the figure and its copies (act 3), the three
// lightning bolts (4), the falling stars (5), the thunderstorm (6) and the magic-ball cast
// (20), and the pool pass that steps their objects. Floats are console bits.
#include <array>
#include <cstdint>

#include "tovel/battle/boss/zenthra/magic_ball.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::battle {
struct BattleCtx;
struct BossPart;
class StateHash;
}  // namespace tovel::battle

namespace tovel::battle::zenthra {
struct ZenthraState;
struct ZenthraSystems;

// The attack acts' own words, kept in Zenthra's state.
struct AttackWords {
  ps2f::Vec4 figure_place, figure_angles, side_a, side_b;
  std::array<ps2f::Vec4, 6> strike_points{};
  std::array<ps2f::Vec4, 3> member_points{};
  std::uint32_t bolt_progress = 0, bolt_speed = 0, tail_progress = 0;
  // Once the pool was full at act 20's cast.
  std::uint8_t cast_failed = 0;
  bool operator==(const AttackWords&) const = default;
};
void hash_value(StateHash& h, const AttackWords& w);

// The control points of one stage of the three bolts: rise (1), cross (2) and fall (3).
using BoltCurves = std::array<std::array<ps2f::Vec4, 4>, 3>;
BoltCurves bolts_rise(const ZenthraState& state);
BoltCurves bolts_cross(const ZenthraState& state);
BoltCurves bolts_fall(const ZenthraState& state);

void figure_act(BossPart& part, ZenthraState& state, const ZenthraSystems& systems, BattleCtx& ctx);
void bolts_act(BossPart& part, ZenthraState& state, const ZenthraSystems& systems, BattleCtx& ctx);
void stars_act(BossPart& part, ZenthraState& state, const ZenthraSystems& systems, BattleCtx& ctx);
void storm_act(BossPart& part, ZenthraState& state, const ZenthraSystems& systems, BattleCtx& ctx);
void ball_cast_act(BossPart& part, ZenthraState& state, const ZenthraSystems& systems, BattleCtx& ctx);

// Phase 0 of Zenthra's own system: the stars (kind 1), thunder (2) and magic balls (3) of
// the part's pool stepped with the battle's hosts; the fourth fight's strike runs in
// place of the ball's when given.
void pool_pass(BossPart& part, ZenthraState& state, const ZenthraSystems& systems, BattleCtx& ctx,
               magic_ball::FourthStrike fourth = nullptr);

}  // namespace tovel::battle::zenthra
