#pragma once
// The particle tables as the particle system reads them: the effect group's generator and
// force-field rows turned once into fixed records, the per-texture particle kinds, the
// particle objects resolved against the loaded effect files, the polyhedron, the six
// single force fields and the texture switch. Built when the effect files load and never
// changed afterwards. Floats are console float bits.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "tovel/data/ps2f_vec.h"

namespace tovel {
struct Effect;
struct ParticleGenerator;
struct ParticleForceField;
}  // namespace tovel

namespace tovel::effect {
class EffectFiles;
}

namespace tovel::effect::particle {

struct Particle;
struct Generator;

// A force-field row index with its top bit set names no force field.
inline constexpr std::uint16_t kNoForceField = 0x8000;

// One generator row. `random_roll` 2 marks a generator built without a row.
struct GeneratorRow {
  std::uint64_t reference = ~0ull;  // the row's index in the tables, all ones when unknown
  std::array<std::uint16_t, 4> force_field_rows{kNoForceField, kNoForceField, kNoForceField, kNoForceField};
  std::uint32_t identity = 0;  // the row's console address
  std::uint32_t radius = 0, speed = 0, count = 0;
  std::uint32_t radius_variation = 0, life_variation = 0, speed_variation = 0;
  std::int16_t max_age = 0, life = 0, texture = 0;
  std::uint16_t azimuth = 0, elevation = 0;
  std::int16_t azimuth_spread = 0, elevation_spread = 0;
  std::int16_t fade_up = 0, fade_down = 0;
  std::uint8_t emission = 0, placement = 0, direction = 0, variation = 0;
  std::uint8_t attached = 0, relative = 0, random_roll = 0;
  friend bool operator==(const GeneratorRow&, const GeneratorRow&) = default;
};

// One force field; `apply` is its effect on one particle for one frame.
struct ForceField {
  ps2f::Vec4 value;
  std::uint32_t identity = 0;
  std::uint32_t radius = 0;
  std::int16_t angle_step = 0;
  std::uint8_t local = 0, scope = 0, kind = 0;
  friend bool operator==(const ForceField&, const ForceField&) = default;

  // True asks the particle to start fading out. `volume` picks the square root.
  bool apply(std::uint8_t volume, Particle& p, const Generator* g) const;
  // apply on each particle in turn, and each that it asks to fade starts fading out (its
  // life ends and its fade runs out).
  void apply_each(std::uint8_t volume, std::span<Particle* const> ps, const Generator* g) const;
};

// What a texture id draws: kind (three bits, sign-extended), animation (four bits,
// sign-extended) and whether the sheet starts at a random cell.
struct ParticleKind {
  std::uint8_t kind = 0, anim = 0, random_start = 0;
  friend bool operator==(const ParticleKind&, const ParticleKind&) = default;
};

// A particle object: its names, and where the loaded files hold it.
struct ParticleObject {
  std::string file_name, object_name;
  bool present = false;
  std::uint64_t file = 0;
  std::uint32_t object = 0;
};

// A row of the generator sets about a character: each generator's height offset and
// height mode (2 the character's height, 3 half of it) and its generator row, whose top
// bit set means none.
struct ParticleEffectRow {
  std::array<std::uint32_t, 4> offsets{};
  std::array<std::int16_t, 4> modes{};
  std::array<std::uint16_t, 4> generators{0x8000, 0x8000, 0x8000, 0x8000};
  friend bool operator==(const ParticleEffectRow&, const ParticleEffectRow&) = default;
};

struct ParticleTables {
  std::vector<GeneratorRow> generators;
  std::vector<ForceField> force_fields;
  std::vector<ParticleKind> particles;
  std::vector<ParticleEffectRow> effects;
  std::vector<ParticleObject> objects;
  std::vector<ps2f::Vec4> polyhedron;
  std::array<ForceField, 4> smoke{};
  std::array<ForceField, 2> photon{};
  std::int32_t first_texture = 0;
  std::vector<std::pair<std::int32_t, std::int32_t>> texture_map;  // (particle row, palette row)
};

// The spell systems' own rows, taken once per world. Lists keep their first entries, and
// a list shorter than that leaves zeros and empty names; floats are console bits.
struct SummonedTables {
  std::array<std::string, 7> circle_clut;
  std::array<std::string, 4> needles;
  std::array<std::string, 7> energy_clut;
  std::array<GeneratorRow, 6> generators;  // element rows 4, 5, 12, 8, 9 and 7
  std::array<std::int32_t, 4> fire{}, water{}, thunder_rings{}, soil{}, tree_rings{}, goblin_rings{};
  std::array<ForceField, 5> force_fields{};  // element fields 12, 14, 16, 17 and 15
  std::array<std::uint32_t, 3> spline_deg{};
  std::int32_t dark_star_tex = 0;
};

struct UpheavalTables {
  std::array<std::string, 4> rocks, trees;
  std::array<GeneratorRow, 2> generators;  // element rows 7 and 10
  std::array<std::int16_t, 16> pillar_deg{}, hand_deg{}, tree_deg{}, rock_deg{};
  std::array<std::int32_t, 4> ice_raise{};
  std::array<std::int32_t, 2> ice_hit{};
  std::array<ForceField, 2> force_fields{};  // element fields 15 and 18
};

struct CureTables {
  std::array<std::int32_t, 3> a{}, b{}, c{}, d{};
};

struct ConvergenceTables {
  std::array<std::int32_t, 4> radiate{}, smoke{}, wait{}, pieces{}, elements{};
  std::uint32_t iv = 0, sr = 0;
};

struct SystemTables {
  SummonedTables summoned;
  UpheavalTables upheaval;
  CureTables cure;
  ConvergenceTables convergence;
};

// The element rows the summons and the upheaval need: the world refuses a group with
// fewer (a shorter group still builds, with default rows in the missing places).
inline constexpr std::size_t kElementGeneratorRows = 13, kElementForceFields = 19;

SummonedTables summoned_tables(const Effect& group);
UpheavalTables upheaval_tables(const Effect& group);
CureTables cure_tables(const Effect& group);
ConvergenceTables convergence_tables(const Effect& group);
SystemTables system_tables(const Effect& group);

// Row n of a generator table; a row past the table stops the program.
GeneratorRow generator_row(std::span<const ParticleGenerator> table, std::uint32_t base, std::size_t n);
// One force-field row with its identity.
ForceField force_field(const ParticleForceField& row, std::uint32_t identity);
// Every row of a force-field table, identities base + 32 n.
std::vector<ForceField> force_fields(std::span<const ParticleForceField> table, std::uint32_t base);
// The group's tables, the objects resolved in the files loaded so far.
ParticleTables particle_tables(const Effect& group, const EffectFiles& files);

}  // namespace tovel::effect::particle
