/*
 * Advances a shot by one step, either in flight or as a burst, and returns false once it is over.
 * In flight it draws the body, casts a ray from its start to its present place, marks a hit and
 * moves on by its velocity. A burst grows and fades in place, throwing sparks at random intervals.
 * Nothing here changes the mode, so a hit ends the flight without starting a burst itself.
 */
#include "tovel/battle/boss/shot.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include "tovel/battle/battle_world.h"
#include "tovel/battle/boss/ctx.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/fatal.h"
#include "tovel/data/libm.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle {
namespace {

// A fade of 1.0 runs out in about 30 steps, in which the size grows by about 100.
constexpr std::uint32_t kGrowth = 0x40555555u;  // 3.3333333
constexpr std::uint32_t kFadeStep = 0x3D088889u;  // 0.033333335
constexpr std::int32_t kSparks = 8;

// Packs eight 32-bit words: position at bytes 0 to 15, then a, b and flag at 16, 20 and 24, with
// the last word zero.
void push_shot_effect(BattleCtx& ctx, std::int32_t variant, const ps2f::Vec4& at, std::uint32_t a, std::uint32_t b,
                      std::uint32_t flag) {
  std::array<std::uint8_t, 32> placement{};
  const std::array<std::uint32_t, 8> words{at.x, at.y, at.z, at.w, a, b, flag, 0};
  std::memcpy(placement.data(), words.data(), placement.size());
  ctx.push_effect9(placement, variant);
}

// r / 2^31 times the factor, formed in double and rounded to single.
double scaled(std::uint32_t draw, double factor) { return static_cast<std::int32_t>(draw) * 0x1p-31 * factor; }
std::uint32_t single(double v) { return std::bit_cast<std::uint32_t>(static_cast<float>(v)); }

void throw_sparks(BattleCtx& ctx, const ps2f::Vec4& centre) {
  Rand& rand = ctx.random();
  for (std::int32_t i = 0; i < kSparks; ++i) {
    // The draw is taken as signed, so 0x40000000 gives 500 and 0x80000000 gives -1000, which fabs
    // turns into 1000. Each spark uses four draws, and their order decides which value gets which
    // number.
    const std::uint32_t distance = single(std::fabs(scaled(rand.next_u32(), 1000.0)));
    const std::uint32_t angle = single(scaled(rand.next_u32(), 3.1415927410125732));
    const ps2f::SinCos turn = ps2f::sin_cos(angle);
    ps2f::Vec4 spark = centre;
    spark.x = ps2f::add(centre.x, ps2f::mul(distance, turn.cos));
    spark.y = ps2f::add(centre.y, ps2f::mul(distance, turn.sin));
    const std::uint32_t outer = single(std::fabs(scaled(rand.next_u32(), 45.0)) + 45.0);
    const std::uint32_t inner = single(std::fabs(scaled(rand.next_u32(), 20.0)) + 1.0);
    push_shot_effect(ctx, kShotSpark, spark, outer, inner, static_cast<std::uint32_t>(i & 1));
  }
}

}  // namespace

bool ShotTask::step(BattleCtx& ctx) {
  if (mode == kBurst) {
    push_shot_effect(ctx, kShotBurst, position, size, fade, 0);
    size = ps2f::add(size, kGrowth);
    fade = ps2f::sub(fade, kFadeStep);
    // A drawn count of 3 gives three quiet steps and sparks on the fourth. The count is drawn
    // before the sparks take their own numbers.
    if (countdown <= 0) {
      countdown = static_cast<std::int32_t>(ctx.random().next_u32() & 15);
      throw_sparks(ctx, position);
    } else {
      --countdown;
    }
    return !ps2f::lt(fade, 0);
  }

  if (ctx.world == nullptr) tovel::fatal("a shot stepped without riv everi's world");
  const ps2f::Vec4 from = ctx.image(start);
  const ps2f::Vec4 toward = ctx.image(aim);
  const std::uint32_t flat = ctx.distance_2d(from, toward);
  const std::uint32_t pitch = libm::atan2f(ps2f::sub(from.z, toward.z), flat);
  push_shot_effect(ctx, kShotBody, position, pitch, heading_quantized(from, toward), 0);

  const ps2f::Vec4 here = ctx.image(position);
  // The ray covers the whole path from the start, not just the last step. A negative reach means
  // nothing was struck.
  const std::uint32_t reach = ctx.world->ray_distance(from, here, kShotHitMask, false);
  const bool hit = !ps2f::lt(reach, 0);
  if (hit) {
    const ps2f::Vec4 along = ps2f::Vec4::normalize3(ps2f::Vec4::sub(here, from));
    ps2f::Vec4 at = from;
    at.x = ps2f::add(from.x, ps2f::mul(along.x, reach));
    at.y = ps2f::add(from.y, ps2f::mul(along.y, reach));
    at.z = ps2f::add(from.z, ps2f::mul(along.z, reach));
    push_shot_effect(ctx, kShotHit, ctx.wrap(at), single(scaled(ctx.random().next_u32(), 3.1415927410125732)), 0, 0);
  }

  // The velocity is added to the imaged position and the sum wrapped back into the field. This
  // happens on the hit step too.
  ps2f::Vec4 moved = here;
  moved.x = ps2f::add(here.x, velocity.x);
  moved.y = ps2f::add(here.y, velocity.y);
  moved.z = ps2f::add(here.z, velocity.z);
  position = ctx.wrap(moved);
  return !hit;
}

}  // namespace tovel::battle
