// The gate's tutorial as the player walks it: the tutorial gate menu with only the
// keyword row to take, the keyword entry where only an unscrolled first row is taken,
// and the end with every menu closed and no warp.
#include <gtest/gtest.h>

#include "gate_rig.h"
#include "tovel/data/savedata.h"
#include "tovel/fieldui/menus/gate.h"

namespace tovel::fieldui::testing {
namespace {

CharaView tutor() { return CharaView{.reference = 0x3000010, .kind_mask = 0x2000, .kind_number = 16}; }

// Answers whatever waits (a confirm every other frame) until the menu is at the phase.
bool answer_to(GateRig& g, MenuId id, std::int16_t step, std::int32_t budget = 400) {
  for (std::int32_t i = 0; i < budget; ++i) {
    if (g.c().current == id && g.c().step == step && !g.c().pending) return true;
    g.frame(i % 2 ? g.rig.confirm() : 0);
  }
  return false;
}

std::size_t refusals(const std::vector<FieldUiEvent>& events) {
  std::size_t n = 0;
  for (const FieldUiEvent& e : events) n += e.kind == event_kind::kSound && e.a == 20;
  return n;
}

TEST(GateTutorial, WithoutTheTutorialCharacterTheMenuClosesAtOnce) {
  GateRig g(78);
  g.rig.input.characters = {CharaView{.kind_mask = 0x2000, .kind_number = 15}, CharaView{.kind_number = 16}};
  EXPECT_TRUE(g.until([&] { return g.c().current == kNoMenu && !g.c().pending; }, 0, 40));
  EXPECT_EQ(g.c().requested, kNoMenu);
  // The gate was never entered (kind 11 with 1); the field only hears the menus close.
  for (const FieldUiEvent& e : g.of_kind(11)) EXPECT_EQ(e.a, 0);
}

TEST(GateTutorial, OnlyTheKeywordRowOpensAndTheOthersAreGreyed) {
  GateRig g(78);
  g.rig.input.characters = {tutor()};
  ASSERT_TRUE(answer_to(g, 78, 4));
  EXPECT_EQ(g.c().top_disabled & 0x1Du, 0x1Du);
  for (const std::int16_t row : {0, 2, 3, 4}) {
    SCOPED_TRACE(row);
    g.c().lists[78].cursor_row = row;
    const std::size_t before = refusals(g.events);
    g.frame(g.rig.confirm());
    EXPECT_EQ(refusals(g.events), before + 1);
    EXPECT_EQ(g.c().current, 78);
    EXPECT_EQ(g.c().step, 4);
  }
  g.c().lists[78].cursor_row = 1;
  g.frame(g.rig.confirm());
  EXPECT_TRUE(g.reach(79, 1));
}

TEST(GateTutorial, OnlyTheUnscrolledFirstRowIsTakenAndTheEndClosesEveryMenuWithoutAWarp) {
  GateRig g(78);
  g.rig.input.characters = {tutor()};
  g.know({1, 2, 3, 4, 5, 6, 7, 8, 9, 101, 102});  // nothing of position 2
  ASSERT_TRUE(answer_to(g, 78, 4));
  g.c().lists[78].cursor_row = 1;
  g.frame(g.rig.confirm());
  ASSERT_TRUE(answer_to(g, 79, 3));
  MenuList& list = g.c().lists[79];
  // Down to the ninth word scrolls the list; back up to the top visible row.
  for (int i = 0; i < 8; ++i) g.frame(0, kGateDown);
  for (int i = 0; i < 7; ++i) g.frame(0, kGateUp);
  ASSERT_EQ(list.first_row, 1);
  ASSERT_EQ(list.cursor_row, 1);
  EXPECT_EQ(g.c().top_disabled, 255u);
  std::size_t before = refusals(g.events);
  g.frame(g.rig.confirm());
  EXPECT_EQ(refusals(g.events), before + 1);
  EXPECT_EQ(g.c().step, 3);
  // Unscrolled, the second row still refuses and the first is taken.
  g.frame(0, kGateUp);
  g.frame(0, kGateDown);
  ASSERT_EQ(list.first_row, 0);
  EXPECT_EQ(g.c().top_disabled, 254u);
  before = refusals(g.events);
  g.frame(g.rig.confirm());
  EXPECT_EQ(refusals(g.events), before + 1);
  g.frame(0, kGateUp);
  g.frame(g.rig.confirm());
  EXPECT_EQ(g.c().step, 4);
  EXPECT_EQ(g.c().gate.words[0], 1);
  ASSERT_TRUE(answer_to(g, 79, 5));
  g.frame(g.rig.confirm());
  // The third position knows no word: its empty list still lets the tutorial go on.
  ASSERT_TRUE(answer_to(g, 79, 7));
  g.frame(g.rig.confirm());
  EXPECT_EQ(g.c().step, 8);
  EXPECT_EQ(g.c().gate.words, (Triple{1, 101, 0}));
  ASSERT_TRUE(answer_to(g, 79, 12, 800));
  // Only Yes may be taken.
  g.c().lists[79].cursor_row = 1;
  before = refusals(g.events);
  g.frame(g.rig.confirm());
  EXPECT_EQ(refusals(g.events), before + 1);
  g.c().lists[79].cursor_row = 0;
  g.frame(g.rig.confirm());
  // The menus state goes to 3 once the window has closed (the switch to the field then
  // brings the field panel back).
  bool held = false;
  ASSERT_TRUE(g.until(
      [&] {
        held = held || g.c().allow_state == 3;
        return g.c().current == kNoMenu && !g.c().pending;
      },
      0, 400));
  EXPECT_TRUE(held);
  EXPECT_TRUE(g.of_kind(27).empty());
  EXPECT_TRUE(g.of_kind(29).empty());
  EXPECT_TRUE(g.of_kind(26).empty());
  EXPECT_EQ(g.save().u16_at(26722), 0);
  EXPECT_EQ(history_slots(g.save())[0], -1);
}

}  // namespace
}  // namespace tovel::fieldui::testing
