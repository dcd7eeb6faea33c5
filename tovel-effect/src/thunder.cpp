// Thunder: the bolts, their slots and the schedule-driven thunder element.
#include "tovel/effect/thunder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <span>

#include "kind_common.h"
#include "segment_products.h"
#include "tovel/data/effect_tables.h"
#include "tovel/data/fatal.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/toward_zero.h"
#include "tovel/data/turns_batch.h"
#include "tovel/effect/context.h"
#include "tovel/effect/files.h"
#include "tovel/effect/tasks.h"

namespace tovel::effect {
namespace thunder {
namespace {

constexpr std::uint32_t kSegmentLength = 0x43480000u;  // 200.0
constexpr std::uint32_t kBoltRadius = 0x437A0000u;     // 250.0
constexpr std::uint16_t kBoltLayer = 20;
constexpr float kPi = 3.1415927f;

float real(std::uint32_t v) { return std::bit_cast<float>(v); }
std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// A battle random as the console's library scaled it: r × 2^-31 × s in double, rounded.
float scaled(std::uint32_t r, float s) { return float(double(std::int32_t(r)) * 0x1p-31 * double(s)); }

// A node grows at most this many segments a frame.
constexpr std::size_t kMostSegments = 12;

using segments::clean;
using segments::times;

// A segment's placement and the point where the next one starts, bit for bit the chain the
// console ran: diag(width, per-unit × length, width, 1) turned about x by the tilt, then
// about z by the angle, then put at the point, and the unit turned the same way carrying
// the length on from the point. Each of those diagonal matrices has one number in each of
// rows 0 to 2 and a +0 w lane, and the two turns only multiply or move its entries, never
// adding two numbers: the zero terms always meet a +0 and leave +0 wherever a product has
// a zero exponent. The point's lanes come through a sum with +0, which keeps a number and
// makes a zero-exponent lane +0. The next point's w is never read, so it is not kept.
// Written straight into the draw record: a matrix built on the stack and copied after
// would be read back in wider loads than it was stored in, which stalls every segment.
[[gnu::always_inline]] inline ps2f::Vec4 segment(ps2f::Mat4& m, std::uint32_t width, const ps2f::SinCos& angle, const ps2f::SinCos& tilt,
                   const ps2f::Vec4& at) {
  constexpr std::uint32_t kSign = 0x80000000u;
  constexpr std::uint32_t kStretch = ps2f::mul(segments::kPerUnit, kSegmentLength);
  const std::uint32_t ca = angle.cos, sa = angle.sin, nsa = sa ^ kSign;
  const std::uint32_t ct = tilt.cos, st = tilt.sin;
  const std::uint32_t y1 = times(ct, kStretch), y2 = times(st ^ kSign, width);
  m[0] = {times(ca, width), times(sa, width), 0, 0};
  m[1] = {times(nsa, y1), times(ca, y1), times(st, kStretch), 0};
  m[2] = {times(nsa, y2), times(ca, y2), times(ct, width), 0};
  m[3] = {clean(at.x), clean(at.y), clean(at.z), ps2f::kOne};
  const std::uint32_t ux = times(nsa, ct), uy = times(ca, ct);
  return {ps2f::add(at.x, times(ux, kSegmentLength)), ps2f::add(at.y, times(uy, kSegmentLength)),
          ps2f::add(at.z, times(st, kSegmentLength)), at.w};
}

#if defined(__SSE2__)
// segment in the host's vector lanes, for widths of exponents 70 to 160 or zero: every
// product then has at most three factors below 2^65 (the width, the stretch or length,
// and the turns' sines and cosines, at most 1). A product below the console's range is
// +0 however it is reached, since the later factors are at most 1 and keep it there.
// The products are exact before they are cut, so the host's rounding never reaches them;
// the next point's sums are the host's, in ps2f::TowardZero, which the caller holds, for
// a point `near`: below 2^126 in every lane, where the segments' few steps of at most 200
// keep it under the top binade.
[[gnu::always_inline]] inline bool segment_lanes(ps2f::Mat4& m, std::uint32_t width, const ps2f::SinCos& angle,
                                                const ps2f::SinCos& tilt, ps2f::Vec4& at, bool near) {
  using namespace segments::lanes;
  const std::uint32_t e = (width >> 23) & 0xFFu;
  if ((width & 0x7FFFFFFFu) != 0 && (e < 70 || e > 160)) return false;
  constexpr std::uint32_t kStretch = ps2f::mul(segments::kPerUnit, kSegmentLength);
  const Pair a = wide(angle), t = wide(tilt);  // (sin, cos)
  const Pair w = splat(width), k = splat(kStretch), length = splat(kSegmentLength);
  const Pair none = _mm_setzero_pd(), first = _mm_set_pd(0.0, -0.0);
  // (-sin, cos) of the angle: the console negates a zero too, which the products clean.
  const Pair turned = _mm_xor_pd(a, first);
  // (cos × stretch, -sin × width) of the tilt.
  const Pair y = cleaned(product(_mm_xor_pd(_mm_shuffle_pd(t, t, 1), _mm_set_pd(-0.0, 0.0)), _mm_unpacklo_pd(k, w)));
  store_rows(m, entries(product(_mm_shuffle_pd(a, a, 1), w), none),  // (cos, sin) × width
             entries(product(turned, _mm_unpacklo_pd(y, y)), none),
             entries(product(turned, _mm_unpackhi_pd(y, y)), none),
             entries(product(t, _mm_unpacklo_pd(k, w)), none));  // (sin × stretch, cos × width)
  m[3] = {clean(at.x), clean(at.y), clean(at.z), ps2f::kOne};
  // The unit turned the same way, (-sin × cos, cos × cos) of angle and tilt, then the tilt's
  // sin, each times the length.
  const Pair unit = cleaned(product(turned, _mm_unpackhi_pd(t, t)));
  const __m128 step = entries(product(unit, length), none);
  const __m128 rise = entries(product(_mm_unpacklo_pd(t, t), length), none);
  if (near) {
    // (x, y, z) on by the step; w is never read, so its sum with +0 does not matter.
    float* p = reinterpret_cast<float*>(&at);
    _mm_storeu_ps(p, _mm_add_ps(_mm_loadu_ps(p), _mm_movelh_ps(step, rise)));
    return true;
  }
  at = {ps2f::add(at.x, low(step)), ps2f::add(at.y, high(step)), ps2f::add(at.z, low(rise)), at.w};
  return true;
}

// Below 2^126 in x, y and z.
bool near(const ps2f::Vec4& v) {
  return std::max({v.x & 0x7FFFFFFFu, v.y & 0x7FFFFFFFu, v.z & 0x7FFFFFFFu}) < (253u << 23);
}
#else
inline bool segment_lanes(ps2f::Mat4&, std::uint32_t, const ps2f::SinCos&, const ps2f::SinCos&, ps2f::Vec4&, bool) {
  return false;
}
inline bool near(const ps2f::Vec4&) { return false; }
#endif

std::uint8_t schedule_byte(const std::vector<std::uint8_t>& times, std::size_t at) {
  return at < times.size() ? times[at] : 0;
}

}  // namespace
}  // namespace thunder

std::int32_t to_i32_saturating(std::uint32_t f) { return ps2f::to_i32(f); }

ps2f::Vec4 direction_angles(const ps2f::Vec4& d) {
  const float x = thunder::real(d.x), y = thunder::real(d.y), z = thunder::real(d.z);
  return {thunder::bits(-std::atan2(z, x * x + y * y)), 0, thunder::bits(std::atan2(x, -y)), ps2f::kOne};
}

Bolt Bolt::make(EffectCx& cx, const ps2f::Vec4& position, std::int32_t lifetime, std::uint32_t radius,
                std::int32_t count, const std::optional<BoltParams>& params) {
  using thunder::bits;
  using thunder::real;
  using thunder::scaled;
  using thunder::kPi;
  if (count == std::numeric_limits<std::int32_t>::max()) fatal("a bolt's node count overflows its capacity");
  const std::int32_t n = std::max(count, 0);
  Bolt b;
  b.nodes.assign(std::size_t(n) + 1, BoltNode{});
  const BoltParams p = params.value_or(BoltParams{});
  b.kept = p.kept;
  b.tilt_base = p.tilt_base;
  b.tilt_range = p.tilt_range;
  b.width_base = to_i32_saturating(p.width_base);
  b.width_range = to_i32_saturating(p.width_range);
  b.colour = p.colour;
  b.move_once = p.move_once;
  b.extra = p.extra;
  if (const auto file = cx.files.find("particle")) {
    const desktop::QrsFile& qrs = cx.files.file(*file);
    if (const auto object = qrs.object_index("CMP_x012")) {
      b.model = true;
      b.file = *file;
      b.object = std::uint32_t(*object);
    }
    const auto from = qrs.object_index("CLT_x012");
    const auto to = qrs.object_index(b.colour == 1 ? "CLT_x012c1" : "CLT_x012");
    if (from && to) b.swap = ClutSwap{std::uint32_t(*from), std::uint32_t(*to)};
  }
  b.position = position;
  b.radius = radius;
  b.node_count = n;
  b.lifetime = lifetime;
  for (std::int32_t i = 0; i < n; ++i)
    b.nodes[std::size_t(i)].segments = std::int32_t(cx.host.battle_random() & 7u) + 5;
  const float tenth = real(radius) / 10.0f;
  for (std::int32_t i = 0; i < n; ++i) {
    const std::uint32_t angle = bits(scaled(cx.host.battle_random(), kPi));
    const std::uint32_t distance = ps2f::sub(radius, bits(scaled(cx.host.battle_random(), tenth)));
    const ps2f::Mat4 turn = ps2f::Mat4::rotate_z(ps2f::Mat4::identity(), angle);
    b.nodes[std::size_t(i)].position = ps2f::Vec4::add(position, ps2f::Mat4::apply(turn, {0, distance, 0, 0}));
  }
  return b;
}

void Bolt::step(EffectCx& cx, std::uint16_t layer) {
  using thunder::bits;
  using thunder::real;
  using thunder::scaled;
  using thunder::kPi;
  using thunder::kMostSegments;
  if (move_once) {
    position = ps2f::Vec4::add(position, move);
    move_once = 0;
  }
  const float tilt_scale = real(tilt_range), width_scale = float(width_range);
  // The nodes go a batch at a time: their randoms in the console's order (a node's width,
  // then each segment's angle and tilt), then the sines and cosines of the whole batch's
  // turns together, then its segments. A bolt without its model draws nothing, so it
  // only draws its randoms.
  constexpr std::size_t kBatch = 16;
  std::array<std::uint32_t, kBatch> widths{};
  std::array<std::size_t, kBatch> counts{};
  std::array<std::uint32_t, 2 * kMostSegments * kBatch> turns;
  segments::TurnRoom<2 * kMostSegments * kBatch> sc;
  // Every segment's record is this one with its own matrix: copied, not built in place,
  // so that its fields are not cleared and set again for each segment.
  const DrawItem blank{std::in_place_type<ClumpDraw>, ClumpDraw{.file = file, .object = object, .swap = swap, .layer = layer}};
  for (std::int32_t first = 0; first < node_count; first += std::int32_t(kBatch)) {
    const auto batch = std::size_t(std::min(node_count - first, std::int32_t(kBatch)));
    std::size_t total = 0;
    for (std::size_t j = 0; j < batch; ++j) {
      const auto k = std::size_t(first) + j;
      if (k >= nodes.size()) fatal("a bolt node index lies past its nodes");
      widths[j] = bits(std::fabs(scaled(cx.host.battle_random(), width_scale)) + float(width_base));
      counts[j] = std::size_t(std::clamp(nodes[k].segments, 0, std::int32_t(kMostSegments)));
      for (std::size_t s = 0; s < counts[j]; ++s, total += 2) {
        turns[total] = bits(scaled(cx.host.battle_random(), kPi));
        turns[total + 1] = bits(std::fabs(scaled(cx.host.battle_random(), tilt_scale)) + real(tilt_base));
      }
    }
    if (!model) continue;
    ps2f::sin_cos_batch(std::span(turns.data(), total), std::span(sc.at, total));
    const ps2f::SinCos* turn = sc.at;
    const ps2f::TowardZero mode;
    for (std::size_t j = 0; j < batch; ++j) {
      ps2f::Vec4 point = nodes[std::size_t(first) + j].position;
      const bool near = thunder::near(point);
      for (std::size_t s = 0; s < counts[j]; ++s, turn += 2) {
        DrawItem& drawn = cx.draws.emplace_back(blank);
        ps2f::Mat4& m = std::get<ClumpDraw>(drawn).matrix;
        if (!thunder::segment_lanes(m, widths[j], turn[0], turn[1], point, near))
          point = thunder::segment(m, widths[j], turn[0], turn[1], point);
      }
    }
  }
  const std::int32_t before = age++;
  if (before == lifetime) {
    finished = 1;
    finished_word = 1;
  }
}

ThunderConfig ThunderConfig::make(const Effect& group) {
  ThunderConfig c;
  c.times.reserve(group.thunder_times.size() * 2);
  for (const ThunderTime& t : group.thunder_times) {
    c.times.push_back(t.b0);
    c.times.push_back(t.b1);
  }
  // A group of fewer than sixteen offsets never makes a world; tables made for tests
  // read the missing ones as 0.
  for (std::size_t k = 0; k < c.offsets.size() && k < group.thunder_offsets.size(); ++k)
    c.offsets[k] = std::uint32_t(group.thunder_offsets[k]);
  const ThunderEffect& e = group.thunder_eff;
  c.params.kept = {thunder::bits(e.f0), thunder::bits(e.f1), thunder::bits(e.f2), thunder::bits(e.f3)};
  c.params.tilt_base = thunder::bits(e.g0);
  c.params.tilt_range = thunder::bits(e.g1);
  c.params.width_base = thunder::bits(e.g2);
  c.params.width_range = thunder::bits(e.g3);
  c.params.colour = std::uint32_t(e.kind);
  c.params.move_once = e.flag;
  c.params.extra = {thunder::bits(e.g4), thunder::bits(e.g5), thunder::bits(e.g6), thunder::bits(e.g7)};
  return c;
}

std::optional<std::size_t> free_thunder_slot(const std::vector<ThunderSlot>& slots) {
  for (std::size_t i = 0; i < slots.size() && i < Tasks::kFallSlots; ++i)
    if (slots[i].active == 0) return i;
  return std::nullopt;
}

void arm_thunder_slot(ThunderSlot& slot, Bolt bolt) {
  slot = ThunderSlot{};
  slot.state = 1;
  slot.active = 1;
  slot.bolt = std::move(bolt);
}

void thunder_update_slots(EffectCx& cx) {
  auto& slots = cx.tasks.fall_slots;
  if (slots.size() < Tasks::kFallSlots) fatal("the thunder slots hold fewer than 100");
  for (std::size_t i = 0; i < Tasks::kFallSlots; ++i) {
    ThunderSlot& s = slots[i];
    if (s.active == 0) continue;
    if (s.kill) {
      s.bolt.reset();
      s.active = 0;
      continue;
    }
    if (s.state < 2 && s.bolt) {
      if (s.bolt->finished) {
        s.bolt.reset();
        s.kill = 1;
      } else {
        s.bolt->step(cx, thunder::kBoltLayer);
      }
    }
    ++s.age;
    if (s.end != -1) {
      if (s.end < s.count) s.kill = 1;
      ++s.count;
    }
  }
}

void thunder_element_step(Elements& pool, EffectCx& cx, std::size_t i) {
  Element& e = pool.at(i);
  const ThunderConfig& config = cx.tasks.tables.thunder;
  const std::uint32_t list = e.work[0] & 15u;
  const std::size_t at = std::size_t(config.offsets[list]) + 2 * std::size_t(e.work[1]);
  if (std::int8_t(thunder::schedule_byte(config.times, at)) != std::int16_t(e.age)) return;
  const auto count = std::int8_t(thunder::schedule_byte(config.times, at + 1));
  const ps2f::Vec4 subject = cx.host.subject_position();
  const ps2f::Vec4 b = cx.host.bounds();
  const ps2f::Vec4 local{wrap_range(ps2f::sub(e.position.x, subject.x), b.x, b.z),
                         wrap_range(ps2f::sub(e.position.y, subject.y), b.y, b.w), e.position.z, e.position.w};
  const ps2f::Vec4 q = ps2f::Vec4::add(local, e.offset);
  ps2f::Vec4 spawn = ps2f::Vec4::add(q, subject);
  spawn.x = wrap_toward(spawn.x, q.x, subject.x, b.x, b.z);
  spawn.y = wrap_toward(spawn.y, q.y, subject.y, b.y, b.w);
  for (std::int32_t k = 0; k < count; ++k) {
    const auto slot = free_thunder_slot(cx.tasks.fall_slots);
    const auto nodes = std::int32_t(cx.host.battle_random() & 7u) + 1;
    Bolt bolt = Bolt::make(cx, spawn, 1, thunder::kBoltRadius, nodes, config.params);
    if (slot) arm_thunder_slot(cx.tasks.fall_slots[*slot], std::move(bolt));
  }
  ++e.work[1];
}

namespace thunder {

StartResult start(Elements& pool, EffectCx& cx, const ps2f::Vec4& position, const std::optional<ps2f::Vec4>& offset,
                  std::uint32_t level) {
  const auto slot = pool.free_slot();
  if (!slot) return {false, pool.slots.size()};
  pool.reset_slot(cx, *slot, kThunderId);
  Element& e = pool.at(*slot);
  e.life = 30;
  e.variant = std::uint8_t(std::int8_t(std::uint8_t(level << 4)) >> 4);
  e.position = position;
  e.work[0] = cx.host.random() % 4u + 4u * level - 4u;
  e.work[1] = 0;
  if (offset) e.offset = *offset;
  kinds::sound_at(cx, position, kThunderSound);
  return {true, *slot};
}

void add_starts(KindStarts& table) {
  // The point, the offset's tag and vector, the level.
  table["thunder::start"] = [](Elements* pool, EffectCx& cx, const KindCall& call) {
    const kinds::CallWords a(call);
    const std::optional<ps2f::Vec4> offset = a.at(4) != 0 ? std::optional(a.vec(5)) : std::nullopt;
    return pool ? start(*pool, cx, a.vec(0), offset, a.at(9)) : StartResult{};
  };
}

void add_steps(StepTable& table) { table[kTableIds - 1 + 17].after = thunder_element_step; }

}  // namespace thunder
}  // namespace tovel::effect
