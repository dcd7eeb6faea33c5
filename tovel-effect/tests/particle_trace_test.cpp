// Sixty frames of three generators against a scripted host, kept as a golden transcript:
// every slot, serial, position (as bits), alpha and fade, and every draw record. The
// transcript changes only when the particle system is meant to change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "golden_file.h"
#include "particle_fixture.h"
#include "tovel/data/effect_tables.h"
#include "tovel/effect/host.h"

namespace tovel::effect::particle {
namespace {

using test::bits;
using test::point;

// Builds one row for each of three generators, runs them in a rig on a scripted host for sixty
// frames and turns each frame into text lines. scripted_trace adds the rows in a fixed order and
// fills the host's script from one seeded sequence before the first frame. After each frame it
// writes a header, then the live slots, then the draw records through draw_line and hex. The test
// runs the trace twice and compares the first result with the kept transcript.
GeneratorRow sphere_row() {
  GeneratorRow r = test::emitting_row(15.0f);
  r.placement = 2;
  r.radius = bits(50.0f);
  r.radius_variation = bits(0.5f);
  r.direction = 1;
  r.speed = bits(4.0f);
  r.speed_variation = bits(0.25f);
  r.life = 16;
  r.life_variation = bits(0.3f);
  r.max_age = 40;
  r.force_field_rows = {0, 1, kNoForceField, kNoForceField};
  return r;
}

GeneratorRow ring_row() {
  GeneratorRow r = test::emitting_row(6.0f, 2);
  r.placement = 1;
  r.radius = bits(80.0f);
  r.direction = 0;
  r.elevation = 0x2000;
  r.elevation_spread = 0x1000;
  r.azimuth_spread = 0x4000;
  r.speed = bits(2.0f);
  r.life = 30;
  r.variation = 2;
  r.force_field_rows = {2, 3, kNoForceField, kNoForceField};
  return r;
}

GeneratorRow line_row() {
  GeneratorRow r = test::emitting_row(10.0f);
  r.texture = test::tex::kClump;
  r.placement = 4;
  r.direction = 4;
  r.speed = bits(1.5f);
  r.life = 20;
  r.fade_up = 256;
  r.fade_down = 128;
  r.random_roll = 1;
  r.force_field_rows = {4, 5, kNoForceField, kNoForceField};
  return r;
}

// Prints the raw bits, so a change in the last bit shows, which rounded decimals could hide. The w
// component is left out.
std::string hex(const ps2f::Vec4& v) { return fmt::format("{:08x} {:08x} {:08x}", v.x, v.y, v.z); }

std::string draw_line(const DrawItem& item) {
  if (const auto* s = std::get_if<SpriteDraw>(&item))
    return fmt::format("  sprite {} {:08x} {} cell {} rot {:08x} scale {:08x}", s->layer, s->sprite.alpha,
                       hex(s->sprite.position), s->cell, s->sprite.rotation, s->sprite.scale_x);
  if (const auto* c = std::get_if<ClumpDraw>(&item))
    return fmt::format("  clump {} {:08x} {} {}", c->layer, c->alpha, hex(c->matrix.rows[3]), hex(c->matrix.rows[0]));
  // Reached when the item is neither a sprite nor a clump. std::get throws on any other
  // alternative, so a new kind of draw needs its own branch above.
  const auto& p = std::get<PosedDraw>(item);
  return fmt::format("  posed {} {:08x} {}", p.layer, p.alpha, hex(p.matrix.rows[3]));
}

std::vector<std::string> scripted_trace() {
  test::ParticleRig rig(48, false, [](Effect& e) {
    e.force_fields = {
        test::raw_force_field(1, 0, 0, 0, {0.0f, 0.0f, -0.2f, 0.0f}),
        test::raw_force_field(6, 0, 0, 0, {1.0f, 3.0f, 12.0f, 1.0f}),
        test::raw_force_field(2, 1, 1500, 20.0f, {0, 0, 0, 0}),
        test::raw_force_field(15, 0, 0, 0, {4.0f, 10.0f, 8.0f, 2.0f}),
        test::raw_force_field(11, 0, 900, 0, {0, 0, 0, 0}),
        test::raw_force_field(3, 0, 0, 0, {300.0f, 0.0f, 700.0f, 0.0f}),
    };
  });
  // The fixed seed makes the 4096 scripted values the same in each run; another seed or count
  // would call for a new transcript.
  Lcg31 lcg{20061219};
  for (int k = 0; k < 4096; ++k) rig.host.script.push_back(lcg.next());
  rig.add(sphere_row(), point(0, 1500, 0));
  rig.add(ring_row(), point(300, 2000, 50));
  rig.add(line_row(), point(-200, 1200, 0), [](Generator& g) {
    g.target = point(200, 1800, 300);
    g.rotation = {0, 0, bits(0.5f), 0};
  });
  std::vector<std::string> lines;
  for (int f = 0; f < 60; ++f) {
    const auto& draws = rig.frame();
    lines.push_back(fmt::format("frame {} draws {} live {} generators {}", f, rig.host.draws,
                                rig.particles().particle_count, rig.particles().generator_count));
    for (const std::size_t i : rig.live_slots()) {
      const Particle& p = rig.particles().pool[i];
      lines.push_back(fmt::format(" {} #{} t{} {} a{} f{}", i, p.serial, p.texture, hex(p.position), p.alpha, p.fade));
    }
    for (const DrawItem& d : draws) lines.push_back(draw_line(d));
  }
  return lines;
}

TEST(ParticleTrace, SixtyFramesMatchTheGoldenTranscript) {
  const std::vector<std::string> lines = scripted_trace();
  // The second run builds its own rig, so state left over from the first would show here as a
  // difference, apart from any mismatch with the kept file.
  EXPECT_EQ(scripted_trace(), lines) << "a second run gives the same transcript";
  test::expect_golden(lines, "particle_trace.txt");
}

}  // namespace
}  // namespace tovel::effect::particle
