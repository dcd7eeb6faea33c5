// The effect group's generator and force-field rows and the spell systems' tables.
#include "tovel/effect/particle/tables.h"

#include <type_traits>

#include <fmt/format.h>

#include "tovel/data/effect_tables.h"
#include "tovel/data/fatal.h"
#include "columns.h"

namespace tovel::effect::particle {
namespace {

// The console's generator rows are 56 bytes, its force-field rows 32.
constexpr std::uint32_t kGeneratorRowBytes = 56, kForceFieldRowBytes = 32;

using columns::bits, columns::flag, columns::nibble;

// The first N entries of a list, zeros or empty names past its end.
template <class Out, std::size_t N, class In>
std::array<Out, N> first(const std::vector<In>& list) {
  // Floats go through bits to keep their pattern: 1.0 becomes 0x3F800000, where a plain conversion
  // to an integer would give 1. Entries of the list past N are ignored.
  std::array<Out, N> out{};
  for (std::size_t i = 0; i < N && i < list.size(); ++i) {
    if constexpr (std::is_same_v<In, float>)
      out[i] = bits(list[i]);
    else
      out[i] = Out(list[i]);
  }
  return out;
}

// The length is tested first because generator_row is fatal past the end; here a short table gives
// a blank row instead.
GeneratorRow element_row(const Effect& g, std::size_t n) {
  return n < g.element_generators.size() ? generator_row(g.element_generators, g.element_generators_va, n)
                                         : GeneratorRow{};
}

// A row past the end gives a default field, which carries no identity worked out from the table's
// base.
ForceField element_field(const Effect& g, std::size_t n) {
  if (n >= g.element_ffs.size()) return ForceField{};
  return force_field(g.element_ffs[n], g.element_ffs_va + std::uint32_t(n) * kForceFieldRowBytes);
}

}  // namespace

GeneratorRow generator_row(std::span<const ParticleGenerator> table, std::uint32_t base, std::size_t n) {
  if (n >= table.size()) fatal(fmt::format("generator row {} is past the table of {}", n, table.size()));
  const ParticleGenerator& c = table[n];
  GeneratorRow r;
  // The columns in the table's order: three 4-bit codes, three flags, a fourth code, the
  // generator's lifetime, the radius, the particle life and texture, the two base angles,
  // five floats, the two spreads, the two fade steps and the four force-field rows.
  r.force_field_rows = {std::uint16_t(c.s13), std::uint16_t(c.s14), std::uint16_t(c.s15), std::uint16_t(c.s16)};
  // The identity is the row's address in the console's layout, not an index: row 3 lies at base +
  // 168.
  r.identity = base + std::uint32_t(n) * kGeneratorRowBytes;
  r.radius = bits(c.f0);
  r.speed = bits(c.f1);
  r.count = bits(c.f2);
  // The three variations follow the count in the order radius, life, speed, which is not the order
  // of the fields they vary, so f4 belongs to life and f5 to speed.
  r.radius_variation = bits(c.f3);
  r.life_variation = bits(c.f4);
  r.speed_variation = bits(c.f5);
  r.max_age = c.s4;
  r.life = c.s5;
  r.texture = c.s6;
  // The base angles are stored unsigned, so -1 becomes 65535, while the spreads below are assigned
  // without that cast.
  r.azimuth = std::uint16_t(c.s7);
  r.elevation = std::uint16_t(c.s8);
  r.azimuth_spread = c.s9;
  r.elevation_spread = c.s10;
  r.fade_up = c.s11;
  r.fade_down = c.s12;
  r.emission = nibble(c.s0);
  r.placement = nibble(c.s1);
  r.direction = nibble(c.s2);
  r.variation = nibble(c.s3);
  r.attached = flag(c.b0);
  r.relative = flag(c.b1);
  r.random_roll = flag(c.b2);
  return r;
}

// The first float is the radius, so the vector starts at f1 and not f0. Only b0 is passed through
// flag; b1 and b2 are copied as they are. The identity is the caller's to work out, including the
// 32-byte spacing.
ForceField force_field(const ParticleForceField& row, std::uint32_t identity) {
  ForceField f;
  f.value = {bits(row.f1), bits(row.f2), bits(row.f3), bits(row.f4)};
  f.identity = identity;
  f.radius = bits(row.f0);
  f.angle_step = row.s0;
  f.local = flag(row.b0);
  f.scope = row.b1;
  f.kind = row.b2;
  return f;
}

// Entry n of the result is row n of the table, with none left out, so row numbers remain valid as
// indexes. Row 2 gets the identity base + 64.
std::vector<ForceField> force_fields(std::span<const ParticleForceField> table, std::uint32_t base) {
  std::vector<ForceField> out;
  out.reserve(table.size());
  for (std::size_t n = 0; n < table.size(); ++n)
    out.push_back(force_field(table[n], base + std::uint32_t(n) * kForceFieldRowBytes));
  return out;
}

SummonedTables summoned_tables(const Effect& g) {
  SummonedTables t;
  t.circle_clut = first<std::string, 7>(g.summoned_circle_clut);
  t.needles = first<std::string, 4>(g.summoned_needles);
  t.energy_clut = first<std::string, 7>(g.summoned_energy_clut);
  // The position in this array is not the row number: index 2 holds row 12 and index 5 holds row
  // 7. Code that reads the array depends on this order.
  t.generators = {element_row(g, 4), element_row(g, 5), element_row(g, 12),
                  element_row(g, 8), element_row(g, 9), element_row(g, 7)};
  t.fire = first<std::int32_t, 4>(g.summoned_fire);
  t.water = first<std::int32_t, 4>(g.summoned_water);
  t.thunder_rings = first<std::int32_t, 4>(g.summoned_thunder_rings);
  t.soil = first<std::int32_t, 4>(g.summoned_soil);
  t.tree_rings = first<std::int32_t, 4>(g.summoned_tree_rings);
  t.goblin_rings = first<std::int32_t, 4>(g.summoned_goblin_rings);
  // These are out of row order as well: row 15 comes last, at index 4, while upheaval_tables has
  // the same row at index 0.
  t.force_fields = {element_field(g, 12), element_field(g, 14), element_field(g, 16), element_field(g, 17),
                    element_field(g, 15)};
  t.spline_deg = first<std::uint32_t, 3>(g.summoned_spline_deg);
  t.dark_star_tex = g.summoned_dark_star_tex;
  return t;
}

UpheavalTables upheaval_tables(const Effect& g) {
  UpheavalTables t;
  t.rocks = first<std::string, 4>(g.upheaval_rocks);
  t.trees = first<std::string, 4>(g.upheaval_trees);
  // Row 7 is also the last of the summoned generators; each table gets a row built for itself.
  t.generators = {element_row(g, 7), element_row(g, 10)};
  t.pillar_deg = first<std::int16_t, 16>(g.pillar_deg);
  t.hand_deg = first<std::int16_t, 16>(g.hand_deg);
  t.tree_deg = first<std::int16_t, 16>(g.tree_deg);
  t.rock_deg = first<std::int16_t, 16>(g.rock_deg);
  t.ice_raise = first<std::int32_t, 4>(g.ice_raise);
  t.ice_hit = first<std::int32_t, 2>(g.ice_hit);
  t.force_fields = {element_field(g, 15), element_field(g, 18)};
  return t;
}

// The values are matched to members by position. All four lists have the same type, so swapping
// two of them would still compile and would only show up as wrong values.
CureTables cure_tables(const Effect& g) {
  return {first<std::int32_t, 3>(g.cure_a), first<std::int32_t, 3>(g.cure_b), first<std::int32_t, 3>(g.cure_c),
          first<std::int32_t, 3>(g.cure_d)};
}

ConvergenceTables convergence_tables(const Effect& g) {
  // The five lists are again matched by position alone and share one type. The last two values are
  // single floats, stored as bit patterns.
  return {first<std::int32_t, 4>(g.convergence_radiate), first<std::int32_t, 4>(g.convergence_smoke),
          first<std::int32_t, 4>(g.convergence_wait),    first<std::int32_t, 4>(g.convergence_pieces),
          first<std::int32_t, 4>(g.convergence_elements), bits(g.convergence_iv), bits(g.convergence_sr)};
}

// Each of the four tables is built from g alone, so none depends on another having been built;
// their order here is that of the members they fill.
SystemTables system_tables(const Effect& g) {
  return {summoned_tables(g), upheaval_tables(g), cure_tables(g), convergence_tables(g)};
}

}  // namespace tovel::effect::particle
