// The story maps: the twenty definitions, each built on model files made in code, their
// town changes and the kept map of area 15.
#include <gtest/gtest.h>

#include <bit>

#include "float_bits.h"

#include "story_map_fixture.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/story_map.h"
#include "tovel/world/hit.h"
#include "tovel/world/systems/tables.h"

namespace tovel::world {
namespace {

using testing::StoryBuildRig;
using testing::story_archive;

using test::bits;

// The index is the pointer's distance from the start of the table, so `def` must point into the
// table that `story_map_defs()` returns; a copy of a definition would give a meaningless number.
// Null, the answer for no definition, becomes nullopt.
std::optional<std::size_t> def_index(const StoryMapDef* def) {
  if (!def) return std::nullopt;
  return static_cast<std::size_t>(def - story_map_defs().data());
}

TEST(StoryMapDefs, AnAreaIsAStoryMapOnTheVolumesItsDefinitionServes) {
  // Volumes count from zero here: "volume 4" in a name is 3 in the `volume` field. Area 126 is
  // found at index 12 with 3 and not at all with 0, so the code alone does not decide the answer.
  struct Case {
    const char* name;
    std::int32_t code;
    std::uint8_t volume;
    std::optional<std::size_t> want;
  } kCases[] = {
      {"area 126 on volume 4", 126, 3, 12}, {"area 126 on volume 1", 126, 0, std::nullopt},
      {"area 15 on volume 2", 15, 1, 8},    {"area 12, the fixed camera", 12, 2, 16},
      {"no such area", 14, 0, std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(def_index(story_map_def(c.code, c.volume)), c.want);
  }
  // The definitions and the systems' records are two tables that must stay the same length, so an
  // entry added to one needs its partner in the other.
  ASSERT_EQ(story_map_defs().size(), 20u);
  EXPECT_EQ(story_map_defs().size(), systems::story_map_records().size());
}

TEST(StoryMap, EveryDefinitionBuildsItsBaseSystemsAndSetZero) {
  const ArchiveRef assets = story_archive();
  for (const StoryMapDef& def : story_map_defs()) {
    SCOPED_TRACE(def.systems->codes.front());
    StoryBuildRig rig;
    // The first code and first volume the definition lists are a pair it serves, which lets one
    // loop build maps of every area.
    StoryMapBuild build = rig.build(assets, def.systems->codes.front(), def.systems->volumes.front());
    auto made = load_story_map(def, build);
    ASSERT_TRUE(made) << made.error();
    Area& area = **made;
    EXPECT_EQ(area.type_id(), AreaType::StoryMap);
    const auto info = story_map_info(area);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->set, 0);
    // The cast is to a reference, so an area that is no `SystemsOwner` throws and fails the test
    // here instead of giving a null to check.
    auto& systems = dynamic_cast<systems::SystemsOwner&>(area).ambient_systems();
    // The permanent systems and those of set 0 share one list, while `stage_count` covers the
    // set's part alone.
    EXPECT_EQ(systems.entries.size(), def.systems->permanent.size() + def.systems->stages[0].descs.size());
    EXPECT_EQ(systems.stage_count, def.systems->stages[0].descs.size());
    // The three colour parts are packed lowest byte first: 1, 2 and 3 would give 0x030201.
    EXPECT_EQ(area.place_code(), def.colour[0] | def.colour[1] << 8 | def.colour[2] << 16);
    EXPECT_EQ(area.scene_file() == nullptr, def.model.empty()) << "a map without a model has no markers";
    EXPECT_EQ(area.boss_point().has_value(), def.battle_origin == 1);
    // The start and the camera around the map's point.
    const EntryPlace entry = area.entry_place({TownState{}});
    const ps2f::Vec4 p = info->point;
    // A fixed camera is checked against written-out places; the others are derived from the map's
    // point, with the first two members mirrored about it in x. A `dx` of 100 puts them at p.x +
    // 100 and p.x - 100.
    if (def.camera.fixed) {
      EXPECT_EQ(entry.position.z, bits(910.0f));
      EXPECT_EQ(entry.members[0], (ps2f::Vec4{bits(-54.0f), bits(-11525.0f), bits(910.0f), ps2f::kOne}));
      EXPECT_EQ(entry.members[1], (ps2f::Vec4{bits(256.0f), bits(-11519.0f), bits(910.0f), ps2f::kOne}));
    } else {
      EXPECT_EQ(entry.position, (ps2f::Vec4{p.x, p.y, p.z, ps2f::kOne}));
      // Positions are float bit patterns, so the expected sums go through `ps2f` too and must
      // match to the last bit.
      EXPECT_EQ(entry.members[0].x, ps2f::add(p.x, def.camera.dx));
      EXPECT_EQ(entry.members[1].x, ps2f::sub(p.x, def.camera.dx));
      EXPECT_EQ(entry.members[0].y, ps2f::add(p.y, def.camera.dy));
    }
    EXPECT_EQ(entry.members[2].y, ps2f::add(p.y, bits(300.0f)));
  }
}

TEST(StoryMap, AreaFifteensPointIsItsMarkerAndAMissingMarkerFailsTheBuild) {
  StoryBuildRig rig;
  StoryMapBuild build = rig.build(story_archive(), 15, 0);
  auto made = build_story_map(build);
  ASSERT_TRUE(made) << made.error();
  // A build can succeed and still hold null, the answer for a place that is no story map, so the
  // pointer needs a check of its own before it is followed.
  ASSERT_TRUE(*made);
  EXPECT_EQ(story_map_info(**made)->point, (ps2f::Vec4{bits(testing::kMarkerX), bits(testing::kMarkerY),
                                                      bits(testing::kMarkerZ), ps2f::kOne}));
  StoryMapBuild without = rig.build(story_archive(false), 15, 0);
  auto failed = build_story_map(without);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "se1_2: DMY_marker01");
  StoryMapBuild no_file = rig.build(ArchiveRef{}, 15, 0);
  EXPECT_EQ(build_story_map(no_file).error(), "se1_2: no assets to load it from");
}

TEST(StoryMap, TheExtraSetIsLoadedOnItsVolumeWhenItsSaveByteIsSet) {
  struct Case {
    const char* name;
    std::uint8_t volume;
    std::uint8_t byte;
    std::int32_t set;
  } kCases[] = {
      {"volume 4, byte set", 3, 1, 1},
      {"volume 4, byte clear", 3, 0, 0},
      {"volume 1, byte set", 0, 1, 0},
  };
  const ArchiveRef assets = story_archive();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    StoryBuildRig rig;
    // The byte goes into the save before the build, since the set is read straight after it with
    // no town change between. Volume and byte must both fit: byte 1 on volume index 0 still gives
    // set 0.
    rig.save.set_u8(0x652F, c.byte);
    StoryMapBuild build = rig.build(assets, 8, c.volume);
    auto made = build_story_map(build);
    ASSERT_TRUE(made) << made.error();
    EXPECT_EQ(story_map_info(**made)->set, c.set);
  }
}

