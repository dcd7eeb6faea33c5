// The element draws' step, the flying piece's start and the pushes other effects share.
#include "tovel/effect/elemdraw.h"

#include <algorithm>
#include <array>
#include <bit>
#include <span>

#include "segment_products.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/fatal.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/ps2f_vec_each.h"
#include "tovel/data/quotients_each.h"
#include "tovel/data/turns_batch.h"
#include "tovel/effect/context.h"
#include "tovel/effect/files.h"
#include "tovel/effect/particle/generator.h"
#include "tovel/effect/tasks.h"

namespace tovel::effect {
namespace {

constexpr std::uint32_t kTwoPi = 0x40C90FDBu, kWrapFrom = 0x40490FDCu;
constexpr std::uint32_t kHalfPi = 0x3FC90FDBu;
constexpr std::uint32_t kSixDegrees = std::bit_cast<std::uint32_t>(0.10472f);
constexpr std::uint32_t kTwelveDegrees = std::bit_cast<std::uint32_t>(0.20944f);
constexpr std::uint32_t kThree = 0x40400000u;
constexpr std::uint32_t kBoltFade = 0x3D888889u;  // 0.0666667
// Inner point k hangs -100 × k below the start, a product the same at every step.
constexpr auto kDrops = [] {
  constexpr std::uint32_t kMinus100 = 0xC2C80000u;
  std::array<std::uint32_t, 19> z{};
  for (std::int32_t k = 1; k < 19; ++k) z[std::size_t(k)] = ps2f::mul(kMinus100, ps2f::from_i32(k));
  return z;
}();
constexpr std::uint32_t kMinusEighth = 0xBE000000u;
constexpr std::uint32_t kEight = 0x41000000u;
constexpr std::uint16_t kLayer = 20;
constexpr std::int32_t kBoltSegments = 19;
constexpr std::uint32_t kSignBit = 0x80000000u;

constexpr std::uint32_t exponent(std::uint32_t v) { return (v >> 23) & 0xFFu; }

bool negative_nonzero(std::uint32_t v) { return (v & kSignBit) != 0 && exponent(v) != 0; }

ps2f::Mat4 diag(const ps2f::Vec4& s) {
  ps2f::Mat4 m;
  m[0] = {s.x, 0, 0, 0};
  m[1] = {0, s.y, 0, 0};
  m[2] = {0, 0, s.z, 0};
  m[3] = {0, 0, 0, ps2f::kOne};
  return m;
}

// sin_cos of the angles the draws turn by frame after frame. Most stay fixed or step
// round a short cycle, so the results are kept, keyed by the angle's bits; the scalar
// sine and cosine cost many times the lookup.
ps2f::SinCos turn_of(std::uint32_t angle) {
  struct Kept {
    std::uint32_t angle = 0;
    bool valid = false;
    ps2f::SinCos sc;
  };
  static thread_local std::array<Kept, 256> kept;
  Kept& k = kept[(angle * 0x9E3779B1u) >> 24];
  if (!k.valid || k.angle != angle) k = {angle, true, ps2f::sin_cos(angle)};
  return k.sc;
}

ps2f::Mat4 rotate_x(const ps2f::Mat4& m, std::uint32_t angle) { return ps2f::Mat4::rotate_x_by(m, turn_of(angle)); }
ps2f::Mat4 rotate_y(const ps2f::Mat4& m, std::uint32_t angle) { return ps2f::Mat4::rotate_y_by(m, turn_of(angle)); }
ps2f::Mat4 rotate_z(const ps2f::Mat4& m, std::uint32_t angle) { return ps2f::Mat4::rotate_z_by(m, turn_of(angle)); }

// Mat4::from_srt_zyx: diag(scale) turned about z, then y, then x, then placed.
ps2f::Mat4 srt(const ElementDraw& d) {
  const ps2f::Mat4 by_z = rotate_z(diag(d.scale), d.rotation.z);
  const ps2f::Mat4 by_y = rotate_y(by_z, d.rotation.y);
  return ps2f::Mat4::translate(rotate_x(by_y, d.rotation.x), d.position);
}

// The console's restart of a clip that ended: back to its first frame at normal speed.
void restart(PosedObject& pose) {
  pose.pose.time = 0;
  pose.pose.shown = 0;
  pose.pose.speed = 256;
}

// Alpha by its step, the step by its change; false once alpha has reached its end.
bool step_fade(ElementDraw& d) {
  d.alpha = ps2f::add(d.alpha, d.alpha_step);
  const bool rising = !ps2f::lt(d.alpha_end, d.alpha_start);
  if ((rising && ps2f::lt(d.alpha_end, d.alpha)) || (!rising && ps2f::lt(d.alpha, d.alpha_end))) {
    d.alpha = d.alpha_end;
    d.fading = 0;
    return false;
  }
  d.alpha_step = ps2f::add(d.alpha_step, d.alpha_step_change);
  return true;
}

// Each lane that reached or passed its end from the start's side stops there.
void scale_motion(ElementDraw& d) {
  ps2f::Vec4 next = ps2f::Vec4::add(d.scale, d.scale_velocity);
  int reached = 0;
  for (int lane = 0; lane < 3; ++lane) {
    const std::uint32_t start = d.scale_start[lane], end = d.scale_end[lane];
    const bool up = !ps2f::lt(end, start);
    if ((up && !ps2f::lt(next[lane], end)) || (!up && !ps2f::lt(end, next[lane]))) {
      next[lane] = end;
      ++reached;
    }
  }
  if (reached == 3) d.scaling = 0;
  d.scale = next;
  d.scale_velocity = ps2f::Vec4::add(d.scale_velocity, d.scale_acceleration);
}

// The point plus the wrap's origin, x and y toward the wrap's image; w is 1, so its sum is
// never taken.
// The world point of a local one whose world height is already known.
ps2f::Vec4 world_form(const ps2f::Vec4& local, const Wrap& wrap, std::uint32_t z) {
  const ps2f::Vec4& o = wrap.origin;
  return {wrap.x.toward(ps2f::add(local.x, o.x), local.x, o.x), wrap.y.toward(ps2f::add(local.y, o.y), local.y, o.y), z,
          ps2f::kOne};
}
ps2f::Vec4 world_form(const ps2f::Vec4& local, const Wrap& wrap) {
  return world_form(local, wrap, ps2f::add(local.z, wrap.origin.z));
}

void step_model(ElementDraw& d, shape::Model& s, EffectCx& cx) {
  const ps2f::Mat4 spun = rotate_y(diag(d.scale), s.spin);
  const ps2f::Mat4 upright = ps2f::Mat4::rotate_z_quarter(spun, false);
  const ps2f::Mat4 by_x = rotate_x(upright, d.rotation.x);
  const ps2f::Mat4 by_y = rotate_y(by_x, d.rotation.y);
  const ps2f::Mat4 by_z = rotate_z(by_y, d.rotation.z);
  const ps2f::Mat4 m = ps2f::Mat4::translate(ps2f::Mat4::rotate_z_quarter(by_z, true), d.position);
  if (s.pose) {
    const bool ended = model_anim_done(*s.pose, cx);
    push_model_draw(*s.pose, cx, m, d.alpha);
    if (ended) restart(*s.pose);
  }
  push_clump_draw(cx, s.clump, m, d.alpha, 0);
  s.spin = wrap_angle(ps2f::add(s.spin, kSixDegrees));
}

void step_particle_clump(ElementDraw& d, const shape::ParticleClump& s, EffectCx& cx) {
  const ps2f::Mat4 by_x = rotate_x(diag(d.scale), d.rotation.x);
  const ps2f::Mat4 by_y = rotate_y(by_x, d.rotation.y);
  const ps2f::Mat4 by_z = rotate_z(by_y, d.rotation.z);
  push_clump_draw(cx, s.clump, ps2f::Mat4::translate(ps2f::Mat4::rotate_z_quarter(by_z, true), d.position), d.alpha,
                  1);
}

// A segment's placement: the unit segment stretched to its length, laid along x, pitched
// about y, headed about z, laid back and put at its first point, bit for bit that chain
// of turns. The stretched segment has one non-zero entry in each lane of each row, and
// each turn and quarter turn moves or multiplies it without ever adding two numbers, so
// every entry is one product of the sines, cosines and length, or +0: the chain's zero
// terms always meet the rows' +0 w lane, and its zero rules then leave +0 wherever a
// product has a zero exponent. The point's lanes come through a sum with +0, which keeps
// a number and makes a zero-exponent lane +0.
// Written straight into the draw record: a matrix built on the stack and copied after
// would be read back in wider loads than it was stored in, which stalls every segment.
void segment_matrix(ps2f::Mat4& m, std::uint32_t length, const ps2f::SinCos& pitch, const ps2f::SinCos& heading,
                    const ps2f::Vec4& at, std::uint32_t width = kThree) {
  using ps2f::mul, segments::clean, segments::minus;
  const std::uint32_t stretch = mul(segments::kPerUnit, length);
  const std::uint32_t along = mul(pitch.cos, stretch), across = mul(pitch.sin, width);
  m[0] = {minus(mul(heading.cos, width)), minus(mul(heading.sin, width)), 0, 0};
  m[1] = {clean(mul(heading.sin, along)), minus(mul(heading.cos, along)), minus(mul(pitch.sin, stretch)), 0};
  m[2] = {clean(mul(heading.sin, across)), minus(mul(heading.cos, across)), clean(mul(pitch.cos, width)), 0};
  m[3] = {clean(at.x), clean(at.y), clean(at.z), ps2f::kOne};
}

#if defined(__SSE2__)
// segment_matrix for the bolt's own width of 3, in the host's vector lanes: every entry is
// a product of at most three factors, the per-unit scale, the length (a root, below 2^65)
// and the turns' sines and cosines. Only a length of exponent 255 (never a root's) needs
// the scalar chain.
[[gnu::always_inline]] inline bool segment_matrix_lanes(ps2f::Mat4& m, std::uint32_t length, const ps2f::SinCos& pitch,
                                                       const ps2f::SinCos& heading, const ps2f::Vec4& at) {
  using namespace segments::lanes;
  if ((length & 0x7F800000u) == 0x7F800000u) return false;
  const Pair h = wide(heading), p = wide(pitch);
  const Pair width = _mm_set1_pd(3.0);
  const Pair stretch = product(splat(segments::kPerUnit), splat(length));
  const Pair across_along = product(p, _mm_unpacklo_pd(width, stretch));  // (sin × 3, cos × stretch)
  const Pair along = _mm_unpackhi_pd(across_along, across_along);
  const Pair across = _mm_unpacklo_pd(across_along, across_along);
  const Pair both = _mm_set1_pd(-0.0), second = _mm_set_pd(-0.0, 0.0), first = _mm_set_pd(0.0, -0.0);
  store_rows(m, entries(product(_mm_shuffle_pd(h, h, 1), width), both),  // (cos, sin) × 3
             entries(product(h, along), second),                         // (sin, cos) × along
             entries(product(h, across), second),                        // (sin, cos) × across
             entries(product(p, _mm_unpacklo_pd(stretch, width)), first));  // (sin × stretch, cos × 3)
  m[3] = {segments::clean(at.x), segments::clean(at.y), segments::clean(at.z), ps2f::kOne};
  return true;
}
#else
inline bool segment_matrix_lanes(ps2f::Mat4&, std::uint32_t, const ps2f::SinCos&, const ps2f::SinCos&,
                                 const ps2f::Vec4&) {
  return false;
}
#endif

// The segments' two angles each, heading and pitch, and their sines and cosines go
// through the vector lanes for the whole bolt at once; each is the same as its own call.
void draw_segments(ElementDraw& d, const shape::Bolt& s, EffectCx& cx) {
  if (s.count > kBoltSegments) fatal("a bolt segment index lies outside its 19 segments");
  const auto n = std::size_t(std::max(s.count, 0));
  // The roots go four at a time, so their lists are padded to whole fours with 1.0.
  const std::size_t rooted = (n + 3) / 4 * 4;
  std::array<std::uint32_t, 2 * kBoltSegments> ys, xs, angles;
  std::array<std::uint32_t, kBoltSegments + 1> squares, levels, lengths, level_roots, px, py, dx, dy;
  // The length from dot3 of the difference; the level distance from dot3 of it with z
  // cleared, which is dot3's first sum plus mul(0, 0) = +0: that sum, or +0 where its
  // exponent is zero.
  for (std::size_t i = 0; i <= n; ++i) {
    px[i] = s.points[i].local.x;
    py[i] = s.points[i].local.y;
  }
  ps2f::path_steps_each(std::span(px.data(), n + 1), std::span(py.data(), n + 1),
                        std::span(s.heights.drops_squared.data(), n),
                        {std::span(dx.data(), n), std::span(dy.data(), n), std::span(levels.data(), n),
                         std::span(squares.data(), n)});
  for (std::size_t i = 0; i < n; ++i) {
    if (exponent(levels[i]) == 0) levels[i] = 0;
    // Heading as battle::heading takes it, from a's bearing to b; pitch from the drop
    // over the level distance.
    ys[2 * i] = dy[i];
    xs[2 * i] = dx[i];
    ys[2 * i + 1] = s.heights.drops[i];
  }
  for (std::size_t i = n; i < rooted; ++i) squares[i] = levels[i] = ps2f::kOne;
  const std::uint8_t sel = cx.files.volume;
  libm::sqrtf_sel_each(sel, std::span(squares.data(), rooted), std::span(lengths.data(), rooted));
  libm::sqrtf_sel_each(sel, std::span(levels.data(), rooted), std::span(level_roots.data(), rooted));
  for (std::size_t i = 0; i < n; ++i) xs[2 * i + 1] = level_roots[i];
  const std::span<std::uint32_t> turns(angles.data(), 2 * n);
  libm::atan2f_batch(std::span(ys.data(), 2 * n), std::span(xs.data(), 2 * n), turns);
  for (std::size_t i = 0; i < n; ++i) turns[2 * i] = battle::normalize_angle(ps2f::add(turns[2 * i], kHalfPi));
  segments::TurnRoom<2 * kBoltSegments> room;
  const std::span<ps2f::SinCos> sc(room.at, 2 * n);
  ps2f::sin_cos_batch(turns, sc);
  if (!s.clump.found) return;
  // Every segment's record is this one with its own matrix: copied, not built in place,
  // so that its fields are not cleared and set again for each segment.
  const DrawItem blank{std::in_place_type<ClumpDraw>, ClumpDraw{.file = s.clump.file,
                                                                .object = std::uint32_t(s.clump.object),
                                                                .alpha = d.alpha,
                                                                .layer = kLayer}};
  for (std::size_t i = 0; i < n; ++i) {
    DrawItem& drawn = cx.draws.emplace_back(blank);
    ps2f::Mat4& m = std::get<ClumpDraw>(drawn).matrix;
    if (!segment_matrix_lanes(m, lengths[i], sc[2 * i + 1], sc[2 * i], s.points[i].world))
      segment_matrix(m, lengths[i], sc[2 * i + 1], sc[2 * i], s.points[i].world);
  }
}

// The offset times the turn's cosine and sine, each +0 where its exponent is zero. In the
// host's lanes both products are exact in a double before they are cut: the offset is an
// int times 2^-31 times 100 and the sine and cosine at most 1, so a product leaves the
// console's range only below it, where it is +0 either way.
void turned_offset(std::uint32_t offset, const ps2f::SinCos& turn, std::uint32_t& x, std::uint32_t& y) {
#if defined(__SSE2__)
  using namespace segments::lanes;
  const __m128 p = _mm_cvtpd_ps(cleaned(product(splat(offset), wide(turn))));  // (sin, cos) × offset
  y = low(p);
  x = high(p);
#else
  x = segments::times(offset, turn.cos);
  y = segments::times(offset, turn.sin);
#endif
}

// The heights for a start, an end and an origin at these heights, worked out only when
// one of them moved since the last step.
void keep_heights(shape::BoltHeights& h, std::uint32_t start, std::uint32_t end, std::uint32_t origin) {
  if (h.valid && h.start == start && h.end == end && h.origin == origin) return;
  h = {.start = start, .end = end, .origin = origin, .valid = true};
  std::array<std::uint32_t, 20> z;
  z[0] = start;
  z[19] = end;
  for (std::size_t k = 1; k < 19; ++k) {
    z[k] = h.local[k - 1] = ps2f::add(start, kDrops[k]);
    h.world[k - 1] = ps2f::add(z[k], origin);
  }
  for (std::size_t i = 0; i < 19; ++i) {
    const std::uint32_t dz = ps2f::sub(z[i + 1], z[i]);
    h.drops_squared[i] = ps2f::mul(dz, dz);
    h.drops[i] = ps2f::sub(z[i], z[i + 1]);
  }
}

void step_bolt(ElementDraw& d, shape::Bolt& s, EffectCx& cx) {
  const Wrap wrap = Wrap::make(cx.host.subject_position(), cx.host.bounds());
  s.points[0] = {d.bolt_start, wrap.position(d.bolt_start)};
  s.points[19] = {d.bolt_end, wrap.position(d.bolt_end)};
  const ps2f::Vec4 start = s.points[0].local;
  keep_heights(s.heights, start.z, s.points[19].local.z, wrap.origin.z);
  // The randoms in the console's order, two for each inner point, then every turn's
  // sine and cosine together.
  constexpr std::size_t kInner = 18;
  std::array<std::uint32_t, kInner> offsets, angles;
  for (std::size_t k = 0; k < kInner; ++k) {
    offsets[k] = std::bit_cast<std::uint32_t>(float(std::int32_t(cx.host.battle_random())) * 0x1p-31f * 100.0f);
    angles[k] = battle_angle(cx.host.battle_random());
  }
  segments::TurnRoom<kInner> room;
  const std::span<ps2f::SinCos> sc(room.at);
  ps2f::sin_cos_batch(angles, sc);
  for (std::size_t k = 1; k <= kInner; ++k) {
    // The offset (x, 0, z, 1) turned about z: of the turn's sixteen products only x's
    // two are not exact zeros or ones, so the matrix is never built. Each comes through
    // a sum with +0, which keeps a number and makes a zero-exponent product +0.
    const std::uint32_t xb = offsets[k - 1];
    std::uint32_t tx, ty;
    turned_offset(xb, sc[k - 1], tx, ty);
    // Added to the start lane by lane; w is 1 and its sum is never taken.
    const ps2f::Vec4 local{ps2f::add(start.x, tx), ps2f::add(start.y, ty), s.heights.local[k - 1], ps2f::kOne};
    s.points[k] = {world_form(local, wrap, s.heights.world[k - 1]), local};
  }
  draw_segments(d, s, cx);
  if (s.count < kBoltSegments) {
    if (++s.count == kBoltSegments) s.phase = 1;
    return;
  }
  if (s.phase == 1) {
    d.grown = 1;
    d.alpha_ramps = 1;
    s.phase = 2;
  }
  if (s.phase == 2) {
    d.alpha = ps2f::sub(d.alpha, kBoltFade);
    if (negative_nonzero(d.alpha)) {
      d.header.finished = 1;
      d.alpha = 0;
    }
  }
}

void step_piece(ElementDraw& d, shape::Piece& s, EffectCx& cx) {
  bool ended = false;
  if (s.pose) {
    ended = model_anim_done(*s.pose, cx);
    push_model_draw(*s.pose, cx, srt(d), d.alpha);
  }
  if (d.fading) step_fade(d);
  if (d.scaling) scale_motion(d);
  const Wrap wrap = Wrap::make(cx.host.subject_position(), cx.host.bounds());
  const ps2f::Vec4 moved = ps2f::Vec4::add(wrap.position(d.position), d.velocity);
  ps2f::Vec4 world = world_form(moved, wrap);
  world.z = moved.z;
  d.position = world;
  if (ended) d.header.finished = 1;
}

void step_posed(ElementDraw& d, shape::Posed& s, EffectCx& cx) {
  if (!s.pose) return;
  const bool ended = model_anim_done(*s.pose, cx);
  push_model_draw(*s.pose, cx, srt(d), d.alpha);
  if (ended && s.tag != 8) restart(*s.pose);
}

// Toward the target by the step; at or past it the ramp is done and counted.
void ramp(std::uint32_t& value, std::uint32_t& step, std::uint32_t target, std::uint32_t& count) {
  if (exponent(step) == 0) return;
  value = ps2f::add(value, step);
  const bool up = (step & kSignBit) == 0;
  if ((up && !ps2f::lt(value, target)) || (!up && !ps2f::lt(target, value))) {
    value = target;
    step = 0;
    ++count;
  }
}

void step_ramp(ElementDraw& d, shape::Ramp& s, EffectCx& cx) {
  push_clump_draw(cx, s.clump, srt(d), d.alpha, 0, s.swap);
  if (exponent(s.scale_step) != 0) {
    ramp(d.scale.x, s.scale_step, s.scale_target, d.scale_ramps);
    d.scale.y = d.scale.z = d.scale.x;
  }
  ramp(d.alpha, s.alpha_step, s.alpha_target, d.alpha_ramps);
}

void step_shrink(ElementDraw& d, shape::Shrink& s, EffectCx& cx) {
  if (s.sprite) {
    s.sprite->alpha = d.alpha;
    s.sprite->scale_x = d.scale.x;
    s.sprite->scale_y = d.scale.y;
    push_sprite_draw(cx, *s.sprite, d.position, std::uint16_t(s.cell));
    if (++s.cell >= s.sprite->cell_count) s.cell = 0;
  }
  const bool fade_continues = d.fading != 0 && step_fade(d);
  if (d.scaling) scale_motion(d);
  if (fade_continues || d.scaling != 0) return;
  if (d.phase == 0) {
    const std::uint32_t sz = d.scale.x;
    d.alpha_start = d.alpha = ps2f::kOne;
    d.alpha_end = 0;
    d.alpha_step = kMinusEighth;
    d.fading = 1;
    d.scale_start = d.scale = {sz, sz, sz, ps2f::kOne};
    d.scale_end = {0, 0, 0, ps2f::kOne};
    const std::uint32_t v = ps2f::div(ps2f::sub(0, sz), kEight);
    d.scale_velocity = {v, v, v, 0};
    d.scale_acceleration = {};
    d.scaling = 1;
    d.phase = 1;
  } else if (d.phase == 1) {
    d.header.finished = 1;
  }
}

void step_spin_sprite(ElementDraw& d, shape::SpinSprite& s, EffectCx& cx) {
  if (!s.sprite) return;
  s.sprite->scale_x = s.sprite->scale_y = d.scale.x;
  s.sprite->alpha = d.alpha;
  s.sprite->rotation = d.rotation.y;
  push_sprite_draw(cx, *s.sprite, d.position, 0);
  d.rotation.y = wrap_angle(ps2f::add(d.rotation.y, kTwelveDegrees));
}

void step_generator_sprite(ElementDraw& d, shape::GeneratorSprite& s, EffectCx& cx) {
  if (s.sprite) {
    s.sprite->scale_x = s.sprite->scale_y = d.scale.x;
    push_sprite_draw(cx, *s.sprite, d.position, 0);
  }
  const std::uint32_t was = d.phase++;
  if (was != 0 || s.flag == 0) return;
  for (particle::Generator& g : cx.particles.live)
    if (g.id == s.generator) {
      g.paused = 0;
      break;
    }
}

}  // namespace

ps2f::Mat4 bolt_segment(const ps2f::Vec4& a, const ps2f::Vec4& b, std::uint32_t width, std::uint8_t volume) {
  const std::uint32_t dx = ps2f::sub(b.x, a.x), dy = ps2f::sub(b.y, a.y), dz = ps2f::sub(b.z, a.z);
  const std::uint32_t level = ps2f::add(ps2f::mul(dx, dx), ps2f::mul(dy, dy));
  const std::uint32_t length = libm::root(volume, ps2f::add(level, ps2f::mul(dz, dz)));
  const std::uint32_t heading = battle::normalize_angle(ps2f::add(libm::atan2f(dy, dx), kHalfPi));
  const std::uint32_t pitch = libm::atan2f(ps2f::sub(a.z, b.z), libm::root(volume, exponent(level) != 0 ? level : 0u));
  ps2f::Mat4 m;
  segment_matrix(m, length, ps2f::sin_cos(pitch), ps2f::sin_cos(heading), a, width);
  return m;
}

std::uint32_t battle_angle(std::uint32_t r) {
  const double angle = double(std::int32_t(r)) * 0x1p-31 * double(3.1415927f);
  return std::bit_cast<std::uint32_t>(float(angle));
}

std::uint32_t wrap_angle(std::uint32_t angle) {
  if ((angle & kSignBit) == 0 && exponent(angle) != 0 && (angle & ~3u) >= kWrapFrom)
    return ps2f::sub(angle, kTwoPi);
  return angle;
}

std::uint8_t ElementDraw::tag() const {
  struct Tag {
    std::uint8_t operator()(const shape::Model& s) const { return s.clump.found ? 1 : 0; }
    std::uint8_t operator()(const shape::Clump& s) const { return s.tag; }
    std::uint8_t operator()(const shape::Spin&) const { return 3; }
    std::uint8_t operator()(const shape::ParticleClump&) const { return 4; }
    std::uint8_t operator()(const shape::Bolt&) const { return 5; }
    std::uint8_t operator()(const shape::Piece&) const { return 6; }
    std::uint8_t operator()(const shape::Posed& s) const { return s.tag; }
    std::uint8_t operator()(const shape::Ramp&) const { return 11; }
    std::uint8_t operator()(const shape::Shrink&) const { return 12; }
    std::uint8_t operator()(const shape::SpinSprite&) const { return 14; }
    std::uint8_t operator()(const shape::GeneratorSprite&) const { return 15; }
    std::uint8_t operator()(const shape::Empty&) const { return 16; }
  };
  return std::visit(Tag{}, shape);
}

void ElementDraw::step(EffectCx& cx) {
  if (countdown >= 0) {
    if (countdown == 0) header.finished = 1;
    --countdown;
  }
  struct Step {
    ElementDraw& d;
    EffectCx& cx;
    void operator()(shape::Model& s) const { step_model(d, s, cx); }
    void operator()(shape::Clump& s) const { push_clump_draw(cx, s.clump, srt(d), d.alpha, 1); }
    void operator()(shape::Spin& s) const {
      push_clump_draw(cx, s.clump, srt(d), d.alpha, 1);
      d.rotation.y = wrap_angle(ps2f::add(d.rotation.y, kTwelveDegrees));
      d.rotation.z = wrap_angle(ps2f::add(d.rotation.z, kTwelveDegrees));
    }
    void operator()(shape::ParticleClump& s) const { step_particle_clump(d, s, cx); }
    void operator()(shape::Bolt& s) const { step_bolt(d, s, cx); }
    void operator()(shape::Piece& s) const { step_piece(d, s, cx); }
    void operator()(shape::Posed& s) const { step_posed(d, s, cx); }
    void operator()(shape::Ramp& s) const { step_ramp(d, s, cx); }
    void operator()(shape::Shrink& s) const { step_shrink(d, s, cx); }
    void operator()(shape::SpinSprite& s) const { step_spin_sprite(d, s, cx); }
    void operator()(shape::GeneratorSprite& s) const { step_generator_sprite(d, s, cx); }
    void operator()(shape::Empty&) const {}
  };
  std::visit(Step{*this, cx}, shape);
}

StartResult ElementDraw::start(EffectCx& cx, const ps2f::Vec4& position, const ps2f::Vec4& velocity,
                               std::uint32_t size, std::uint32_t part) {
  if (part > 5) {
    const auto r = std::int32_t(cx.host.battle_random());
    part = std::uint32_t(r % 6 < 0 ? -(r % 6) : r % 6);
  }
  const std::uint32_t mask = std::uint32_t(cx.tasks.tables.draw_kinds[part]) & 0xFCu;
  auto d = std::make_unique<ElementDraw>(element_model_x305(cx, mask));
  d->position = position;
  d->velocity = velocity;
  d->scale.x = d->scale.y = d->scale.z = size;
  return cx.tasks.insert(task_kind::kElementDraw, std::move(d));
}

void push_model_draw(const PosedObject& pose, EffectCx& cx, const ps2f::Mat4& matrix, std::uint32_t alpha) {
  PosedDraw item{pose.pose, pose.file, std::uint32_t(pose.object), matrix, alpha, pose.swaps, kLayer, pose.fogged};
  cx.draws.emplace_back(std::move(item));
}

bool model_anim_done(PosedObject& pose, EffectCx& cx) { return pose.pose.advance(cx.files.file(pose.file)); }

void push_clump_draw(EffectCx& cx, const ObjectRef& clump, const ps2f::Mat4& matrix, std::uint32_t alpha,
                     std::uint8_t fogged, std::optional<ClutSwap> swap) {
  if (!clump.found) return;
  cx.draws.emplace_back(ClumpDraw{matrix, clump.file, std::uint32_t(clump.object), alpha, swap, kLayer, fogged});
}

void push_sprite_draw(EffectCx& cx, EffectSprite sprite, const ps2f::Vec4& position, std::uint16_t cell) {
  sprite.position.x = position.x;
  sprite.position.y = position.y;
  sprite.position.z = position.z;
  cx.draws.emplace_back(SpriteDraw{sprite, cell, kLayer});
}

}  // namespace tovel::effect
