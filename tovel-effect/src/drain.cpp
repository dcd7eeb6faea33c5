// The drain element, its particles' launch and their homing flight.
#include "tovel/effect/drain.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <limits>

#include "kind_common.h"
#include "tovel/data/libm.h"
#include "tovel/data/log.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/context.h"
#include "tovel/effect/files.h"
#include "tovel/effect/hit.h"
#include "tovel/effect/particle/dmath.h"
#include "tovel/world/chara/angle.h"

namespace tovel::effect::drain {
namespace {

const log::Target kLog{"tovel_effect::drain"};

// Floats are kept as raw 32-bit words because the ps2f calls take and return words. Ordinary
// integer + or * on them would give meaningless values.
constexpr std::uint32_t kHalf = 0x3F000000u;         // 0.5
constexpr std::uint32_t kTwo = 0x40000000u;          // 2.0
constexpr std::uint32_t kThree = 0x40400000u;        // 3.0
constexpr std::uint32_t kTopSpeed = 0x42040000u;     // 33.0
constexpr std::uint32_t kSpeedSpread = 0x40533333u;  // 3.3
constexpr std::uint32_t kHundred = 0x42C80000u;      // 100.0
// step_particle ends a particle once elapsed reaches life - 1, so 240 means the last possible step
// is at an elapsed count of 239.
constexpr std::int16_t kParticleLife = 240;
// Angle units added to a particle's turn limit on each step after age 30, up to kMostTurn. A
// particle that keeps circling its receiver can therefore turn ever more tightly.
constexpr std::int32_t kTurnGrowth = 48;

struct Mode {
  EffectId particle;
  const char* palette;
  std::size_t row;
};
// Indexed directly by the mode number, so the order of the entries matters and mode_of must admit
// exactly the indices that exist.
constexpr Mode kModes[] = {{kParticle0, "CLT_x000c3", 227}, {kParticle1, "CLT_x002", 228}};

// Null for a mode other than 0 or 1; launch_particles then launches nothing.
const Mode* mode_of(std::int32_t mode) { return mode == 0 || mode == 1 ? &kModes[mode] : nullptr; }

// The narrowing to 16 bits is relied on: spread passes e << 8, and only the low byte of e survives
// as an angle. For e = 0x1AB the shift gives 0x1AB00, which is cut to 0xAB00.
std::uint32_t radians(std::int32_t angle) { return chara::world_angle_to_radians(std::int16_t(angle)); }

// The sine and cosine the console's double-precision library gave a half angle.
std::uint32_t sin_of(std::uint32_t h) {
  return std::bit_cast<std::uint32_t>(float(particle::dmath::sin(double(std::bit_cast<float>(h)))));
}
std::uint32_t cos_of(std::uint32_t h) {
  return std::bit_cast<std::uint32_t>(float(particle::dmath::cos(double(std::bit_cast<float>(h)))));
}

// Clamps to the 32-bit range instead of wrapping. Callers subtract in 64 bits first, so the
// difference itself cannot overflow.
std::int32_t saturated(std::int64_t v) {
  return std::int32_t(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                               std::numeric_limits<std::int32_t>::max()));
}

// Aims at the body rather than the feet: z is raised by half the height, so a character at z 10
// with height 40 gives z 30.
ps2f::Vec4 middle(EffectCx& cx, std::uint32_t chara) {
  ps2f::Vec4 p = cx.host.chara_position(chara);
  p.z = ps2f::add(p.z, ps2f::mul(kHalf, cx.host.chara_height(chara)));
  return p;
}

// The point's image nearest the acting character, the subject and window asked afresh.
ps2f::Vec4 wrapped(EffectCx& cx, const ps2f::Vec4& p) {
  const ps2f::Vec4 subject = cx.host.subject_position();
  return wrap_into_view(p, subject, cx.host.bounds());
}

// The kFlying word is cleared together with the death mark because the generator that
// launch_particles attaches names that word in its condition.
void end(Element& e) {
  e.dead = 1;
  e.words[kFlying] = 0;
}

// The flight direction out of b: a spread of up to 7936 units about the line from a.
ps2f::Vec4 spread(std::uint32_t e, std::uint32_t yaw) {
  // Bits 8 to 12 of e give the tilt in 32 steps of 256 units, the largest being 0x1F00 = 7936.
  // With no tilt the vector is (0, -1, 0), and the low byte of e then turns it about y, which
  // makes a cone around -y.
  const std::uint32_t t = radians(std::int32_t(e & 0x1F00u));
  ps2f::Vec4 v{libm::sinf(t), ps2f::neg(libm::cosf(t)), 0, 0};
  v = ps2f::Mat4::apply(ps2f::Mat4::rotate_y(ps2f::Mat4::identity(), radians(std::int32_t(e << 8))), v);
  v.w = ps2f::kOne;
  // The cone is tilted about x and then turned by yaw about z. The caller measures yaw from -y,
  // the cone's own axis, so a yaw of 0 needs no turn.
  const ps2f::Mat4 rz = ps2f::Mat4::rotate_z(ps2f::Mat4::rotate_x(ps2f::Mat4::identity(), radians(-8192)), yaw);
  v = ps2f::Mat4::apply(rz, v);
  v.w = ps2f::kOne;
  return ps2f::Vec4::normalize3(v);
}

// The turn that brings `direction` round to `n`, as far as the limit lets it.
ps2f::Vec4 turned(EffectCx& cx, const ps2f::Vec4& n, const ps2f::Vec4& direction, std::int16_t limit) {
  const std::uint8_t volume = cx.files.volume;
  const ps2f::Vec4 axis = ps2f::Vec4::cross(n, direction);
  const std::uint32_t c = ps2f::Vec4::dot3(n, direction);
  // Both inputs must be unit vectors. Then s is twice the cosine of half the angle between them,
  // and s / 2 is the quaternion's w. At a right angle c = 0, s = 1.414 and w = 0.707, the cosine
  // of 45 degrees.
  const std::uint32_t s = libm::sqrtf_sel(volume, ps2f::mul(kTwo, ps2f::add(ps2f::kOne, c)));
  ps2f::Vec4 q;
  // A zero exponent means zero or a denormal, which the console's arithmetic treats as zero, so
  // this keeps 1 / s from dividing by zero.
  if ((s & 0x7F800000u) != 0) {
    const std::uint32_t inv = ps2f::div(ps2f::kOne, s);
    q = {ps2f::mul(axis.x, inv), ps2f::mul(axis.y, inv), ps2f::mul(axis.z, inv), ps2f::mul(kHalf, s)};
  } else {
    // Opposite directions: any axis will do, and the console took up.
    const std::uint32_t h = ps2f::mul(kHalf, chara::world_angle_to_radians(0x7FFF));
    q = ps2f::Vec4::scale({0, 0, ps2f::kOne, ps2f::kOne}, sin_of(h));
    q.w = cos_of(h);
  }
  const std::uint32_t half = libm::acosf(q.w);
  const std::uint32_t theta = ps2f::mul(kTwo, half);
  // Dividing by the sine of the half angle recovers the unit axis. When the directions already
  // agree the sine is 0, but console division yields the largest float rather than infinity, so
  // the zero axis stays zero and no NaN arises.
  ps2f::Vec4 unit = ps2f::Vec4::scale_xyz(q, ps2f::div(ps2f::kOne, libm::sinf(half)));
  unit.w = ps2f::kOne;
  // Read as unsigned so that a half turn does not become negative and slip under the limit. With a
  // limit of 500, a needed turn of 2000 is cut to 500, while one of 300 is applied whole and does
  // not overshoot.
  const auto full = std::uint16_t(chara::world_radians_to_angle(theta));
  const std::int32_t applied = std::int32_t(limit) < std::int32_t(full) ? limit : full;
  const std::uint32_t g = ps2f::mul(kHalf, radians(applied));
  ps2f::Vec4 q2 = ps2f::Vec4::scale(unit, sin_of(g));
  q2.w = cos_of(g);
  // Normalising on each call stops rounding from changing the length over many steps; the caller
  // multiplies the result by a fixed speed.
  return ps2f::Vec4::normalize3(ps2f::Mat4::apply(particle::dmath::quat_matrix(q2), direction));
}

}  // namespace

