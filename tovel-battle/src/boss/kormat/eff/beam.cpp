// Kormat's beam: 32 particles that wait their turn above the target, fly 50.0 a frame
// toward its middle, hit it on arrival and fade out over fifteen frames. Every frame each
// particle not yet done sends its direction, scale and position as effect kind 10.
#include <cmath>
#include <cstring>

#include "boss/boss_detail.h"
#include "tovel/battle/boss/arena.h"
#include "tovel/battle/boss/ctx.h"
#include "tovel/battle/boss/kormat/eff.h"
#include "tovel/battle/geometry.h"
#include "tovel/battle/scene.h"
#include "tovel/data/libm.h"

namespace tovel::battle::kormat::eff {

namespace {

using boss_detail::bits;
using ps2f::Mat4;
using ps2f::Vec4;

constexpr std::uint32_t kAbove = bits(500.0f), kSpread = bits(200.0f), kStride = bits(50.0f), kTwo = bits(2.0f);
constexpr std::uint32_t kFadeStep = 0x3D888889u;  // 1/15
constexpr std::int32_t kLaunchCue = 63, kArrivalCue = 171;
constexpr std::uint8_t kMarkerType = 24;
constexpr std::uint64_t kBeamSkill = 24;

struct Aim {
  std::uint32_t pitch = 0, yaw = 0;
};

// The pitch and the heading from p toward q, both images already.
Aim aim_from(const BattleCtx& ctx, const Vec4& p, const Vec4& q) {
  // The differences are p less q, so a point above its goal has a positive pitch: 500.0 above with
  // no sideways distance gives atan2(500, 0), a quarter turn. flat leaves z out, since z is the
  // other side of that triangle.
  const std::uint32_t dx = ps2f::sub(p.x, q.x), dy = ps2f::sub(p.y, q.y), dz = ps2f::sub(p.z, q.z);
  const std::uint32_t flat =
      libm::sqrtf_sel(ctx.volume(), ps2f::add(ps2f::add(ps2f::mul(dx, dx), ps2f::mul(dy, dy)), ps2f::mul(0, 0)));
  const double pitch = std::atan2(static_cast<double>(std::bit_cast<float>(dz)), static_cast<double>(std::bit_cast<float>(flat)));
  return {bits(static_cast<float>(pitch)), heading(p, q)};
}

// 50.0 along the line the aim gives.
Vec4 stride(const Aim& aim) {
  // Rotations leave the length alone, so a step is 50.0 whatever the aim; step_beam relies on this
  // when it compares the distance left with the same constant.
  const Mat4 m = Mat4::rotate_z(Mat4::rotate_z(Mat4::rotate_y(Mat4::identity(), aim.pitch), aim.yaw), boss_detail::kNegHalfPi);
  return Mat4::apply(m, {kStride, 0, 0, ps2f::kOne});
}

void push_placement(BattleCtx& ctx, const std::array<std::uint32_t, 8>& words) {
  std::array<std::uint8_t, 32> bytes{};
  std::memcpy(bytes.data(), words.data(), bytes.size());
  ctx.push_effect10(bytes);
}

bool target_stands(const BattleCtx& ctx, Slot target) {
  // The order matters: at() is reached only once the bounds and contains have let the slot
  // through.
  return target < ctx.scene->slot_count() && ctx.scene->contains(target) && ctx.scene->at(target).state == 0;
}

// A particle's arrival: the hit and, for every eighth, the cue, the marker and the flash.
void arrive(BattleCtx& ctx, BossPart& part, const KormatBeam& beam, const BeamParticle& p, std::size_t n) {
  // Tested again for each arrival, since an earlier particle's hit in the same frame may have
  // felled the target after step_beam looked.
  if (!target_stands(ctx, beam.target)) return;
  (void)boss::hit_party(part, ctx, beam.target, std::nullopt, kBeamSkill);
  // n counts from 1, so particles 8, 16, 24 and 32 bring the extras, at most four times a beam.
  if (n % 8 != 0) return;
  ctx.push_command(cmd::CueAt{p.position, kArrivalCue});
  const std::int32_t marker = part.pool.spawn_at(ctx, PoolBlueprint::of_type(kMarkerType), p.position, {0, 0, 0, ps2f::kOne});
  // A negative index means no entry was made and must not be turned into a size_t.
  if (marker >= 0) part.pool.at(static_cast<std::size_t>(marker)).alive = 0;
  const Vec4& at = p.position;
  push_placement(ctx, {1, at.x, at.y, at.z, at.w, 0, 0, 0});
}

bool step_beam(KormatBeam& beam, BattleCtx& ctx, BossPart& part) {
  // 1. and 2.
  const Vec4 a = ctx.image(beam.aim);
  const bool stands = target_stands(ctx, beam.target);
  bool lives = false;
  for (BeamParticle& p : beam.particles) {
    // Without a standing target, waiting and flying particles go straight to fading, so the beam
    // runs out with no further hit.
    if (!stands && p.state != Particle::done) p.state = Particle::fading;
    // Read before the particles are advanced, so the frame that finishes the last one still
    // answers true and the next one answers false.
    lives = lives || p.state != Particle::done;
  }
  // 3.
  bool arrived = false;
  for (std::size_t i = 0; i < beam.particles.size(); ++i) {
    BeamParticle& p = beam.particles[i];
    if (p.state == Particle::done) continue;
    const Vec4 here = ctx.image(p.position);
    const Aim aim = aim_from(ctx, here, a);
    push_placement(ctx, {2, aim.pitch, aim.yaw, p.scale, p.position.x, p.position.y, p.position.z, p.position.w});
    if (p.state == Particle::waiting) {
      // The test reads the value before the decrement: a delay of 0 waits one frame and 1 waits
      // two, the particle leaving when it finds -1.
      if (p.delay-- >= 0) continue;
      p.state = Particle::flying;
      p.delay = 0;
      if (beam.launched == 0) {
        beam.launched = 1;
        ctx.push_command(cmd::CueAt{beam.aim, kLaunchCue});
      }
    }
    // Not an else: a particle released just above also flies in this same frame.
    if (p.state == Particle::flying) {
      const std::uint32_t dx = ps2f::sub(a.x, here.x), dy = ps2f::sub(a.y, here.y), dz = ps2f::sub(a.z, here.z);
      const std::uint32_t left = libm::sqrtf_sel(
          ctx.volume(), ps2f::add(ps2f::add(ps2f::mul(dx, dx), ps2f::mul(dy, dy)), ps2f::mul(dz, dz)));
      // The last 50.0 or less is not flown, which keeps a particle from overshooting. From 520.0
      // away, ten strides leave 20.0 and the eleventh frame finds the arrival.
      if (ps2f::le(left, kStride) || boss_detail::is_zero(left)) {
        p.state = Particle::fading;
        arrived = true;
        arrive(ctx, part, beam, p, i + 1);
      } else {
        p.position = ctx.wrap(boss_detail::add_xyz(here, stride(aim)));
      }
      continue;
    }
    // Fading particles alone get here, so one that has just arrived begins to shrink a frame
    // later.
    p.scale = ps2f::sub(p.scale, kFadeStep);
    if (ps2f::lt(p.scale, 0) && !boss_detail::is_zero(p.scale)) {
      p.state = Particle::done;
      p.scale = 0;
    }
  }
  // 4. and 5.
  if (arrived) ctx.push_command(cmd::CueAt{beam.aim, kArrivalCue});
  return lives;
}

}  // namespace

// The target must be a slot the scene holds, as it is read here without a test.
KormatBeam make_beam(BattleCtx& ctx, Slot target) {
  // 1.
  const Chara& t = ctx.scene->at(target);
  const Vec4 at = t.pos;
  const auto h = static_cast<std::uint32_t>(t.head().word32);
  // h is the height as float bits. With h at 180.0 and the target at z 0, the particles gather
  // round a point at 680.0 and fly for one at 90.0.
  const std::uint32_t top = ps2f::add(at.z, ps2f::add(kAbove, h));
  const std::uint32_t middle = ps2f::add(at.z, ps2f::div(h, kTwo));
  const Vec4 aim{at.x, at.y, middle, at.w};
  const Vec4 m = ctx.image(aim);
  // 2.
  KormatBeam beam;
  for (std::size_t i = 0; i < beam.particles.size(); ++i) {
    std::uint32_t a1 = boss_detail::random_angle(ctx.random());
    // A negative first angle is moved up by pi, so -1.0 becomes about 2.14; the second angle keeps
    // its sign.
    if (ps2f::lt(a1, 0) && !boss_detail::is_zero(a1)) a1 = ps2f::add(a1, boss_detail::kPiBits);
    const std::uint32_t a2 = boss_detail::random_angle(ctx.random());
    const Mat4 r = Mat4::rotate_z(Mat4::rotate_y(Mat4::identity(), a1), a2);
    // The two turns keep the length of 200.0, so the starts lie on a sphere of that radius round
    // the top point.
    const Vec4 start = boss_detail::add_xyz({at.x, at.y, top, at.w}, Mat4::apply(r, {kSpread, 0, 0, ps2f::kOne}));
    BeamParticle& p = beam.particles[i];
    p.position = start;
    p.step = stride(aim_from(ctx, ctx.image(start), m));
    // 60 * i / 32 rounded down: 0, 1, 3, 5 and so on to 58 for the last, so the particles leave
    // one or two frames apart.
    p.delay = static_cast<std::int32_t>((60 * i) >> 5);
  }
  // 3.
  beam.aim = aim;
  beam.target = target;
  return beam;
}

bool KormatObject::same(const PoolState& other) const {
  const auto* o = dynamic_cast<const KormatObject*>(&other);
  // A state of another type casts to null and counts as different. Beam and ring are both
  // compared, whichever of them the variant uses.
  return o != nullptr && o->variant == variant && o->beam == beam && o->ring == ring;
}

void KormatObject::append_words(std::vector<std::uint32_t>& out) const {
  out.push_back(variant);
  // The variant goes out first because the words after it depend on it: 1 writes the ring, and
  // other values write the beam.
  if (variant == 1) {
    for (const RingPiece& p : ring.pieces) {
      for (const Vec4* v : {&p.position, &p.velocity}) out.insert(out.end(), {v->x, v->y, v->z, v->w});
      out.insert(out.end(), {static_cast<std::uint32_t>(p.state), p.angle, static_cast<std::uint32_t>(p.delay),
                             static_cast<std::uint32_t>(p.variant)});
    }
    out.insert(out.end(), {ring.flash, ring.radius, ring.shrink_base});
    for (const Vec4* v : {&ring.centre, &ring.centre_image, &ring.camera_point, &ring.centre_copy}) {
      out.insert(out.end(), {v->x, v->y, v->z, v->w});
    }
    out.insert(out.end(), {ring.heading, ring.ring_state, static_cast<std::uint32_t>(ring.counter),
                           static_cast<std::uint32_t>(ring.countdown), ring.landed});
    return;
  }
  for (const BeamParticle& p : beam.particles) {
    for (const Vec4* v : {&p.position, &p.step}) out.insert(out.end(), {v->x, v->y, v->z, v->w});
    out.insert(out.end(), {p.scale, static_cast<std::uint32_t>(p.state), static_cast<std::uint32_t>(p.delay)});
  }
  out.insert(out.end(), {beam.aim.x, beam.aim.y, beam.aim.z, beam.aim.w, static_cast<std::uint32_t>(beam.target),
                         beam.launched});
}

bool step(PoolState& state, PoolObject& /*object*/, BattleCtx& ctx, BossPart& part) {
  auto* o = dynamic_cast<KormatObject*>(&state);
  // True has the same meaning as the beam's own answer, that the object lives on, so a state of
  // another type is not ended here.
  if (o == nullptr) return true;
  switch (o->variant) {
    case 0: return step_beam(o->beam, ctx, part);
    case 1: return step_ring(o->ring, ctx, part);
    default: return true;
  }
}

}  // namespace tovel::battle::kormat::eff
