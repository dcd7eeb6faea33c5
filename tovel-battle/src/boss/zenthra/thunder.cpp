// Zenthra's thunder strikes: the strike's construction, its regeneration every frame and
// its pool step; and what act 6 builds them with: the storm's record by fight and
// variant, the strike started as a pool object, the countdown of flashes and the
// distance the camera pulls back to.
#include "tovel/battle/boss/zenthra/thunder.h"

#include <array>
#include <climits>
#include <cstdlib>
#include <span>

#include "boss/zenthra/attack_detail.h"
#include "tovel/battle/boss/ctx.h"
#include "tovel/battle/boss/zenthra/effect_codes.h"
#include "tovel/battle/scene.h"
#include "tovel/data/fatal.h"

namespace tovel::battle::zenthra::thunder {
namespace {

using attack::bits;
using attack::draw_times;
using ps2f::Mat4;
using ps2f::Vec4;

constexpr std::uint32_t kNinetieth = 0x3A91A2B4u;  // the single nearest 1/900
constexpr std::uint32_t kThunderSegment = 0x43480000u;  // 200.0
constexpr std::uint32_t kThunderStartCode = 2064, kThunderEndCode = 2577;
// Seventeen segments after the first at most.
constexpr std::size_t kThunderMostSegments = 18;

// |r remainder m|, the remainder keeping r's sign; 0 for a modulus of 0.
std::int32_t thunder_remainder(std::int32_t r, std::int32_t m) {
  if (m == 0 || (r == INT_MIN && m == -1)) return 0;
  return std::abs(r % m);
}


// A zero-exponent pattern as +0, and a sine turned negative the way the rotations take it.
constexpr std::uint32_t flush(std::uint32_t x) { return (x & 0x7F800000u) != 0 ? x : 0; }
constexpr std::uint32_t negated(std::uint32_t x) { return (x & 0x7F800000u) != 0 ? x ^ 0x80000000u : 0; }
std::uint32_t product(std::uint32_t a, std::uint32_t b) { return flush(ps2f::mul(a, b)); }

}  // namespace

// The shape diag(width, length, width, 1.0) turned about x by the tilt, then about z by
// the yaw, then moved to `at`. Most of the rotations' entries are +0 or 1.0, and in these
// rows every zero term meets a lane of another product or a +0, so each entry is one or
// two products, a zero of them +0: the bits of the full rotations at a fraction of the
// work (a storm turns about 200 segments a frame).
Mat4 segment_matrix(std::uint32_t width, std::uint32_t length, const ps2f::SinCos& tilt, const ps2f::SinCos& yaw,
                    const Vec4& at) {
  const std::uint32_t ct = flush(tilt.cos), st = flush(tilt.sin), nst = negated(tilt.sin);
  const std::uint32_t cy = flush(yaw.cos), sy = flush(yaw.sin), nsy = negated(yaw.sin);
  const std::uint32_t w = flush(width);
  // The tilt's rows 1 and 2 (row 0 keeps the width, row 3 stays).
  const std::uint32_t a11 = product(ct, length), a12 = product(st, length);
  const std::uint32_t a21 = product(nst, w), a22 = product(ct, w);
  Mat4 m;
  m[0] = {product(cy, w), product(sy, w), 0, 0};
  m[1] = {product(nsy, a11), product(cy, a11), a12, 0};
  m[2] = {product(nsy, a21), product(cy, a21), a22, 0};
  m[3] = {ps2f::add(0, at.x), ps2f::add(0, at.y), ps2f::add(0, at.z), ps2f::kOne};
  return m;
}

// The identity turned as above applied to (0, segment length, 0, 1.0): row 1 of the turn
// times the length, a zero lane +0.
Vec4 segment_step(const ps2f::SinCos& tilt, const ps2f::SinCos& yaw) {
  const std::uint32_t ct = flush(tilt.cos), st = flush(tilt.sin);
  const std::uint32_t cy = flush(yaw.cos), nsy = negated(yaw.sin);
  return {product(product(nsy, ct), kThunderSegment), product(product(cy, ct), kThunderSegment),
          product(st, kThunderSegment), ps2f::kOne};
}

bool Thunder::same(const PoolState& other) const {
  const auto* o = dynamic_cast<const Thunder*>(&other);
  return o != nullptr && static_cast<const ThunderWords&>(*this) == static_cast<const ThunderWords&>(*o);
}

void Thunder::append_words(std::vector<std::uint32_t>& out) const {
  out.push_back(static_cast<std::uint32_t>(segments.size()));
  for (const Mat4& m : segments) attack::put_vec(out, m[3]);
  attack::put_vec(out, position);
  out.insert(out.end(), {static_cast<std::uint32_t>(frame), static_cast<std::uint32_t>(life), start_flag, end_flag, done});
}

Thunder make(Rand& rand, const ps2f::Vec4& position, std::int32_t life, std::int32_t ring_radius, std::int32_t bolts,
             const ThunderConfig& config) {
  Thunder t;
  const auto n = static_cast<std::size_t>(bolts < 0 ? 0 : bolts);
  // 1. Ten to seventeen segments after the first.
  t.segment_counts.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    t.segment_counts.push_back(static_cast<std::int16_t>(thunder_remainder(attack::signed_draw(rand), 8) + 10));
  }
  // 2.
  const double tenth = static_cast<double>(static_cast<float>(ring_radius / 10));
  t.bolt_starts.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Mat4 m = Mat4::rotate_z(Mat4::identity(), draw_times(rand, std::bit_cast<float>(attack::kPi)));
    const std::uint32_t d = ps2f::sub(ps2f::from_i32(ring_radius), draw_times(rand, tenth));
    t.bolt_starts.push_back(boss_detail::add_xyz(position, Mat4::apply(m, {0, d, 0, ps2f::kOne})));
  }
  // 3.
  t.position = position;
  t.first_offset = {0, 0, 0, 0};
  t.jitter_x = config.jitter_x;
  t.jitter_y = config.jitter_y;
  t.jitter_z = config.jitter_z;
  t.spare = config.spare;
  t.ring_radius = ring_radius;
  t.reserved = config.reserved;
  t.tilt_base = config.tilt_base;
  t.tilt_range = config.tilt_range;
  t.width_base = config.width_base;
  t.width_modulus = config.width_modulus;
  t.life = life;
  t.start_flag = t.end_flag = config.effect_flag;
  return t;
}

