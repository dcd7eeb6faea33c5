// The spell systems' tables and the generator rows' identities, flags and force fields.
#include <gtest/gtest.h>

#include <functional>

#include "effect_fixture.h"
#include "tovel/data/effect_tables.h"
#include "tovel/effect/particle/generator.h"
#include "tovel/effect/particle/tables.h"
#include "tovel/effect/world.h"

namespace tovel::effect::particle {
namespace {

constexpr std::uint32_t kBase = 0x00400000u, kFieldBase = 0x00500000u;

// Each case pairs a fill, which changes a fresh group, with a check, which reads the records
// system_tables makes of it. The records have fixed sizes: a short list is padded with zeros or
// empty names, and a long one is cut.
TEST(SystemTables, TheGroupsListsAndRowsBecomeTheSystemsRecords) {
  struct Case {
    const char* name;
    std::function<void(Effect&)> fill;
    std::function<void(const SystemTables&, const Effect&)> check;
  } kCases[] = {
      {"a cure list of two values leaves a zero", [](Effect& g) { g.cure_b = {4, 5}; },
       [](const SystemTables& t, const Effect&) { EXPECT_EQ(t.cure.b, (std::array<std::int32_t, 3>{4, 5, 0})); }},
      {"a long cure list keeps its first three", [](Effect& g) { g.cure_a = {1, 2, 3, 4}; },
       [](const SystemTables& t, const Effect&) { EXPECT_EQ(t.cure.a, (std::array<std::int32_t, 3>{1, 2, 3})); }},
      {"an empty needle list gives four empty names", [](Effect& g) { g.summoned_needles.clear(); },
       [](const SystemTables& t, const Effect&) {
         // The loop below seeds one needle name before the fill runs, so the empty names here come
         // from the cleared list and not from a group that had none to begin with.
         for (const std::string& n : t.summoned.needles) EXPECT_TRUE(n.empty());
       }},
      {"names are owned copies of the first ones", [](Effect& g) { g.upheaval_rocks = {"MDL_r0", "MDL_r1"}; },
       [](const SystemTables& t, const Effect&) {
         EXPECT_EQ(t.upheaval.rocks, (std::array<std::string, 4>{"MDL_r0", "MDL_r1", "", ""}));
       }},
      {"the element rows keep their console addresses",
       [](Effect& g) { g.element_generators_va = kBase; },
       [](const SystemTables& t, const Effect&) {
         // Row numbers in the generator table, in the order of the summoned records. A row takes
         // 56 bytes, so record 0 is row 4 at kBase + 224.
         const std::uint32_t want[] = {4, 5, 12, 8, 9, 7};
         for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(t.summoned.generators[k].identity, kBase + want[k] * 56);
         EXPECT_EQ(t.upheaval.generators[0].identity, kBase + 7 * 56);
         EXPECT_EQ(t.upheaval.generators[1].identity, kBase + 10 * 56);
       }},
      {"the six element force fields keep theirs", [](Effect& g) { g.element_ffs_va = kFieldBase; },
       [](const SystemTables& t, const Effect&) {
         // Byte offsets from the table's base, not row numbers, so they are added without a
         // multiplication. The last, 480, comes back as the first upheaval field, which leaves six
         // distinct fields over the two systems.
         const std::uint32_t want[] = {384, 448, 512, 544, 480};
         for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(t.summoned.force_fields[k].identity, kFieldBase + want[k]);
         EXPECT_EQ(t.upheaval.force_fields[0].identity, kFieldBase + 480);
         EXPECT_EQ(t.upheaval.force_fields[1].identity, kFieldBase + 576);
       }},
      {"convergence lists go four by four and its two floats by their bits",
       [](Effect& g) {
         g.convergence_wait = {9};
         g.convergence_elements = {1, 2, 3, 4, 5};
         g.convergence_iv = 2.0f;
       },
       [](const SystemTables& t, const Effect&) {
         EXPECT_EQ(t.convergence.wait, (std::array<std::int32_t, 4>{9, 0, 0, 0}));
         EXPECT_EQ(t.convergence.elements, (std::array<std::int32_t, 4>{1, 2, 3, 4}));
         // The record holds the float's bit pattern: 2.0 is 0x40000000. The fill leaves sr alone,
         // and it comes out as zero bits.
         EXPECT_EQ(t.convergence.iv, 0x40000000u);
         EXPECT_EQ(t.convergence.sr, 0u);
       }},
      {"spline angles are float bits and the dark star one value",
       [](Effect& g) {
         g.summoned_spline_deg = {1.0f};
         g.summoned_dark_star_tex = 77;
       },
       [](const SystemTables& t, const Effect&) {
         EXPECT_EQ(t.summoned.spline_deg, (std::array<std::uint32_t, 3>{0x3F800000u, 0, 0}));
         EXPECT_EQ(t.summoned.dark_star_tex, 77);
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    test::EffectGroup g = test::effect_group();
    g.group.summoned_needles = {"OBJ_n0"};
    c.fill(g.group);
    c.check(system_tables(g.group), g.group);
  }
}

// The records ask for fixed rows, such as row 12 for summoned generator 2, and a default Effect
// has no such row. The lookup must then give a default record rather than read past the end of the
// table.
TEST(SystemTables, AGroupShorterThanTheElementRowsStillBuildsWithDefaultRows) {
  Effect g;
  const SystemTables t = system_tables(g);
  EXPECT_EQ(t.summoned.generators[2], GeneratorRow{});
  EXPECT_EQ(t.upheaval.force_fields[1], ForceField{});
}

TEST(GeneratorRows, IdentitiesFlagsCodesAndForceFieldPlaces) {
  std::vector<ParticleGenerator> table(4);
  table[3].b0 = 7;
  table[3].s0 = 0x1234;
  // Words s13 to s16 choose the generator's four force fields by place. The two with the top bit
  // set choose none, 2 chooses the third field, and 5 chooses the sixth if there is one.
  table[3].s13 = std::int16_t(0x8000);
  table[3].s14 = 2;
  table[3].s15 = std::int16_t(0xFFFF);
  table[3].s16 = 5;
  EXPECT_EQ(generator_row(table, kBase, 0).identity, kBase);
  const GeneratorRow r = generator_row(table, kBase, 3);
  EXPECT_EQ(r.identity, kBase + 168);
  EXPECT_EQ(r.attached, 1);
  EXPECT_EQ(r.relative, 0);
  EXPECT_EQ(r.emission, 4);
  // Place 5 lies just past the end of five fields and is the last of six, so the two cases test
  // both sides of the bound.
  struct Case {
    std::size_t fields;
    bool fourth;
  } kCases[] = {{5, false}, {6, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.fields);
    std::vector<ForceField> fields(c.fields);
    for (std::size_t k = 0; k < c.fields; ++k) fields[k].identity = std::uint32_t(k + 1);
    std::int32_t next = 0;
    const Generator gen = Generator::from_row(&r, {}, fields, next);
    EXPECT_FALSE(gen.force_fields[0]);
    ASSERT_TRUE(gen.force_fields[1]);
    EXPECT_EQ(gen.force_fields[1]->identity, 3u);
    EXPECT_FALSE(gen.force_fields[2]);
    EXPECT_EQ(gen.force_fields[3].has_value(), c.fourth);
  }
}

}  // namespace
}  // namespace tovel::effect::particle
