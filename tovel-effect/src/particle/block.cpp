// The particle tables of an effect world: the group's rows with its particle objects
// resolved in the files loaded so far.
#include <bit>

#include "columns.h"
#include "tovel/data/effect_tables.h"
#include "tovel/effect/files.h"
#include "tovel/effect/particle/tables.h"

namespace tovel::effect::particle {

ParticleTables particle_tables(const Effect& group, const EffectFiles& files) {
  ParticleTables t;
  t.generators.reserve(group.generators.size());
  for (std::size_t n = 0; n < group.generators.size(); ++n) {
    t.generators.push_back(generator_row(group.generators, group.generators_va, n));
    t.generators.back().reference = n;  // the block's rows know their number
  }
  t.force_fields = force_fields(group.force_fields, group.force_fields_va);
  t.particles.reserve(group.particles.size());
  for (const tovel::Particle& p : group.particles)
    t.particles.push_back({columns::nibble(p.s0), columns::nibble(p.s1), std::uint8_t(p.s2 & 0xFF)});
  t.effects.reserve(group.particle_effects.size());
  for (const tovel::ParticleEffect& e : group.particle_effects)
    t.effects.push_back({{std::bit_cast<std::uint32_t>(e.f0), std::bit_cast<std::uint32_t>(e.f1),
                          std::bit_cast<std::uint32_t>(e.f2), std::bit_cast<std::uint32_t>(e.f3)},
                         {e.s0, e.s1, e.s2, e.s3},
                         {std::uint16_t(e.s4), std::uint16_t(e.s5), std::uint16_t(e.s6), std::uint16_t(e.s7)}});
  // An object whose file is not loaded or lacks the name is kept unresolved: its
  // particles move and fade but draw nothing.
  t.objects.reserve(group.qrs_anm.size());
  for (const tovel::ParticleObject& o : group.qrs_anm) {
    ParticleObject r{std::string(o.qrs), std::string(o.name)};
    if (const auto found = files.find_object(o.qrs, o.name)) {
      r.present = true;
      r.file = found->first;
      r.object = std::uint32_t(found->second);
    }
    t.objects.push_back(std::move(r));
  }
  t.polyhedron.reserve(group.polyhedron.size());
  for (const Floats4& p : group.polyhedron) t.polyhedron.push_back(columns::point(p));
  t.smoke = {force_field(group.smoke_ff1, group.smoke_ff1_va), force_field(group.smoke_ff2, group.smoke_ff2_va),
             force_field(group.smoke_ff3, group.smoke_ff3_va), force_field(group.smoke_ff4, group.smoke_ff4_va)};
  t.photon = {force_field(group.hit_photon_ff1, group.hit_photon_ff1_va),
              force_field(group.hit_photon_ff2, group.hit_photon_ff2_va)};
  t.first_texture = group.tex_switch.first;
  t.texture_map.reserve(group.tex_switch.map.size());
  for (const RowAndFlag& m : group.tex_switch.map) t.texture_map.emplace_back(m[0], m[1]);
  return t;
}

}  // namespace tovel::effect::particle
