/*
 * Moves swarms of glowing points around the camera and turns them into effect draw requests. A
 * swarm's position is its centre plus three looping curves, one per axis; a trail keeps copies of
 * past positions, and ordinary swarms also throw off sparks. SwarmList::step advances this state,
 * and collect then wraps the places into the view's box and writes the requests, so step has to
 * run first: it is what sets a swarm's position. Both draw from the Rng they are given, so the
 * number and order of draws shape everything that follows. Floats travel as 32-bit words and need
 * the ps2f functions for arithmetic and ordering.
 */
#include "tovel/world/field/firefly.h"

#include <algorithm>
#include <atomic>

#include "tovel/data/fatal.h"
#include "tovel/data/libm.h"
#include "tovel/data/log.h"
#include "tovel/data/ps2f.h"
#include "systems/float_words.h"

namespace tovel::field {
namespace {

using systems::AmbientContext;
using systems::EffectDraw;

const log::Target kSwarmLog{"tovel_world::systems"};

using systems::f32;
std::uint32_t num(std::int32_t i) { return ps2f::from_i32(i); }
// A whole number from 0 to n - 1 as a float word; n must not be 0. Callers divide it for finer
// steps: n = 200, over 100, less 1, gives -1.00 to 0.99.
std::uint32_t drawn(std::uint32_t r, std::uint32_t n) { return systems::draw_float(r % n); }

// What sets the two kinds of swarm apart. The capacity counts trail copies and must not pass
// kTrailSlots; the period is the number of steps between copies. Eight copies at period 1 reach 8
// steps back, sixteen at period 6 about 96.
struct Variant {
  std::string_view head, trail;
  std::int32_t loop;
  std::uint64_t capacity;
  std::int32_t period;
};
constexpr Variant kOrdinary{"EFF_sfpfir_1", "EFF_sfpfir_2", 300, 8, 1};
constexpr Variant kDigital{"EFF_sfzdigi0", "EFF_sfzdigi1", 600, 16, 6};
// A swarm whose centre sits this low is hidden.
constexpr std::uint32_t kHidden = f32(-500.0f);
constexpr std::uint16_t kRequestLength = 20;

std::uint32_t horizontal(std::uint8_t precision, std::uint32_t x, std::uint32_t y) {
  return libm::sqrtf_sel_native(precision, ps2f::add(ps2f::mul(x, x), ps2f::mul(y, y)));
}

// A point brought within the view's box around the camera, as a place of the world.
ps2f::Vec4 in_view(const ps2f::Vec4& p, const AmbientContext& c) { return systems::wrap_beside(p, c.viewer, c.box); }

// The x and y scales are equal, while the z scale carries a fade and not a size.
EffectDraw request(std::uint8_t first, std::string_view name, const ps2f::Vec4& at, std::uint32_t scale,
                   std::uint32_t third, std::uint16_t frame) {
  EffectDraw e;
  e.flags = {first, 1};
  e.group = "field_eff";
  e.name = name;
  e.position = at;
  e.scale_x = e.scale_y = scale;
  e.scale_z = third;
  e.frame = frame;
  e.length = kRequestLength;
  return e;
}

// Fills the first empty slot. With none empty the index would be one past the end, so the caller
// checks active_sparks first, and that count has to match the filled slots.
void start_spark(Swarm& s, Rng& rng) {
  const std::size_t slot = static_cast<std::size_t>(
      std::find_if(s.sparks.begin(), s.sparks.end(), [](const auto& p) { return !p; }) - s.sparks.begin());
  SwarmSpark k;
  k.range = f32(15.0f);
  const std::uint32_t r2 = rng.next(), r3 = rng.next();
  k.counter = r3 % 100;
  k.timer = static_cast<std::int32_t>(r2 % 20 + 10);
  k.position = s.position;
  // 41 draws in 100 give a fast spark living 15 to 19 steps; the others are slower and live 60 to
  // 89.
  if (rng.next() % 100 < 41) {
    for (int lane = 0; lane < 3; ++lane) {
      k.course[lane] = ps2f::sub(ps2f::div(drawn(rng.next(), 200), f32(100.0f)), ps2f::kOne);
    }
    // The size doubles as the mark of this kind: step_swarm compares it with 0.7, word for word,
    // to keep such sparks tied to the moving swarm. Changed here alone, they would stay at their
    // birthplace.
    k.size = f32(0.7f);
    k.speed = f32(5.0f);
    k.life = static_cast<std::int32_t>(rng.next() % 5 + 15);
  } else {
    k.course = ps2f::Vec4::normalize3(ps2f::Vec4::sub(s.previous, s.position));
    for (int lane = 0; lane < 3; ++lane) {
      const std::uint32_t wobble = ps2f::sub(ps2f::div(drawn(rng.next(), 100), f32(100.0f)), f32(0.5f));
      k.course[lane] = ps2f::add(k.course[lane], wobble);
    }
    k.size = f32(0.5f);
    k.speed = f32(1.5f);
    k.life = static_cast<std::int32_t>(rng.next() % 30 + 60);
  }
  s.sparks[slot] = k;
  ++s.active_sparks;
}

}  // namespace

// Makes one cubic per knot, with t running from 0 to 1 in each. The last knot gets a closing
// segment of 10 steps that returns to it, so a curve of length 300 repeats after 310 steps
// whatever its knot count. That keeps a swarm's axes together, though x has five knots and y and z
// have four.
Curve build_curve(std::span<const std::uint32_t> knots, std::int32_t length) {
  const std::size_t n = knots.size();
  if (n < 2) fatal("a swarm's curve needs two knots at least");
  const auto f = static_cast<std::int32_t>(length / static_cast<std::int32_t>(n - 1));
  std::vector<std::uint32_t> v(knots.begin(), knots.end());
  v.push_back(knots[n - 1]);
  v.push_back(knots[n - 1]);
  std::vector<std::int32_t> start(n);
  // The last start is pinned to the length, so the segment before it takes the division's
  // remainder: length 10 with four knots starts at 0, 3, 6 and 10.
  for (std::size_t k = 0; k < n; ++k) start[k] = k + 1 == n ? length : static_cast<std::int32_t>(k) * f;
  std::vector<std::uint32_t> d(n);
  for (std::size_t k = 0; k + 1 < n; ++k) d[k] = num(start[k + 1] - start[k]);
  d[n - 1] = f32(10.0f);
  // The tangents: the chord at the first knot, a duration-weighted mean after it.
  std::vector<std::uint32_t> m(n + 1, 0);
  m[0] = ps2f::sub(v[1], v[0]);
  for (std::size_t k = 1; k < n; ++k) {
    // Each chord is weighted by the duration on the other side of the knot. At the last of five
    // knots 75 steps apart, after a rise of 600, this gives (10 * 600 + 75 * 0) / 85, about 70.6.
    const std::uint32_t ahead = ps2f::mul(d[k], ps2f::sub(v[k], v[k - 1]));
    const std::uint32_t behind = ps2f::mul(d[k - 1], ps2f::sub(v[k + 1], v[k]));
    m[k] = ps2f::div(ps2f::add(ahead, behind), ps2f::add(d[k - 1], d[k]));
  }
  Curve c;
  c.length = length;
  const std::uint32_t two = f32(2.0f), three = f32(3.0f);
  for (std::size_t k = 0; k < n; ++k) {
    // Hermite form: s and e are the tangents at the two ends. In the closing segment e is 0 and
    // both knots are equal, which leaves s, -2s and s, summing to 0 at t = 1, back on the knot.
    const std::uint32_t s = m[k], e = k + 1 == n ? 0 : m[k + 1];
    CurveSegment g;
    g.knot = v[k];
    g.a3 = ps2f::sub(ps2f::add(ps2f::add(e, s), ps2f::mul(two, v[k])), ps2f::mul(two, v[k + 1]));
    g.a2 = ps2f::sub(ps2f::sub(ps2f::sub(ps2f::mul(three, v[k + 1]), ps2f::mul(three, v[k])), ps2f::mul(two, s)), e);
    g.a1 = s;
    g.a0 = v[k];
    g.duration = d[k];
    g.start = start[k];
    c.segments.push_back(g);
  }
  return c;
}

// Advances the time first, then evaluates. A segment ends when the time reaches its start plus
// duration: with 75-step segments, time 75 enters the second one at t = 0 and returns its knot
// exactly.
std::uint32_t curve_step(Curve& c) {
  c.looped = 0;
  c.time = ps2f::to_i32(ps2f::add(num(c.time), ps2f::kOne));
  const CurveSegment* g = &c.segments[c.index];
  if (!ps2f::lt(num(c.time), ps2f::add(num(g->start), g->duration))) {
    // Index and time must return to 0 together, or t would be measured from the wrong start.
    // looped stays 1 for this step only.
    if (++c.index >= c.segments.size()) {
      c.index = 0;
      c.time = 0;
      c.looped = 1;
    }
    g = &c.segments[c.index];
  }
  const std::uint32_t t = ps2f::div(num(c.time - g->start), g->duration);
  const std::uint32_t t2 = ps2f::mul(t, t);
  std::uint32_t value = ps2f::mul(ps2f::mul(g->a3, t2), t);
  value = ps2f::add(value, ps2f::mul(g->a2, t2));
  value = ps2f::add(value, ps2f::mul(g->a1, t));
  return ps2f::add(value, g->a0);
}

void spark_particle_step(SwarmSpark& s, Rng& rng) {
  for (int lane = 0; lane < 3; ++lane) s.travelled[lane] = ps2f::add(s.travelled[lane], ps2f::mul(s.course[lane], s.speed));
  if (--s.timer <= 0) {
    s.timer = static_cast<std::int32_t>(rng.next() % 20 + 10);
    // With range 15 the draw is 0 to 14, less 7.5, over 10: a turn of -0.75 to 0.65 in x and y,
    // while z keeps its course. The range must be at least 1, as it serves as the modulus.
    const auto reach = static_cast<std::uint32_t>(ps2f::to_i32(s.range));
    const std::uint32_t half = ps2f::div(s.range, f32(2.0f));
    for (int lane = 0; lane < 2; ++lane) {
      const std::uint32_t turn = ps2f::div(ps2f::sub(drawn(rng.next(), reach), half), f32(10.0f));
      s.course[lane] = ps2f::add(s.course[lane], turn);
    }
  }
  s.counter = (s.counter + 1) % 100;
  --s.life;
}

std::array<SparkPoint, 1> spark_points(const SwarmSpark& s) {
  // The glow holds until fewer than ten steps are left, then falls with the life: 9 gives 0.9, 4
  // gives 0.4.
  const std::uint32_t third = s.life >= 10 ? s.glow.y : ps2f::div(num(std::max(s.life, 0)), f32(10.0f));
  const ps2f::Vec4 at = ps2f::Vec4::add(s.position, s.travelled);
  return {SparkPoint{{at.x, at.y, at.z, ps2f::kOne}, s.size, third, static_cast<std::uint16_t>(s.counter)}};
}

Swarm spawn_swarm(bool digital, std::uint32_t width, std::uint32_t depth, const systems::GroundSource& ground,
                  Rng& rng) {
  // Both sizes serve as moduli below, so a zero has to be refused before the first draw.
  const auto w = static_cast<std::uint32_t>(ps2f::to_i32(width)), d = static_cast<std::uint32_t>(ps2f::to_i32(depth));
  if (w == 0 || d == 0) fatal("a swarm's world has no size");
  const std::uint32_t r1 = rng.next();
  const std::uint32_t x = drawn(rng.next(), w);
  const std::uint32_t y = drawn(rng.next(), d);
  return make_swarm(digital, r1 % 100, {x, y, ground.height(x, y), 0}, rng);
}

Swarm make_swarm(bool digital, std::uint64_t counter, const ps2f::Vec4& at, Rng& rng) {
  Swarm s;
  ps2f::Vec4 raised = at;
  raised.z = ps2f::add(at.z, num(static_cast<std::int32_t>(rng.next() % 200 + 100)));
  const Variant& v = digital ? kDigital : kOrdinary;
  s.digital = digital ? 1 : 0;
  s.head = v.head;
  s.trail_name = v.trail;
  s.trail_capacity = v.capacity;
  s.trail_period = s.trail_countdown = v.period;
  s.head_size = digital ? f32(2.4f) : ps2f::kOne;
  std::uint32_t size = f32(0.6f);
  // Ordinary copies shrink with age: 0.60, 0.56, and so on to 0.32 for the eighth.
  for (std::uint32_t& t : s.trail_sizes) {
    t = digital ? f32(2.4f) : size;
    size = ps2f::sub(size, f32(0.04f));
  }
  const bool outward = rng.next() % 100 <= 50;
  std::array<std::uint32_t, 5> xs{};
  constexpr std::array<float, 5> kOut{1200, 600, 0, 600, 1200}, kIn{0, 600, 1200, 600, 0};
  for (std::size_t k = 0; k < 5; ++k) xs[k] = f32(outward ? kOut[k] : kIn[k]);
  std::array<std::uint32_t, 4> ys{}, zs{};
  for (std::uint32_t& y : ys) y = drawn(rng.next(), 1200);
  // The last knot repeats the first so the loop closes without a jump. Its own draw is still made,
  // which moves the random sequence on.
  ys[3] = ys[0];
  for (std::uint32_t& z : zs) z = drawn(rng.next(), 350);
  zs[3] = zs[0];
  s.offsets = {build_curve(xs, v.loop), build_curve(ys, v.loop), build_curve(zs, v.loop)};
  s.centre = s.previous = raised;
  s.counter = static_cast<std::int32_t>(counter);
  return s;
}

void step_swarm(Swarm& s, const AmbientContext& c, Rng& rng) {
  if (ps2f::lt(s.fade, ps2f::kOne)) s.fade = ps2f::add(s.fade, f32(0.1f));
  for (int lane = 0; lane < 3; ++lane) {
    s.position[lane] = ps2f::add(s.centre[lane], curve_step(s.offsets[static_cast<std::size_t>(lane)]));
  }
  if (--s.trail_countdown == 0) {
    if (s.trail_capacity > kTrailSlots) fatal("a swarm's trail holds 16 copies at most");
    // A full trail drops its oldest copy: at capacity 8 and length 8, slots 0 to 6 move to 1 to 7.
    // The ranges overlap, hence the backward copy.
    const std::size_t kept = static_cast<std::size_t>(std::min(s.trail_length, s.trail_capacity - 1));
    std::copy_backward(s.trail.begin(), s.trail.begin() + static_cast<std::ptrdiff_t>(kept),
                       s.trail.begin() + static_cast<std::ptrdiff_t>(kept) + 1);
    // previous still holds the last step's position here; updating it earlier would put the newest
    // copy right on the head.
    s.trail[0] = s.previous;
    s.trail_length = std::min(s.trail_length + 1, s.trail_capacity);
    s.trail_countdown = s.trail_period;
  }
  s.previous = s.position;
  s.counter = s.counter >= 99 ? 0 : s.counter + 1;
  // A camera that left the swarm behind brings it back somewhere near, faded out.
  const ps2f::Vec4 near = systems::wrap_into_box(s.position, c.viewer, c.box);
  if (ps2f::lt(f32(3000.0f), horizontal(c.precision, near.x, near.y))) {
    s.fade = 0;
    const std::uint32_t x = ps2f::sub(drawn(rng.next(), 5000), f32(2500.0f));
    const std::uint32_t y = ps2f::sub(drawn(rng.next(), 5000), f32(2500.0f));
    s.centre.x = ps2f::add(x, c.viewer.x);
    s.centre.y = ps2f::add(y, c.viewer.y);
    // The new centre takes the ground's own height, without the rise of 100 to 299 that make_swarm
    // adds.
    s.centre.z = c.ground ? c.ground->height(s.centre.x, s.centre.y) : 0;
  }
  // The draw stands last in the test, so digital swarms and those with full slots use up no random
  // number. 81 to 99 starts a spark, 19 times in 100.
  if (s.digital == 0 && s.active_sparks < static_cast<std::int32_t>(kSparkSlots) && rng.next() % 100 > 80) {
    start_spark(s, rng);
  }
  for (auto& slot : s.sparks) {
    if (!slot) continue;
    spark_particle_step(*slot, rng);
    if (slot->size == f32(0.7f)) slot->position = s.position;
    if (slot->life <= 0) {
      slot.reset();
      --s.active_sparks;
    }
  }
}

// Writes the wrapped places back into the swarm and its trail. Digital trail copies draw a random
// frame from 0 to 14, so collecting also moves the random sequence on.
void swarm_requests(Swarm& s, const AmbientContext& c, std::string_view effect, Rng& rng,
                    std::vector<EffectDraw>& out) {
  // An exact comparison of words: only a centre at -500 is skipped, not one below it.
  if (s.centre.z == kHidden) return;
  s.position = in_view(s.position, c);
  const auto counter = static_cast<std::uint16_t>(s.counter);
  out.push_back(request(0, s.head, s.position, s.head_size, s.fade, s.digital ? 0 : counter));
  const std::size_t shown = static_cast<std::size_t>(std::min<std::uint64_t>(s.trail_length, kTrailSlots));
  for (std::size_t k = 0; k < shown; ++k) {
    s.trail[k] = in_view(s.trail[k], c);
    const auto frame = s.digital ? static_cast<std::uint16_t>(rng.next() % 15) : counter;
    out.push_back(request(0, s.trail_name, s.trail[k], s.trail_sizes[k], ps2f::kOne, frame));
  }
  for (const auto& slot : s.sparks) {
    if (!slot) continue;
    for (const SparkPoint& p : spark_points(*slot)) out.push_back(request(1, effect, p.position, p.scale, p.third, p.frame));
  }
}

void SwarmList::spawn(bool digital, std::uint32_t width, std::uint32_t depth, const systems::GroundSource& ground,
                      Rng& rng) {
  swarms_.push_back(spawn_swarm(digital, width, depth, ground, rng));
  // Room for every swarm's head, whole trail and sparks, so no frame grows the list.
  requests_.reserve(swarms_.size() * (1 + kTrailSlots + kSparkSlots));
}

void SwarmList::step(const AmbientContext& c, Rng& rng) {
  for (Swarm& s : swarms_) step_swarm(s, c, rng);
}

std::size_t SwarmList::collect(const AmbientContext& c, Rng& rng) {
  requests_.clear();
  for (Swarm& s : swarms_) swarm_requests(s, c, effect_, rng, requests_);
  return requests_.size();
}

void SwarmList::rebuild(std::span<const std::uint8_t>, Rng&) {
  // A room's swarms come from the room's own records, which only a disc gives.
  swarms_.clear();
  static std::atomic<bool> told{false};
  if (!told.exchange(true)) {
    kSwarmLog.info("a dungeon room's firefly swarms are not ported yet: their places come from the room's data");
  }
}

}  // namespace tovel::field
