// The frame context: a copy of the host's record, the area kinds the box tables read,
// the town index, and the pad's repeat word the cursors move by.
#include "tovel/fieldui/frame.h"

#include <gtest/gtest.h>

#include "fieldui_fixture.h"

namespace tovel::fieldui {
namespace {

TEST(FieldUiFrame, AreaKindsFollowTheRecordsTypeAndValue) {
  struct Case {
    std::int32_t type, value, kind;
  } kCases[] = {{4, 5, 3},  {4, 6, 4},  {5, 0, 1},  {6, 9, 1},  {7, 0, 0},  {8, 5, 5},  {8, 6, 4},
                {9, 3, 3},  {9, 4, 1},  {9, 5, 1},  {9, 6, 4},  {10, 3, 3}, {10, 4, 5}, {10, 5, 5},
                {10, 6, 4}, {11, 0, 2}, {3, 0, 2},  {-1, 0, 2}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "type " << c.type << " value " << c.value);
    EXPECT_EQ(area_kind(c.type, c.value), c.kind);
  }
}

TEST(FieldUiFrame, TownNumbersFoldOntoFiveTowns) {
  const std::int32_t expected[] = {0, 1, 2, 3, 4, 0, 1, 2, 2, 2};
  for (std::int32_t n = 0; n < 10; ++n) EXPECT_EQ(town_index(n), expected[n]) << n;
  EXPECT_EQ(town_index(-3), 0);
}

TEST(FieldUiFrame, BuildCopiesTheHostsRecordAndLeavesTheContextEmpty) {
  HostInput in = testing::town_input();
  in.party_rows = {0, -1, 4};
  in.party[2] = CharaView{.name = {'W'}, .reference = 0x1000004};
  in.characters.push_back(CharaView{.name = {'X'}, .kind_mask = 0x20});
  const FieldUiFrame frame = FieldUiFrame::build(in);
  in.characters[0].name = {'Y'};
  EXPECT_EQ(frame.world.characters[0].name, Bytes{'X'});
  EXPECT_FALSE(frame.world.party[1]);
  EXPECT_EQ(frame.world.party_rows[1], -1);
  EXPECT_TRUE(frame.world.party[2]);
  EXPECT_EQ(frame.pad, nullptr);
  EXPECT_EQ(frame.events, nullptr);
  EXPECT_EQ(frame.cursor_mode, 2);
  // Without an event program every gate condition reads -1 and the event word 0.
  for (const GateCondition& g : frame.world.gate_conditions) EXPECT_EQ(g, (GateCondition{-1, -1}));
  EXPECT_EQ(frame.world.event_word, 0);
}

TEST(FieldUiFrame, TheRepeatWordOfAHeldButtonSkipsFifteenFrames) {
  PadFrame pad;
  PadSample held;
  held.buttons = pad::kDown;
  for (int f = 0; f < 20; ++f) {
    stick_to_directions(pad, held);
    SCOPED_TRACE(f);
    EXPECT_EQ(pad.repeat, f == 0 || f >= 16 ? pad::kDown : 0u);
  }
}

}  // namespace
}  // namespace tovel::fieldui
