// The seventeen force fields: what each does to one particle in one frame.
#include <array>
#include <span>

#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/quotients_each.h"
#include "tovel/effect/particle/dmath.h"
#include "tovel/effect/particle/generator.h"
#include "last_answer.h"
#include "line.h"
#include "tovel/world/chara/angle.h"

namespace tovel::effect::particle {
namespace {

using ps2f::Mat4;
using ps2f::Vec4;

constexpr std::uint32_t kTwo = 0x40000000u, kHundredth = 0x3C23D70Au;

std::int16_t angle_of(std::uint32_t r) { return chara::world_radians_to_angle(r); }
std::uint32_t length(std::uint8_t volume, const Vec4& v) { return libm::sqrtf_sel(volume, Vec4::dot3(v, v)); }

// The aspect a scale field's w gives: below 1.0 it narrows x, from 1.0 on it flattens y.
Vec4 aspect(std::uint32_t w) {
  if (ps2f::lt(w, ps2f::kOne)) return {w, ps2f::kOne, ps2f::kOne, 0};
  return {ps2f::kOne, ps2f::quotient(ps2f::kOne, w), ps2f::kOne, 0};
}

Vec4 uniform(std::uint32_t s) { return {s, s, s, 0}; }

// Frames along a period: up for the first half, down for the second; a period of -1,
// 0 or 1 runs up for ever.
std::int32_t ping_pong(std::int32_t n, std::int32_t period) {
  if (period == -1 || period == 0 || period == 1) return n;
  const std::int32_t h = period / 2;
  return (n / h) % 2 != 0 ? h - n % h : n % h;
}

std::uint32_t envelope(const Vec4& v, std::int32_t frames) {
  const std::int32_t a = ps2f::to_i32(v.x), b = ps2f::to_i32(v.y), c = ps2f::to_i32(v.z);
  const std::int32_t t = ps2f::to_i32(ps2f::add(ps2f::add(ps2f::add(v.x, v.y), v.z), v.w));
  const std::int64_t n = t != 0 ? frames % t : frames;
  if (n < a) return ps2f::quotient(ps2f::from_i32(std::int32_t(n)), v.x);
  if (n < std::int64_t(a) + b) return ps2f::kOne;
  if (n < std::int64_t(a) + b + c)
    return ps2f::quotient(ps2f::sub(v.z, ps2f::from_i32(std::int32_t(n - a - b))), v.z);
  return 0;
}

// The cosine and sine of a 16-bit orbit angle. Orbits step every particle by the same
// angle each frame, so few angles recur among thousands of particles: their library
// values are kept by angle, slot by a multiplicative hash, per thread.
struct CosSin {
  std::uint32_t cos = 0, sin = 0;
};

CosSin orbit_cos_sin(std::int16_t angle) {
  struct Slot {
    std::uint32_t key = 0;  // the angle's 16 bits plus one; 0 is an empty slot
    CosSin value;
  };
  thread_local std::array<Slot, 4096> slots{};
  const auto bits = std::uint32_t(std::uint16_t(angle));
  Slot& s = slots[(bits * 0x9E3779B1u) >> 20];
  if (s.key != bits + 1) {
    const std::uint32_t a = radians(angle);
    s = {bits + 1, {libm::cosf(a), libm::sinf(a)}};
  }
  return s.value;
}

// A scale field's factor and aspect, or an envelope field's alpha: both hang on the
// field's value and the particle's frame count alone, and the particles born together
// sit side by side in the pool, so the last answer is kept per thread and mostly reused.
struct FrameKeyed {
  bool valid = false;
  Vec4 value;
  std::int32_t frames = 0;
  std::uint32_t factor = 0;
  Vec4 aspect;
  // A uniform scale field's whole scale for the last base scale: the particles born
  // together mostly share that too.
  bool scaled_valid = false;
  std::uint32_t base = 0;
  Vec4 scaled;
};

bool hit(FrameKeyed& k, const Vec4& value, std::int32_t frames) {
  if (k.valid && k.frames == frames && k.value == value) return true;
  k.valid = true;
  k.scaled_valid = false;
  k.value = value;
  k.frames = frames;
  return false;
}

std::uint32_t scale_factor(const Vec4& v, std::int32_t frames) {
  std::uint32_t t = ps2f::from_i32(frames);
  if (ps2f::lt(v.z, t)) t = v.z;
  return ps2f::add(v.x, ps2f::quotient(ps2f::mul(t, ps2f::sub(v.y, v.x)), v.z));
}

// A field's effect on one particle; `kind` is the field's, given apart so that a loop
// over many particles can have it fixed.
[[gnu::always_inline]] inline bool apply_field(const ForceField& f, std::uint8_t kind, std::uint8_t volume, Particle& p,
                                               const Generator* g) {
  using ps2f::add, ps2f::mul, ps2f::sub;
  const auto& [value, identity, radius, angle_step, local, scope, unused_kind] = f;
  if (scope > 3) return false;
  const bool is_local = local == 1;
  switch (kind) {
    case 0:
      p.position = Vec4::add(p.position, is_local ? Vec4::scale(p.direction, value.x) : value);
      return false;
    case 1: {
      if (is_local) {
        p.speed = add(p.speed, value.x);
        p.velocity = Vec4::add(p.velocity, Vec4::scale(p.direction, value.x));
      } else {
        p.velocity = {add(p.velocity.x, value.x), add(p.velocity.y, value.y), add(p.velocity.z, value.z),
                      add(p.velocity.w, value.w)};
      }
      // A braking field stops the particle where its speed runs out and lets it fade.
      if (ps2f::lt(value.x, 0) && ps2f::le(p.speed, 0)) {
        p.speed = 0;
        p.velocity = {};
        return true;
      }
      // A particle drawn toward its generator dies on reaching it.
      if (g != nullptr && scope == 3 &&
          ps2f::le(length(volume, Vec4::sub(p.position, g->position)), mul(kTwo, length(volume, p.velocity))))
        p.dead = 1;
      return false;
    }
    case 2: {
      p.orbit_angle = std::int16_t(p.orbit_angle + angle_step);
      if (is_local) {
        // Neighbours mostly share the angle as well as the radius: the last offset is kept.
        thread_local LastAnswer<CosSin, std::int16_t, std::uint32_t> last;
        const CosSin& o = last.of(
            [&] {
              const CosSin cs = orbit_cos_sin(p.orbit_angle);
              return CosSin{mul(radius, cs.cos), mul(radius, cs.sin)};
            },
            p.orbit_angle, radius);
        p.offset.x = o.cos;
        p.offset.y = o.sin;
        return false;
      }
      const Vec4 centre = g != nullptr && !p.relative ? g->position : Vec4{};
      Vec4 d = Vec4::sub(centre, p.position);
      d.z = 0;
      const std::uint32_t a = radians(angle_of(libm::atan2f(d.y, d.x)) + p.orbit_angle);
      const std::uint32_t r = length(volume, d);
      p.offset.x = add(d.x, mul(r, libm::cosf(a)));
      p.offset.y = add(d.y, mul(r, libm::sinf(a)));
      return false;
    }
    case 3:
      if (p.kind != 1) return false;
      for (int k = 0; k < 3; ++k) p.rotation[k] = radians(angle_of(p.rotation[k]) + ps2f::to_i32(value[k]));
      return false;
    case 4:
      p.position = Vec4::add(p.position, value);
      return false;
    case 6:
    case 7:
    case 8: {
      thread_local FrameKeyed last;
      if (!hit(last, value, p.frames)) {
        last.factor = scale_factor(value, p.frames);
        last.aspect = aspect(value.w);
      }
      const std::uint32_t s = last.factor;
      if (kind == 7) {
        p.scale.x = mul(p.base_scale, s);
      } else if (kind == 8) {
        p.scale.y = mul(p.base_scale, s);
      } else {
        // uniform(s) times the base scale has one value in x, y and z; times the aspect,
        // lane by lane, and w is 1.
        if (!last.scaled_valid || last.base != p.base_scale) {
          const std::uint32_t scaled = mul(s, p.base_scale);
          const Vec4& a = last.aspect;
          last.scaled = {mul(scaled, a.x), mul(scaled, a.y), mul(scaled, a.z), ps2f::kOne};
          last.base = p.base_scale;
          last.scaled_valid = true;
        }
        p.scale = last.scaled;
      }
      return false;
    }
    case 9:
      p.scale = Vec4::mul(value, aspect(value.w));
      p.scale.w = ps2f::kOne;
      return false;
    case 10: {
      std::uint32_t s = ps2f::kOne;
      if (ps2f::to_i32(value.w) == 0) {
        const std::int32_t n = ping_pong(p.frames, ps2f::to_i32(value.z));
        s = add(value.x, ps2f::quotient(mul(ps2f::from_i32(n), sub(value.y, value.x)), value.z));
      }
      p.scale = uniform(s);
      p.scale.w = ps2f::kOne;
      return false;
    }
    case 11:
      p.roll = std::int16_t(p.roll + angle_step);
      return false;
    case 12:
      p.roll = angle_step;
      return false;
    case 13:
      p.rotation = value;
      p.rotation.w = ps2f::kOne;
      return false;
    case 14:
      if (g == nullptr) return false;
      p.position = Vec4::scale_xyz(Vec4::normalize3(Vec4::sub(g->target, g->position)), p.reach);
      p.position.w = ps2f::kOne;
      return false;
    case 15: {
      thread_local FrameKeyed last;
      if (!hit(last, value, p.frames)) last.factor = envelope(value, p.frames);
      p.alpha_factor = last.factor;
      return false;
    }
    case 16: {
      // A spiral about the generator's line: the point at the particle's height and radius
      // on the line's frame, turned about the line by the orbit angle.
      if (g == nullptr || !is_local) return false;
      const Vec4 v = Vec4::sub(g->target, g->position);
      const std::uint32_t l = length(volume, v);
      const Vec4 u = Vec4::normalize3(v);
      const std::uint32_t r = g->has_row() ? g->row.radius : 0;
      const Vec4 c0{mul(kHundredth, mul(ps2f::from_i32(p.spiral_radius), r)),
                    mul(ps2f::neg(kHundredth), mul(l, ps2f::from_i32(p.spiral_height))), 0, ps2f::kOne};
      const Vec4 c = Mat4::apply(line_matrix(u), c0);
      p.orbit_angle = std::int16_t(p.orbit_angle + angle_step);
      p.position = Mat4::apply(dmath::quat_matrix(dmath::quat_from_axis_angle(u, radians(p.orbit_angle))), c);
      p.position.w = ps2f::kOne;
      return false;
    }
    default:
      return false;
  }
}

// The field on each particle, one after another; one that asks to fade starts fading out.
template <int Kind>
void apply_all(const ForceField& f, std::uint8_t volume, std::span<Particle* const> ps, const Generator* g) {
  for (Particle* p : ps) {
    if (apply_field(f, Kind < 0 ? f.kind : std::uint8_t(Kind), volume, *p, g)) {
      p->life = -1;
      p->fade = fade::kOut;
    }
  }
}

}  // namespace

bool ForceField::apply(std::uint8_t volume, Particle& p, const Generator* g) const {
  return apply_field(*this, kind, volume, p, g);
}

void ForceField::apply_each(std::uint8_t volume, std::span<Particle* const> ps, const Generator* g) const {
  // A copy the particles' stores cannot reach, so its fields stay in registers.
  const ForceField f = *this;
  switch (f.kind) {
    case 1:
      return apply_all<1>(f, volume, ps, g);
    case 2:
      return apply_all<2>(f, volume, ps, g);
    case 6:
      return apply_all<6>(f, volume, ps, g);
    case 15:
      return apply_all<15>(f, volume, ps, g);
    default:
      return apply_all<-1>(f, volume, ps, g);
  }
}

}  // namespace tovel::effect::particle
