// Ulvareth's laser: the charge of motes, the flash, the falling beam, the blast with its
// single hit and the fade.
#include <bit>
#include <cstring>

#include "boss/boss_detail.h"
#include "tovel/battle/boss/arena.h"
#include "tovel/battle/boss/ulvareth/laser.h"
#include "tovel/data/libm.h"
#include "tovel/data/mt19937.h"

namespace tovel::battle::ulvareth::laser {

namespace {

using boss_detail::bits;
// Runs one laser as a state machine held in its Laser record. make fills the record, and each call
// of step is one frame: it raises both clocks, advances the charge, hands the frame to the current
// phase and returns false once the laser is over. clock times the charge's radius and phase_clock
// the phases, so either can be zeroed without upsetting the other. step counts before it acts, so
// a phase entered with phase_clock at zero first sees 1.
constexpr std::uint32_t kAhead = bits(200.0f), kGrow = 0x40555555u /* 10/3 */, kShrink = 0x42055555u /* 33.333332 */;
constexpr std::uint32_t kFullRadius = bits(400.0f), kMoteFade = 0x3D088889u /* 1/30 */;
constexpr std::uint32_t kHigh = bits(3000.0f), kFall = bits(200.0f), kThin = 0x3DAAAAABu /* 1/12 */;
constexpr std::size_t kReborn = 11;
constexpr std::uint32_t kGrowFrames = 149, kFlashAt = 170, kCameraAt = 30, kFireAt = 31, kEndFrames = 60;
constexpr std::int32_t kLaserFlash = static_cast<std::int32_t>(0x80E0FFFFu);
constexpr std::uint64_t kBlastAttack = 56;

ps2f::Vec4 laser_unit_w() { return {0, 0, 0, ps2f::kOne}; }
std::int32_t laser_draw(BattleCtx& ctx) { return static_cast<std::int32_t>(ctx.random().next_u32()); }
// The signed draw times 2^-31 lies between -1 and 1, so the result spans -scale to scale. With
// scale pi, a draw of 0x40000000 gives pi/2 and 0xC0000000, negative once cast, gives -pi/2.
std::uint32_t laser_scaled(std::int32_t draw, double scale) {
  return bits(static_cast<float>(static_cast<double>(draw) * 0x1p-31 * scale));
}
double laser_pi() { return static_cast<double>(std::bit_cast<float>(boss_detail::kPiBits)); }

// An effect start of sub-kind 11: the effect, then the words given, the byte last.
void laser_effect(BattleCtx& ctx, std::uint32_t effect, std::initializer_list<std::uint32_t> words,
                  std::uint8_t byte = 0) {
  std::array<std::uint8_t, 48> out{};
  std::memcpy(out.data(), &effect, 4);
  std::size_t at = 4;
  for (const std::uint32_t w : words) {
    // Words fill bytes 4 to 43, ten at most; further ones are dropped so that byte 44 stays free
    // for the last argument. Bytes not written stay zero.
    if (at + 4 > 44) break;
    std::memcpy(out.data() + at, &w, 4);
    at += 4;
  }
  out[44] = byte;
  ctx.push_effect(out, 0);
}

void charge(Laser& l, BattleCtx& ctx) {
  if (!ps2f::lt(0, l.charge_radius)) return;
  l.charge_radius_copy = l.charge_radius;
  // Tested before it is raised, so counting from zero the 4th, 8th and 12th calls bring rebirths,
  // each for at most eleven spent motes.
  if ((l.respawn_clock++ & 3u) == 3u) {
    std::size_t reborn = 0;
    for (ChargeMote& m : l.charge) {
      if (reborn == kReborn) break;
      if (m.alpha != 0) continue;
      ++reborn;
      m.alpha = ps2f::kOne;
      // Each reborn mote takes three draws in this order: two angles, then the spin. Changing
      // their number or order shifts every later result from the same generator.
      const std::uint32_t a = laser_scaled(laser_draw(ctx), laser_pi());
      const std::uint32_t b = laser_scaled(laser_draw(ctx), laser_pi());
      m.rotation = {a, 0, b, ps2f::kOne};
      const ps2f::Vec4 v =
          ps2f::Mat4::apply(ps2f::Mat4::rotate_zyx(ps2f::Mat4::identity(), m.rotation), {l.charge_radius_copy, 0, 0, ps2f::kOne});
      m.position = boss_detail::add_xyz(l.start, v);
      m.frames = 0;
      m.spin = laser_scaled(laser_draw(ctx), laser_pi());
    }
  }
  for (ChargeMote& m : l.charge) {
    if (!ps2f::lt(0, m.alpha)) continue;
    laser_effect(ctx, 19, {m.position.x, m.position.y, m.position.z, m.frames, m.alpha, m.spin});
    ++m.frames;
    m.alpha = ps2f::sub(m.alpha, kMoteFade);
    // The last subtraction can pass zero, and the rebirth test above looks for exactly zero.
    // Without the clamp a spent mote would be neither drawn nor reborn.
    if (ps2f::lt(m.alpha, 0)) m.alpha = 0;
  }
}

void charge_radius(Laser& l) {
  if (l.charge_stage == 0) {
    l.charge_radius = ps2f::add(l.charge_radius, kGrow);
    if (l.clock > kGrowFrames) {
      l.charge_radius = kFullRadius;
      l.clock = 0;
      l.charge_stage = 1;
    }
  } else if (l.charge_stage == 1) {
    // From 400 the radius is gone in about twelve frames. After the 150 frames of growth that
    // falls before the flash on frame 170, and from then on charge returns at once.
    l.charge_radius = ps2f::sub(l.charge_radius, kShrink);
    if (ps2f::le(l.charge_radius, 0)) {
      l.charge_radius = 0;
      l.charging = false;
      l.clock = 0;
      l.charge_stage = 2;
    }
  }
}

void fall(Laser& l, BattleCtx& ctx, BossPart& owner) {
  if (l.phase_clock == kCameraAt) {
    const ps2f::Vec4 t = ctx.image(l.target);
    const ps2f::Vec4 eye{t.x, ps2f::add(t.y, bits(3400.0f)), ps2f::add(t.z, bits(1300.0f)), t.w};
    const ps2f::Vec4 look{t.x, ps2f::add(t.y, bits(2800.0f)), ps2f::add(t.z, bits(1150.0f)), t.w};
    if (owner.defeated == 0 && owner.view.mode == 5) {
      owner.view.view.point = ctx.wrap(eye);
      owner.view.view.look_at = ctx.wrap(look);
    }
  }
  if (l.phase_clock == kFireAt) {
    l.rotation.x = boss_detail::kNegHalfPi;
    l.origin = l.target;
    // An absolute height, not one above the target. The drop below starts in this same frame, so
    // with the target at z 0 the beam stands at 2800 on frame 31 and lands on frame 45.
    l.origin.z = kHigh;
    l.beam_on = 1;
    l.beam_key = l.key2;
    laser_effect(ctx, 24, {static_cast<std::uint32_t>(l.key2)}, 15);
  }
  if (l.phase_clock >= kFireAt) {
    l.origin.z = ps2f::sub(l.origin.z, kFall);
    if (ps2f::le(l.origin.z, l.target.z)) {
      l.origin.z = l.target.z;
      l.phase = 2;
      l.phase_clock = 0;
    }
  }
  if (l.beam_on != 0) laser_effect(ctx, 22, {l.origin.x, l.origin.y, l.origin.z, static_cast<std::uint32_t>(l.beam_key)});
}

void blast(Laser& l, BattleCtx& ctx, BossPart& owner) {
  const std::uint32_t d = l.phase_clock;
  const ps2f::Vec4& t = l.target;
  if (d < 41 && owner.defeated == 0) owner.shake_drawn(ctx, bits(50.0f), bits(50.0f), bits(60.0f));
  if (d == 5) {
    PoolBlueprint ring = PoolBlueprint::of_type(5);
    ring.set_blueprint_word(1, 195);
    ring.set_blueprint_word(2, 0x40D55555u);  // 6.6666665
    ring.set_blueprint_word(3, bits(1000.0f));
    ring.set_blueprint_word(4, ps2f::kOne);
    owner.pool.spawn_at(ctx, ring, t, laser_unit_w());
    laser_effect(ctx, 1, {t.x, t.y, t.z, 0, bits(4.0f), bits(15.0f)});
  }
  if (d == 25) {
    // phase_clock passes 25 once in the phase, which keeps this to a single hit. can_hit gates the
    // hit alone; the marks below appear either way.
    if (l.can_hit) (void)boss::hit_party(owner, ctx, std::nullopt, t, kBlastAttack);
    const std::uint32_t third = 0x40060A92u;  // 2·pi/3
    std::uint32_t a = 0;
    for (int i = 0; i < 3; ++i) {
      // The angle runs 2pi/3, then 4pi/3 wrapped to about -2pi/3, then about 0: three evenly
      // spaced marks 500 units from the target.
      a = ps2f::add(a, third);
      if (ps2f::lt(bits(3.14159274f), a)) a = ps2f::sub(a, bits(6.28318548f));
      const ps2f::Vec4 c = ctx.image(t);
      const ps2f::Vec4 mark = ctx.wrap({ps2f::add(c.x, ps2f::mul(bits(500.0f), libm::sinf(a))),
                                        ps2f::add(c.y, ps2f::mul(bits(500.0f), libm::cosf(a))), c.z, c.w});
      const std::int32_t r = laser_draw(ctx);
      // Clearing the sign bit takes the absolute value, so -5 to 5 becomes 0 to 5 and the size 0
      // to 75. A scaled draw of -2 gives 30.
      const std::uint32_t size = ps2f::mul(laser_scaled(r, 5.0) & 0x7FFFFFFFu, bits(15.0f));
      laser_effect(ctx, 1, {mark.x, mark.y, mark.z, bits(4.0f), bits(10.0f), size});
    }
  }
  if (d == 55) {
    laser_effect(ctx, 21, {t.x, t.y, t.z});
    laser_effect(ctx, 1, {t.x, t.y, t.z, bits(4.0f), bits(4.0f), bits(15.0f)});
  }
  if (d > 39) {
    l.scale.x = ps2f::sub(l.scale.x, kThin);
    // The length of the thinning follows the scale given to make: from frame 40 an x scale of 1
    // lasts about 12 frames and 2 about 24. Below about 1.25 the phase ends before the effects of
    // frame 55.
    if (ps2f::lt(l.scale.x, 0)) {
      l.scale.x = 0;
      l.phase = 3;
      l.phase_clock = 0;
    }
    l.scale.y = l.scale.x;
  }
}

}  // namespace

bool Laser::same(const PoolState& other) const {
  const auto* o = dynamic_cast<const Laser*>(&other);
  // Only the LaserWords base decides equality. Another kind of PoolState makes the cast null and
  // so compares unequal.
  return o != nullptr && static_cast<const LaserWords&>(*o) == static_cast<const LaserWords&>(*this);
}

void Laser::append_words(std::vector<std::uint32_t>& out) const {
  out.insert(out.end(), {clock, phase, phase_clock, charge_stage, charge_radius, origin.z, scale.x, alive ? 1u : 0u});
}

Laser make(BattleCtx& ctx, const ps2f::Vec4& origin, const ps2f::Vec4& rotation, const ps2f::Vec4& scale,
           const ps2f::Vec4& target, std::int32_t key, std::int32_t key2) {
  Laser l;
  l.start = ctx.wrap(boss_detail::add_xyz(ctx.image(origin), boss_detail::turned({kAhead, 0, 0, ps2f::kOne}, rotation.z)));
  laser_effect(ctx, 2, {l.start.x, l.start.y, l.start.z}, 13);
  laser_effect(ctx, 24, {static_cast<std::uint32_t>(key), l.start.x, l.start.y, l.start.z}, 14);
  l.start_copy = l.start;
  l.charging = true;
  l.key = key;
  l.key2 = key2;
  l.origin = origin;
  l.target = target;
  l.rotation = rotation;
  l.scale = scale;
  l.alive = l.can_hit = true;
  return l;
}

bool step(Laser& l, BattleCtx& ctx, BossPart& owner) {
  ++l.clock;
  ++l.phase_clock;
  // 1, 2.
  charge(l, ctx);
  charge_radius(l);
  bool drawn = true;
  switch (l.phase) {
    case 0:
      // 3.
      if (l.phase_clock == kFlashAt) {
        ctx.push_command(cmd::Kind6{15, kLaserFlash});
        l.phase = 1;
        l.phase_clock = 0;
      } else {
        // Holds effect 18 back until the flash; on the flash frame itself drawn stays true and the
        // effect begins.
        drawn = false;
      }
      break;
    case 1: fall(l, ctx, owner); break;
    case 2: blast(l, ctx, owner); break;
    default:
      // 6.
      if (l.phase_clock == kEndFrames) l.alive = false;
      break;
  }
  // 7.
  if (drawn) {
    laser_effect(ctx, 18, {l.origin.x, l.origin.y, l.origin.z, l.rotation.x, l.rotation.y, l.rotation.z, l.scale.x,
                           l.scale.y, l.scale.z});
  }
  // 8.
  if (!l.alive && ctx.effect_running && ctx.effect_running(l.key)) {
    laser_effect(ctx, 23, {static_cast<std::uint32_t>(l.key)});
  }
  return l.alive;
}

}  // namespace tovel::battle::ulvareth::laser