bool update(Thunder& t, Rand& rand) {
  // 1.
  if (t.start_flag != 0) {
    t.position = boss_detail::add_xyz(t.position, t.first_offset);
    t.start_flag = 0;
  }
  // 2. and 3.
  const std::uint32_t s = ps2f::mul(kNinetieth, kThunderSegment);
  const double pi = std::bit_cast<float>(attack::kPi);
  t.segments.clear();
  // 4. Every draw of a bolt comes before its matrices, so the turns' sines and cosines
  // are worked out together, once for the segment and its tip.
  for (std::size_t b = 0; b < t.bolt_starts.size(); ++b) {
    const std::int32_t w = t.width_base + thunder_remainder(attack::signed_draw(rand), t.width_modulus);
    const std::uint32_t width = ps2f::from_i32(w);
    (void)rand.next_u32();
    (void)rand.next_u32();
    const auto segments = static_cast<std::size_t>(t.segment_counts[b]) + 1;
    if (t.segment_counts[b] < 0 || segments > kThunderMostSegments) tovel::fatal("a bolt of more segments than a strike makes");
    // Yaw then tilt of each segment; the first pair's draws come before the jitter.
    std::array<std::uint32_t, 2 * kThunderMostSegments> angles{};
    std::array<ps2f::SinCos, 2 * kThunderMostSegments> turns{};
    angles[0] = draw_times(rand, pi);
    angles[1] = ps2f::add(t.tilt_base, ps2f::abs(attack::draw_times_bits(rand, t.tilt_range)));
    Vec4 p = t.bolt_starts[b];
    p.x = ps2f::add(p.x, attack::draw_times_bits(rand, t.jitter_x));
    p.y = ps2f::add(p.y, attack::draw_times_bits(rand, t.jitter_y));
    p.z = ps2f::add(p.z, attack::draw_times_bits(rand, t.jitter_z));
    for (std::size_t k = 1; k < segments; ++k) {
      angles[2 * k] = draw_times(rand, pi);
      angles[2 * k + 1] = ps2f::add(t.tilt_base, ps2f::abs(attack::draw_times_bits(rand, t.tilt_range)));
    }
    ps2f::sin_cos_each(std::span(angles).first(2 * segments), std::span(turns).first(2 * segments));
    Vec4 end = p;
    for (std::size_t k = 0; k < segments; ++k) {
      const ps2f::SinCos& yaw = turns[2 * k];
      const ps2f::SinCos& tilt = turns[2 * k + 1];
      t.segments.push_back(segment_matrix(width, s, tilt, yaw, end));
      end = boss_detail::add_xyz(end, segment_step(tilt, yaw));
    }
  }
  // 5.
  const std::int32_t n = t.frame;
  t.frame = n + 1;
  if (n == t.life) t.done = 1;
  return n != t.life;
}

