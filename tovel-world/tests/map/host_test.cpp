// The map frame world core hands its area: the host's values as given, the player where
// the world keeps it.
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "load_fakes.h"
#include "tovel/desktop/layers.h"
#include "tovel/world/map/field.h"
#include "tovel/world/map/host.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace {

// An area that keeps the map frame it was drawn with and answers a given flag.
class MapKeepingArea final : public testing::RecordingArea {
 public:
  MapKeepingArea() : RecordingArea(AreaType::Dungeon, 1) {}
  // Copies the frame so that it can be examined after the call has returned. The layers inside are
  // still a pointer, so the test's own layers have to outlive the checks.
  std::uint32_t draw_map(MapFrame& frame) override {
    seen = frame;
    ++draws;
    return answer;
  }
  // Stays empty until the first draw, which tells "never drawn" from "drawn with default values".
  std::optional<MapFrame> seen;
  int draws = 0;
  std::uint32_t answer = 1;
};

TEST(WorldMapFrame, CarriesTheHostsValuesAndThePlayerWhereTheWorldKeepsIt) {
  // Float bit patterns: the entry place is (512, 1024, 0) and the slot (2048, 4096, 32), so no
  // coordinate of one can pass for the other's. The facings, 0.5 and 2.0, differ likewise.
  constexpr ps2f::Vec4 kEntry{0x44000000u, 0x44800000u, 0, 0x3F800000u};
  constexpr ps2f::Vec4 kSlot{0x45000000u, 0x45800000u, 0x42000000u, 0x3F800000u};
  constexpr std::uint32_t kEntryFacing = 0x3F000000u, kFollowFacing = 0x40000000u;
  struct Case {
    const char* name;
    bool slot, follow;
    ps2f::Vec4 player;
    std::uint32_t facing;
  } kCases[] = {
      {"no player slot: the entry place", false, false, kEntry, kEntryFacing},
      {"a slot without its follow record: the entry place", true, false, kEntry, kEntryFacing},
      {"the player's slot and follow record", true, true, kSlot, kFollowFacing},
  };
  std::vector<map::HostMark> marks(2);
  // The font serves only as an address to compare. It really points at the marks vector, so
  // nothing may read through it.
  const desktop::KanjiFont* font = reinterpret_cast<const desktop::KanjiFont*>(&marks);
  const MapHost host{.mode = 1, .hide = 1, .quiet = 1, .map_value = 0x3F800000u, .state = -3, .target = 1,
                     .marks = marks, .font = font};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A new world for each case keeps a slot or follow record of one case from leaking into the
    // next.
    WorldState world;
    world.volume = 2;
    world.entry_place.position = kEntry;
    world.entry_place.facing = kEntryFacing;
    if (c.slot) {
      world.combat.scene.slots.resize(1);
      world.combat.scene.slots[0].pos = kSlot;
      world.combat.player_slot = 0;
    }
    // Index 0 matches the player_slot set above. Position and facing switch together: a slot alone
    // still gives the entry place, so the player is never shown with one source's position and the
    // other's facing.
    if (c.follow) world.combat.party_ai.follow_ais[0].rot.z = kFollowFacing;
    desktop::Layers layers;
    const MapFrame f = map_frame(world, host, &layers);
    EXPECT_EQ(f.volume.index(), 2u);
    EXPECT_EQ(f.layers, &layers);
    EXPECT_EQ(f.mode, 1);
    EXPECT_EQ(f.hide, 1u);
    EXPECT_EQ(f.quiet, 1);
    EXPECT_EQ(f.map_value, 0x3F800000u);
    EXPECT_EQ(f.state, -3) << "the field map reads a negative state as 0 itself";
    EXPECT_EQ(f.target, 1);
    EXPECT_EQ(f.marks.data(), marks.data()) << "the marks are the host's own, to fade as drawn";
    EXPECT_EQ(f.marks.size(), 2u);
    EXPECT_EQ(f.font, font);
    EXPECT_EQ(f.player, c.player);
    EXPECT_EQ(f.facing, c.facing);
    EXPECT_TRUE(f.points.empty());
    EXPECT_TRUE(f.objects.empty());
  }
}

TEST(WorldMapFrame, TheAreaDrawsItsMapOnceAFrameAndItsAnswerComesBack) {
  struct Case {
    const char* name;
    bool area;
    std::uint32_t answer, want;
    int draws;
  } kCases[] = {
      {"no area", false, 1, 0, 0},
      {"a picture that did not change", true, 0, 0, 1},
      {"a changed picture", true, 1, 1, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    WorldState world;
    MapKeepingArea* area = nullptr;
    if (c.area) {
      auto made = std::make_unique<MapKeepingArea>();
      // Ownership moves into the world below, so the raw pointer is kept to look at the area
      // afterwards. It stays valid as long as the world holds the area.
      area = made.get();
      area->answer = c.answer;
      world.area = std::move(made);
    }
    desktop::Layers layers;
    EXPECT_EQ(draw_world_map(world, MapHost{.mode = 2, .map_value = 7}, layers), c.want);
    // Without an area the returned 0 is all there is to check, and the pointer must not be
    // followed.
    if (area == nullptr) continue;
    EXPECT_EQ(area->draws, c.draws);
    ASSERT_TRUE(area->seen);
    EXPECT_EQ(area->seen->mode, 2);
    EXPECT_EQ(area->seen->map_value, 7u);
    EXPECT_EQ(area->seen->layers, &layers);
  }
}

}  // namespace
}  // namespace tovel::world
