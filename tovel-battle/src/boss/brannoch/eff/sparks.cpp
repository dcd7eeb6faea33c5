// Brannoch's spark field: sparks scattered within 400.0 of a point start far under the
// ground and rise one after another; each that breaks the surface bursts, turns to face
// a random way and fades over fifteen frames, while the field crackles every twelve
// frames once its first second has passed.
#include <array>
#include <cstdint>
#include <vector>

#include "boss/brannoch/eff/draws.h"
#include "tovel/battle/boss/brannoch/eff.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle::brannoch::eff {

namespace {

using detail::draw;
using detail::f32;
using ps2f::Mat4;
using ps2f::Vec4;

constexpr std::uint32_t kReach = f32(400.0f), kDepth = f32(-1000.0f), kSurface = f32(-100.0f);
// The climb from kDepth to kSurface is 900.0, so at about 33.3 a step a spark needs about 27 steps
// to come up.
constexpr std::uint32_t kRise = 0x42055555u;  // 100.0 / 3.0, 33.333332
constexpr std::uint32_t kScaleSpread = f32(0.5f), kSizeBase = f32(50.0f), kSizeSpread = f32(100.0f);
constexpr std::uint32_t kBurstSize = f32(10.0f);
constexpr std::uint32_t kNegHalfPi = 0xBFC90FDBu;
constexpr std::uint32_t kBurstEffect = 0, kTurnEffect = 2;
constexpr std::int32_t kCrackleCue = 56, kFirstCrackle = 29, kCrackleEvery = 12;

void burst(const Spark& s, Host& host) {
  const Vec4& p = s.position;
  const std::array<std::uint32_t, 9> flash{kBurstSize, p.x, p.y, p.z, p.w, 0, 0, 0, ps2f::kOne};
  host.push_command(detail::effect_words(kBurstEffect, flash));
  // Bursts draw from the same generator as the crackle in step_sparks, so the order in which
  // sparks surface shapes the random sequence that follows.
  const std::uint32_t facing = draw(host.rand(), detail::kPi);
  const std::array<std::uint32_t, 8> turn{p.x, p.y, p.z, p.w, angle_to_radians(-16384), 0, facing, ps2f::kOne};
  host.push_command(detail::effect_words(kTurnEffect, turn));
}

void step_spark(Spark& s, Host& host) {
  // Taken before the switch, so previous and previous_alpha hold the last step's values whichever
  // branch runs.
  s.previous = s.position;
  s.previous_alpha = s.alpha;
  switch (s.state) {
    case SparkState::waiting:
      // The test comes before the decrement: a delay of 15 passes fifteen calls, turns to rising
      // on the sixteenth and is left at -1. The climb itself starts one call later.
      if (s.delay-- == 0) s.state = SparkState::rising;
      return;
    case SparkState::rising:
      s.position.z = ps2f::add(s.position.z, kRise);
      if (ps2f::le(s.position.z, kSurface)) return;
      // A step can overshoot the surface, so the height is set back before burst copies the
      // position into its two effects.
      s.position.z = kSurface;
      s.state = SparkState::fading;
      burst(s, host);
      return;
    case SparkState::fading:
      s.alpha = ps2f::sub(s.alpha, detail::kFadeStep);
      if (ps2f::lt(s.alpha, 0)) {
        s.alpha = 0;
        s.state = SparkState::finished;
      }
      return;
    case SparkState::finished:
      return;
  }
}

}  // namespace

SparkField make_sparks(Host& host, const Vec4& centre, std::int32_t count) {
  SparkField field;
  Rand& rand = host.rand();
  // A zero or negative count gives an empty field, for which step_sparks answers false on its
  // first call.
  const std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0;
  field.sparks.resize(n);
  const Mat4 forward = Mat4::rotate_z(Mat4::identity(), kNegHalfPi);
  for (std::size_t i = 0; i < n; ++i) {
    Spark& s = field.sparks[i];
    // The draws run in a fixed order: reach, heading, scale and angle for a spark, then first and
    // second after the loop. Reordering them gives a different field from the same generator
    // state.
    const std::uint32_t r = draw(rand, kReach);
    const Mat4 m = Mat4::rotate_z(forward, draw(rand, detail::kPi));
    s.position = detail::moved(centre, Mat4::apply(m, {r, 0, 0, ps2f::kOne}));
    s.position.z = kDepth;
    s.scale = ps2f::add(ps2f::kOne, draw(rand, kScaleSpread));
    s.angle = draw(rand, detail::kPi);
    s.previous = s.position;
    // Integer division spreads the starts, five frames to four sparks: i of 0, 1, 2, 3, 4 gives
    // 15, 16, 17, 18, 20, and i of 127 gives 173.
    s.delay = 15 + static_cast<std::int32_t>(5 * i / 4);
  }
  field.first = ps2f::add(kSizeBase, draw(rand, kSizeSpread));
  field.second = ps2f::add(kSizeBase, draw(rand, kSizeSpread));
  return field;
}

bool step_sparks(SparkField& field, Host& host) {
  for (Spark& s : field.sparks) step_spark(s, host);
  const std::int32_t c = field.frames++;
  // c starts at 0, so the crackles fall at c = 35, 47, 59 and so on; c = 11 and c = 23 also fit
  // the twelve but are held back by kFirstCrackle.
  if (c > kFirstCrackle && (c + 1) % kCrackleEvery == 0) {
    const std::uint32_t d = host.rand().next_u32();
    // |d| of the signed value, taken in unsigned so the most negative one stays defined.
    const std::uint32_t magnitude = (d & 0x80000000u) != 0 ? 0u - d : d;
    // The low three bits give a byte from 60 to 67: d = 0xFFFFFFFD is -3, its magnitude 3, the
    // byte 63.
    host.push_command(cmd::CueByte{kCrackleCue, static_cast<std::uint8_t>((magnitude & 7u) + 60u)});
  }
  for (const Spark& s : field.sparks)
    if (s.state != SparkState::finished) return true;
  return false;
}

bool SparkField::same(const PoolState& other) const {
  const auto* o = dynamic_cast<const SparkField*>(&other);
  return o != nullptr && o->sparks == sparks && o->first == first && o->zero == zero && o->second == second &&
         o->one == one && o->frames == frames;
}

void SparkField::append_words(std::vector<std::uint32_t>& out) const {
  const auto put = [&](const Vec4& v) { out.insert(out.end(), {v.x, v.y, v.z, v.w}); };
  // A spark takes fifteen words and the field five more at the end. The number of sparks is not
  // written, and a delay of -1 goes out as 0xFFFFFFFF.
  for (const Spark& s : sparks) {
    put(s.position);
    out.insert(out.end(), {s.angle, s.one});
    put(s.previous);
    out.insert(out.end(), {s.scale, s.alpha, static_cast<std::uint32_t>(s.delay), static_cast<std::uint32_t>(s.state),
                           s.previous_alpha});
  }
  out.insert(out.end(), {first, zero, second, one, static_cast<std::uint32_t>(frames)});
}

}  // namespace tovel::battle::brannoch::eff
