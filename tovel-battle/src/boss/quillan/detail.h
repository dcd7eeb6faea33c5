#pragma once
// What Quillan's set-up, word step, words and attacks share.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>

#include "boss/boss_detail.h"
#include "tovel/battle/boss/ctx.h"
#include "tovel/battle/boss/pool.h"
#include "tovel/battle/boss/quillan.h"
#include "tovel/battle/geometry.h"
#include "tovel/battle/scene.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle::quillan::detail {

using boss_detail::bits;
inline constexpr std::uint32_t kPi = 0x40490FDBu, kTwoPi = 0x40C90FDBu, kNegPi = 0xC0490FDBu;
inline constexpr std::uint32_t kThirdPi = 0x3F860A92u;  // 1.0471975
inline constexpr std::uint32_t kNear = bits(500.0f);
inline constexpr std::int32_t kFlashColour = 0x64000000;

inline Chara& me(BattleCtx& ctx) { return ctx.scene->at(ctx.current); }
inline std::int32_t draw(BattleCtx& ctx) { return static_cast<std::int32_t>(ctx.random().next_u32()); }
// d x 2^-31 x s in double precision, stored as a float.
inline std::uint32_t scaled(std::int32_t d, float s) {
  return bits(static_cast<float>(static_cast<double>(d) * 0x1p-31 * static_cast<double>(s)));
}
inline bool present_listed(const BattleCtx& ctx, std::optional<Slot> t) { return t && ctx.scene->contains(*t); }
// The fight's camera is set up: views may be written.
inline bool fight_runs(const BossPart& part) { return part.view.camera_state != kNoCamera; }
inline ps2f::Vec4 point(float x, float y, float z) { return {bits(x), bits(y), bits(z), ps2f::kOne}; }
inline ps2f::Vec4 rz(std::uint32_t angle, const ps2f::Vec4& v) {
  return ps2f::Mat4::apply(ps2f::Mat4::rotate_z(ps2f::Mat4::identity(), angle), v);
}
inline ps2f::Vec4 plus_xyz(const ps2f::Vec4& p, const ps2f::Vec4& d) { return boss_detail::add_xyz(p, d); }

// Busy on and off around what must not be interrupted.
inline void busy_on(BossPart& part, BattleCtx& ctx) {
  part.report_value = ctx.settings.report_word;
  part.defeated = 1;
  part.defeat_state = 1;
}
inline void busy_off(BossPart& part) {
  part.defeated = 0;
  part.defeat_state = -1;
}
// The withdrawn body made hittable again, as the end of an attack does.
void rejoin(BossPart& part, QuillanState& state, BattleCtx& ctx);
// The slot withdrawn when it is hittable and listed.
void withdraw_now(BossPart& part, BattleCtx& ctx);
bool in_arena(const QuillanState& state, BattleCtx& ctx);
// The camera's yaw from the fight's context.
std::uint32_t camera_yaw(BattleCtx& ctx);
// The target's distance from the slot, or 0 without one.
std::uint32_t target_distance(BattleCtx& ctx);
// The mode's script: the pattern in mode 0, the epitaph in mode 1, none otherwise.
std::span<const std::int32_t> script_of(const BattleCtx& ctx, std::int32_t mode);
std::int32_t script_word(const BattleCtx& ctx, std::int32_t mode, std::int32_t position);
// The protect gauge maximum of foe row 1; 0 without the row.
std::int16_t gauge_full(const BattleCtx& ctx);
// A pool blueprint of the type with its words from the first.
PoolBlueprint blueprint(std::uint8_t type, std::initializer_list<std::uint32_t> words);
// Command 22's boss effect: sub-kind 4, a position, the group and its variant.
void push_boss_effect(BattleCtx& ctx, const ps2f::Vec4& at, std::uint8_t group, std::uint8_t variant);
void set_tint(BattleCtx& ctx, std::uint32_t colour);

// Word 19 and word 20, one frame each.
void barrage(BossPart& part, QuillanState& state, BattleCtx& ctx);
void skill_word(BossPart& part, QuillanState& state, BattleCtx& ctx);

}  // namespace tovel::battle::quillan::detail
