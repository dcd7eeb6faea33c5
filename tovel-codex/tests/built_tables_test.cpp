// The codex over the tables a build of a synthetic series disc writes, made in this
// process by the build's own group writer: every group the codex reads decodes, and the
// records are those of the decoded groups.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <thread>

#include "codex_fixture.h"
#include "container_builder.h"
#include "late_disc.h"
#include "manifest_programs.h"
#include "manifest_values.h"
#include "record_writer.h"
#include "tovel/gen/group.h"
#include "tovel/gen/manifest.h"
#include "iso_builder.h"
#include "manifest_disc.h"
#include "table_files.h"
#include "tovel/codex/codex.h"

namespace tovel::codex {
namespace {

// The area and dungeon groups come from the placement step, not the manifest: the case
// volume's stand in for them.
void add_area_groups(tovel::test::ContainerFiles& files) {
  const test::FixtureGroups f = test::case_volume();
  files.emplace_back("TOVEL/TABLES/area.bin", test::area_bytes(f.area));
  files.emplace_back("TOVEL/TABLES/dungeon.bin", f.dungeon_bytes);
}

template <class T>
const T& built_group(store::Store& s, Volume v, store::Group g) {
  auto record = s.group_checked<T>(v, g, &store::read_group_record<T>);
  if (!record) ADD_FAILURE() << record.error();
  static const T empty{};
  return record ? **record : empty;
}

TEST(CodexBuiltTables, ReadsASyntheticVolumesBuiltTables) {
  const Volume volume = Volume::from_index(0);
  const tovel::test::ManifestFinders finders;  // the finders' canned answers, as the build's tests use
  tovel::test::ContainerFiles files;
  for (auto& [name, bytes] : tovel::test::synthetic_table_files(volume))
    files.emplace_back(fmt::format("TOVEL/TABLES/{}.bin", name), std::move(bytes));
  add_area_groups(files);
  const auto path = tovel::test::write_container(tovel::test::scratch_dir("codex_built"), volume, files);
  auto codex = Codex::open(volume, path);
  ASSERT_TRUE(codex) << codex.error();

  store::Store s{std::filesystem::path{}};
  s.set_disc(volume, path);
  const Battle& battle = built_group<Battle>(s, volume, store::Group::Battle);
  const Codex expected = Codex::from_groups({&battle, &built_group<FieldUi>(s, volume, store::Group::FieldUi),
                                             &built_group<NewGame>(s, volume, store::Group::NewGame),
                                             &built_group<LoadDisp>(s, volume, store::Group::LoadDisp),
                                             &built_group<World>(s, volume, store::Group::World)},
                                            volume);
  EXPECT_EQ(codex->items, expected.items);
  EXPECT_EQ(codex->skills, expected.skills);
  EXPECT_EQ(codex->enemies, expected.enemies);
  EXPECT_EQ(codex->members, expected.members);
  EXPECT_EQ(codex->traders, expected.traders);
  EXPECT_EQ(codex->ladders, expected.ladders);
  EXPECT_EQ(codex->town_names, expected.town_names);
  EXPECT_EQ(codex->server_names, expected.server_names);
  EXPECT_EQ(codex->pc_names, expected.pc_names);
  // Every row of the tables became a record.
  EXPECT_EQ(codex->skills.size(), battle.skills.size());
  EXPECT_EQ(codex->enemies.size(), battle.enemies.size() + battle.bosses.size());
  std::size_t item_rows = 0;
  for (const auto* t : {&battle.weapon1, &battle.weapon2, &battle.weapon3, &battle.weapon4, &battle.weapon5,
                        &battle.weapon6, &battle.head, &battle.body, &battle.arm, &battle.leg})
    item_rows += t->size();
  for (const auto* t : {&battle.item_r, &battle.item_d, &battle.item_u, &battle.item_x, &battle.item_t, &battle.item_e})
    item_rows += t->size();
  EXPECT_EQ(codex->items.size(), item_rows);
  EXPECT_FALSE(codex->enemies.empty());
  EXPECT_FALSE(codex->items.empty());
}

// The case volume's rows given to the synthetic programs, built by the build's own
// writer, then opened: the rows the programs hold come back as the codex's records.
TEST(CodexBuiltTables, PlacedRowsComeBackAsRecords) {
  const Volume volume = Volume::from_index(0);
  const tovel::test::ManifestFinders finders;
  const test::FixtureGroups placed = test::case_volume();
  const auto groups = tovel::test::synthetic_groups();
  const std::map<std::string, tovel::test::Bytes> given{{"battle", tovel::test::record_bytes(placed.battle)},
                                                        {"newgame", tovel::test::record_bytes(placed.newgame)},
                                                        {"loaddisp", tovel::test::record_bytes(placed.loaddisp)}};
  auto values = tovel::test::given_values(*groups, given);
  ASSERT_TRUE(values) << values.error();
  tovel::test::ManifestPrograms made = tovel::test::manifest_programs(volume, *values);
  tovel::test::ContainerFiles files;
  std::thread([&] {
    tovel::test::insert_manifest_programs(volume, std::move(made));
    auto built = manifest::groups();
    ASSERT_TRUE(built) << built.error();
    for (const auto& g : **built) {
      if (!g.built || !is_runtime_group(g.name)) continue;
      auto bytes = layout::write_group(g, volume);
      ASSERT_TRUE(bytes) << bytes.error();
      files.emplace_back(fmt::format("TOVEL/TABLES/{}.bin", g.name), std::move(*bytes));
  add_area_groups(files);
    }
  }).join();
  const auto path = tovel::test::write_container(tovel::test::scratch_dir("codex_placed"), volume, files);
  auto codex = Codex::open(volume, path);
  ASSERT_TRUE(codex) << codex.error();
  const Codex expected = Codex::from_groups(placed.groups(), volume);
  // The programs' tables are longer than the rows placed (the rest keep the series'
  // seeded rows), so a skill number or a table row the fixture lacks may exist there:
  // the rows placed are compared, without what those lengths decide.
  for (const CodexItem& want : expected.items) {
    SCOPED_TRACE(want.key.text());
    const CodexItem* got = codex->item(want.key);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->name, want.name);
    EXPECT_EQ(got->help, want.help);
    EXPECT_EQ(got->price, want.price);
    EXPECT_EQ(got->weight, want.weight);
    EXPECT_EQ(got->wearers, want.wearers);
    EXPECT_EQ(got->stat_changes, want.stat_changes);
    EXPECT_EQ(got->added_effects, want.added_effects);
    EXPECT_EQ(got->use_kind, want.use_kind);
  }
  EXPECT_EQ(spans_text(codex->item({2, 0, 0})->name), "Bread2");
  EXPECT_EQ(spans_text(codex->item({2, 3, 0})->name), "Rope_");
  EXPECT_EQ(spans_text(codex->item({0, 0, 0})->name), "★Blade");
  for (std::size_t i = 0; i < expected.skills.size(); ++i) EXPECT_EQ(codex->skills.at(i), expected.skills[i]);
  for (std::size_t i = 0; i + 1 < expected.enemies.size(); ++i) {
    SCOPED_TRACE(i);
    CodexEnemy got = codex->enemies.at(i);
    CodexEnemy want = expected.enemies[i];
    got.casts.clear();
    want.casts.clear();
    EXPECT_EQ(got, want);
  }
  const auto first_boss = std::find_if(codex->enemies.begin(), codex->enemies.end(), [](auto& e) { return e.boss; });
  ASSERT_NE(first_boss, codex->enemies.end());
  CodexEnemy boss = *first_boss;
  boss.index = expected.enemies.back().index;
  EXPECT_EQ(boss, expected.enemies.back());
  for (std::size_t i = 0; i < expected.members.size(); ++i) {
    SCOPED_TRACE(i);
    const CodexMember& got = codex->members.at(i);
    const CodexMember& want = expected.members[i];
    EXPECT_EQ(got.name, want.name);
    EXPECT_EQ(got.start_stats, want.start_stats);
    EXPECT_EQ(got.wears, want.wears);
    EXPECT_EQ(got.class_, want.class_);
    EXPECT_EQ(got.start_level, want.start_level);
    EXPECT_EQ(got.start_hp, want.start_hp);
  }
  EXPECT_EQ(codex->members[0].growth, expected.members[0].growth);
  for (const auto& [id, name] : expected.pc_names) EXPECT_EQ(codex->pc_names.at(id), name) << id;
  for (const Trader& want : expected.traders) {
    SCOPED_TRACE(want.id);
    const Trader* got = codex->trader(want.id);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->name, want.name);
    EXPECT_EQ(got->whereabouts, want.whereabouts);
    EXPECT_EQ(got->kind, want.kind);
    if (const auto* list = std::get_if<TradeList>(&want.dealings))
      EXPECT_EQ(std::get<TradeList>(got->dealings).offers, list->offers);
    else
      EXPECT_EQ(got->dealings, want.dealings);
  }
}

}  // namespace
}  // namespace tovel::codex