// Spreads particles over the animation by serial: serial 10 with 4 cells starts on cell 2. Zero
// cells would be a division by zero, so that case returns 0, and the atomic flag limits the
// warning to once per run.
std::uint16_t first_cell(std::uint32_t serial, std::uint16_t cells) {
  if (cells == 0) {
    static std::atomic<bool> said{false};
    if (!said.exchange(true)) kLog.warn("a drain particle's box has no cells; it starts on cell 0");
    return 0;
  }
  return std::uint16_t(serial % cells);
}

StartResult start(Elements& pool, EffectCx& cx, std::uint32_t a, std::uint32_t b, std::int32_t mode,
                  std::int32_t frames, std::int32_t amount) {
  if (frames < 1) {
    // The rate would be the largest float and the first frame would ask for 2^31 - 1
    // launches; one frame releases the whole amount instead, the pool bounding it.
    kLog.warn("a drain over {} frames is released over 1", frames);
    frames = 1;
  }
  // With no free slot the drain element is skipped, but the hit below is still started.
  if (const auto slot = pool.free_slot()) {
    pool.reset_slot(cx, *slot, kDrain);
    Element& e = pool.at(*slot);
    e.position = e.anchor = cx.host.chara_position(a);
    e.words[kMode] = std::uint32_t(mode);
    // The cap keeps the count inside the 16-bit life field: 40000 frames become 32767. The rate
    // below still uses the uncapped count.
    e.life = std::int16_t(std::min<std::int32_t>(ps2f::to_i32(ps2f::from_i32(frames)), 0x7FFF));
    e.words[kLeft] = std::uint32_t(amount);
    e.marked = 1;
    e.marked_chara = std::int32_t(a);
    e.words[kDrained] = b;
    // A fractional launch count per frame, such as 2.5 for an amount of 10 over 4 frames;
    // emit_late carries the fraction over.
    e.words[kRate] = ps2f::div(ps2f::from_i32(amount), ps2f::from_i32(frames));
  }
  // The result describes the hit, not the drain element. For another mode it is empty even though
  // an element may have been set up.
  if (mode == 1) return hit::start_3(pool, cx, kHit1, b, {});
  if (mode == 0) return hit::start_3(pool, cx, kHit0, b, {});
  return {};
}

