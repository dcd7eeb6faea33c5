/*
 * Opens codexes from files on disk and holds them against ones built in memory or read from
 * another kind of file. Codex::open takes a volume and a path, which may be a container or a disc
 * image, and gives either a finished codex or an error text. Each test writes its own input to a
 * scratch folder first. The container and failure tests also check that the process-wide store has
 * no disc for the volume afterwards, because a codex reads through a store of its own.
 */
#include "tovel/codex/codex.h"

#include <fstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "iso_builder.h"
#include "record_writer.h"
#include "scoped_state.h"
#include "tovel/data/datadir.h"
#include "codex_fixture.h"
#include "tovel/data/disc_source.h"

namespace tovel::codex {
namespace {

// Compares field by field with EXPECT, so one run reports each list that differs instead of
// stopping at the first.
void expect_same_records(const Codex& read, const Codex& built) {
  EXPECT_EQ(read.items, built.items);
  EXPECT_EQ(read.skills, built.skills);
  EXPECT_EQ(read.enemies, built.enemies);
  EXPECT_EQ(read.members, built.members);
  EXPECT_EQ(read.traders, built.traders);
  EXPECT_EQ(read.ladders, built.ladders);
  EXPECT_EQ(read.town_names, built.town_names);
  EXPECT_EQ(read.server_names, built.server_names);
  EXPECT_EQ(read.pc_names, built.pc_names);
  EXPECT_EQ(read.volume, built.volume);
}

TEST(CodexOpen, ReadsAContainersTablesOnItsOwnStore) {
  const auto dir = tovel::test::scratch_dir("codex_open");
  const Volume volume = Volume::from_index(1);
  const test::FixtureGroups groups = test::case_volume();
  const auto path = test::write_codex_container(dir, volume, groups);
  auto codex = Codex::open(volume, path);
  ASSERT_TRUE(codex) << codex.error();
  expect_same_records(*codex, Codex::from_groups(groups.groups(), volume));
  ASSERT_TRUE(codex->store());
  EXPECT_EQ(codex->store()->disc(volume), path);
  EXPECT_FALSE(store::instance().disc(volume));

  // A rebuilt volume opened again reads its new tables, not the first ones.
  test::FixtureGroups changed = test::case_volume();
  // The case volume has two skills, so the one left tells the new tables from the old. The
  // container is written over the same path, which means a result kept by path or volume would
  // show up here as two.
  changed.battle.skills.pop_back();
  test::write_codex_container(dir, volume, changed);
  auto again = Codex::open(volume, path);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(again->skills.size(), 1u);
  // A finished codex moves whole: its texts own their bytes.
  Codex moved = std::move(*again);
  EXPECT_EQ(spans_text(moved.skills[0].name), "Strike");
}

TEST(CodexOpen, FailuresAreTextsNamingTheImageOrTheTables) {
  const auto dir = tovel::test::scratch_dir("codex_open_errors");
  const Volume volume = Volume::from_index(0);
  const auto missing = dir / "missing.disc";
  // The message for a missing file is taken from DiscSource itself, so the case below checks how
  // Codex::open wraps it and not the wording.
  auto open_missing = DiscSource::open(missing);
  ASSERT_FALSE(open_missing);

  const auto junk = dir / "junk.iso";
  // Sector 16 starts at byte 16 * 2048 = 32768 and ends at 34816, so 40000 bytes reach past it and
  // the open fails on the content, not on the length.
  std::ofstream(junk, std::ios::binary) << std::string(40000, 'x');

  const auto cut = test::write_codex_container(dir / "cut", volume, test::case_volume(), 9);
  // A separate store reads the battle group of the same cut container, which gives the inner error
  // that Codex::open is expected to pass on behind its prefix.
  store::Store peer{std::filesystem::path{}};
  peer.set_disc(volume, cut);
  auto peer_battle = peer.group_checked<Battle>(volume, store::Group::Battle, &store::read_group_record<Battle>);
  ASSERT_FALSE(peer_battle);

  struct Case {
    const char* name;
    std::filesystem::path path;
    std::string error;
  } kCases[] = {
      {"a missing path", missing, fmt::format("{}: {}", missing.string(), open_missing.error().display())},
      {"a file that is no image", junk,
       fmt::format("{}: format: no primary volume descriptor at sector 16", junk.string())},
      {"a battle group cut short", cut, fmt::format(".murk//Saltwhirl's tables: {}", peer_battle.error())},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto codex = Codex::open(volume, c.path);
    ASSERT_FALSE(codex);
    EXPECT_EQ(codex.error(), c.error);
  }
  // The expected text above is built from this same error, so the comparison alone would also pass
  // if it said nothing useful; this checks that it names the group.
  EXPECT_NE(peer_battle.error().find("battle"), std::string::npos) << peer_battle.error();
  EXPECT_FALSE(store::instance().disc(volume));
}

// A disc image of the series reads its tables from the data folder's port data for its
// volume, and gives the container's records.
TEST(CodexOpen, AnIsoReadsTheSameRecordsThroughItsPortFolder) {
  TOVEL_NEED_TOOL("xorriso");
  const auto dir = tovel::test::scratch_dir("codex_open_port");
  const Volume volume = Volume::from_index(1);
  const tovel::test::Bytes gcmn = tovel::test::synthetic_gcmn(volume);
  const GcmnRow row = tovel::test::gcmn_row_for(volume, gcmn);
  // The scope is given a pointer to row and a count, so row is declared first and outlives it.
  // Both stay alive until the image has been opened.
  tovel::test::KnownGcmnScope known({&row, 1});
  DataDir::clear_root_for_tests();
  ASSERT_TRUE(DataDir::set_root(dir / "home"));
  const test::FixtureGroups groups = test::case_volume();
  // The folder is named by the volume's stem, so the port data is found from the volume passed to
  // open and not from the image's file name.
  const auto port = dir / "home" / "data" / std::string(volume.stem()) / "TABLES";
  tovel::test::write_file(port / "battle.bin", tovel::test::record_bytes(groups.battle));
  tovel::test::write_file(port / "fieldui.bin", tovel::test::record_bytes(groups.fieldui));
  tovel::test::write_file(port / "newgame.bin", tovel::test::record_bytes(groups.newgame));
  tovel::test::write_file(port / "loaddisp.bin", tovel::test::record_bytes(groups.loaddisp));
  tovel::test::write_file(port / "world.bin", tovel::test::record_bytes(groups.world));
  tovel::test::write_file(port / "area.bin", test::area_bytes(groups.area));
  tovel::test::write_file(port / "dungeon.bin", groups.dungeon_bytes);
  const auto iso = dir / "gleam.iso";
  auto written = tovel::test::series_disc(volume.serial(), gcmn).write(iso);
  ASSERT_TRUE(written) << written.error();
  auto from_iso = Codex::open(volume, iso);
  const auto container = test::write_codex_container(dir / "built", volume, groups);
  auto from_container = Codex::open(volume, container);
  // Cleared before the asserts: a failing ASSERT returns from the test at once and would leave
  // this root set for the tests that follow.
  DataDir::clear_root_for_tests();
  ASSERT_TRUE(from_iso) << from_iso.error();
  ASSERT_TRUE(from_container) << from_container.error();
  expect_same_records(*from_iso, *from_container);
  // A fixed count, because two codexes that both read no traders would still compare equal.
  EXPECT_EQ(from_iso->traders.size(), 11u);
}

TEST(CodexOpen, AnIsoWithoutPortDataRegistersNothing) {
  TOVEL_NEED_TOOL("xorriso");
  const auto dir = tovel::test::scratch_dir("codex_open_iso");
  tovel::test::IsoTree tree;
  // The image is well formed but holds just this boot file, so the open gets past the image format
  // and fails at the first table it looks for.
  tree.text("SYSTEM.CNF", "BOOT2 = cdrom0:\\SLUS_000.00;1\r\n");
  const auto iso = dir / "plain.iso";
  auto written = tree.write(iso);
  ASSERT_TRUE(written) << written.error();
  const Volume volume = Volume::from_index(2);
  auto codex = Codex::open(volume, iso);
  ASSERT_FALSE(codex);
  EXPECT_EQ(codex.error(), fmt::format("{}: not found: TOVEL/TABLES/battle.bin", iso.string()));
  EXPECT_FALSE(store::instance().disc(volume));
}

}  // namespace
}  // namespace tovel::codex
