/*
 * Checks how GameNeighbours answers requests for parts of the world, first with its slots empty
 * and then with a test's lambda in one of them. An empty slot falls back to a built-in answer: an
 * error string, a null or empty value, or a real object. A filled slot's answer is handed back as
 * it is. The tests fill a slot only after the expectations that need it empty. The last test
 * covers special_area_of, a plain lookup by code in an AreaTable.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gate_fixture.h"
#include "tovel/data/area.h"
#include "tovel/world/chara/race_gate.h"
#include "tovel/world/game_neighbours.h"
#include "tovel/world/town/sources.h"

namespace tovel::world {
namespace {

// Every builder's answer before its owner fills its slot, and a filled slot's.
TEST(GameNeighbours, UnfilledBuildersSayWhatIsNotBuiltYet) {
  GameNeighbours n(Volume::from_index(2));
  ASSERT_TRUE(n.volume());
  EXPECT_EQ(*n.volume(), Volume::from_index(2));
  const ArchiveRef assets;
  const AreaRecord record;
  // World combat's set-up reads the tables of the neighbours' volume, so a disc of none
  // hands its identification's error on.
  GameNeighbours unknown(std::unexpected(std::string("no such disc")));
  // Both strings are taken while the table is initialised, so the listed builders have all run
  // before the first comparison.
  struct Case {
    const char* name;
    std::string got, want;
  } kCases[] = {
      {"field", n.field(assets, 2, record).error(), "field: the area maps are not built yet"},
      {"dungeon", n.dungeon(assets, 2, record, TownState{}, {}).error(), "dungeon: the area maps are not built yet"},
      {"town", n.town(TownBuild{}).error(), "town: the area maps are not built yet"},
      {"the gate without assets", n.race_gate(assets, 2, nullptr).error(), "tugate: no assets to load it from"},
      {"world combat on a disc of no volume", unknown.load_area_combat().error(), "no such disc"},
      {"the special model without assets", n.load_special_model(assets, "cwdhsw02").error(),
       "ctu1body: no assets to load it from"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.want);
  }

  SaveData save = SaveData::zeroed();
  Mt19937 rng;
  const std::array<std::uint8_t, 56> story{};
  const std::array<std::int32_t, WorldSaveRecord::kSystemValues> values{};
  // With story_value left unset the call succeeds with a null pointer, so having no story map is a
  // normal answer. Once the value is 3 the same call is an error. `none` tests the call, `*none`
  // the map.
  StoryMapBuild build{.save = save, .rng = rng, .story_block = story, .system_values = values};
  auto none = n.story_map(build);
  ASSERT_TRUE(none);
  EXPECT_EQ(*none, nullptr);
  build.story_value = 3;
  EXPECT_EQ(n.story_map(build).error(), "story map: the area maps are not built yet");

  EXPECT_EQ(n.npc_cast()->type_id(), CastType::Npc) << "fields, dungeons and story maps keep a plain NPC cast";
  // Every town runs as a flag race around its characters, with or without a gate.
  const auto race = n.flag_race(nullptr, nullptr);
  EXPECT_EQ(race->type_id(), CastType::FlagRace);
  EXPECT_EQ(race->npcs(), nullptr);
  EXPECT_FALSE(n.member_model_name(nullptr, save));
  EXPECT_TRUE(n.area_foe_kinds(nullptr, EntryParams{}).empty());

  // The lambda echoes the volume it receives, so "built for volume 2" shows both that the slot was
  // used and that the caller's 2 reached it.
  n.slots.field = [](const ArchiveRef&, std::uint8_t volume, const AreaRecord&) -> Built<std::unique_ptr<Area>> {
    return std::unexpected("built for volume " + std::to_string(volume));
  };
  EXPECT_EQ(n.field(assets, 2, record).error(), "built for volume 2");
  EXPECT_EQ(GameNeighbours(std::unexpected(std::string("no disc"))).volume().error(), "no disc");
}

TEST(GameNeighbours, ATownsCastSourcesAreItsTablesAndFilesUnlessTheSlotIsFilled) {
  GameNeighbours n(Volume::from_index(2));
  const ArchiveRef assets = testing::gate_archive();
  // The returned owner is a temporary that lives to the end of the full expression, so the raw
  // pointer is still valid during the cast.
  EXPECT_NE(dynamic_cast<town::TableTownSources*>(n.town_cast_sources(assets, 2, 1).get()), nullptr);
  n.slots.town_cast_sources = [](const ArchiveRef&, std::uint8_t, std::int32_t) {
    return std::shared_ptr<town::TownCastSources>{};
  };
  // A null from the slot is passed on; there is no falling back to the tables, which answered
  // these same arguments above.
  EXPECT_EQ(n.town_cast_sources(assets, 2, 1), nullptr);
}

TEST(GameNeighbours, TheGateIsBuiltAtTheTownFilesPoint) {
  GameNeighbours n(Volume::from_index(2));
  const ArchiveRef assets = testing::gate_archive();
  auto gate = n.race_gate(assets, 2, testing::gate_town_file().get());
  ASSERT_TRUE(gate) << gate.error();
  ASSERT_TRUE(*gate);
  EXPECT_EQ((*gate)->position.y, 0x44FA0000u);  // 2000.0
  // Assets are looked at before the town file: with the empty ArchiveRef of the first test, a null
  // file gives the "tugate" error and not this one.
  EXPECT_EQ(n.race_gate(assets, 2, nullptr).error(), "DMY_gate");
  EXPECT_EQ(n.race_gate(assets, 2, testing::gate_town_file(false).get()).error(), "DMY_gate");
  n.slots.race_gate = [](const ArchiveRef&, std::uint8_t, const QrsFile*) -> Built<std::shared_ptr<const chara::RaceGate>> {
    return std::unexpected(std::string("chgate: not on this disc"));
  };
  // The arguments that built a gate above now give the slot's error.
  EXPECT_EQ(n.race_gate(assets, 2, testing::gate_town_file().get()).error(), "chgate: not on this disc");
}

TEST(GameNeighbours, ASpecialAreaIsTheTablesRecordOfItsCode) {
  AreaTable table;
  table.event_areas = {EventArea{.code = 20, .flag = 1}, EventArea{.code = 21}};
  struct Case {
    const char* name;
    std::int32_t code;
    // Doubles as the expected outcome of the lookup: nullopt means that no record has the code,
    // while 0 is a found record whose flag was left at its default.
    std::optional<std::int32_t> flag;
  } kCases[] = {{"a flagged area", 20, 1}, {"an unflagged area", 21, 0}, {"no such area", 22, std::nullopt}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::optional<SpecialArea> s = special_area_of(table, c.code, false);
    // Has to stop the test on a mismatch, since `*c.flag` below is read on the strength of `s`
    // alone.
    ASSERT_EQ(s.has_value(), c.flag.has_value());
    if (s) {
      EXPECT_EQ(s->flag, *c.flag);
      EXPECT_EQ(s->override_level, 255);
    }
  }
}

}  // namespace
}  // namespace tovel::world