void emit_late(Elements& pool, EffectCx& cx, std::size_t i) {
  Element& e = pool.at(i);
  const std::int32_t old = ps2f::to_i32(e.words[kTotal]);
  e.words[kTotal] = ps2f::add(e.words[kTotal], e.words[kRate]);
  // Launches are the growth in the whole part of the running total, so fractions are not lost. At
  // a rate of 2.5 from a total of 0, the totals 2.5, 5, 7.5 and 10 launch 2, 3, 2 and 3.
  const std::int32_t n = saturated(std::int64_t(ps2f::to_i32(e.words[kTotal])) - old);
  if (n > 0) {
    const auto a = std::uint32_t(e.marked_chara), b = e.words[kDrained];
    // The launch needs both characters' flags, but kLeft is reduced below either way. A drain
    // whose characters are gone, or whose pool is full, therefore still runs out.
    if (e.marked == 1 && cx.host.chara_flag(a) && cx.host.chara_flag(b))
      launch_particles(pool, cx, a, b, std::int32_t(e.words[kMode]), n);
    e.words[kLeft] = std::uint32_t(saturated(std::int64_t(std::int32_t(e.words[kLeft])) - n));
  }
  if (std::int32_t(e.words[kLeft]) < 1) e.dead = 1;
}

StartResult launch_particles(Elements& pool, EffectCx& cx, std::uint32_t a, std::uint32_t b, std::int32_t mode,
                             std::int32_t n) {
  const Mode* m = mode_of(mode);
  // An index of slots.size(), one past the last slot, stands for no slot.
  StartResult last{false, pool.slots.size()};
  if (!m || n <= 0) return last;
  for (std::int32_t k = 0; k < n; ++k) {
    const auto slot = pool.free_slot();
    if (!slot) {
      // The result reports only the last attempt: asking for 3 with 2 slots free launches two and
      // still returns false.
      last = {false, pool.slots.size()};
      continue;
    }
    pool.reset_slot(cx, *slot, m->particle);
    const ps2f::Vec4 a0 = cx.host.chara_position(a);
    const ps2f::Vec4 from = middle(cx, a);
    const ps2f::Vec4 to = middle(cx, b);
    const ps2f::Vec4 d = ps2f::Vec4::sub(to, from);
    const std::uint32_t yaw = libm::atan2f(d.x, ps2f::neg(d.y));
    // Drawn only after a slot is found, so a full pool uses up no random numbers. The one value
    // feeds both the direction and the speed.
    const std::uint32_t e = cx.host.random() >> 3;
    const ps2f::Vec4 direction = spread(e, yaw);
    // Speed runs from 33.0 down to 29.7 in 101 steps; a remainder of 50 gives 33 - 1.65 = 31.35.
    const std::uint32_t speed = ps2f::sub(
        kTopSpeed, ps2f::div(ps2f::mul(kSpeedSpread, ps2f::from_i32(std::int32_t(e % 101))), kHundred));
    std::optional<std::pair<std::uint64_t, std::uint32_t>> palette;
    // If the file or the palette is not found, the sprite is left without an override and the
    // launch goes on.
    if (const auto file = cx.files.find("particle"))
      if (const auto object = cx.files.file(*file).object_index(m->palette))
        palette = std::pair{*file, std::uint32_t(*object)};
    Element& p = pool.at(*slot);
    p.life = kParticleLife;
    p.marked = 1;
    p.marked_chara = std::int32_t(a);
    p.anchor = a0;
    // Particles start at the middle of b and head onward along the line from a, spread by the
    // cone, before step_particle bends them back to a.
    p.position = to;
    p.rotation = direction;
    // The speed is kept apart from the motion because step_particle rebuilds the motion from the
    // direction on each homing step.
    p.work[2] = speed;
    p.motion = ps2f::Vec4::scale(direction, speed);
    p.words[kTurn] = std::uint32_t(kStartTurn);
    p.words[kFlying] = 1;
    if (auto* box = std::get_if<SpriteDrawable>(&p.drawable)) {
      if (palette) {
        box->sprite.palette_override = 1;
        box->sprite.override_file = palette->first;
        box->sprite.override_palette = palette->second;
      }
      box->sprite.scale_x = box->sprite.scale_y = kThree;
      p.frame = first_cell(p.serial, box->sprite.cell_count);
    }
    particle::Generator g = kinds::row_generator(cx, m->row, "the drain");
    g.condition.kind = 1;
    g.condition.element = *slot;
    // The condition's slot is counted from kTurn, not from the start of words, hence the
    // subtraction.
    g.condition.slot = kFlying - kTurn;
    g.position_link = {link::kPosition, 0xFFFF, -1, *slot};
    cx.particles.add_generator(g);
    last = {true, *slot};
  }
  return last;
}

