// The boss generator tables, entered once per world under the second volume's addresses.
#include "tovel/effect/boss/tables.h"

#include <span>

#include "tovel/data/effect_tables.h"
#include "tovel/effect/context.h"
#include "tovel/effect/files.h"
#include "tovel/effect/particle/generator.h"
#include "tovel/effect/particle/tables.h"

namespace tovel::effect::boss {
namespace {

// The console's generator rows are 56 bytes, its force-field rows 32: the boss code names
// row n of a table by its first row's address plus n rows.
constexpr std::uint32_t kRowBytes = 56, kFieldBytes = 32;

struct TableView {
  std::span<const ParticleGenerator> rows;
  std::uint32_t rows_va = 0;
  std::span<const ParticleForceField> fields;
  std::uint32_t fields_va = 0;
  std::uint32_t first_row = 0, first_field = 0;
};

std::span<const ParticleGenerator> rows_of(const ParticleGenerator& one) { return {&one, 1}; }
std::span<const ParticleGenerator> rows_of(const std::vector<ParticleGenerator>& list) { return list; }

#define TOVEL_BOSS_TABLE(name, row_id, field_id) \
  TableView{rows_of(g.name), g.name##_va, g.name##_ff, g.name##_ff_va, row_id, field_id}

// In the group's order, which is also the order of entry (so a later table wins an id).
std::vector<TableView> boss_table_views(const Effect& g) {
  return {
      TOVEL_BOSS_TABLE(boss_eruption, 0x5EEA30, 0x5EEA70),
      TOVEL_BOSS_TABLE(boss_magic_square, 0x5EFF60, 0x5F0120),
      TOVEL_BOSS_TABLE(boss_energy_out, 0x5F0580, 0x5F05C0),
      TOVEL_BOSS_TABLE(boss_ice_smoke, 0x5F02C0, 0x5F0300),
      TOVEL_BOSS_TABLE(boss_dead, 0x5EEED0, 0x5EEF80),
      TOVEL_BOSS_TABLE(boss_quil_field, 0x5EEAB0, 0x5EEBD0),
      TOVEL_BOSS_TABLE(boss_tornado, 0x5EEC50, 0x5EEC90),
      TOVEL_BOSS_TABLE(boss_burst, 0x5EECF0, 0x5EEE10),
      TOVEL_BOSS_TABLE(boss_missile_smoke, 0x5EF060, 0x5EF6F0),
      TOVEL_BOSS_TABLE(boss_burst_smoke, 0x5EF9F0, 0x5EFD00),
      TOVEL_BOSS_TABLE(boss_zenthra, 0x5F0DB0, 0x5F14E0),
      TOVEL_BOSS_TABLE(boss_zenthra_dmg, 0x5F13D0, 0x5F1440),
      TOVEL_BOSS_TABLE(boss_core, 0x5F0B30, 0x5F0D30),
      TOVEL_BOSS_TABLE(boss_mobble, 0x5F0620, 0x5F07B0),
      TOVEL_BOSS_TABLE(boss_mobble_aura, 0x5F0910, 0x5F0AD0),
      TOVEL_BOSS_TABLE(boss_thunder, 0x5EE9B0, 0x5EE9F0),
      TOVEL_BOSS_TABLE(boss_energy_charge, 0x5F0360, 0x5F0480),
      TOVEL_BOSS_TABLE(boss_leaf_marker, 0x5F1880, 0x5F18C0),
      TOVEL_BOSS_TABLE(boss_leaf_dead, 0x5F1920, 0x5F1960),
      // The seed-shot smoke table has no ids: the boss code never asks for its rows.
      TOVEL_BOSS_TABLE(boss_trans_eff, 0x5F19A0, 0x5F19E0),
      TOVEL_BOSS_TABLE(boss_phantom, 0x5F1A00, 0x5F1A70),
      TOVEL_BOSS_TABLE(boss_seed_shot, 0x5F1A90, 0x5F1AD0),
      TOVEL_BOSS_TABLE(boss_root_drain, 0x5F1B10, 0x5F1BC0),
      TOVEL_BOSS_TABLE(boss_transform, 0x5F1CA0, 0x5F1CE0),
      TOVEL_BOSS_TABLE(boss_generate_eye, 0x5F1D00, 0x5F1D40),
      TOVEL_BOSS_TABLE(boss_tera_charge, 0x5F1D60, 0x5F1DA0),
      TOVEL_BOSS_TABLE(boss_tera_fall, 0x5F1DC0, 0x5F1E00),
  };
}

#undef TOVEL_BOSS_TABLE

}  // namespace

BossGenerators boss_tables(const Effect& group, std::uint8_t volume) {
  BossGenerators out;
  out.volume = volume;
  const std::vector<TableView> views = boss_table_views(group);
  // 1. Every generator row, each keeping its own volume's address as its identity. A
  // volume with more rows than the second spills into the next table's ids, and that
  // table, entered after, takes them back.
  for (const TableView& t : views)
    for (std::size_t n = 0; n < t.rows.size(); ++n)
      out.rows.insert_or_assign(t.first_row + std::uint32_t(n) * kRowBytes,
                                particle::generator_row(t.rows, t.rows_va, n));
  // 2. Then every force field, the same way.
  for (const TableView& t : views)
    for (std::size_t n = 0; n < t.fields.size(); ++n)
      out.force_fields.insert_or_assign(t.first_field + std::uint32_t(n) * kFieldBytes,
                                        particle::force_field(t.fields[n], t.fields_va + std::uint32_t(n) * kFieldBytes));
  return out;
}

}  // namespace tovel::effect::boss

namespace tovel::effect::particle {
namespace {

// Column 8 is the generator's lifetime, column 9 its radius, column 15 its emission rate.
std::optional<Generator> built(const BossGenerators& tables, EffectCx& cx, GeneratorRow row,
                               const std::array<std::uint32_t, 4>& fields) {
  std::array<std::optional<ForceField>, 4> overrides{};
  for (std::size_t k = 0; k < fields.size(); ++k)
    if (const ForceField* f = tables.force_field(fields[k])) overrides[k] = *f;
  return Generator::from_row(&row, overrides, cx.files.particle_tables.force_fields, cx.particles.next_generator_id);
}

const GeneratorRow* row_of(const BossGenerators& tables, std::uint32_t id) {
  const auto it = tables.rows.find(id);
  return it == tables.rows.end() ? nullptr : &it->second;
}

}  // namespace

std::optional<Generator> Generator::from_boss_row(const BossGenerators& tables, EffectCx& cx, std::uint32_t id,
                                                  const std::array<std::uint32_t, 4>& fields) {
  const GeneratorRow* row = row_of(tables, id);
  if (row == nullptr) return std::nullopt;
  return built(tables, cx, *row, fields);
}

std::optional<Generator> Generator::from_boss_row_2(const BossGenerators& tables, EffectCx& cx, std::uint32_t id,
                                                    const std::array<std::uint32_t, 4>& fields, std::int16_t value16,
                                                    std::uint32_t value32) {
  const GeneratorRow* row = row_of(tables, id);
  if (row == nullptr) return std::nullopt;
  GeneratorRow copy = *row;
  copy.radius = value32;
  copy.max_age = value16;
  return built(tables, cx, copy, fields);
}

std::optional<Generator> Generator::from_boss_row_3(const BossGenerators& tables, EffectCx& cx, std::uint32_t id,
                                                    const std::array<std::uint32_t, 4>& fields,
                                                    std::optional<std::int16_t> first,
                                                    std::optional<std::int16_t> second) {
  const GeneratorRow* row = row_of(tables, id);
  if (row == nullptr) return std::nullopt;
  GeneratorRow copy = *row;
  if (first) {
    copy.radius = 0x42480000;  // 50.0
    copy.count = 0x41A00000;   // 20.0
    copy.max_age = *first;
  }
  if (second) copy.max_age = *second;
  return built(tables, cx, copy, fields);
}

}  // namespace tovel::effect::particle
