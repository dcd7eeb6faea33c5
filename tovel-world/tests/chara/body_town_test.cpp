/*
 * Checks how a town's cast gets its bodies and how town characters get their weapons, with model
 * files built in memory. load_town_cast_bodies reads through a source that records each load, so a
 * test sees both the walkers made and the files asked for, while the rig supplies the dummies,
 * placements and hit set. Weapon choice is tested apart from this: a World group is copied into
 * TownPcTables, and weapon_models picks from those lists by body type and row. Each test builds
 * its own tables and rigs, so no state passes between them.
 */
#include "tovel/world/chara/body_town.h"

#include <gtest/gtest.h>

#include <bit>

#include "hit_fakes.h"
#include "npc_fixtures.h"
#include "tovel/data/battle_rows.h"
#include "tovel/data/world_tables.h"
#include "tovel/world/chara/body.h"

namespace tovel::chara {
namespace {

using world::Made;
using world::MerchantDummy;
using world::NamedPlacement;

std::uint32_t town_bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// A people table of `count` rows; row r is NPC r and wears the body "NPC_A.BIN".
std::vector<qrNpcTable> people(std::size_t count) {
  std::vector<qrNpcTable> rows(count);
  for (std::size_t r = 0; r < count; ++r) {
    rows[r].e6 = static_cast<std::int32_t>(r);
    rows[r].e0 = "NPC_A.BIN";
  }
  return rows;
}

// Loads bodies from in-memory model files, counting the loads by name.
struct CountingFiles {
  std::vector<std::string> loads;
  std::string failing;
  PropSource source() {
    // The returned function captures this object, so the CountingFiles must stay alive and in
    // place while the source is used.
    return [this](std::string_view file, std::string_view object) -> std::expected<Prop, std::string> {
      // Recorded before the failure check, so a load that fails is counted too.
      loads.emplace_back(file);
      if (file == failing) return std::unexpected("not found: " + std::string(file));
      return prop_by_object_name(world::testing::clip_model({"ANM_ctr2nut0", "ANM_ctr2act0", "ANM_ctr2act2"},
                                                             {"CMP_trall"}),
                                 object);
    };
  }
};

// The context is built from hits and placements, and members are initialised in the order they are
// declared, so those two must stay above it.
struct TownRig {
  world::testing::RecordingHitSet hits;
  std::vector<NamedPlacement> placements;
  TownCastContext context{
      [](std::string_view) -> Made<MerchantDummy> {
        // Any dummy name is accepted and stands at x = 100, so a walker's build does not fail for
        // want of a dummy.
        return MerchantDummy{{town_bits(100.0f), 0, 0, town_bits(1.0f)}, {}};
      },
      placements,
      {hits, 1, {0, 0, 0, town_bits(1.0f)}, 0}};
};

// The extra row needs both the flag and a volume other than 0: town 1 on volume 1 ends with row
// 175 + 1 = 176, while town 0 on volume 0 ignores the flag.
TEST(TownCast, EachTownTakesItsRowsAndTheExtraRowOnlyAfterTheFirstVolume) {
  struct Case {
    const char* name;
    std::int32_t town;
    std::uint8_t volume;
    bool extra;
    std::vector<std::int32_t> npcs;
  } cases[] = {
      {"town 0", 0, 1, false, {0, 1, 2, 3, 4}},
      {"town 4", 4, 2, false, {23, 24, 25, 26, 27, 28}},
      {"the first volume never adds the extra row", 0, 0, true, {0, 1, 2, 3, 4}},
      {"a later volume adds row 175 + town", 1, 1, true, {5, 6, 7, 8, 9, 10, 176}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first volume's table stops short of the extra rows, so reading one would fail.
    const std::vector<qrNpcTable> rows = people(c.volume == 0 ? 29 : 180);
    TownRig rig;
    CountingFiles files;
    auto cast = load_town_cast_bodies(files.source(), rows, c.volume, rig.context, {c.town, c.extra});
    ASSERT_TRUE(cast) << cast.error();
    std::vector<std::int32_t> npcs;
    for (const world::NpcWalker& w : *cast) {
      npcs.push_back(w.npc_number);
      EXPECT_EQ(w.volume, c.volume);
    }
    EXPECT_EQ(npcs, c.npcs);
    EXPECT_EQ(files.loads, std::vector<std::string>{"npc_a"}) << "one body for every row";
  }
}

// The file name is the row's name in lower case, cut at the first dot, so "Npc_A.OTHER.X" becomes
// npc_a. Rows 0, 1 and 2 therefore share one load, and row 3 causes the second.
TEST(TownCast, RowsNamingOneFileInAnotherCaseShareTheBody) {
  std::vector<qrNpcTable> rows = people(29);
  rows[1].e0 = "npc_a.bin";
  rows[2].e0 = "Npc_A.OTHER.X";
  rows[3].e0 = "NPC_B.BIN";
  TownRig rig;
  CountingFiles files;
  auto cast = load_town_cast_bodies(files.source(), rows, 1, rig.context, {0, false});
  ASSERT_TRUE(cast) << cast.error();
  ASSERT_EQ(cast->size(), 5u);
  EXPECT_EQ(files.loads, (std::vector<std::string>{"npc_a", "npc_b"}));
  EXPECT_EQ((*cast)[0].model, (*cast)[1].model);
  EXPECT_EQ((*cast)[0].model, (*cast)[2].model);
  EXPECT_NE((*cast)[0].model, (*cast)[3].model);
}

// The town number is checked before any load, hence zero loads. Town 4 with 27 rows gets through
// rows 23 to 26 on one shared body and then fails at row 27. With the body file missing, the first
// attempt ends the call.
TEST(TownCast, AFailureEndsTheCallWithItsSentence) {
  struct Case {
    const char* name;
    std::int32_t town;
    std::size_t rows;
    std::string failing;
    std::string error;
    std::size_t loads;
  } cases[] = {
      {"town 5, before anything loads", 5, 29, "", "town 5", 0},
      {"a negative town", -1, 29, "", "town -1", 0},
      {"a row past the table", 4, 27, "", "npcTbl row 27", 1},
      {"the body file missing", 0, 29, "npc_a", "not found: npc_a", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<qrNpcTable> rows = people(c.rows);
    TownRig rig;
    CountingFiles files;
    files.failing = c.failing;
    auto cast = load_town_cast_bodies(files.source(), rows, 1, rig.context, {c.town, true});
    ASSERT_FALSE(cast);
    EXPECT_EQ(cast.error(), c.error);
    EXPECT_EQ(files.loads.size(), c.loads);
  }

  // The builder's own error passes through too.
  TownRig rig;
  // Replaces the rig's lookup, which accepts any name, with one that refuses them all.
  rig.context.dummies = [](std::string_view name) -> Made<MerchantDummy> {
    return std::unexpected(std::string(name) + " is not in the area");
  };
  CountingFiles files;
  const std::vector<qrNpcTable> rows = people(29);
  auto cast = load_town_cast_bodies(files.source(), rows, 1, rig.context, {0, false});
  ASSERT_FALSE(cast);
  EXPECT_EQ(cast.error(), "DMY_merchant1 is not in the area");
}

TownPcTables weapon_tables(std::uint8_t volume_index) {
  World group;
  // These 98 names cover rows 30 to 127, so a row's index is the row minus 30.
  group.rtpc_weapon_names.assign(98, std::nullopt);
  group.rtpc_weapon_names[0] = "wa30";   // row 30
  group.rtpc_weapon_names[97] = "wa127";  // row 127
  // This list starts at row 159, so index 2 is row 161; the gap in the middle tests how a missing
  // name is copied.
  group.tvpc_weapon_names = {"tv159", std::nullopt, "tv161"};
  group.sign_weapon_names = {"sg180"};
  group.walk_extra_rows = {0x12345, -1};
  return TownPcTables::make(group, volume_index);
}

TEST(TownPcTables, TheGroupIsCopiedWithItsVolume) {
  const TownPcTables first = weapon_tables(0), later = weapon_tables(1);
  EXPECT_FALSE(first.from_volume_2);
  EXPECT_TRUE(later.from_volume_2);
  // A missing name becomes an empty string, which keeps the later names at their index.
  EXPECT_EQ(later.tvpc_weapon_names, (std::vector<std::string>{"tv159", "", "tv161"}));
  // The rows are narrowed to 16 bits: 0x12345 keeps its low half, 0x2345, and -1 stays -1.
  EXPECT_EQ(later.walk_extra_rows, (std::vector<std::int16_t>{0x2345, -1}));
}

// The body type picks the list and the hand, and the row picks the name. Models held in both hands
// add l or r to the name, while single ones use it bare. Type 35 changes hands with the volume.
// Row 12 lies before the lists: type 2 still gets an entry with an empty name, whereas a plain
// body on a row without a weapon gets none.
TEST(TownPcTables, WeaponsFollowTheBodyTypeAndTheRow) {
  const std::string l(kLeftHand), r(kRightHand);
  struct Case {
    const char* name;
    std::uint8_t volume;
    std::int32_t body, row;
    std::vector<WeaponModel> want;
  } cases[] = {
      {"9 holds the first name in both hands", 0, 9, 30,
       {{"wa30", l, "MDL_wa30l"}, {"wa30", r, "MDL_wa30r"}}},
      {"40 holds the second name in both hands", 0, 40, 161,
       {{"tv161", l, "MDL_tv161l"}, {"tv161", r, "MDL_tv161r"}}},
      {"2 holds the first name left", 0, 2, 127, {{"wa127", l, "MDL_wa127"}}},
      {"35 on the first volume holds right", 0, 35, 159, {{"tv159", r, "MDL_tv159"}}},
      {"35 on the second volume holds left", 1, 35, 159, {{"tv159", l, "MDL_tv159"}}},
      {"36 holds the sign name from row 180", 1, 36, 180, {{"sg180", r, "MDL_sg180"}}},
      {"48 holds the first name right", 0, 48, 30, {{"wa30", r, "MDL_wa30"}}},
      {"45 holds nothing", 0, 45, 30, {}},
      {"50 holds nothing", 0, 50, 30, {}},
      {"a plain body holds its row's weapon", 0, 5, 127, {{"wa127", r, "MDL_wa127"}}},
      {"a plain body on a row without a weapon", 0, 5, 31, {}},
      {"a plain body past row 127", 0, 5, 159, {}},
      {"a row before the lists", 0, 2, 12, {{"", l, "MDL_"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(weapon_models(weapon_tables(c.volume), c.body, c.row), c.want);
  }
}

}  // namespace
}  // namespace tovel::chara
