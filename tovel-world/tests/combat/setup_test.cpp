#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "body_fixture.h"
#include "combat_groups.h"
#include "iso_builder.h"
#include "kanji_fixture.h"
#include "tovel/data/battle_tables.h"
#include "tovel/data/combat_tables.h"
#include "tovel/data/newgame.h"
#include "tovel/data/party_chat_tables.h"
#include "tovel/world/combat/setup.h"
#include "tovel/world/hit.h"

namespace tovel::world {
namespace {

constexpr int kVolume = world::testing::kCombatVolume;
using world::testing::small_combat;
using world::testing::combat_groups;

TEST(AreaCombat, ReadsTheVolumesBattleDataOnceIntoTheSharedRecord) {
  const desktop::testing::StoreFiles store(combat_groups());
  const std::shared_ptr<const combat::CombatSetup> s = combat::load_area_combat(Volume::from_index(kVolume));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->volume, kVolume);
  EXPECT_EQ(s->tables.volume, kVolume);
  EXPECT_EQ(s->player_motions.clips.size(), 26u);
  EXPECT_EQ(s->player_motions.rumble, (std::array<std::int16_t, 3>{10, 20, 30}));
  EXPECT_EQ(s->player_motions.walk_speed, std::bit_cast<std::int32_t>(12.5f));
  EXPECT_EQ(s->member_motions.angle_offsets, (std::array<std::int16_t, 4>{1, 2, 3, 4}));
  EXPECT_EQ(s->member_motions.angle_before, 9);
  EXPECT_EQ(s->member_motions.keep_range, std::bit_cast<std::uint32_t>(300.0f));
  EXPECT_EQ(s->member_motions.second_value, std::bit_cast<std::uint32_t>(2.0f));
  ASSERT_EQ(s->character_lists.lists.size(), 2u);
  EXPECT_EQ(s->character_lists.ends[1][0].fill, std::vector<std::int32_t>{6});
  EXPECT_EQ(s->character_lists.volume, kVolume);
  EXPECT_EQ(s->foe_lists.race_sizes, s->tables.race_sizes);
  EXPECT_EQ(s->foe_lists.entry_lists.size(), s->tables.enemies.size());

