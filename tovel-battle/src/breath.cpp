#include "tovel/battle/breath.h"

#include <algorithm>
#include <bit>
#include <span>

#include "boss/boss_detail.h"
#include "tovel/battle/enemy_ai/shared.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/libm.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/ps2f_vec_each.h"

namespace tovel::battle {

namespace {

using namespace boss_detail;

constexpr std::uint32_t kNegZero = 0x80000000u;
// Strengths at or below 0.05 blow nothing.
constexpr std::int32_t kWeakest = 0x3D4CCCCC;
constexpr std::uint32_t kRayMask = 0x40000000u, kGroundMask = 0x20000002u;
constexpr std::uint32_t kMiss = 0xBF800000u;  // -1.0

// cos(phase * pi/2 - pi/4): the cone's middle keeps its speed, its edges lose some.
std::uint32_t cone_factor(std::uint32_t phase) { return libm::cosf(ps2f::sub(ps2f::mul(phase, kHalfPi), kQuarterPi)); }

// The aims of many directions at once: the lengths across of every direction together,
// then both arc tangents of every direction.
void aim_each(std::span<const ps2f::Vec4> directions, std::span<ps2f::Vec4> out) {
  constexpr std::size_t kMost = Breath::kParticles;
  std::array<std::uint32_t, 2 * kMost> ys, xs, angles;
  std::array<std::uint32_t, kMost> across;
  for (std::size_t first = 0; first < directions.size(); first += kMost) {
    const std::size_t n = std::min(kMost, directions.size() - first);
    for (std::size_t k = 0; k < n; ++k) {
      const ps2f::Vec4& d = directions[first + k];
      ys[k] = d.y;
      xs[k] = ps2f::neg(d.z);
      ys[n + k] = d.x;
    }
    // The square of -z is the square of z.
    ps2f::lengths_each(std::span(ys).first(n), std::span(xs).first(n), std::span(across).first(n));
    for (std::size_t k = 0; k < n; ++k) xs[n + k] = ps2f::neg(across[k]);
    libm::atan2f_each(std::span(ys).first(2 * n), std::span(xs).first(2 * n), std::span(angles).first(2 * n));
    for (std::size_t k = 0; k < n; ++k) {
      out[first + k] = {normalize_angle(ps2f::sub(angles[k], kHalfPi)), kNegZero,
                        normalize_angle(ps2f::sub(angles[n + k], kHalfPi)), 0};
    }
  }
}

}  // namespace

ps2f::Mat4 turn_matrix(const ps2f::Vec4& angles) {
  ps2f::Mat4 m;
  ps2f::rotations_each(std::span(&angles, 1), std::span(&m, 1));
  return m;
}

ps2f::Vec4 angles_from_matrix(const ps2f::Mat4& m) {
  const ps2f::Vec4 unit_z{0, 0, ps2f::kOne, 0}, unit_x{ps2f::kOne, 0, 0, 0};
  const ps2f::Vec4 a = ps2f::Mat4::apply(m, unit_z);
  const std::uint32_t x = libm::atan2f(ps2f::neg(a.y), a.z);
  const ps2f::Mat4 without_x = ps2f::Mat4::rotate_x(m, ps2f::neg(x));
  const ps2f::Vec4 b = ps2f::Mat4::apply(without_x, unit_z);
  const std::uint32_t y = libm::atan2f(b.x, b.z);
  const ps2f::Mat4 without_y = ps2f::Mat4::rotate_y(without_x, ps2f::neg(y));
  const ps2f::Vec4 c = ps2f::Mat4::apply(without_y, unit_x);
  const std::uint32_t z = libm::atan2f(c.y, c.x);
  return {x, y, z, 0};
}

ps2f::Vec4 aim_angles(const ps2f::Vec4& d) {
  ps2f::Vec4 out;
  aim_each(std::span(&d, 1), std::span(&out, 1));
  return out;
}

Breath Breath::make(const BreathInfo& info) {
  Breath b;
  b.info = info;
  return b;
}

void Breath::emit(const BreathInfo& from, bool on, std::uint32_t strength, std::int16_t frame,
                  const ps2f::Mat4& matrix) {
  // 1. Blowing, and strongly enough.
  if (!on || static_cast<std::int32_t>(strength) <= kWeakest) return;
  // 2. Inside the window, on a frame the mask lets through.
  const BreathWords& w = from.words;
  if (frame < std::int32_t{w.first_frame} || frame > std::int32_t{w.last_frame}) return;
  if ((static_cast<std::uint32_t>(frame) & w.mask) != 0) return;
  // 3. The first free particle.
  BreathParticle* p = nullptr;
  for (BreathParticle& candidate : particles) {
    if (candidate.active == 0) {
      p = &candidate;
      break;
    }
  }
  if (p == nullptr) return;
  p->active = 1;
  p->state = BreathParticle::kFlying;
  p->age = 0;
  p->grounded = 0;
  // A reused particle that met a wall in its last life would otherwise fly through walls
  // and hurt in mid-air for the whole of this one.
  p->hit = 0;
  p->velocity = {w.velocity[0], w.velocity[1], w.velocity[2], 0};
  p->words = w;
  p->size_x = p->size_y = w.start_size;
  p->fade_target = 0;
  p->countdown = w.lifetime;
  p->position = matrix[3];
  ps2f::Mat4 m = matrix;
  if (from.orientation == 0) m = ps2f::Mat4::rotate_zyx(m, {kHalfPi, kHalfPi, 0, 0});
  m[3] = {0, 0, 0, ps2f::kOne};
  p->angles = angles_from_matrix(m);
  // 4. Its place in the window. The step count is formed in 32 bits, so the widest mask
  // still divides by a whole number.
  const std::uint32_t steps = (std::uint32_t{w.last_frame} - w.first_frame) / (std::uint32_t{w.mask} + 1u);
  p->phase = ps2f::div(ps2f::from_i32(live), ps2f::from_i32(static_cast<std::int32_t>(steps)));
  ++live;
}

void Breath::step(BreathHost& host, Rand& rand, std::vector<BreathOutput>& out) {
  // The active particles in index order. Every step below that neither asks the host nor
  // draws a number is done for all of them together, since no particle's step reads
  // another's state; the host's calls, the draws and the records keep their order.
  std::array<std::uint8_t, kParticles> order;
  std::size_t n = 0;
  for (std::size_t i = 0; i < particles.size(); ++i) {
    if (particles[i].active != 0) order[n++] = static_cast<std::uint8_t>(i);
  }
  std::array<ps2f::Vec4, kParticles> angles, velocities, befores, ends;
  for (std::size_t k = 0; k < n; ++k) {
    BreathParticle& p = particles[order[k]];
    // 1. Flying particles gather speed; spreading ones change it with their age.
    if (p.state == BreathParticle::kFlying) {
      if (p.age == 0) p.velocity.x = ps2f::mul(p.velocity.x, cone_factor(p.phase));
      for (int k = 0; k < 3; ++k) {
        p.velocity[k] = ps2f::add(p.velocity[k], ps2f::mul(p.velocity[k], p.words.flight_growth[static_cast<std::size_t>(k)]));
      }
    } else if (p.state == BreathParticle::kSpreading) {
      const std::uint32_t age = ps2f::from_i32(p.age);
      for (int k = 0; k < 3; ++k) {
        p.velocity[k] = ps2f::add(p.velocity[k], ps2f::mul(p.words.spread[static_cast<std::size_t>(k)], age));
      }
    }
    // 2. Never backwards.
    if (ps2f::lt(p.velocity.x, 0)) p.velocity.x = 0;
    angles[k] = p.angles;
    velocities[k] = p.velocity;
    befores[k] = p.position;
  }
  // 3. The move, along the turn by the angles the last step aimed the particle with.
  ps2f::moves_each(std::span(angles).first(n), std::span(velocities).first(n), std::span(befores).first(n),
                   std::span(ends).first(n));
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = order[k];
    BreathParticle& p = particles[i];
    const ps2f::Vec4& before = befores[k];
    ps2f::Vec4& moved = ends[k];
    ++p.age;
    // 4. An obstacle stops the particle's run and starts its spread.
    if (p.hit == 0 && host.ray(before, moved, kRayMask) != kMiss) {
      p.hit = 1;
      p.velocity.x = 0;
      if (p.state == BreathParticle::kFlying) {
        p.state = BreathParticle::kSpreading;
        p.age = 0;
      }
    }
    // 5. The ground, which the particle rides its own height above.
    std::uint32_t h = host.ground(moved, kGroundMask);
    if (h != moved.z) h = ps2f::add(h, ps2f::mul(bits(15.0f), p.size_y));
    bool touching = true;
    if (ps2f::lt(moved.z, h)) {
      p.grounded = 1;
      if (p.state == BreathParticle::kFlying) {
        p.state = BreathParticle::kSpreading;
        p.age = 0;
      }
      moved.z = h;
    } else if (p.grounded != 0) {
      moved.z = h;
    } else if (p.hit == 0) {
      touching = false;
    }
    // 6. A particle in contact hurts on every other frame of its first six.
    if (touching && (p.age == 1 || p.age == 3 || p.age == 5)) {
      BreathHit sphere;
      sphere.owner = info.owner;
      sphere.centre = before;
      for (int k = 0; k < 3; ++k) {
        sphere.centre[k] = ps2f::add(sphere.centre[k], enemy_ai::random_signed(rand, bits(50.0f)));
      }
      // The turn of this step's move: the angles are aimed anew only once every particle
      // has moved.
      sphere.direction = ps2f::Vec4::scale(ps2f::Mat4::apply(turn_matrix(p.angles), p.velocity), 0x3F000000u);
      sphere.radius = ps2f::mul(p.size_x, cone_factor(p.phase));
      out.emplace_back(sphere);
    }
    // 7. Face the way it went (once every particle has moved), and stay on the field.
    p.position = host.wrap(host.image(moved));
    // 8. Grow and fade: in while flying, out while spreading.
    if (p.state == BreathParticle::kFlying) {
      p.frame = static_cast<std::uint16_t>(p.frame + 4 >= 16 ? 0 : p.frame + 4);
      p.size_x = ps2f::add(p.size_x, p.words.flight_size_growth);
      p.size_y = ps2f::add(p.size_y, p.words.flight_size_growth);
      const std::uint32_t gap = ps2f::sub(ps2f::kOne, p.fade_target);
      if (!is_zero(gap)) p.fade_target = ps2f::add(p.fade_target, ps2f::mul(gap, bits(0.36f)));
      p.alpha = p.fade_target;
    } else if (p.state == BreathParticle::kSpreading) {
      p.frame = static_cast<std::uint16_t>(p.frame + 1 > 31 ? 31 : p.frame + 1);
      p.size_x = ps2f::add(p.size_x, p.words.spread_size_growth);
      p.size_y = ps2f::add(p.size_y, p.words.spread_size_growth);
      const std::uint32_t gap = ps2f::sub(bits(-0.5f), p.fade_target);
      if (!is_zero(gap)) p.fade_target = ps2f::add(p.fade_target, ps2f::mul(gap, bits(0.02f)));
      if (ps2f::lt(p.fade_target, bits(0.01f))) {
        p.fade_target = 0;
        p.alpha = 0;
      } else {
        p.alpha = p.fade_target;
      }
    }
    // 9. Drawn.
    out.emplace_back(BreathDraw{0, p.frame, p.word, p.alpha, i, p.size_x, p.size_y, p.position});
    // 10. Its time runs out.
    if (--p.countdown == 0) {
      p.active = 0;
      --live;
    }
  }
  std::array<ps2f::Vec4, kParticles> went, aims;
  ps2f::sub_each(std::span(ends).first(n), std::span(befores).first(n), std::span(went).first(n));
  aim_each(std::span(went).first(n), std::span(aims).first(n));
  for (std::size_t k = 0; k < n; ++k) particles[order[k]].angles = aims[k];
}

}  // namespace tovel::battle
