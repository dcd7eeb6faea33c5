#pragma once
// What the stardust's gathering, fall, burst and bolts share: the draws, the turns and the
// effect placements.
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "boss/boss_detail.h"
#include "tovel/battle/boss/body.h"
#include "tovel/battle/boss/camera.h"
#include "tovel/battle/boss/ctx.h"
#include "tovel/battle/boss/ulvareth/stardust.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/libm.h"
#include "tovel/data/mt19937.h"

namespace tovel::battle::ulvareth::stardust::detail {

using boss_detail::bits;

inline std::int32_t dust_draw(BattleCtx& ctx) { return static_cast<std::int32_t>(ctx.random().next_u32()); }
// A draw times 2^-31 times the scale, in double precision.
inline std::uint32_t dust_scaled(std::int32_t draw, double scale) {
  return bits(static_cast<float>(static_cast<double>(draw) * 0x1p-31 * scale));
}
inline double dust_pi() { return static_cast<double>(std::bit_cast<float>(boss_detail::kPiBits)); }

// An angle brought back into [-pi, pi].
inline std::uint32_t dust_wrap_angle(std::uint32_t a) {
  constexpr std::uint32_t kTwoPi = 0x40C90FDBu;
  if (ps2f::lt(boss_detail::kPiBits, a)) return ps2f::sub(a, kTwoPi);
  if (ps2f::lt(a, ps2f::neg(boss_detail::kPiBits))) return ps2f::add(a, kTwoPi);
  return a;
}

// The vector (length, 0, 0, 1) turned by -pi/2 about z, pitched about x and turned by the
// heading about z: a step of that length down the pitch along the heading.
inline ps2f::Vec4 dust_along(std::uint32_t length, std::uint32_t pitch, std::uint32_t heading) {
  // The quarter turn's sine and cosine are worked out once: bit for bit the same turn.
  static const ps2f::SinCos kQuarterBack = ps2f::sin_cos(boss_detail::kNegHalfPi);
  ps2f::Mat4 m = ps2f::Mat4::rotate_z_by(ps2f::Mat4::identity(), kQuarterBack);
  m = ps2f::Mat4::rotate_x(m, pitch);
  m = ps2f::Mat4::rotate_z(m, heading);
  return ps2f::Mat4::apply(m, {length, 0, 0, ps2f::kOne});
}

inline std::uint32_t dust_distance_3d(const ps2f::Vec4& a, const ps2f::Vec4& b) {
  const std::uint32_t dx = ps2f::sub(b.x, a.x), dy = ps2f::sub(b.y, a.y), dz = ps2f::sub(b.z, a.z);
  return ps2f::sqrt(ps2f::add(ps2f::add(ps2f::mul(dx, dx), ps2f::mul(dy, dy)), ps2f::mul(dz, dz)));
}

// The pitch from a down to b over their 2-D distance, in [-pi, pi].
inline std::uint32_t dust_pitch(BattleCtx& ctx, const ps2f::Vec4& a, const ps2f::Vec4& b) {
  return dust_wrap_angle(libm::atan2f(ps2f::sub(a.z, b.z), ctx.distance_2d(a, b)));
}

// An effect start of sub-kind 11: the effect, then the words given in order.
inline void dust_effect(BattleCtx& ctx, std::uint32_t effect, std::initializer_list<std::uint32_t> words) {
  std::array<std::uint8_t, 48> out{};
  std::memcpy(out.data(), &effect, 4);
  std::size_t at = 4;
  for (const std::uint32_t w : words) {
    if (at + 4 > 48) break;
    std::memcpy(out.data() + at, &w, 4);
    at += 4;
  }
  ctx.push_effect(out, 0);
}

// The camera may be moved only while the owner's fight runs (it has a camera of its own)
// and its view is fixed; the act that starts the stardust is staged, so its busy flag is
// set all along and tells nothing.
inline bool dust_fight_on(const BossPart& owner) { return owner.view.camera_state != kNoCamera; }
inline bool camera_free(const BossPart& owner) { return dust_fight_on(owner) && owner.view.mode == 5; }
inline void dust_shake(BossPart& owner, BattleCtx& ctx) {
  if (dust_fight_on(owner)) owner.shake_drawn(ctx, bits(50.0f), bits(50.0f), bits(50.0f));
}

// One frame of the shard rain; whether it still runs.
bool step_burst(Burst& burst, BattleCtx& ctx, BossPart& owner);

}  // namespace tovel::battle::ulvareth::stardust::detail
