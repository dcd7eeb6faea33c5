#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "synthetic_area.h"
#include "tovel/desktop/layers.h"

namespace tovel::world {
namespace {

using testing::SyntheticWorld;

using testing::FrameHash;
using testing::HashPart;

TEST(SyntheticArea, TwoRunsHashEveryFrameAlike) {
  const std::vector<FrameHash> a = testing::step_synthetic(60);
  EXPECT_EQ(a, testing::step_synthetic(60));
}

// Whether the part's hash on frame n differs from the frame before.
bool changed(const std::vector<FrameHash>& run, std::size_t n, HashPart part) {
  const auto i = static_cast<std::size_t>(part);
  return n > 0 && run[n].parts[i] != run[n - 1].parts[i];
}

TEST(SyntheticArea, EveryHashedComponentChangesOverTheKeptRun) {
  const std::vector<FrameHash> run = testing::step_synthetic(300);
  for (std::size_t i = 0; i < testing::kHashParts; ++i) {
    SCOPED_TRACE(testing::kHashPartNames[i]);
    bool moved = false;
    for (std::size_t n = 1; n < run.size(); ++n) moved = moved || changed(run, n, static_cast<HashPart>(i));
    EXPECT_TRUE(moved) << "a component the kept lines never see change guards nothing";
  }
}

TEST(SyntheticArea, TheScriptsActionsShowOnTheirFrames) {
  const std::vector<FrameHash> run = testing::step_synthetic(140);
  struct Case {
    const char* name;
    std::size_t frame;
    HashPart part;
    bool changes;
  } kCases[] = {
      {"the talk press asks the host for the talk", 30, HashPart::Requests, true},
      {"the talk press sets the engaged bit", 30, HashPart::Scene, true},
      {"the talk press makes the talk busy", 30, HashPart::Talk, true},
      {"the stick orbits the view", 51, HashPart::Camera, true},
      {"the zoom brings the view nearer", 63, HashPart::Camera, true},
      {"the view rests between the zoom and the glide", 67, HashPart::Camera, false},
      {"the glide turns the camera back", 71, HashPart::Camera, true},
      {"the members walk", 41, HashPart::Scene, true},
      {"nobody moves after the walk", 47, HashPart::Scene, false},
      {"the area request on the dungeon floor draws from the battle generator", 60, HashPart::Generators, true},
      {"no draw without a request", 61, HashPart::Generators, false},
      {"the effects start", 90, HashPart::Effects, true},
      {"the way down to the dungeon floor", 45, HashPart::Place, true},
      {"the party takes its places at the set-up", 11, HashPart::Party, true},
      {"the phase stays while the world runs", 100, HashPart::Step, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(changed(run, c.frame, c.part), c.changes);
  }
}

TEST(SyntheticArea, TheTownsFoesFindThePlayerAndChaseItWithTheirAi) {
  SyntheticWorld s;
  std::uint16_t seen[2] = {};
  ps2f::Vec4 start[2];
  for (std::uint32_t n = 0; n < 140; ++n) {
    desktop::Layers layers;
    s.step(n, layers);
    if (n == 0) {
      for (battle::Slot foe = 0; foe < 2; ++foe) start[foe] = s.world.combat.scene.at(foe).pos;
    }
    for (battle::Slot foe = 0; foe < 2; ++foe) seen[foe] |= static_cast<std::uint16_t>(1u << s.world.combat.enemy_states[foe].state);
  }
  for (battle::Slot foe = 0; foe < 2; ++foe) {
    SCOPED_TRACE(foe);
    EXPECT_EQ(s.world.combat.enemy_states[foe].target, s.world.combat.player_slot) << "the player is tried first";
    EXPECT_NE(seen[foe] & (1u << 3), 0u) << "the chase";
    EXPECT_NE(s.world.combat.scene.at(foe).pos, start[foe]);
  }
  // Chain 0 holds the player's head and the two foes.
  EXPECT_EQ(s.world.combat.last_foes.size(), 3u);
}

TEST(SyntheticArea, AFoesBodyStandsWhereItsSlotMovesAndFacesAsItsStateFaces) {
  SyntheticWorld s;
  s.world.combat.members[0] = MemberRecord{.kind = 2, .model_flag = 1};
  for (std::uint32_t n = 0; n < 140; ++n) {
    desktop::Layers layers;
    s.step(n, layers);
  }
  const MemberRecord& record = s.world.combat.members.at(0);
  const battle::EnemyState& e = s.world.combat.enemy_states[0];
  EXPECT_EQ(record.position, s.world.combat.scene.at(0).pos);
  EXPECT_NE(record.position, (ps2f::Vec4{})) << "it walked away from the origin";
  EXPECT_EQ(record.rotation, (ps2f::Vec4{e.tilt[0], e.tilt[1], e.heading, 0}));
}

TEST(SyntheticArea, AMismatchNamesTheDifferingComponents) {
  const std::vector<FrameHash> run = testing::step_synthetic(2);
  FrameHash other = run[1];
  other.parts[static_cast<std::size_t>(HashPart::Camera)] ^= 1;
  other.parts[static_cast<std::size_t>(HashPart::Layers)] ^= 1;
  const std::string kept = testing::frame_line(1, run[1]);
  struct Case {
    const char* name;
    std::string now;
    std::vector<std::string> parts;
  } kCases[] = {
      {"the same line", kept, {}},
      {"two components", testing::frame_line(1, other), {"camera", "layers"}},
      {"another frame", testing::frame_line(2, run[1]), {"the frame number"}},
      {"a line of the old form", "frame 1 0123456789abcdef", {"the line's form"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(testing::differing_parts(kept, c.now), c.parts);
  }
}

TEST(SyntheticArea, ItsEventsReachTheHostOnTheirFrames) {
  SyntheticWorld s;
  std::vector<std::pair<std::uint32_t, WorldEvent>> seen;
  for (std::uint32_t n = 0; n < 40; ++n) {
    desktop::Layers layers;
    s.step(n, layers);
    for (const WorldEvent& e : s.world.events) seen.emplace_back(n, e);
    s.world.events.clear();
  }
  // Darkened on frame 9, set up on frame 11, the first update on 13, the area's first
  // pass on 14 (its update 0), brightened on frame 22.
  const std::vector<std::pair<std::uint32_t, WorldEvent>> want = {
      {9, {.tag = 4, .first = 2}},
      {11, {.tag = 6}},
      {11, {.tag = 4, .byte = 1, .first = 6}},
      {11, {.tag = 7}},
      {13, {.tag = 5}},
      {19, {.tag = 0, .byte = 1, .half = 7, .first = 8, .second = 9}},
      {20, {.tag = 0}},
      {22, {.tag = 4, .first = 4}},
      {24, {.tag = 1, .byte = 2, .half = 3, .first = 4, .second = 5}},
      {29, {.tag = 3, .byte = 6}},
      {34, {.tag = 5}},
  };
  EXPECT_EQ(seen, want);
  EXPECT_EQ(s.world.combat.pairs.size(), 3u) << "the player and both members are in the scene";
  EXPECT_EQ(s.world.combat.party.count, 3);
  EXPECT_EQ(s.world.place.kind, 0);
  EXPECT_EQ(s.world.place.dungeon, -1) << "the tag-2 change went back to town 3";
  EXPECT_EQ(s.world.place.place, 3);
}

}  // namespace
}  // namespace tovel::world
