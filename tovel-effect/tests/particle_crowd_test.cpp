// A crowd of sprite particles in the wrapped world, seen through a perspective camera:
// several hundred of them under gravity, orbit, growth and an envelope, flying across the
// view's edge and through the distance fade, every sprite built into its GS quad. One
// digest of every particle's state, draw record and quad over many frames, taken from the
// particle-by-particle update, keeps every bit of the frame while its sums are batched.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <variant>

#include "particle_fixture.h"
#include "tovel/data/effect_tables.h"
#include "tovel/effect/sprite.h"

namespace tovel::effect::particle {
namespace {

using test::bits;
using test::point;

struct Digest {
  std::uint64_t h = 0xCBF29CE484222325ull;
  void add(std::uint64_t v) {
    for (int k = 0; k < 8; ++k) {
      h ^= (v >> (8 * k)) & 0xFFu;
      h *= 0x100000001B3ull;
    }
  }
  void add(const ps2f::Vec4& v) {
    for (const std::uint32_t w : {v.x, v.y, v.z, v.w}) add(w);
  }
};

GeneratorRow crowd_row(float speed, float spread, std::uint8_t roll = 0) {
  GeneratorRow r = test::emitting_row(30.0f * 60.0f);
  r.life = -1;
  r.placement = 2;
  r.radius = bits(600.0f);
  r.radius_variation = bits(0.5f);
  r.direction = 1;
  r.speed = bits(speed);
  r.speed_variation = bits(spread);
  r.random_roll = roll;
  r.force_field_rows = {0, 1, 2, 3};
  return r;
}

struct Crowd {
  std::uint64_t digest = 0;
  std::size_t drawn = 0, off_screen = 0, unseen = 0, faded = 0;
};

Crowd crowd(int frames) {
  test::ParticleRig rig(480, false, [](Effect& e) {
    e.force_fields = {
        test::raw_force_field(1, 0, 0, 0, {0.0f, 0.0f, -0.01f, 0.0f}),
        test::raw_force_field(2, 1, 800, 20.0f, {0, 0, 0, 0}),
        test::raw_force_field(6, 0, 0, 0, {1.0f, 3.0f, 60.0f, 1.0f}),
        test::raw_force_field(15, 0, 0, 0, {10.0f, 20.0f, 10.0f, 0.0f}),
    };
  });
  Lcg31 lcg{124};
  for (int k = 0; k < 4096; ++k) rig.host.script.push_back(lcg.next());
  // Ahead of the eye, astride the edge of its arc (turned every which way), behind it, and
  // across the world's seam.
  rig.add(crowd_row(12.0f, 0.9f), point(0, 2500, 0));
  rig.add(crowd_row(6.0f, 0.5f, 1), point(2500, 1000, 0));
  rig.add(crowd_row(3.0f, 0.5f), point(0, -1500, 200));
  rig.add(crowd_row(20.0f, 0.5f), point(-23800, 3000, 0));
  const EffectView view = test::perspective_view();
  rig.host.set_view(view);
  Digest d;
  Crowd c;
  for (int f = 0; f < frames; ++f) {
    const auto& draws = rig.frame();
    for (const std::size_t i : rig.live_slots()) {
      const Particle& p = rig.particles().pool[i];
      for (const ps2f::Vec4& v : {p.position, p.velocity, p.offset, p.scale}) d.add(v);
      for (const std::uint64_t v : {std::uint64_t(p.serial), std::uint64_t(p.alpha_factor), std::uint64_t(p.alpha),
                                    std::uint64_t(p.visible), std::uint64_t(p.orbit_angle), std::uint64_t(p.fade)})
        d.add(v);
      c.unseen += p.visible == 0;
    }
    for (const DrawItem& item : draws) {
      const auto& s = std::get<SpriteDraw>(item);
      d.add(s.sprite.position);
      for (const std::uint64_t v : {std::uint64_t(s.sprite.alpha), std::uint64_t(s.sprite.scale_x),
                                    std::uint64_t(s.sprite.scale_y), std::uint64_t(s.sprite.rotation),
                                    std::uint64_t(s.cell), std::uint64_t(s.layer)})
        d.add(v);
      const SpriteQuad q = build_sprite_quad(s.sprite, rig.world.files, s.cell, view);
      for (const QuadCorner& k : q.corners)
        for (const std::uint64_t v : {std::uint64_t(k.u), std::uint64_t(k.v), std::uint64_t(std::uint32_t(k.z)),
                                      std::uint64_t(std::uint16_t(k.x)), std::uint64_t(std::uint16_t(k.y))})
          d.add(v);
      ++c.drawn;
      c.off_screen += q.status == 2;
      c.faded += ps2f::lt(s.sprite.alpha, ps2f::kOne) && q.status != 2;
      for (const std::uint64_t v : {q.test_word, q.depth_test, q.colour, std::uint64_t(q.fog), std::uint64_t(q.depth),
                                    std::uint64_t(std::uint32_t(q.status))})
        d.add(v);
    }
    d.add(draws.size());
  }
  c.digest = d.h;
  return c;
}

TEST(ParticleCrowd, ManyFramesOfACrowdInViewKeepEveryBitOfTheParticleByParticleUpdate) {
  const Crowd c = crowd(240);
  EXPECT_EQ(c.digest, 0xA003A36831EF7255ull) << std::hex << c.digest;
  // The frames reach every way a particle is shown or not.
  EXPECT_GT(c.drawn, 10000u);
  EXPECT_GT(c.off_screen, 0u);
  EXPECT_GT(c.unseen, 10000u);
  EXPECT_GT(c.faded, 1000u);
}

}  // namespace
}  // namespace tovel::effect::particle
