// The codex over the tables a build of a synthetic series disc writes, made in this
// process by the build's own group writer: every group the codex reads decodes, and the
// records are those of the decoded groups.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "container_builder.h"
#include "iso_builder.h"
#include "manifest_disc.h"
#include "table_files.h"
#include "tovel/codex/codex.h"

namespace tovel::codex {
namespace {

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

}  // namespace
}  // namespace tovel::codex
