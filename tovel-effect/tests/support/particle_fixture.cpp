// The particle tests' world, rows and host.
#include "particle_fixture.h"

#include "tovel/data/fatal.h"

namespace tovel::test {

effect::particle::GeneratorRow emitting_row(float count, std::uint8_t emission) {
  effect::particle::GeneratorRow r;
  r.count = bits(count);
  r.emission = emission;
  r.max_age = -1;
  r.life = 100;
  r.texture = tex::kSpark;
  r.fade_up = 512;
  r.fade_down = 256;
  r.placement = 0;
  r.direction = 3;
  return r;
}

ParticleRig::ParticleRig(std::size_t pool, bool stream, const std::function<void(Effect&)>& adjust)
    : group(effect_group()) {
  group.group.qrs_anm = {{"xeffect", "CMP_ring"}, {"particle", ""}, {"xeffect", "SPR_spark"}, {"xeffect", "ANM_loop"}};
  group.group.particles = {{1, 0, 0}, {0, 0, 0}, {0, 0, 0}, {2, 0, 0}};
  group.group.polyhedron.assign(42, Floats4{0.0f, 0.0f, 1.0f, 0.0f});
  if (adjust) adjust(group.group);
  auto w = effect::Effects::make(group.tables(), *xeffect_archive(), 0);
  if (!w) fatal("the particle fixture's world does not load: " + w.error().display());
  world = std::move(*w);
  world.particles = effect::particle::Particles::make(pool, stream, world.files.particle_tables);
  host.set_view(forward_view());
}

std::int32_t ParticleRig::add(const effect::particle::GeneratorRow& row, const ps2f::Vec4& at,
                              const std::function<void(effect::particle::Generator&)>& adjust) {
  auto& ps = particles();
  auto g = effect::particle::Generator::from_row(&row, {}, world.files.particle_tables.force_fields,
                                                 ps.next_generator_id);
  g.position = at;
  if (adjust) adjust(g);
  return ps.add_generator(g);
}

const std::vector<effect::DrawItem>& ParticleRig::frame() {
  world.update_particles(host);
  return world.particle_draws;
}

std::vector<std::size_t> ParticleRig::live_slots() const {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < world.particles.pool.size(); ++i)
    if (!world.particles.pool[i].free()) out.push_back(i);
  return out;
}

}  // namespace tovel::test