TEST(StoryMap, ATownValueTakesItsRule) {
  using R = TownRecord;
  constexpr R kSwitched0{R::kFull, R::kKeep, R::kKeep, R::kKeep, R::kKeep, R::kKeep, 0};
  // Area 15's rules, the second value past its two sets.
  StoryMapDef past = *story_map_def(15, 0);
  // The change is made on a copy, so the shared table keeps its rules for the other cases. The
  // returned record carries the 7 as written, while the map itself stops at set 1, its last.
  past.rules[1] = {2, 7};
  struct Case {
    const char* name;
    const StoryMapDef* def;
    std::int32_t value;
    std::optional<R> want;
    std::int32_t set;
  } kCases[] = {
      {"-1: area 16's first rule", story_map_def(16, 0), -1, R::by_kind(2, 0), 0},
      {"5: area 16's second rule", story_map_def(16, 0), 5, kSwitched0, 0},
      {"-1: area 15 switches to set 1", story_map_def(15, 0), -1,
       R{R::kFull, R::kKeep, R::kKeep, R::kKeep, R::kKeep, R::kKeep, 1}, 1},
      {"a value past the sets loads the last", &past, 5,
       R{R::kFull, R::kKeep, R::kKeep, R::kKeep, R::kKeep, R::kKeep, 7}, 1},
      {"area 1 has no rules", story_map_def(1, 0), 5, std::nullopt, 0},
  };
  const ArchiveRef assets = story_archive();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own rig and map, because a request can switch the set and would otherwise
    // leak into the next case.
    StoryBuildRig rig;
    StoryMapBuild build = rig.build(assets, c.def->systems->codes.front(), 0);
    auto made = load_story_map(*c.def, build);
    ASSERT_TRUE(made) << made.error();
    // The request comes before the set is read, as the call itself does the switching; -1 takes
    // the first rule and 5 the second.
    EXPECT_EQ((*made)->town_request(true, TownState{}, c.value), c.want);
    EXPECT_EQ(story_map_info(**made)->set, c.set);
  }
}