bool step_object(Thunder& t, BattleCtx& ctx) {
  const bool started = t.start_flag != 0;
  const bool alive = update(t, ctx.random());
  if (started) ctx.start_effect(kThunderStartCode, EffectPlacement::at(t.position), EffectKey{});
  if (t.end_flag != 0 && !alive) ctx.start_effect(kThunderEndCode, EffectPlacement::at(t.position), EffectKey{});
  return alive;
}

}  // namespace tovel::battle::zenthra::thunder

namespace tovel::battle::zenthra {
namespace {

using attack::bits;

struct StormRow {
  float jx, jy, jz, spare, tilt_range;
  std::int32_t width_base, width_modulus;
  std::uint8_t effect_flag;
  std::int32_t length, radius;
  std::int16_t bolts;
};
constexpr float kStormPi = 3.14159274f;
// Fight 2, then fights 3 and 4; variants 0 to 2.
constexpr std::array<std::array<StormRow, 3>, 2> kStormRows{{
    {{{50, 50, 50, 0.5f, 1.0f, 1, 4, 1, 90, 100, 3},
      {20, 30, 50, 1.0f, kStormPi, 2, 5, 1, 90, 550, 4},
      {50, 50, 50, 1.0f, kStormPi, 3, 10, 1, 120, 450, 15}}},
    {{{0, 0, 50, 0.8f, kStormPi, 1, 4, 0, 90, 500, 4},
      {100, 100, 50, 0.2f, kStormPi, 2, 5, 1, 90, 400, 10},
      {50, 50, 50, 1.0f, kStormPi, 3, 10, 1, 120, 350, 15}}},
}};

}  // namespace

StormConfig storm_config(std::uint8_t fight, std::uint8_t variant) {
  StormConfig c;
  c.variant = variant;
  c.member = {bits(10.0f), bits(10.0f), bits(10.0f), bits(0.5f), bits(0.5f), bits(0.9f), 2, 3, 1, 0};
  if (fight == 0 || variant > 2) return c;
  const StormRow& r = kStormRows[fight == 1 ? 0 : 1][variant];
  c.length = r.length;
  c.big = {bits(r.jx), bits(r.jy), bits(r.jz), bits(r.spare), 0, bits(r.tilt_range), r.width_base, r.width_modulus, 1,
           r.effect_flag};
  c.big_radius = r.radius;
  c.big_bolts = r.bolts;
  return c;
}

std::int32_t thunder_at(BossPart& part, BattleCtx& ctx, const ps2f::Vec4& point, const StrikeSize& size,
                        const thunder::ThunderConfig& config, std::optional<ps2f::Vec4> first_offset) {
  auto t = std::make_unique<thunder::Thunder>(
      thunder::make(ctx.random(), point, size.length, size.radius, size.bolts, config));
  if (first_offset) t->first_offset = *first_offset;
  PoolBlueprint blueprint = PoolBlueprint::of_type(thunder::kObjectKind);
  blueprint.bytes[1] = static_cast<std::uint8_t>(size.bolts);
  return part.pool.spawn(ctx, thunder::kStateKind, blueprint, std::move(t), point, {0, 0, 0, ps2f::kOne});
}

bool flash_countdown(BossPart& part, std::uint8_t fight, BattleCtx& ctx) {
  const std::uint16_t c = part.act_counter();
  attack::set_counter(part, static_cast<std::uint16_t>(c + 1));
  switch (c) {
    case 9:
      ctx.push_command(cmd::Kind6{10, static_cast<std::int32_t>(0x50FFFFFFu)});
      ctx.push_command(cmd::Cue{41});
      return false;
    case 24: ctx.push_command(cmd::Kind6{2, static_cast<std::int32_t>(0x60FFFFFFu)}); return false;
    case 29: ctx.push_command(cmd::Kind6{10, static_cast<std::int32_t>(0x30FFFFFFu)}); return false;
    case 49:
      ctx.push_command(cmd::Kind6{6, static_cast<std::int32_t>(0x50FFFFFFu)});
      if (fight >= 2) ctx.push_command(cmd::Cue{41});
      return false;
    case 79:
      ctx.push_command(cmd::Kind6{5, static_cast<std::int32_t>(0x60FFFFFFu)});
      attack::set_counter(part, 0);
      return true;
    default: return false;
  }
}

std::uint32_t distance_plus(BattleCtx& ctx, Slot slot, const ps2f::Vec4& point, std::uint32_t a) {
  return ps2f::add(a, ctx.distance_2d(point, ctx.scene->at(slot).pos));
}

}  // namespace tovel::battle::zenthra
