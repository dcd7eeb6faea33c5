// The particle tests' world, rows and host.
#include "particle_fixture.h"

#include "tovel/data/fatal.h"

namespace tovel::test {

ParticleForceField raw_force_field(std::uint8_t kind, std::uint8_t local, std::int16_t step, float radius,
                                   std::array<float, 4> value) {
  // Value-initialised, so fields that are not set below stay zero.
  ParticleForceField f{};
  f.b0 = local;
  f.b2 = kind;
  f.s0 = step;
  f.f0 = radius;
  f.f1 = value[0];
  f.f2 = value[1];
  f.f3 = value[2];
  f.f4 = value[3];
  return f;
}

effect::EffectView perspective_view() {
  effect::EffectView v = forward_view();
  // Rows 0 to 2 are written in full below, so the reset matters for row 3: the identity's would
  // add 1 to w, and the divisor would no longer be the distance y.
  v.world_to_screen = ps2f::Mat4{};
  v.world_to_screen.rows[0] = {bits(300), 0, 0, 0};
  // Each row is scaled by one coordinate and the rows are summed, so y brings in the centre 2048
  // and the divisor together. Point (100, 1000, 50) gives (2078000, 2033000) over 1000, or (2078,
  // 2033): 30 right of the centre and 15 above it.
  v.world_to_screen.rows[1] = {bits(2048), bits(2048), bits(1), bits(1)};
  v.world_to_screen.rows[2] = {0, bits(-300), 0, 0};
  v.camera_matrix = ps2f::Mat4{};
  v.camera_matrix.rows[0] = {bits(1), 0, 0, 0};
  v.camera_matrix.rows[1] = {0, 0, bits(1), 0};
  v.camera_matrix.rows[2] = {0, bits(-1), 0, 0};
  v.camera_matrix.rows[3] = {0, 0, 0, bits(1)};
  return v;
}

effect::particle::GeneratorRow emitting_row(float count, std::uint8_t emission) {
  effect::particle::GeneratorRow r;
  // The count is stored as the float's bit pattern: 30.0f goes in as 0x41F00000.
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
  // The order must match the constants in `tex`, which index this list.
  group.group.qrs_anm = {{"xeffect", "CMP_ring"}, {"particle", ""}, {"xeffect", "SPR_spark"}, {"xeffect", "ANM_loop"}};
  group.group.particles = {{1, 0, 0}, {0, 0, 0}, {0, 0, 0}, {2, 0, 0}};
  group.group.polyhedron.assign(42, Floats4{0.0f, 0.0f, 1.0f, 0.0f});
  // Runs after the defaults, so it can override them, and before make, which builds the world from
  // these tables.
  if (adjust) adjust(group.group);
  auto w = effect::Effects::make(group.tables(), *xeffect_archive(), 0);
  if (!w) fatal("the particle fixture's world does not load: " + w.error().display());
  world = std::move(*w);
  // Replaces the world's own pool with one of the requested size; it needs the loaded particle
  // tables, so it follows the move.
  world.particles = effect::particle::Particles::make(pool, stream, world.files.particle_tables);
  host.set_view(forward_view());
}

std::int32_t ParticleRig::add(const effect::particle::GeneratorRow& row, const ps2f::Vec4& at,
                              const std::function<void(effect::particle::Generator&)>& adjust) {
  auto& ps = particles();
  auto g = effect::particle::Generator::from_row(&row, {}, world.files.particle_tables.force_fields,
                                                 ps.next_generator_id);
  // Set before `adjust` runs, so the callback can still move the generator.
  g.position = at;
  if (adjust) adjust(g);
  return ps.add_generator(g);
}

const std::vector<effect::DrawItem>& ParticleRig::frame() {
  world.update_particles(host);
  // This refers to the world's own list, so copy it to compare two frames.
  return world.particle_draws;
}

std::vector<std::size_t> ParticleRig::live_slots() const {
  // Holds pool indices in ascending order, not generator ids.
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < world.particles.pool.size(); ++i)
    if (!world.particles.pool[i].free()) out.push_back(i);
  return out;
}

}  // namespace tovel::test