// Moves in phases: straight flight up to age 2, then homing with a limited turn, whose limit grows
// after age 30. It returns false on every path and signals the end through end().
bool step_particle(Elements& pool, EffectCx& cx, std::size_t i) {
  Element& e = pool.at(i);
  const auto receiver = std::uint32_t(e.marked_chara);
  if (std::int32_t(e.elapsed) >= e.life - 1 || e.marked != 1 || !cx.host.chara_flag(receiver)) {
    end(e);
    return false;
  }
  if (e.age > 30)
    e.words[kTurn] = std::uint32_t(std::min(std::int16_t(e.words[kTurn]) + kTurnGrowth, kMostTurn));
  if (e.age <= 2) {
    e.position = ps2f::Vec4::add(e.position, e.motion);
    e.position.w = ps2f::kOne;
    e.position = wrapped(cx, e.position);
    return false;
  }
  const ps2f::Vec4 target = middle(cx, receiver);
  // Both points are wrapped around the same subject before subtracting, so the difference takes
  // the short way across the window's edge. The stored position is wrapped again because the
  // subject may have moved since the last step.
  const ps2f::Vec4 d = ps2f::Vec4::sub(wrapped(cx, target), wrapped(cx, e.position));
  const std::uint32_t distance = libm::sqrtf_sel(cx.files.volume, ps2f::Vec4::dot3(d, d));
  // Tested before the turn, so for any width of zero or more a particle exactly on the target ends
  // here and normalize3 never gets a zero vector.
  if (ps2f::le(distance, cx.host.chara_width(receiver))) {
    end(e);
    return false;
  }
  // For a particle, rotation holds the unit flight direction, not angles; turned relies on its
  // length being one.
  e.rotation = turned(cx, ps2f::Vec4::normalize3(d), e.rotation, std::int16_t(e.words[kTurn]));
  e.motion = ps2f::Vec4::scale(e.rotation, e.work[2]);
  ps2f::Vec4 next = ps2f::Vec4::add(e.position, e.motion);
  next.w = ps2f::kOne;
  e.position = wrapped(cx, next);
  return false;
}

void add_starts(KindStarts& table) {
  table["drain::start"] = [](Elements* pool, EffectCx& cx, const KindCall& call) {
    const kinds::CallWords w(call);
    // A call without a pool gives an empty result. Words 0 to 4 are a, b, mode, frames and amount,
    // in that order.
    return pool ? start(*pool, cx, w.at(0), w.at(1), w.i(2), w.i(3), w.i(4)) : StartResult{};
  };
}

void add_steps(StepTable& table) {
  // Both particle kinds share one step, while emit_late is entered as an `after` handler rather
  // than a `kind` one.
  table[kParticle0].kind = table[kParticle1].kind = step_particle;
  table[kTableIds - 1 + 24].after = emit_late;
}

}  // namespace tovel::effect::drain
