#pragma once
// What Kormat's set-up, phases and act machine share: his slot, his pattern owner and the
// short forms of his acts (the wait lists, engaging and releasing, hits off and on, the
// tint, the party mask and the wave layer).
#include <cstdint>
#include <optional>

#include "boss/boss_detail.h"
#include "tovel/battle/boss/arena.h"
#include "tovel/battle/boss/kormat.h"
#include "tovel/battle/scene.h"
#include "tovel/data/fatal.h"

namespace tovel::battle::kormat::detail {

inline constexpr std::uint16_t kHeld = 3;
inline constexpr std::uint32_t kReach = boss_detail::bits(999999.0f);
inline constexpr std::int32_t kDark = 0x64000000;

inline Chara& me(BattleCtx& ctx) { return ctx.scene->at(ctx.current); }

// His pattern owner: his own step and resume for the shared interpreter.
using Owner = boss::FightOwner<KormatState, pattern_step, restart_pattern>;

inline void resume(KormatState& state, BossPart& part, BattleCtx& ctx) { (void)restart_pattern(state, part, ctx); }
// No good target: 30 frames, or for good while the whole party is down.
inline void wait_for_good(KormatState& state, BossPart& part, BattleCtx& ctx) {
  (void)pattern_step(state, part, ctx, boss::kWaitForGood, 0);
}
// choose(m): the target the mode picks, kept as his; whether it is good.
inline bool choose(BossPart& part, BattleCtx& ctx, std::int32_t mode) {
  part.retarget(ctx, mode);
  return ctx.target_alive(me(ctx).target);
}
inline bool target_good(BattleCtx& ctx) { return ctx.target_alive(me(ctx).target); }
inline void hits_on(BossPart& part, BattleCtx& ctx) {
  part.enable_hits(ctx);
  ctx.push_command(cmd::Kind8{0});
}
inline void hits_off(BossPart& part, BattleCtx& ctx) {
  part.disable_hits(ctx);
  ctx.push_command(cmd::Kind8{1});
}
// The attack's end as the state report sees it; the report's flag stays.
inline void release(BossPart& part) {
  part.defeated = 0;
  part.defeat_state = -1;
}
inline void tint_start(KormatState& state, BossPart& part, BattleCtx& ctx, std::int32_t a, std::int32_t b,
                       std::uint32_t n) {
  if (part.tint_switch == 1) {
    ctx.push_command(cmd::TintStart{kDark, a, b, n});
    state.tint = 0;
  } else {
    state.tint = -1;
  }
}
inline void tint_end(KormatState& state, BossPart& part, BattleCtx& ctx, std::int32_t a) {
  const std::int32_t w = state.tint;
  state.tint = -1;
  if (static_cast<std::uint32_t>(w) <= 3 && part.tint_switch != 0) ctx.push_command(cmd::TintEnd{kDark, a});
}
// The bit of the party position his target holds; bit 31 without a target or a match.
inline std::int32_t party_mask(BattleCtx& ctx) {
  const std::optional<Slot> t = me(ctx).target;
  return t ? boss::member_bit(ctx, *t) : std::int32_t{1} << 31;
}
// The part's clip has ended, or there is none: an act table without a clip for the act
// leaves nothing to wait for.
inline bool clip_over(const BossPart& part) { return part.motion_ended != 0 || !part.motion.name; }
inline bool no_camera(const BossPart& part) { return part.view.camera_state == kNoCamera; }
inline Motion& wave_of(BossSystems& others) {
  Motion* wave = boss::find_wave(others);
  if (wave == nullptr) tovel::fatal("Kormat's def has a wave");
  return *wave;
}

// His attacks, beside the moves of the act machine.
void wave(KormatState& state, BossPart& part, BossSystems& others, BattleCtx& ctx);
void second_wave(KormatState& state, BossPart& part, BossSystems& others, BattleCtx& ctx);
void seal(KormatState& state, BossPart& part, BattleCtx& ctx);
void ring(KormatState& state, BossPart& part, BattleCtx& ctx);
void form_change(KormatState& state, BossPart& part, BattleCtx& ctx);
void chant(KormatState& state, BossPart& part, BattleCtx& ctx);
void spell(KormatState& state, BossPart& part, BattleCtx& ctx);
void curse(KormatState& state, BossPart& part, BattleCtx& ctx);

// A draw of the battle's random source read as a signed word.
inline std::int32_t draw(BattleCtx& ctx) { return static_cast<std::int32_t>(ctx.random().next_u32()); }

}  // namespace tovel::battle::kormat::detail