TEST(StoryMap, AreaFifteensMapIsKeptOnLeavingAndTakenUpAgain) {
  const ArchiveRef assets = story_archive();
  StoryBuildRig rig;
  StoryMapBuild build = rig.build(assets, 15, 0);
  auto made = build_story_map(build);
  ASSERT_TRUE(made) << made.error();
  // The address is noted before ownership moves away, both to call `park` on the map while its
  // owner is handed over and to recognise the same object later.
  Area* first = made->get();
  KeptArea kept = first->park(std::move(*made), {});
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<Area>>(kept)) << "a kept map answers itself";
  StoryMapBuild again = rig.build(assets, 15, 0);
  again.carry = std::move(kept);
  auto taken = build_story_map(again);
  ASSERT_TRUE(taken) << taken.error();
  EXPECT_EQ(taken->get(), first);
  // Taking the map up empties the carry, so the map has one owner.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(again.carry));

  // Area 1's map goes when it is left.
  StoryMapBuild other = rig.build(assets, 1, 0);
  auto gone = build_story_map(other);
  ASSERT_TRUE(gone) << gone.error();
  Area& area = **gone;
  // `area` refers to the map itself, not to the pointer being moved from, so the call does not
  // depend on when `*gone` is emptied.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(area.park(std::move(*gone), {})));
}

TEST(StoryMap, APlaceWithoutAStoryValueOrADefinitionIsNoStoryMap) {
  StoryBuildRig rig;
  const ArchiveRef assets = story_archive();
  // The last argument is the story value: 0 rules out area 15, which the same code and volume
  // would otherwise build. Both cases here are successes holding null, not errors.
  StoryMapBuild none = rig.build(assets, 15, 0, 0);
  EXPECT_EQ(build_story_map(none).value(), nullptr);
  StoryMapBuild elsewhere = rig.build(assets, 126, 1);
  EXPECT_EQ(build_story_map(elsewhere).value(), nullptr);
}

}  // namespace
}  // namespace tovel::world

namespace tovel::world {
namespace {

// Area 12's stage holds the disc stage: the story's signal puts a group's meshes in the
// map's collision and takes them out again.
TEST(StoryMap, AStageSignalAddsAndRemovesHitMeshGroupsInTheMapsCollision) {
  StoryBuildRig rig;
  StoryMapBuild build = rig.build(testing::story_archive(), 12, 0);
  auto made = build_story_map(build);
  ASSERT_TRUE(made) << made.error();
  Area& map = **made;
  ASSERT_NE(map.hit_set(), nullptr);
  // Counts are compared with the map's own starting number, so the test does not depend on how
  // many meshes the map has before the signal.
  const std::size_t before = map.hit_set()->meshes().size();
  BossNotice add{3, 1, {}};
  add.payload[8] = 2;
  map.boss_notice(add);
  EXPECT_EQ(map.hit_set()->meshes().size(), before + 1);
  map.boss_notice(add);
  EXPECT_EQ(map.hit_set()->meshes().size(), before + 1) << "a group is in once";
  // One removal is enough after two adds: membership is not counted, and the copy differs from the
  // add in `value` alone.
  BossNotice remove = add;
  remove.value = 0;
  map.boss_notice(remove);
  EXPECT_EQ(map.hit_set()->meshes().size(), before);
}

}  // namespace
}  // namespace tovel::world
