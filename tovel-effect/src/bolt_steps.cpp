// The element draws' bolts: each step draws its randoms and takes its records' places at
// once, and the turns of every waiting bolt go through the vector lanes together.
#include <algorithm>
#include <array>
#include <span>
#include <type_traits>
#include <vector>

#include "bolt_lanes.h"
#include "segment_products.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/fatal.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/ps2f_vec_each.h"
#include "tovel/data/quotients_each.h"
#include "tovel/data/toward_zero.h"
#include "tovel/data/turns_batch.h"
#include "tovel/effect/context.h"
#include "tovel/effect/draw_steps.h"
#include "tovel/effect/files.h"

namespace tovel::effect {
namespace {

constexpr std::uint32_t kBoltFade = 0x3D888889u;      // 0.0666667
// Inner point k hangs -100 × k below the start, a product the same at every step.
constexpr auto kDrops = [] {
  constexpr std::uint32_t kMinus100 = 0xC2C80000u;
  std::array<std::uint32_t, 19> z{};
  for (std::int32_t k = 1; k < 19; ++k) z[std::size_t(k)] = ps2f::mul(kMinus100, ps2f::from_i32(k));
  return z;
}();
constexpr std::uint16_t kSegmentLayer = 20;
static_assert(std::is_same_v<std::variant_alternative_t<0, DrawItem>, ClumpDraw>, "a new record is a clump's");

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
                    const ps2f::Vec4& at, std::uint32_t width = bolt_lanes::kSegmentWidth) {
  using ps2f::mul, segments::clean, segments::minus;
  const std::uint32_t stretch = mul(segments::kPerUnit, length);
  const std::uint32_t along = mul(pitch.cos, stretch), across = mul(pitch.sin, width);
  m[0] = {minus(mul(heading.cos, width)), minus(mul(heading.sin, width)), 0, 0};
  m[1] = {clean(mul(heading.sin, along)), minus(mul(heading.cos, along)), minus(mul(pitch.sin, stretch)), 0};
  m[2] = {clean(mul(heading.sin, across)), minus(mul(heading.cos, across)), clean(mul(pitch.cos, width)), 0};
  m[3] = {clean(at.x), clean(at.y), clean(at.z), ps2f::kOne};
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

// The inner points: the offsets (x, 0, z, 1) turned about z, where of the turn's sixteen
// products only x's two are not exact zeros or ones, so the matrix is never built. Each
// comes through a sum with +0, which keeps a number and makes a zero-exponent product +0;
// then it is added to the start lane by lane, w 1 and its sum never taken.
void place_points(shape::Bolt& s, const Wrap& wrap, const std::uint32_t* offsets, const ps2f::SinCos* turns) {
  const ps2f::Vec4 start = s.points[0].local;
  for (std::size_t k = 1; k <= bolt_lanes::kInner; ++k) {
    std::uint32_t tx, ty;
    turned_offset(offsets[k - 1], turns[k - 1], tx, ty);
    const ps2f::Vec4 local{ps2f::add(start.x, tx), ps2f::add(start.y, ty), s.heights.local[k - 1], ps2f::kOne};
    s.points[k] = {wrap.world(local, s.heights.world[k - 1]), local};
  }
}


// One bolt's steps into the lists at segment `at`: the length from dot3 of the
// difference, the level distance from dot3 of it with z cleared, which is dot3's first
// sum plus mul(0, 0) = +0: that sum, or +0 where its exponent is zero. Heading as
// battle::heading takes it, from a's bearing to b; pitch from the drop over the level
// distance, whose root comes later.
void gather_steps(const shape::Bolt& s, std::size_t n, std::size_t at, bolt_lanes::SegmentLists& l) {
  using bolt_lanes::kSegments;
  std::array<std::uint32_t, kSegments + 1> px, py;
  std::array<std::uint32_t, kSegments> dy;
  for (std::size_t i = 0; i <= n; ++i) {
    px[i] = s.points[i].local.x;
    py[i] = s.points[i].local.y;
  }
  std::uint32_t* const levels = l.levels.data() + at;
  ps2f::path_steps_each(std::span(px.data(), n + 1), std::span(py.data(), n + 1),
                        std::span(s.heights.drops_squared.data(), n),
                        {std::span(l.dxs.data() + at, n), std::span(dy.data(), n), std::span(levels, n),
                         std::span(l.squares.data() + at, n)});
  for (std::size_t i = 0; i < n; ++i) {
    if (((levels[i] >> 23) & 0xFFu) == 0) levels[i] = 0;
    l.ys[2 * (at + i)] = dy[i];
    l.ys[2 * (at + i) + 1] = s.heights.drops[i];
  }
}

// The matrix of a record a bolt took, a clump's: its shape is not read back, which would
// bring in a line of the record that nothing else here touches.
ps2f::Mat4& taken_matrix(DrawItem& item) {
  if (item.index() != 0) __builtin_unreachable();
  return std::get<ClumpDraw>(item).matrix;
}


}  // namespace

ps2f::Mat4 bolt_segment(const ps2f::Vec4& a, const ps2f::Vec4& b, std::uint32_t width, std::uint8_t volume) {
  const std::uint32_t dx = ps2f::sub(b.x, a.x), dy = ps2f::sub(b.y, a.y), dz = ps2f::sub(b.z, a.z);
  const std::uint32_t level = ps2f::add(ps2f::mul(dx, dx), ps2f::mul(dy, dy));
  const std::uint32_t length = libm::root(volume, ps2f::add(level, ps2f::mul(dz, dz)));
  const std::uint32_t heading = battle::normalize_angle(ps2f::add(libm::atan2f(dy, dx), bolt_lanes::kQuarterTurn));
  const std::uint32_t pitch =
      libm::atan2f(ps2f::sub(a.z, b.z), libm::root(volume, ((level >> 23) & 0xFFu) != 0 ? level : 0u));
  ps2f::Mat4 m;
  segment_matrix(m, length, ps2f::sin_cos(pitch), ps2f::sin_cos(heading), a, width);
  return m;
}

void DrawSteps::bolt(ElementDraw& d, shape::Bolt& s) {
  using bolt_lanes::kInner, bolt_lanes::kSegments;
  if (count_ == kWaiting) finish();
  Waiting& w = waiting_.at[count_];
  w.bolt = &s;
  const ps2f::Vec4 origin = cx_.host.subject_position(), bounds = cx_.host.bounds();
  if (!wrapped_ || !(origin == origin_) || !(bounds == bounds_)) {
    wrap_ = Wrap::make(origin, bounds);
    origin_ = origin;
    bounds_ = bounds;
    wrapped_ = true;
  }
  w.wrap = wrap_;
  shape::BoltEnds& ends = s.ends;
  if (!ends.valid || !(ends.start == d.bolt_start) || !(ends.end == d.bolt_end) || !(ends.origin == origin) ||
      !(ends.bounds == bounds)) {
    ends = {.start = d.bolt_start, .end = d.bolt_end, .origin = origin, .bounds = bounds, .valid = true};
    s.points[0] = {d.bolt_start, w.wrap.position(d.bolt_start)};
    s.points[19] = {d.bolt_end, w.wrap.position(d.bolt_end)};
  }
  keep_heights(s.heights, s.points[0].local.z, s.points[19].local.z, w.wrap.origin.z);
  // The randoms in the console's order, two for each inner point, turned into offsets and
  // angles at finish, once the host's stores of them are done.
  cx_.host.battle_randoms(std::span(randoms_.data() + count_ * 2 * kInner, 2 * kInner));
  if (s.count > std::int32_t(kSegments)) fatal("a bolt segment index lies outside its 19 segments");
  w.first = cx_.draws.size();
  w.drawn = s.clump.found ? std::size_t(std::max(s.count, 0)) : 0;
  // Every segment's record is the frame's one segment record with the bolt's clump and
  // alpha, its matrix left to finish. That record is set in place first and then copied
  // as the one shape it is: copied as any record of the list, each copy would choose the
  // shape's copy again; a record built anew in each copy would be read back from the
  // stack in wider loads than it was stored in, before the stores were done.
  if (w.drawn != 0) {
    std::vector<DrawItem>& draws = cx_.draws;
    if (draws.capacity() < w.first + w.drawn) draws.reserve(std::max(w.first + w.drawn, 2 * draws.capacity()));
    segment_.file = s.clump.file;
    segment_.object = std::uint32_t(s.clump.object);
    segment_.alpha = d.alpha;
    segment_.layer = kSegmentLayer;
    for (std::size_t i = 0; i < w.drawn; ++i) draws.emplace_back(std::in_place_type<ClumpDraw>, segment_);
  }
  ++count_;
  if (s.count < std::int32_t(kSegments)) {
    if (++s.count == std::int32_t(kSegments)) s.phase = 1;
    return;
  }
  if (s.phase == 1) {
    d.grown = 1;
    d.alpha_ramps = 1;
    s.phase = 2;
  }
  if (s.phase == 2) {
    d.alpha = ps2f::sub(d.alpha, kBoltFade);
    if ((d.alpha & 0x80000000u) != 0 && ((d.alpha >> 23) & 0xFFu) != 0) {
      d.header.finished = 1;
      d.alpha = 0;
    }
  }
}

// Each step below runs over every waiting bolt before the next, so that the sines, arc
// tangents and roots go through the lanes a few hundred at a time; each result is the
// same as its own call.
void DrawSteps::finish() {
  using bolt_lanes::kInner, bolt_lanes::SegmentLists, bolt_lanes::Steps, bolt_lanes::Placement;
  using bolt_lanes::place_points_lanes, bolt_lanes::steps_of, bolt_lanes::gather_steps_lanes, bolt_lanes::pair_runs;
  using bolt_lanes::headings_lanes, bolt_lanes::offsets_and_angles, bolt_lanes::segment_matrices_lanes,
      bolt_lanes::segment_matrix_lanes;
  if (count_ == 0) return;
  const std::span<Waiting> waiting(waiting_.at.data(), count_);
  count_ = 0;
  // 1. The inner points' turns, then the points. The lanes' sums and products, here and
  // below, run in ps2f::TowardZero; the batches of turns and the roots, in the caller's
  // rounding, take the host's own where they can.
  segments::TurnRoom<kWaiting * kInner + 2> point_turns;  // the lanes read two past the last
  const std::size_t inner = waiting.size() * kInner;
  for (std::size_t b = 0; b < waiting.size(); ++b)
    offsets_and_angles(randoms_.data() + b * 2 * kInner, offsets_.data() + b * kInner, angles_.data() + b * kInner);
  ps2f::sin_cos_batch(std::span(angles_.data(), inner), std::span(point_turns.at, inner));
  point_turns.at[inner] = point_turns.at[inner + 1] = {};
  std::size_t total = 0;
  for (const Waiting& w : waiting) total += w.drawn;
  SegmentLists l;
  {
    // 2. Each bolt's points, then its segments' steps if it draws them.
    const ps2f::TowardZero mode;
    for (std::size_t b = 0, at = 0; b < waiting.size(); at += waiting[b++].drawn) {
      const Waiting& w = waiting[b];
      const std::uint32_t* offsets = offsets_.data() + b * kInner;
      Steps steps;
      if (!place_points_lanes(*w.bolt, w.wrap, offsets, point_turns.at + b * kInner, steps)) {
        place_points(*w.bolt, w.wrap, offsets, point_turns.at + b * kInner);
        if (w.drawn != 0) steps = steps_of(*w.bolt);
      }
      if (w.drawn != 0 && !gather_steps_lanes(*w.bolt, steps, at, l)) gather_steps(*w.bolt, w.drawn, at, l);
    }
  }
  if (total == 0) return;
  // 3. Every length and level distance's root, then the pitches' points.
  const std::size_t rooted = (total + 3) / 4 * 4;
  std::fill(l.squares.begin() + std::ptrdiff_t(total), l.squares.begin() + std::ptrdiff_t(rooted), ps2f::kOne);
  std::fill(l.levels.begin() + std::ptrdiff_t(total), l.levels.begin() + std::ptrdiff_t(rooted), ps2f::kOne);
  libm::sqrtf_sel_each(cx_.files.volume, std::span(l.squares.data(), rooted), std::span(l.lengths.data(), rooted));
  libm::sqrtf_sel_each(cx_.files.volume, std::span(l.levels.data(), rooted), std::span(l.level_roots.data(), rooted));
  pair_runs(l, total);
  // 4. The headings and pitches, a quarter turn on each heading, and their sines.
  const std::span<std::uint32_t> turns(l.turns.data(), 2 * total);
  libm::atan2f_batch(std::span(l.ys.data(), 2 * total), std::span(l.xs.data(), 2 * total), turns);
  if (total % 2 != 0) l.turns[2 * total] = l.turns[2 * total + 1] = 0;
  {
    const ps2f::TowardZero mode;
    headings_lanes(std::span(l.turns.data(), (2 * total + 3) / 4 * 4));
  }
  ps2f::sin_cos_batch(turns, std::span(l.sc.at, 2 * total));
  // 5. The placements, straight into the records the bolts took, four at a time.
  std::array<Placement, SegmentLists::kMost> placements;
  for (std::size_t b = 0, at = 0; b < waiting.size(); at += waiting[b++].drawn)
    for (std::size_t i = 0; i < waiting[b].drawn; ++i)
      placements[at + i] = {&taken_matrix(cx_.draws[waiting[b].first + i]), &waiting[b].bolt->points[i].world};
  const ps2f::TowardZero mode;
  std::size_t j = 0;
  if (bolt_lanes::wide_available())
    for (; j + 8 <= total; j += 8)
      if (!bolt_lanes::segment_matrices8_lanes(&placements[j], &l.lengths[j], &l.sc.at[2 * j])) break;
  for (; j + 4 <= total; j += 4)
    if (!segment_matrices_lanes(&placements[j], &l.lengths[j], &l.sc.at[2 * j])) break;
  for (; j < total; ++j) {
    ps2f::Mat4& m = *placements[j].m;
    if (!segment_matrix_lanes(m, l.lengths[j], l.sc.at[2 * j + 1], l.sc.at[2 * j], *placements[j].from))
      segment_matrix(m, l.lengths[j], l.sc.at[2 * j + 1], l.sc.at[2 * j], *placements[j].from);
  }
}

}  // namespace tovel::effect
