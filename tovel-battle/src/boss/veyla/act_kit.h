/*
 * Provides the small inline helpers that Veyla's act handlers build on, so that changes which
 * belong together are made in one call. An attack is framed by begin_attack and end_attack, which
 * switch hits through hits_off and hits_on. The tint pair shares system.tint, where the start
 * notes whether there is anything to end. Angles, speeds and fades are float bit patterns in
 * 32-bit integers, so they must go through the ps2f functions and not plain operators.
 */
#pragma once
// The short forms Veyla's act handlers share: resuming, the wait lists, hits off and on,
// her attacks' opening and closing, her tint and the shake in view.
#include "boss/boss_detail.h"
#include "boss/veyla/detail.h"
#include "tovel/battle/scene.h"
#include "tovel/data/fatal.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle::veyla::detail {

using boss_detail::bits;

inline constexpr std::uint32_t kPi = 0x40490FDBu, kTwoPi = 0x40C90FDBu, kHalfPi = boss_detail::kHalfPi;
inline constexpr std::uint32_t kNegPi = 0xC0490FDBu, kThirdPi = 0x3F860A92u, kFifteenthPi = 0x3DD67C8Bu;
inline constexpr std::uint32_t kShake = bits(35.0f), kStormHeight = bits(550.0f);
inline constexpr std::uint32_t kLeapSpeed = bits(50.0f), kCircleSpeed = bits(30.0f), kRushSpeed = bits(100.0f);
inline constexpr std::uint32_t kZigzagSpeed = bits(150.0f), kArrived = bits(200.0f), kRushNear = bits(300.0f);
// Ninety steps of the first take a fade from full to nothing; fifteen of the second bring it back.
inline constexpr std::uint32_t kFadeOut = bits(1.0f / 90.0f), kFadeIn = bits(1.0f / 15.0f);
inline constexpr std::int32_t kDark = 0x64000000, kPink = 0x64FF7FFF;
// The cast is needed because this value does not fit a signed 32-bit literal. kPaleWave has the
// same lower three bytes with a top byte of zero.
inline constexpr std::int32_t kWaveColour = static_cast<std::int32_t>(0x80E0FFFFu);
inline constexpr std::int32_t kPaleWave = 0x00E0FFFF;
// An empty slot gives false, and the test order keeps it from being dereferenced.
inline bool present_listed(BattleCtx& ctx, std::optional<Slot> t) { return t && ctx.scene->contains(*t); }
inline ps2f::Vec4 raised(ps2f::Vec4 p, std::uint32_t z) {
  p.z = ps2f::add(p.z, z);
  return p;
}
// Replaces the height where raised adds to it: from z 200, a value of 550 gives 550 here and 750
// there.
inline ps2f::Vec4 at_height(ps2f::Vec4 p, std::uint32_t z) {
  p.z = z;
  return p;
}
inline void resume(VeylaSystem& system, BossPart& part, BattleCtx& ctx) { (void)restart_pattern(system, part, ctx); }
// The list exists only during this call and the position returned is dropped.
inline void wait_list(VeylaSystem& system, BossPart& part, BattleCtx& ctx, std::int32_t w) {
  const std::int32_t list[] = {2, w, 0, 0, -1};
  (void)pattern_step(system, part, ctx, list, 0);
}
inline void hits_on(BossPart& part, BattleCtx& ctx) {
  part.enable_hits(ctx);
  ctx.push_command(cmd::Kind8{0});
}
inline void hits_off(BossPart& part, BattleCtx& ctx) {
  part.disable_hits(ctx);
  ctx.push_command(cmd::Kind8{1});
}
inline void begin_attack(BossPart& part, BattleCtx& ctx) {
  boss::leave_field(part, ctx, 1);
  hits_off(part, ctx);
}
inline void end_attack(BossPart& part, BattleCtx& ctx) {
  // The defeat fields are reset before hits are switched on again.
  part.defeated = 0;
  part.defeat_state = -1;
  hits_on(part, ctx);
}
inline void tint_on(VeylaSystem& system, BossPart& part, BattleCtx& ctx, std::int32_t colour, std::uint32_t length) {
  if (part.tint_switch != 0) {
    ctx.push_command(cmd::TintStart{colour, 15, 15, length});
    system.tint = 0;
  } else {
    system.tint = -1;
  }
}
// Because tint is left at -1, a second call sends no command.
inline void tint_off(VeylaSystem& system, BossPart& part, BattleCtx& ctx, std::int32_t colour = kDark) {
  if (system.tint >= 0 && system.tint <= 3 && part.tint_switch != 0) ctx.push_command(cmd::TintEnd{colour, 15});
  system.tint = -1;
}
inline void shake_in_view(BossPart& part, BattleCtx& ctx) {
  if (ctx.in_boss_view(me(ctx).pos)) part.shake_even(ctx, kShake);
}
// Stops the program if no wave is found, so callers can use the reference without a check.
inline Motion& wave_of(BossSystems& others) {
  Motion* wave = boss::find_wave(others);
  if (wave == nullptr) tovel::fatal("Veyla's def has a wave");
  return *wave;
}
// The high word is widened before the shift, as shifting a 32-bit value by 32 is undefined;
// pair(1, 2) gives 0x200000001.
inline std::uint64_t pair(std::uint32_t lo, std::uint32_t hi) { return std::uint64_t{lo} | std::uint64_t{hi} << 32; }
// Her attacks, beside the moves of the act machine.
void storm(VeylaSystem& s, BossPart& part, BattleCtx& ctx);
void wave(VeylaSystem& s, BossPart& part, BossSystems& others, BattleCtx& ctx);
void embrace(VeylaSystem& s, BossPart& part, BattleCtx& ctx);
void second_wave(BossPart& part, BossSystems& others, BattleCtx& ctx);
void spell(VeylaSystem& s, BossPart& part, BattleCtx& ctx);
void seize(VeylaSystem& s, BossPart& part, BattleCtx& ctx);
void chosen_spell(VeylaSystem& s, BossPart& part, BattleCtx& ctx);

}  // namespace tovel::battle::veyla::detail