  struct Case {
    const char* name;
    std::string_view got, want;
  } kCases[] = {
      {"the player's first act", s->player_motions.clip(0), "ANM_act0"},
      {"the player's last act", s->player_motions.clip(25), "ANM_act25"},
      {"no act before the first", s->player_motions.clip(-1), ""},
      {"no act past the names", s->player_motions.clip(26), ""},
      {"a member's arrival", s->member_motions.clip(2, 13), "ANM_arrive"},
      {"member kinds count from 1", s->member_motions.clip(0, 13), ""},
      {"no kind past the rows", s->member_motions.clip(3, 13), ""},
      {"no act past the row", s->member_motions.clip(1, 22), ""},
      {"no negative act", s->member_motions.clip(1, -1), ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.want);
  }
}

TEST(AreaCombat, ADiscOfNoKnownVolumeGivesItsIdentificationErrorUnchanged) {
  TOVEL_NEED_TOOL("xorriso");
  const auto dir = test::scratch_dir("area_combat");
  test::IsoTree tree;
  tree.text("README.TXT", "no game here");
  ASSERT_TRUE(tree.write(dir / "blank.iso"));
  auto source = DiscSource::open(dir / "blank.iso");
  ASSERT_TRUE(source) << source.error().display();
  const DataResult<Volume> volume = source->volume();
  ASSERT_FALSE(volume);
  const combat::Built setup = combat::load_area_combat(*source);
  ASSERT_FALSE(setup);
  EXPECT_EQ(setup.error(), volume.error().display());
}

TEST(AreaCombatDeath, ABrokenCombatGroupStopsNamingTheListAndWhatItNeeds) {
  struct Case {
    const char* name;
    Combat group;
    const char* message;
  } kCases[] = {
      {"two rumble strengths", [] { Combat c = small_combat(); c.dam_actu.resize(2); return c; }(),
       "Combat's dam_actu: 2 entries, 3 needed"},
      {"three angle offsets", [] { Combat c = small_combat(); c.fp_angle_offset.resize(3); return c; }(),
       "Combat's fp_angle_offset: 3 entries, 4 needed"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_DEATH(
        {
          (void)battle::CorylData::from(c.group);
          (void)battle::FellowData::from(c.group);
        },
        c.message);
  }
}

// The special body with the weapon "cwdhsw02" for both hands.
ArchiveRef special_assets(std::vector<std::uint8_t> body) {
  return test::archive_of({{"ctu1body.qrs", std::move(body)},
                           {"cwdhsw02.qrs", test::weapon_file("cwdhsw02", {"r", "l"})},
                           {"cwsbsw01.qrs", test::weapon_file("cwsbsw01", {"r"})}});
}

TEST(SpecialModel, LoadsTheBodyWithEveryClipAndTheWeaponInBothHands) {
  const ArchiveRef assets = special_assets(test::special_body_file());
  auto record = combat::load_special_model(assets, "cwdhsw02");
  ASSERT_TRUE(record) << record.error();
  EXPECT_EQ(record->ids.size(), 3u);
  EXPECT_TRUE(record->two_colour);
  // The table's repeats name the same clip.
  EXPECT_EQ(record->motions[9], record->motions[10]);
  EXPECT_EQ(record->motions[15], record->motions[25]);
  EXPECT_NE(record->motions[0], record->motions[1]);
  ASSERT_EQ(record->hands.size(), 2u);
  EXPECT_EQ(record->body.attachments.size(), 2u);
  ASSERT_TRUE(record->weapon_file);
  EXPECT_EQ(record->weapon_file->name, "cwdhsw02");

  // Another weapon replaces both hands, a missing one leaves them.
  combat::attach_special_hands(*record, assets, "cwsbsw01");
  EXPECT_EQ(record->hands.size(), 1u);
  EXPECT_EQ(record->body.attachments.size(), 1u);
  combat::attach_special_hands(*record, assets, "nowhere");
  EXPECT_EQ(record->hands.size(), 1u);
  EXPECT_EQ(record->weapon_file->name, "cwsbsw01");
}

TEST(SpecialModel, FailsNamingWhatIsMissing) {
  const std::vector<std::uint8_t> whole = test::special_body_file();
  std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
  const ArchiveRef no_body = test::archive_of({{"cwdhsw02.qrs", test::weapon_file("cwdhsw02", {"r"})}});
  struct Case {
    const char* name;
    ArchiveRef assets;
    std::string want;
    bool two_colour = false;
  } kCases[] = {
      {"no clip of the last name but one", special_assets(test::special_body_file({"ANM_ctu1hac4b"})),
       "ctu1body: no clip ANM_ctu1hac4b"},
      {"no clip of the first name", special_assets(test::special_body_file({"ANM_ctu1nut0"})),
       "ctu1body: no clip ANM_ctu1nut0"},
      {"a body file without the player's clips", special_assets(test::member_body_file("ctu1body")),
       "ctu1body: no clip ANM_ctu1nut0"},
      {"no file", no_body, ""},
      {"a cut file", special_assets(cut), ""},
      {"one colour object", special_assets(test::special_body_file({}, false)), "", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto record = combat::load_special_model(c.assets, "cwdhsw02");
    if (std::string_view(c.name) == "one colour object") {
      ASSERT_TRUE(record) << record.error();
      EXPECT_FALSE(record->two_colour);
      continue;
    }
    ASSERT_FALSE(record);
    if (!c.want.empty()) EXPECT_EQ(record.error(), c.want);
    else EXPECT_NE(record.error().find("ctu1body"), std::string::npos) << record.error();
  }
}

}  // namespace
}  // namespace tovel::world
