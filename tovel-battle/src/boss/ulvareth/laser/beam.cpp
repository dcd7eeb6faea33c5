// Ulvareth's reflected beams: the head's run along its path, the trail behind it, the eyes
// it flashes and the landing.
#include <bit>
#include <cstring>

#include "boss/boss_detail.h"
#include "tovel/battle/boss/model.h"
#include "tovel/battle/boss/systems.h"
#include "tovel/battle/boss/ulvareth/eye.h"
#include "tovel/battle/boss/ulvareth/laser.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/fatal.h"
#include "tovel/data/libm.h"
#include "tovel/data/mt19937.h"

namespace tovel::battle::ulvareth::laser {

namespace {

// Moves a beam along a path of points and draws it as a head with a trail of earlier head
// positions. new_beam lays out the path and gathers the trail at the origin; step_beam then draws,
// checks for the next point, shifts the trail and moves the head, in that order. At an inner point
// it flashes the eye named by the chain, and on the last stretch arrive marks the segments that
// have reached the end. The beam's life is over when all of them have.
constexpr std::uint32_t kBeamSpeed = 0x43480000u;    // 200.0
constexpr std::uint32_t kAlphaStep = 0x3D800000u;    // 0.0625
constexpr std::uint32_t kBeamNearby = 0x42C80000u;   // 100.0
constexpr std::uint32_t kImpactValue = 0x3FC00000u;  // 1.5
constexpr std::int32_t kImpactShake = 30;
constexpr std::uint8_t kSparkObject = 5;
constexpr std::int64_t kSparkSizes = 8, kSparkSizeBase = 190;

ps2f::Vec4 beam_unit_w() { return {0, 0, 0, ps2f::kOne}; }
std::int32_t beam_draw(BattleCtx& ctx) { return static_cast<std::int32_t>(ctx.random().next_u32()); }
// Scales a signed draw to the range from -scale to scale: a draw of 2^30 with a scale of 100 gives
// 50.
std::uint32_t beam_scaled(std::int32_t draw, double scale) {
  return boss_detail::bits(static_cast<float>(static_cast<double>(draw) * 0x1p-31 * scale));
}
double beam_pi() { return static_cast<double>(std::bit_cast<float>(boss_detail::kPiBits)); }

// An effect start of sub-kind 11: the effect, then the words given.
void beam_effect(BattleCtx& ctx, std::uint32_t effect, std::initializer_list<std::uint32_t> words) {
  // The effect number fills the first four bytes and the words start at byte 16, which leaves room
  // for eight. Further words are dropped.
  std::array<std::uint8_t, 48> out{};
  std::memcpy(out.data(), &effect, 4);
  std::size_t at = 16;
  for (const std::uint32_t w : words) {
    if (at + 4 > out.size()) break;
    std::memcpy(out.data() + at, &w, 4);
    at += 4;
  }
  ctx.push_effect(out, 0);
}

// The vector (length, 0, 0, 1) pitched about y, then turned about z by the heading and
// by -pi/2: a step from one point toward another.
ps2f::Vec4 toward(const ps2f::Vec4& from, const ps2f::Vec4& to, std::uint32_t length, BattleCtx& ctx) {
  // A higher target gives a negative pitch: 100 up at a distance of 100 is -pi/4. The result is
  // just the step, which the caller adds to its point.
  const std::uint32_t pitch = libm::atan2f(ps2f::sub(from.z, to.z), ctx.distance_2d(from, to));
  ps2f::Mat4 m = ps2f::Mat4::rotate_y(ps2f::Mat4::identity(), pitch);
  m = ps2f::Mat4::rotate_z(ps2f::Mat4::rotate_z(m, heading(from, to)), boss_detail::kNegHalfPi);
  return ps2f::Mat4::apply(m, {length, 0, 0, ps2f::kOne});
}

// Measures in all three axes, and a distance equal to the reach counts as within. The points are
// not brought together here, so callers pass images.
bool within(BattleCtx& ctx, const ps2f::Vec4& p, const ps2f::Vec4& q, std::uint32_t reach) {
  const std::uint32_t dx = ps2f::sub(p.x, q.x), dy = ps2f::sub(p.y, q.y), dz = ps2f::sub(p.z, q.z);
  const std::uint32_t d = libm::sqrtf_sel(ctx.volume(), ps2f::add(ps2f::add(ps2f::mul(dx, dx), ps2f::mul(dy, dy)), ps2f::mul(dz, dz)));
  return !ps2f::lt(reach, d);
}

// The eye's own words, lent to the form or standing in its slot.
eye::EyeWords* eye_words(BattleCtx& ctx, third::ThirdForm& form, Slot slot) {
  // The lent eyes are searched first, and the body in the scene is the fallback for an eye that is
  // not on loan. The result is null if neither has the words.
  for (boss::LentPart& e : form.small_eyes.entries) {
    if (e.slot == slot) return eye::words_of(e.own);
  }
  auto* foe = ctx.scene->at(slot).foe();
  if (foe == nullptr || !foe->boss) return nullptr;
  for (auto& [kind, system] : foe->boss->systems) {
    if (kind == third::kSmallEyeKind) return eye::words_of(system);
  }
  return nullptr;
}

// The eye in the slot flashes and throws three sparks into the owner's pool.
void flash_eye(BattleCtx& ctx, BossPart& owner, third::ThirdForm& form, Slot slot) {
  Chara& c = ctx.scene->at(slot);
  for (int i = 0; i < 3; ++i) {
    PoolBlueprint spark = PoolBlueprint::of_type(kSparkObject);
    // Three numbers are drawn per spark, two angles and then the size. Another order would give
    // the shared random sequence a different meaning.
    spark.set_blueprint_word(1, beam_scaled(beam_draw(ctx), beam_pi()));
    spark.set_blueprint_word(2, beam_scaled(beam_draw(ctx), beam_pi()));
    const std::int64_t r = beam_draw(ctx);
    // The size runs from 190 to 197: a draw of -13 gives 13 % 8 + 190 = 195. The draw is held in
    // 64 bits so that negating the lowest 32-bit value cannot overflow.
    spark.set_blueprint_word(3, static_cast<std::uint32_t>((r < 0 ? -r : r) % kSparkSizes + kSparkSizeBase));
    owner.pool.spawn_at(ctx, spark, c.pos, beam_unit_w());
  }
  // An eye without words still throws its sparks and just does not flash.
  if (eye::EyeWords* w = eye_words(ctx, form, slot)) w->fade = eye::kFlash;
}

// Step 3: the trail's arrival at the end; whether every segment is in.
void arrive(LaserBeam& beam, BattleCtx& ctx) {
  const ps2f::Vec4 e = ctx.image(beam.path.back());
  bool all_in = true;
  for (std::size_t c = 0; c < kTrail; ++c) {
    TrailSegment& s = beam.trail[c];
    if (s.done) continue;
    // A segment is in when it is less than or exactly one frame's travel from the end.
    if (!within(ctx, ctx.image(s.position), e, beam.speed)) {
      all_in = false;
      continue;
    }
    s.done = true;
    // The impact belongs to the head alone, and since done segments are skipped above, it happens
    // once per beam.
    if (c != 0) continue;
    const std::uint32_t r = beam_scaled(beam_draw(ctx), 100.0);
    const std::uint32_t a = beam_scaled(beam_draw(ctx), beam_pi());
    const std::uint32_t b = beam_scaled(beam_draw(ctx), beam_pi());
    const ps2f::Mat4 m = ps2f::Mat4::rotate_z(ps2f::Mat4::rotate_y(ps2f::Mat4::identity(), a), b);
    // The impact is placed up to 100 away from the head in a random direction.
    const ps2f::Vec4 at = ctx.wrap(boss_detail::add_xyz(ctx.image(s.position), ps2f::Mat4::apply(m, {r, 0, 0, ps2f::kOne})));
    beam_effect(ctx, 0, {at.x, at.y, at.z, at.w, kImpactValue, 0xFFFFFFFFu});
    ctx.push_command(cmd::Cue{35});
    beam.shake = kImpactShake;
  }
  if (all_in) beam.alive = false;
}

// Segment k's matrix, between trail points k - 1 and k: kept from the frame before, or
// the same as the segment before it this frame (a trail not yet stretched out has many
// segments between the same two points), else worked out and kept.
const ps2f::Mat4& segment_matrix(LaserBeam& beam, std::size_t k) {
  const ps2f::Vec4& from = beam.trail[k - 1].position;
  const ps2f::Vec4& to = beam.trail[k].position;
  SegmentMemo& m = beam.memo[k];
  if (m.kept && m.from == from && m.to == to) return m.matrix;
  const SegmentMemo& before = beam.memo[k - 1];
  // The first segment has no neighbour to copy from, because memo[0] belongs to no segment. Both
  // end points are compared, so an outdated memo is passed over and never used wrongly.
  if (k > 1 && before.kept && before.from == from && before.to == to) {
    m = before;
    return m.matrix;
  }
  m.from = from;
  m.to = to;
  m.matrix = ulvareth_model::laser_between_matrix(from, to);
  m.kept = true;
  return m.matrix;
}

}  // namespace

bool LaserBeam::same(const PoolState& other) const {
  const auto* o = dynamic_cast<const LaserBeam*>(&other);
  // Two beams are the same when their BeamWords agree, and whatever LaserBeam holds beyond those
  // does not count.
  return o != nullptr && static_cast<const BeamWords&>(*o) == static_cast<const BeamWords&>(*this);
}

// Gives the path position, the alive flag and each segment's x, y, z and done flag. Opacity and w
// are left out.
void LaserBeam::append_words(std::vector<std::uint32_t>& out) const {
  out.push_back(static_cast<std::uint32_t>(pos));
  out.push_back(alive ? 1u : 0u);
  for (const TrailSegment& s : trail) out.insert(out.end(), {s.position.x, s.position.y, s.position.z, s.done ? 1u : 0u});
}

LaserBeam new_beam(BattleCtx& ctx, const ps2f::Vec4& origin, const ps2f::Vec4& end, std::span<const std::uint64_t> chain,
                   std::span<const ps2f::Vec4> points) {
  LaserBeam beam;
  // The origin and the end are added around the given points, so two points make a path of four.
  beam.path.reserve(points.size() + 2);
  beam.path.push_back(origin);
  beam.path.insert(beam.path.end(), points.begin(), points.end());
  beam.path.push_back(end);
  beam.chain.assign(chain.begin(), chain.end());
  beam.clip.set("ANM_ex31les3", ctx.anim_lookup);
  beam.clip.speed = 256;
  std::uint32_t alpha = ps2f::kOne;
  for (TrailSegment& s : beam.trail) {
    // The whole trail starts in one place and stretches out as the head moves, with opacity
    // falling along it: 1, 0.9375, 0.875 and so on.
    s.position = origin;
    s.alpha = alpha;
    alpha = ps2f::sub(alpha, kAlphaStep);
  }
  beam.speed = kBeamSpeed;
  return beam;
}

bool step_beam(LaserBeam& beam, BattleCtx& ctx, BossPart& owner, third::ThirdForm* form) {
  // Without the form there are no eyes to flash, so the beam stands still and keeps its state.
  if (form == nullptr) return beam.alive;
  TrailSegment& head = beam.trail[0];
  // 1.
  if (!head.done) {
    (void)beam.clip.step();
    // The clip's frame has eight fraction bits, so 0x380 is drawn as frame 3.
    ulvareth_model::laser_clip_between(ctx, static_cast<std::int32_t>(beam.clip.frame >> 8), head.position,
                                       beam.trail[1].position);
    beam_effect(ctx, 20, {head.position.x, head.position.y, head.position.z, head.position.w});
  }
  // 2.
  for (std::size_t k = 1; k < kTrail; ++k) {
    if (beam.trail[k].done) continue;
    // The opacity goes over as the raw bits of its float, not as a converted number.
    ulvareth_model::laser_segment(ctx, segment_matrix(beam, k), static_cast<std::int32_t>(beam.trail[k].alpha));
  }
  // pos is the path point the head is making for. In a path of four, positions 1 and 2 are eyes
  // and 3 is the end, where arrive takes over.
  if (beam.pos + 1 >= beam.path.size()) {
    // 3.
    arrive(beam, ctx);
  } else if (!head.done && within(ctx, ctx.image(head.position), ctx.image(beam.path[beam.pos]), beam.speed)) {
    // 4.
    head.position = beam.path[beam.pos];
    // The chain has no entry for the origin, so path point 1 goes with chain entry 0. A chain
    // shorter than the inner points throws here.
    const std::uint64_t n = beam.chain.at(beam.pos - 1);
    if (n >= third::kSmallEyes) tovel::fatal("a beam's eye past the sixteenth");
    flash_eye(ctx, owner, *form, form->small_slots[n]);
    // The head was put exactly on the point, so the shift below leaves a trail point there and the
    // bend shows at the eye. The head then moves on in the same frame.
    ++beam.pos;
  }
  // 5.
  for (std::size_t k = kTrail - 1; k >= 1; --k) beam.trail[k].position = beam.trail[k - 1].position;
  // The memos shift along with the positions, because the pair of points that segment k - 1 had
  // now belongs to segment k. Going from the back keeps each value from being overwritten before
  // it is read.
  for (std::size_t k = kTrail - 1; k >= 2; --k) beam.memo[k] = beam.memo[k - 1];
  // The first segment lies between the moved head and its old place, which no memo covers yet.
  beam.memo[1].kept = false;
  // 6.
  if (beam.pos < beam.path.size()) {
    const ps2f::Vec4 h = ctx.image(head.position);
    // A head that is done stays where it is, and the shift brings the rest of the trail up to it
    // frame by frame.
    if (!head.done) head.position = boss_detail::add_xyz(h, toward(h, ctx.image(beam.path[beam.pos]), beam.speed, ctx));
    head.position = ctx.wrap(head.done ? h : head.position);
  }
  // 7.
  if (beam.shake > 0) {
    --beam.shake;
    owner.shake_drawn(ctx, boss_detail::bits(80.0f), boss_detail::bits(80.0f), boss_detail::bits(100.0f));
  }
  // 8.
  return beam.alive;
}

}  // namespace tovel::battle::ulvareth::laser
