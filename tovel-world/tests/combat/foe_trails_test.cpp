/*
 * Feeds a foe's trail events to the trail step one frame at a time and checks the quads it leaves
 * to be drawn. Each frame's events are appended to the fight's list, and the step reads from the
 * index noted before they were added. It asks a row source for the blade's rows, keeps the trails
 * by foe slot between frames and rebuilds the quads from them. The pairing of ribbon entries into
 * quads is also tested alone.
 */
#include "tovel/world/combat/foe_trails.h"

#include <bit>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tovel/battle/enemy_motion/events.h"
#include "tovel/battle/entry_object.h"
#include "tovel/world/combat.h"
#include "tovel/world/combat/dust_weapons.h"

namespace tovel::world {
namespace foe_trails_test {

using battle::enemy_motion::foe_command;

std::uint32_t tbits(float v) { return std::bit_cast<std::uint32_t>(v); }

// One blade of two points along x, swung on clip 0, drawn in list A.
battle::WeaponTrailRow blade_row() {
  // The point count has to agree with the points filled in: two of the four are used and the
  // others stay blank.
  battle::WeaponTrailRow r;
  r.node = {'R', '_', 'H', 'A', 'N', 'D'};
  r.points = {ps2f::Vec4{tbits(10.0f), 0, 0, ps2f::kOne}, ps2f::Vec4{tbits(100.0f), 0, 0, ps2f::kOne}, {}, {}};
  r.flags = 0x80u | 4u | 1u;
  r.life = 8;
  r.point_count = 2;
  return r;
}

// The foe's trail event of one frame: the block, one row, its clip 0 at `frame` with its
// effects on, the body at (500, 0) turned `turn` radians about z.
CombatEvent trail_event(battle::Slot slot, std::int32_t frame, float turn, std::int32_t cue = 0) {
  battle::FoeEvent e{.kind = kFoeTrailNote, .target = slot};
  e.name = "gWpInfo";
  // The frame is the fourth word and the cue the last; a cue other than 0 marks an event that must
  // not step the trail.
  e.words = {1, 2, 0, frame, 1, cue};
  e.vectors = {ps2f::Vec4{}, ps2f::Vec4{tbits(500.0f), 0, 0, ps2f::kOne}, ps2f::Vec4{0, 0, tbits(turn), 0}, {}, {}};
  return CombatEvent{.tag = 4, .slot = slot, .command = foe_command(e)};
}

CombatState trail_fight() { return CombatState::make(std::make_shared<combat::CombatSetup>(), 1); }

TEST(WorldFoeTrails, AFoesTrailEventsSwingItsBladeIntoTheDrawnQuads) {
  CombatState state = trail_fight();
  int asked = 0;
  const TrailRowSource rows = [&](std::uint8_t, std::string_view block, std::int32_t count)
      -> std::expected<std::vector<battle::WeaponTrailRow>, std::string> {
    ++asked;
    EXPECT_EQ(block, "gWpInfo");
    return std::vector<battle::WeaponTrailRow>(static_cast<std::size_t>(count), blade_row());
  };
  for (int f = 0; f < 5; ++f) {
    // Noted before the pushes. Taken later it would skip this frame's events, and a fixed 0 would
    // step the earlier frames again.
    const std::size_t start = state.events.size();
    state.events.push_back(trail_event(3, f, 0.2f * static_cast<float>(f)));
    // A cue's event names the trail but does not step it.
    state.events.push_back(trail_event(3, f, 0.2f * static_cast<float>(f), 1));
    foe_trail_step(state, start, rows);
    if (f == 0) {
      EXPECT_TRUE(state.trails.empty()) << "one segment draws nothing yet";
      continue;
    }
    ASSERT_EQ(state.trails.size(), 1u) << f;
    const std::vector<TrailQuad>& quads = state.trails[0];
    // Frame f has added f + 1 segments, hence f quads: frame 4 has five segments and four quads.
    // If the cue's event stepped the trail too, there would be more.
    ASSERT_EQ(quads.size(), static_cast<std::size_t>(f)) << "a quad between each two of its segments";
    // The newest segment is the blade where the body now stands and faces.
    const ps2f::SinCos sc = ps2f::sin_cos(tbits(0.2f * static_cast<float>(f)));
    // The blade's outer point lies 100 from the body at x = 500, so a turn of 0.2 puts it at 500 +
    // 100 * 0.980, about 598.
    const float x = 500.0f + 100.0f * std::bit_cast<float>(sc.cos);
    EXPECT_NEAR(std::bit_cast<float>(quads[0][1].position.x), x, 0.01f);
    EXPECT_EQ(quads[0][0].colour >> 24, 0x80u) << "the newest has not faded";
    EXPECT_LT(quads.back()[3].colour >> 24, 0x80u) << "the oldest has";
  }
  EXPECT_EQ(asked, 1) << "the rows are made once";
  // The foe leaving takes its trails away.
  const std::size_t start = state.events.size();
  state.events.push_back(
      CombatEvent{.tag = 3, .slot = 3, .entry = battle::EntryEvent{.slot = 3, .kind = kMemberLeaves}});
  foe_trail_step(state, start, rows);
  EXPECT_TRUE(state.trails.empty());
  // The stored trail must go as well as the drawn quads, or it would still be there for the slot's
  // next foe.
  EXPECT_FALSE(state.foe_trails->by_slot.contains(3));
}

TEST(WorldFoeTrails, ABlockWithoutTrailRowsMakesNoneAndIsNotAskedAgain) {
  CombatState state = trail_fight();
  int asked = 0;
  const TrailRowSource rows = [&](std::uint8_t, std::string_view, std::int32_t)
      -> std::expected<std::vector<battle::WeaponTrailRow>, std::string> {
    ++asked;
    return std::unexpected(std::string("the weapon-trail rows' node names are not ported yet: no swing trail is made"));
  };
  for (int f = 0; f < 4; ++f) {
    const std::size_t start = state.events.size();
    state.events.push_back(trail_event(2, f, 0));
    foe_trail_step(state, start, rows);
  }
  // The refusal is remembered: four frames, one question.
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(state.trails.empty());
}

TEST(WorldFoeTrails, RibbonEntriesPairIntoQuadsOnlyWhileTheyGoOn) {
  // A cont of 0 starts a new ribbon and 1 joins the entry to the one before it.
  auto entry = [](float x, std::uint8_t cont) {
    return battle::RibbonEntry{ps2f::Vec4{tbits(x), 0, 0, ps2f::kOne}, ps2f::Vec4{tbits(x), tbits(10.0f), 0, ps2f::kOne},
                               1, 2, cont};
  };
  struct Case {
    const char* name;
    std::vector<battle::RibbonEntry> list;
    std::size_t quads;
  } const kCases[] = {
      {"empty", {}, 0},
      {"one entry", {entry(0, 0)}, 0},
      {"three going on", {entry(0, 0), entry(1, 1), entry(2, 1)}, 2},
      {"a second ribbon starts", {entry(0, 0), entry(1, 1), entry(5, 0), entry(6, 1)}, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<TrailQuad> quads = trail_quads(c.list);
    ASSERT_EQ(quads.size(), c.quads);
    for (const TrailQuad& q : quads) {
      // Joined entries are 1 apart in x. A quad across the break would run from 1 to 5 and give 4.
      EXPECT_EQ(std::bit_cast<float>(q[2].position.x) - std::bit_cast<float>(q[0].position.x), 1.0f)
          << "never across a break";
      EXPECT_EQ(q[1].colour, 2u);
    }
  }
}

}  // namespace foe_trails_test
}  // namespace tovel::world
