// The boss generator tables: ids fixed by the second volume, identities of the running
// one, the final boss's spilled rows, empty lists, and the three generator builders.
#include "tovel/effect/boss/tables.h"

#include <gtest/gtest.h>

#include "task_fixture.h"
#include "tovel/data/effect_tables.h"
#include "tovel/effect/context.h"
#include "tovel/effect/files.h"
#include "tovel/effect/particle/generator.h"

namespace tovel::effect::boss {
namespace {

using test::bits;

// A row told apart from its neighbours by its lifetime column.
ParticleGenerator marked_row(std::int16_t mark) {
  // These columns are read back from the tables under other names: s4 as max_age, f0 as radius and
  // f2 as count, the last two as raw float bits. An unchanged row therefore reads radius 7.0 and
  // count 30.0.
  ParticleGenerator r{};
  r.s4 = mark;
  r.f0 = 7.0f;
  r.f2 = 30.0f;
  r.s13 = r.s14 = r.s15 = r.s16 = -1;
  return r;
}

// A row's index is its mark less first: with first 100, mark 127 is row 27.
std::vector<ParticleGenerator> marked_rows(std::size_t n, std::int16_t first) {
  std::vector<ParticleGenerator> out;
  for (std::size_t k = 0; k < n; ++k) out.push_back(marked_row(std::int16_t(first + k)));
  return out;
}

// The running volume's addresses, unlike the ids, so a mix-up shows.
Effect boss_group(std::size_t zenthra_rows) {
  // Each table has its own range of marks: 1, then from 100, 200 and 300. Even 30 final-boss rows
  // end at 129, so a lifetime alone tells which table a found row came from.
  Effect g{};
  g.boss_eruption = marked_row(1);
  g.boss_eruption_va = 0x610000;
  g.boss_eruption_ff = std::vector<ParticleForceField>(3);
  g.boss_eruption_ff_va = 0x620000;
  g.boss_zenthra = marked_rows(zenthra_rows, 100);
  g.boss_zenthra_va = 0x630000;
  g.boss_zenthra_dmg = marked_rows(2, 200);
  g.boss_zenthra_dmg_va = 0x640000;
  g.boss_seed_shot_smoke = marked_rows(4, 300);
  g.boss_seed_shot_smoke_ff = std::vector<ParticleForceField>(2);
  return g;
}

// Rows are 56 bytes apart in ids and identities alike. The final boss's row 27 has id 0x5F0DB0 +
// 1512 = 0x5F1398, and one row further is 0x5F13D0, the hurt smoke's first id. Rows 28 and 29 of a
// longer table therefore collide with the hurt smoke, whose rows must win.
TEST(BossTables, RowsGoUnderTheSecondVolumesIdsAndKeepTheirOwnAddresses) {
  struct Case {
    const char* name;
    std::size_t zenthra_rows;
    std::uint32_t id;
    std::optional<std::int16_t> mark;  // none: the id finds nothing
    std::uint32_t identity;
  } kCases[] = {
      {"the eruption's single row", 28, 0x5EEA30, 1, 0x610000},
      {"an id between two rows", 28, 0x5EEA31, std::nullopt, 0},
      {"the final boss's last row of the second volume", 28, 0x5F0DB0 + 27 * 56, 127, 0x630000 + 27 * 56},
      {"the hurt smoke's first row on the second volume", 28, 0x5F13D0, 200, 0x640000},
      {"the hurt smoke's first row wins over a spilled row 28", 30, 0x5F13D0, 200, 0x640000},
      {"the hurt smoke's second row wins over a spilled row 29", 30, 0x5F1408, 201, 0x640000 + 56},
      {"an empty table enters nothing", 28, 0x5EEED0, std::nullopt, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const BossGenerators t = boss_tables(boss_group(c.zenthra_rows), 3);
    EXPECT_EQ(t.volume, 3);
    const auto it = t.rows.find(c.id);
    // A fatal check, so a row that is expected but absent ends the test before the iterator is
    // dereferenced.
    ASSERT_EQ(it != t.rows.end(), c.mark.has_value());
    if (!c.mark) continue;
    EXPECT_EQ(it->second.max_age, *c.mark);
    EXPECT_EQ(it->second.identity, c.identity);
  }
}

TEST(BossTables, TheSeedShotSmokeIsReadButNeverEntered) {
  const BossGenerators t = boss_tables(boss_group(30), 2);
  // The three single-row tables (eruption, energy out, ice smoke) always hold their row;
  // 30 final-boss rows of which two share the hurt smoke's ids, two hurt smoke rows; the
  // eruption's three fields. The seed-shot table's four rows and two fields add nothing.
  EXPECT_EQ(t.rows.size(), 3u + 28u + 2u);
  for (const auto& [id, row] : t.rows) EXPECT_LT(row.max_age, 300) << id;
  ASSERT_EQ(t.force_fields.size(), 3u);
  const std::uint32_t want[] = {0x5EEA70, 0x5EEA90, 0x5EEAB0};
  // Force fields are 32 bytes apart in ids and identities alike: k = 2 pairs id 0x5EEAB0 with
  // identity 0x620040.
  for (std::size_t k = 0; k < 3; ++k) {
    ASSERT_NE(t.force_field(want[k]), nullptr);
    EXPECT_EQ(t.force_field(want[k])->identity, 0x620000u + 32u * k);
  }
  // Id 0 must find nothing, because callers pass 0 for a force-field place that stays empty.
  EXPECT_EQ(t.force_field(0), nullptr);
}

TEST(BossTables, AWorldsFilesEnterTheGroupsTables) {
  test::EffectGroup fixture = test::effect_group();
  fixture.group.boss_eruption = marked_row(9);
  fixture.group.boss_eruption_va = 0x610000;
  // Going through Effects::make covers the step that carries the group's rows and the volume
  // number into the world's files.
  const auto world = Effects::make(fixture.tables(), *test::xeffect_archive(), 2);
  ASSERT_TRUE(world.has_value());
  const auto& rows = world->files.boss_generators.rows;
  ASSERT_TRUE(rows.contains(0x5EEA30));
  EXPECT_EQ(rows.at(0x5EEA30).max_age, 9);
  EXPECT_EQ(world->files.boss_generators.volume, 2);
}

struct TablesRig : test::TaskRig {
  TablesRig() { world.files.boss_generators = boss_tables(boss_group(28), 1); }
};

TEST(BossTables, AGeneratorTakesTheNamedForceFieldsInPlace) {
  TablesRig rig;
  EffectCx cx = rig.cx();
  const std::size_t live = rig.world.particles.live.size();
  // The four ids fill the four places in order. 0x5EEA90 lies one field past the first, hence
  // identity 0x620020 in place 1.
  const auto g = particle::Generator::from_boss_row(rig.world.files.boss_generators, cx, 0x5EEA30,
                                                    {0x5EEA70, 0x5EEA90, 0, 0});
  ASSERT_TRUE(g.has_value());
  EXPECT_EQ(g->row.identity, 0x610000u);
  ASSERT_TRUE(g->force_fields[0] && g->force_fields[1]);
  EXPECT_EQ(g->force_fields[0]->identity, 0x620000u);
  EXPECT_EQ(g->force_fields[1]->identity, 0x620020u);
  EXPECT_FALSE(g->force_fields[2]);
  EXPECT_FALSE(g->force_fields[3]);
  for (const std::uint32_t missing : {0x5EEA31u, 0x5EF9F0u, 0u})
    EXPECT_FALSE(particle::Generator::from_boss_row(rig.world.files.boss_generators, cx, missing, {}));
  EXPECT_EQ(rig.world.particles.live.size(), live);  // building adds nothing
}

TEST(BossTables, TheVariantsReplaceTheirColumnsFirst) {
  struct Case {
    const char* name;
    std::optional<std::int16_t> first, second;
    std::int16_t lifetime;
    float radius, rate;
  } kCases[] = {
      {"no options keep the row", std::nullopt, std::nullopt, 1, 7.0f, 30.0f},
      {"the first makes a fixed burst", 40, std::nullopt, 40, 50.0f, 20.0f},
      {"the second only sets the lifetime", std::nullopt, 60, 60, 7.0f, 30.0f},
      {"with both the second's lifetime wins", 40, 60, 60, 50.0f, 20.0f},
  };
  TablesRig rig;
  EffectCx cx = rig.cx();
  const BossGenerators& t = rig.world.files.boss_generators;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto g = particle::Generator::from_boss_row_3(t, cx, 0x5EEA30, {}, c.first, c.second);
    ASSERT_TRUE(g.has_value());
    EXPECT_EQ(g->row.max_age, c.lifetime);
    EXPECT_EQ(g->row.radius, bits(c.radius));
    EXPECT_EQ(g->row.count, bits(c.rate));
  }
  // This builder takes plain values instead of options, and the radius arrives as float bits.
  const auto two = particle::Generator::from_boss_row_2(t, cx, 0x5EEA30, {}, 33, bits(400.0f));
  ASSERT_TRUE(two.has_value());
  EXPECT_EQ(two->row.max_age, 33);
  EXPECT_EQ(two->row.radius, bits(400.0f));
  EXPECT_FALSE(particle::Generator::from_boss_row_2(t, cx, 0x5EEA31, {}, 33, 0));
}

}  // namespace
}  // namespace tovel::effect::boss
