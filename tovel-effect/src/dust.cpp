// Dust: single particles of a dust kind started about a point, moving out and fading.
#include "tovel/effect/dust.h"

#include <array>
#include <vector>

#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/context.h"
#include "tovel/effect/files.h"
#include "tovel/effect/particle/generator.h"
#include "tovel/effect/particle/starters.h"

namespace tovel::effect::dust {
namespace {

// Turns a request for dust into single particles, with floats held as 32-bit patterns and worked
// through ps2f. start_around moves a point near the subject and hands it to start_ring, which
// gives each burst an angle and calls start_at; that works out one particle's place and velocity
// for start. start_on_ground is a path of its own that picks the kind from the ground value. Both
// paths get their particle from smoke_particle and then write motion and fades into its pool slot.
// add_starts registers the functions by name, each unpacking its arguments from a flat word list.
constexpr std::uint32_t kHalf = 0x3F000000u;       // 0.5
constexpr std::uint32_t kHundred = 0x42C80000u;    // 100.0
constexpr std::uint32_t kTen = 0x41200000u;        // 10.0
constexpr std::uint32_t kTwo = 0x40000000u;        // 2.0
constexpr std::uint32_t kFour = 0x40800000u;       // 4.0
constexpr std::uint32_t kFive = 0x40A00000u;       // 5.0
constexpr std::uint32_t kTenth = 0x3DCCCCCDu;      // 0.1
constexpr std::uint32_t kPuffPush = 0xBD19999Au;   // -0.0375
constexpr std::uint32_t kPuffSize = 0x3FC00000u;   // 1.5
constexpr std::uint32_t kFullTurn = 0x40C90FDBu;   // 6.2831855
// Clears the low four bits of each of the three lower bytes and the whole top byte, so 0x60B7D3
// and 0x60B0D0 count as the same ground.
constexpr std::uint32_t kGroundMask = 0xF0F0F0u;

// Hard ground kicks up grey dust; water and the like nothing; the rest earth.
constexpr std::array<std::uint32_t, 11> kGreyGround{0x304050, 0x404040, 0x405060, 0x505050, 0x507080, 0x606060,
                                                     0x7090A0, 0x90B0C0, 0xC0C0C0, 0xD0D0D0, 0xE0E0E0};
// Compared after masking, so an entry with a nonzero low half in one of its bytes would not match.
constexpr std::array<std::uint32_t, 5> kNoDust{0x60B0D0, 0x70C0E0, 0x8080F0, 0xB0C000, 0xC0D000};
constexpr std::int32_t kGreyKind = 4, kEarthKind = 133;

// One particle that borrows the smoke generator's force fields.
StartResult smoke_particle(EffectCx& cx, std::int32_t kind, const ps2f::Vec4& position, std::int32_t life) {
  const particle::StaticId smoke = cx.particles.static_ids[particle::Particles::kSmokeA];
  // Kind and life narrow to 16 bits here, so a life has to stay within 32767.
  return particle_starter(cx, std::int16_t(kind), position, std::int16_t(life), 0, smoke.present != 0, smoke.id);
}

void set_motion(EffectCx& cx, particle::Particle& p, const ps2f::Vec4& velocity, std::uint32_t size,
                std::uint32_t r) {
  p.velocity = velocity;
  // dot3 leaves out w, so the 1 put in w before a velocity is rotated adds nothing to the speed.
  p.speed = ps2f::abs(libm::sqrtf_sel(cx.files.volume, ps2f::Vec4::dot3(velocity, velocity)));
  p.scale.x = p.scale.y = size;
  p.base_scale = size;
  // Bits 10 to 21 of the caller's random number pick one of 4096 rolls, 16 apart, over the whole
  // 16-bit range: 1024 gives 16384, and 2048 gives 32768, stored as -32768.
  p.roll = std::int16_t(((r >> 10) & 4095u) * 16u);
}

// w is set to 1 and not summed, since two points would give 2.
ps2f::Vec4 plus_xyz(const ps2f::Vec4& a, const ps2f::Vec4& b) {
  return {ps2f::add(a.x, b.x), ps2f::add(a.y, b.y), ps2f::add(a.z, b.z), ps2f::kOne};
}

ps2f::Mat4 turn_z(std::uint32_t angle) { return ps2f::Mat4::rotate_z(ps2f::Mat4::identity(), angle); }

// A call's words: the host's, then the start function's own; a word past the end is 0.
struct Words {
  std::vector<std::uint32_t> w;
  // The fixed words follow straight after the host's, so their positions depend on how many the
  // host sent: after 4 host words the first fixed one is word 4.
  explicit Words(const KindCall& call) : w(call.args) { w.insert(w.end(), call.fixed.begin(), call.fixed.end()); }
  std::uint32_t at(std::size_t k) const { return k < w.size() ? w[k] : 0; }
  std::int32_t i(std::size_t k) const { return std::int32_t(at(k)); }
  ps2f::Vec4 vec(std::size_t k) const { return {at(k), at(k + 1), at(k + 2), at(k + 3)}; }
  ps2f::Mat4 mat(std::size_t k) const {
    ps2f::Mat4 m;
    // From k = 4 the rows take words 4 to 19, so the next argument is word 20.
    for (std::size_t r = 0; r < 4; ++r) m.rows[r] = vec(k + 4 * r);
    return m;
  }
};

}  // namespace

StartResult start(EffectCx& cx, const ps2f::Vec4& position, const ps2f::Vec4& velocity, std::uint32_t size,
                  std::int32_t count, std::int32_t kind, std::int16_t fade_in, std::int16_t fade_out,
                  bool distance_fade) {
  // Drawn before the particle is asked for, so a start that fails still uses up one number.
  const std::uint32_t r = cx.host.random();
  // A roll of 0 keeps the count, a roll of 100 halves it.
  const std::uint32_t whole = ps2f::from_i32(count);
  // The count serves as the particle's life: for 40 and a roll of 50 the cut is 0.5 * 40 * 50 /
  // 100 = 10, which leaves 30.
  const std::uint32_t cut =
      ps2f::div(ps2f::mul(ps2f::mul(kHalf, whole), ps2f::from_i32(std::int32_t((r >> 3) % 101u))), kHundred);
  const StartResult s = smoke_particle(cx, kind, position, ps2f::to_i32(ps2f::sub(whole, cut)));
  // Without a particle the slot means nothing, so the pool must not be indexed.
  if (!s.started) return {};
  particle::Particle& p = cx.particles.pool[s.slot];
  // The flag can only switch the fade off; true leaves whatever the starter set.
  if (!distance_fade) p.distance_fade = 0;
  set_motion(cx, p, velocity, size, r);
  p.fade_up = fade_in;
  p.fade_down = fade_out;
  return s;
}

// Offset and speed both lie along the rotation's x axis, so the particle moves straight out from
// the centre, with a quarter of its size added to z. With no rotation, centre (5, 0, 0), offset
// 30, speed 2 and size 2 give position (35, 0, 0) and velocity (2, 0, 0.5).
StartResult start_at(EffectCx& cx, const ps2f::Vec4& centre, const ps2f::Mat4& rotation, std::uint32_t offset,
                     std::uint32_t speed, std::uint32_t size, std::int32_t count, std::int32_t kind) {
  const ps2f::Vec4 position = plus_xyz(centre, ps2f::Mat4::apply(rotation, {offset, 0, 0, ps2f::kOne}));
  ps2f::Vec4 velocity = ps2f::Mat4::apply(rotation, {speed, 0, 0, ps2f::kOne});
  velocity.z = ps2f::add(velocity.z, ps2f::div(size, kFour));
  return start(cx, position, velocity, size, count, kind, 512, 32, true);
}

void start_ring(EffectCx& cx, const ps2f::Vec4& centre, std::uint32_t size, std::uint32_t radius,
                std::int32_t bursts, std::int32_t count, std::int32_t kind) {
  // A count of zero or less also lands here and starts nothing, which keeps the division below
  // away from zero.
  if (bursts <= 3) {
    // So few bursts spaced evenly would show their pattern: each takes its own angle.
    for (std::int32_t k = 0; k < bursts; ++k) {
      const ps2f::Mat4 turn = turn_z(battle_angle(cx.host.battle_random()));
      // The radius argument plays no part for so few bursts: size 4 starts them 40 out at speed 2.
      start_at(cx, centre, turn, ps2f::mul(kTen, size), ps2f::div(size, kTwo), size, count, kind);
    }
    return;
  }
  // Eight bursts stand 0.785 radians, or 45 degrees, apart.
  const std::uint32_t step = ps2f::div(kFullTurn, ps2f::from_i32(bursts));
  std::uint32_t angle = battle_angle(cx.host.battle_random());
  for (std::int32_t k = 0; k < bursts; ++k) {
    start_at(cx, centre, turn_z(angle), radius, size, size, count, kind);
    // wrap_angle takes off at most one turn, which is enough because four or more bursts make the
    // step no larger than a quarter turn.
    angle = wrap_angle(ps2f::add(angle, step));
  }
}

void start_around(EffectCx& cx, const ps2f::Vec4& point, const ps2f::Vec4& angles, const ps2f::Vec4& offset,
                  std::uint32_t size, std::uint32_t radius, std::int32_t bursts, std::int32_t count,
                  std::int32_t kind) {
  const ps2f::Mat4 rotation = ps2f::Mat4::rotate_zyx(ps2f::Mat4::identity(), angles);
  const ps2f::Vec4 displacement = ps2f::Mat4::apply(rotation, offset);
  const ps2f::Vec4 s = cx.host.subject_position();
  const ps2f::Vec4 b = cx.host.bounds();
  // The difference from the subject is wrapped, not the point itself; x uses bounds x and z, y
  // uses bounds y and w, and z is left as it came.
  const std::uint32_t dx = wrap_range(ps2f::sub(point.x, s.x), b.x, b.z);
  const std::uint32_t dy = wrap_range(ps2f::sub(point.y, s.y), b.y, b.w);
  ps2f::Vec4 p{ps2f::add(s.x, dx), ps2f::add(s.y, dy), point.z, ps2f::kOne};
  p.x = wrap_toward(p.x, dx, s.x, b.x, b.z);
  p.y = wrap_toward(p.y, dy, s.y, b.y, b.w);
  // The rotated offset is added after the wrap, so it can carry the ring's centre past the
  // window's edge.
  start_ring(cx, plus_xyz(p, displacement), size, radius, bursts, count, kind);
}

// Returns -1 for no dust. 0x454545 masks to 0x404040 and gives grey, while 0x101010 is in neither
// list and gives earth.
std::int32_t ground_kind(std::uint32_t ground) {
  const std::uint32_t masked = ground & kGroundMask;
  for (const std::uint32_t g : kNoDust)
    if (g == masked) return -1;
  for (const std::uint32_t g : kGreyGround)
    if (g == masked) return kGreyKind;
  return kEarthKind;
}

bool start_on_ground(EffectCx& cx, const ps2f::Vec4& first, const ps2f::Vec4& second, std::uint32_t angle,
                     std::uint32_t strength) {
  // The point with the smaller z is used; on a tie it is the second.
  ps2f::Vec4 at = ps2f::lt(first.z, second.z) ? first : second;
  at.w = ps2f::kOne;
  const std::int32_t kind = ground_kind(cx.host.ground_query(at));
  // Leaves before the random draws, so ground without dust does not move the random sequence on.
  if (kind < 0) return false;
  const std::uint32_t r1 = cx.host.random();
  // The last factor runs from 10 down to 6: a strength of 100 gives a push between -3.75 and -2.25
  // along y, before the turn.
  const std::uint32_t push = ps2f::mul(ps2f::mul(kTenth, ps2f::mul(kPuffPush, strength)),
                                       ps2f::from_i32(10 - std::int32_t(r1 % 5u)));
  const ps2f::Vec4 velocity = ps2f::Mat4::apply(turn_z(angle), {0, push, 0, ps2f::kOne});
  const std::uint32_t r2 = cx.host.random();
  // Takes 0 to 5 off a life of 10: a roll of 40 cuts 2 and leaves 8.
  const std::uint32_t cut = ps2f::div(ps2f::mul(kFive, ps2f::from_i32(std::int32_t((r2 >> 3) % 101u))), kHundred);
  const StartResult s = smoke_particle(cx, kind, at, ps2f::to_i32(ps2f::sub(kTen, cut)));
  if (!s.started) return false;
  particle::Particle& p = cx.particles.pool[s.slot];
  set_motion(cx, p, velocity, kPuffSize, r2);
  p.fade_up = 1024;
  p.fade_down = 64;
  return true;
}

void add_starts(KindStarts& table) {
  // start: position, velocity, size, count, kind, fade in, fade out, distance fade.
  table["dust::start"] = [](Elements*, EffectCx& cx, const KindCall& call) {
    const Words a(call);
    return start(cx, a.vec(0), a.vec(4), a.at(8), a.i(9), a.i(10), std::int16_t(a.at(11)), std::int16_t(a.at(12)),
                 a.at(13) != 0);
  };
  // start_at: centre, rotation rows, offset, speed, size, count, kind.
  table["dust::start_at"] = [](Elements*, EffectCx& cx, const KindCall& call) {
    const Words a(call);
    return start_at(cx, a.vec(0), a.mat(4), a.at(20), a.at(21), a.at(22), a.i(23), a.i(24));
  };
  // start_ring: centre, size, radius, bursts, count, kind.
  table["dust::start_ring"] = [](Elements*, EffectCx& cx, const KindCall& call) {
    const Words a(call);
    start_ring(cx, a.vec(0), a.at(4), a.at(5), a.i(6), a.i(7), a.i(8));
    // A ring can start many particles, so no single slot is reported.
    return StartResult{};
  };
  // start_around: point, angles, offset, size, radius, bursts, count, kind.
  table["dust::start_around"] = [](Elements*, EffectCx& cx, const KindCall& call) {
    const Words a(call);
    start_around(cx, a.vec(0), a.vec(4), a.vec(8), a.at(12), a.at(13), a.i(14), a.i(15), a.i(16));
    return StartResult{};
  };
  // start_on_ground: the two points, angle, strength.
  table["dust::start_on_ground"] = [](Elements*, EffectCx& cx, const KindCall& call) {
    const Words a(call);
    // start_on_ground gives back only whether it started, so the slot here is a fixed 0 and not
    // the particle's own.
    return StartResult{start_on_ground(cx, a.vec(0), a.vec(4), a.at(8), a.at(9)), 0};
  };
}

}  // namespace tovel::effect::dust
