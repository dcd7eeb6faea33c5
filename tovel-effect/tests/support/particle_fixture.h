#pragma once
// A world for particle tests: the effect fixture's files with particle objects that draw
// (texture 0 the clump, 1 nothing, 2 the three-cell spark sheet, 3 the posed loop), a
// small pool, and a host whose random draws follow a script and are counted.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "effect_fixture.h"
#include "tovel/data/effect_tables.h"
#include "tovel/effect/particle/generator.h"

namespace tovel::test {

namespace tex {
inline constexpr std::int16_t kClump = 0, kNothing = 1, kSpark = 2, kPosed = 3;
}

// The cut-scene host with a scripted random sequence (cycled; an empty script counts
// 0, 1, 2, ...), every draw counted.
class ScriptedHost : public effect::FixedEffectHost {
 public:
  std::vector<std::uint32_t> script;
  std::size_t draws = 0;
  std::uint32_t random() override {
    const std::size_t k = draws++;
    return script.empty() ? std::uint32_t(k) : script[k % script.size()];
  }
};

// A force-field row of the group as a table holds it: kind, local flag, angle step, radius
// and the four values.
ParticleForceField raw_force_field(std::uint8_t kind, std::uint8_t local, std::int16_t step, float radius,
                                   std::array<float, 4> value);

// A perspective onto the GS screen: the camera looks along +y with z up, w is the
// distance ahead, 300 units of focal length; the screen's centre is frame pixel (256, 224).
effect::EffectView perspective_view();

// A rate-emitting row of `count` a second, long-lived, of the spark texture, standing still.
effect::particle::GeneratorRow emitting_row(float count, std::uint8_t emission = 0);

struct ParticleRig {
  EffectGroup group;
  effect::Effects world;
  ScriptedHost host;

  // The fixture's group adjusted before the world is made, a pool of `pool` records.
  explicit ParticleRig(std::size_t pool = 16, bool stream = false,
                       const std::function<void(Effect&)>& adjust = nullptr);

  effect::particle::Particles& particles() { return world.particles; }
  effect::particle::ParticleCx cx() { return {host, world.files, world.elements, world.particle_draws}; }
  // A generator of the row placed at `at`, added; its id.
  std::int32_t add(const effect::particle::GeneratorRow& row, const ps2f::Vec4& at = point(0, 1000, 0),
                   const std::function<void(effect::particle::Generator&)>& adjust = nullptr);
  // One update of the particles; the draw records it made.
  const std::vector<effect::DrawItem>& frame();
  effect::particle::Generator* generator(std::int32_t id) { return particles().find_generator(id); }
  std::vector<std::size_t> live_slots() const;
};

}  // namespace tovel::test
