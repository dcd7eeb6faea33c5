// The merchant's menu (22) and the service menus (24 to 26): the greeting by the partner's
// number, the counter, the trading town characters' offered list, and what confirm and
// cancel hand on.
#include <gtest/gtest.h>

#include "support/town_rig.h"
#include "tovel/fieldui/menus/merchant.h"
#include "tovel/fieldui/state.h"
#include "../src/menus/town_menu.h"

namespace tovel::fieldui {
namespace merchant_test {

using testing::TownRig;

std::size_t count_kind(const std::vector<FieldUiEvent>& events, std::uint64_t kind) {
  // The comparison adds 1 for a match and 0 otherwise.
  std::size_t n = 0;
  for (const FieldUiEvent& e : events) n += e.kind == kind;
  return n;
}

TEST(MerchantMenu, WithoutAPartnerItClosesWithCode9) {
  TownRig t(22);
  t.no_partner();
  const auto step = t.rig.step(merchant_update);
  // An update returns a step only when the menu closes, so this has to hold before the close code
  // is read from it.
  ASSERT_TRUE(step);
  EXPECT_EQ(town_menu::close_code(*step), 9u);
}

// The rows and cursor start at 5 and 3, values no greeting sets, so a row count that was written
// can be told from one left alone. With line pointer 0 the 5 rows stay, no talk opens and nobody
// turns, but the cursor still goes to 0 and the menu still moves to step 1.
TEST(MerchantMenu, TheGreetingAndRowsFollowThePartnersNumber) {
  struct Case {
    const char* name;
    std::int16_t character;
    std::uint32_t talk;
    std::int16_t rows;
    std::uint32_t address;  // the talk opened, 0 none
    bool greeted;
  } kCases[] = {
      // A merchant's line pointer names a word: record 2.
      {"merchant", 40, TownRig::kWords + 8, 2, TownRig::record(2), true},
      {"later merchant 181", 181, TownRig::kWords + 8, 2, TownRig::record(2), true},
      // A townsperson's pointer is the record itself and only the first row can be chosen.
      {"townsperson", 10, TownRig::record(6), 1, TownRig::record(6), true},
      {"line pointer 0", 40, 0, 5, 0, false},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    TownRig t(22);
    t.partner(0x18, k.character, k.talk);
    t.rig.list().rows_shown = 5;
    t.rig.list().cursor_row = 3;
    // This is what makes the update greet the partner. The test of the offered list clears it to
    // stand for a return from a child menu.
    t.c().host_open = 1;
    EXPECT_FALSE(t.rig.step(merchant_update));
    EXPECT_EQ(t.rig.list().rows_shown, k.rows);
    EXPECT_EQ(t.rig.list().cursor_row, 0);
    EXPECT_EQ(t.talk_address(), k.address);
    EXPECT_EQ(count_kind(t.rig.state->events, event_kind::kTurn), k.greeted ? 1u : 0u);
    EXPECT_EQ(t.c().step, 1);
    if (k.greeted && k.rows == 2) {
      // The merchant's line is drawn at random, so only its range of 0 to 2 can be checked; the
      // townsperson's index below is fixed at 1.
      EXPECT_GE(t.c().talk_words.index, 0);
      EXPECT_LE(t.c().talk_words.index, 2);
      EXPECT_EQ(t.c().talk_words.count, 0);
    }
    if (k.rows == 1) {
      EXPECT_EQ(t.c().talk_words.index, 1);
    }
  }
}

// The two bytes follow different rules. The one at 26757 is read as signed and is raised only from
// below zero: 0xFF is -1 and becomes 0, while 3 stays. The one at 26730 goes up at each greeting,
// 7 to 8, and stops at 99.
TEST(MerchantMenu, TheCounterIsRaisedOnlyWhileNegativeOrOnTheSharedByte) {
  struct Case {
    const char* name;
    std::int32_t volume;
    std::int16_t character;
    std::size_t offset;
    std::uint8_t before, after;
  } kCases[] = {
      {"merchant at -1", 1, 40, 26757, 0xFF, 0},
      {"merchant at 3 stays", 1, 40, 26757, 3, 3},
      {"first volume townsperson", 0, 10, 26730, 99, 99},
      {"first volume townsperson from 7", 0, 10, 26730, 7, 8},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    TownRig t(22, k.volume);
    t.partner(k.character == 10 ? 0 : 0x18, k.character, TownRig::record(1));
    t.rig.save().set_u8(k.offset, k.before);
    t.c().host_open = 1;
    t.rig.step(merchant_update);
    EXPECT_EQ(t.rig.save().u8_at(k.offset), k.after);
  }
}

// Each character has three bytes of offers from 7606 on, so character 70's start at 7606 + 210 =
// 7816. The search begins at the talk index and takes the first byte that isn't 0: {0, 0, 5} gives
// 2, {3, 0, 5} gives 0, and three zeros give -1.
TEST(MerchantMenu, ATradingTownCharactersListStartsFromTheTalkIndex) {
  struct Case {
    std::array<std::uint8_t, 3> offered;
    std::int16_t index;
  } kCases[] = {{{0, 0, 5}, 2}, {{0, 0, 0}, -1}, {{3, 0, 5}, 0}};
  for (const Case& k : kCases) {
    SCOPED_TRACE(::testing::PrintToString(k.offered));
    TownRig t(22);
    t.partner(0x8, 70, TownRig::kWords);
    for (std::size_t i = 0; i < 3; ++i) t.rig.save().set_u8(7606 + 3 * 70 + i, k.offered[i]);
    // Back from a child (no greeting): r is the talk index, 0 here.
    t.c().host_open = 0;
    t.c().talk_words.index = 0;
    t.rig.step(merchant_update);
    EXPECT_EQ(t.c().talk_words.index, k.index);
    EXPECT_EQ(t.rig.list().rows_shown, 2);
  }
  // Greeted, the list is drawn at random but always one that is on offer.
  for (int seed = 0; seed < 6; ++seed) {
    TownRig t(22);
    // Six different random states are tried. Only the byte of offer 1 is set, so whatever is drawn
    // has to end on index 1.
    t.c().random = std::uint64_t(seed * 977 + 1);
    t.partner(0x8, 70, TownRig::kWords);
    t.rig.save().set_u8(7606 + 3 * 70 + 1, 1);
    t.c().host_open = 1;
    // The mark is set before the update and has to be cleared by it, so it holds for one opening
    // only.
    t.c().talk_words.keep_offer = true;
    t.rig.step(merchant_update);
    EXPECT_EQ(t.c().talk_words.index, 1);
    EXPECT_FALSE(t.c().talk_words.keep_offer);
  }
}

TEST(MerchantMenu, CancelLeavesWithValue1AndConfirmOpensTheRowsChild) {
  TownRig t(22);
  t.partner(0x18, 40, 0);
  t.rig.list().items = {47, 24};
  t.rig.list().rows_shown = 2;
  // The first step only opens the menu; the buttons are heard from the second one on.
  t.rig.step(merchant_update);
  // Both buttons are pressed in the same frame and cancel wins: the menu closes with number 1 and
  // a single sound, and no child is opened.
  auto step = t.rig.step(merchant_update, t.rig.cancel() | t.rig.confirm());
  ASSERT_TRUE(step);
  EXPECT_EQ(town_menu::close_code(*step), 0u);
  EXPECT_EQ(town_menu::close_number(*step), 1);
  EXPECT_EQ(t.rig.sounds(), std::vector<std::int32_t>{19});

  TownRig o(22);
  o.partner(0x18, 40, 0);
  o.rig.list().items = {47, 24};
  o.rig.list().rows_shown = 2;
  o.rig.step(merchant_update);
  // The row is chosen after the opening step because that step puts the cursor back to 0. Row 1
  // then asks for items[1], which is menu 24.
  o.rig.list().cursor_row = 1;
  EXPECT_FALSE(o.rig.step(merchant_update, o.rig.confirm()));
  EXPECT_EQ(o.c().requested, 24);
  EXPECT_FALSE(o.rig.frame.subject.has_value());

  TownRig b(22);
  b.partner(0x18, 40, 0);
  b.rig.step(merchant_update);
  // A blocked input closes the menu with the same number as cancel, without a button.
  b.rig.input.blocking = 1;
  step = b.rig.step(merchant_update);
  ASSERT_TRUE(step);
  EXPECT_EQ(town_menu::close_number(*step), 1);
}

TEST(ServiceMenus, OnlyARowPastTheFirstTakesOverTheFieldAndMenu24PassesTheFlags) {
  struct Case {
    MenuId id;
    std::int16_t row;
    bool paused;
    std::uint32_t flags;
  } kCases[] = {{24, 0, false, 0}, {24, 1, true, 0x918}, {25, 1, true, 0}, {26, 0, false, 0}};
  for (const Case& k : kCases) {
    SCOPED_TRACE(std::to_string(k.id) + " row " + std::to_string(k.row));
    TownRig t(k.id);
    t.partner(0x918, 40, TownRig::kWords);
    t.rig.list().items = {47, 52};
    t.rig.list().rows_shown = 2;
    t.c().host_open = 1;
    // The update is taken from the handler table by menu number, so the test also covers which
    // function each of the three menus is bound to.
    const auto update = t.rig.state->handlers.slot(k.id).update;
    t.rig.step(update);
    // These are the effects of opening alone, checked before the confirm, which could add events
    // of its own.
    EXPECT_EQ(t.c().dim_state, 3);
    EXPECT_EQ(count_kind(t.rig.state->events, event_kind::kRecord), 1u);
    EXPECT_EQ(t.c().talk_words.index, 1);
    t.rig.list().cursor_row = k.row;
    t.rig.step(update, t.rig.confirm());
    // Row 0 opens its child without stopping the field. Row 1 sends the pause and sets the hold,
    // and in menu 24 it also copies the partner's flags, 0x918, to the list; menu 25 pauses but
    // leaves them 0.
    EXPECT_EQ(count_kind(t.rig.state->events, event_kind::kPause), k.paused ? 1u : 0u);
    EXPECT_EQ(t.c().hold, k.paused ? 1 : 0);
    EXPECT_EQ(t.rig.list().shop_flags, k.flags);
    EXPECT_EQ(t.c().requested, t.rig.list().items[std::size_t(k.row)]);
  }
}

TEST(ServiceMenus, LeavingSendsTheLeaveRecordAndLosingThePartnerCarriesTheFlag) {
  TownRig t(24);
  t.partner(0x18, 40, 0);
  t.rig.step(t.rig.state->handlers.slot(24).update);
  auto step = t.rig.step(t.rig.state->handlers.slot(24).update, t.rig.cancel());
  ASSERT_TRUE(step);
  EXPECT_EQ(town_menu::close_number(*step), 1);
  EXPECT_EQ(t.c().dim_state, 1);
  const FieldUiEvent* leave = t.rig.first_of(event_kind::kRecord);
  ASSERT_NE(leave, nullptr);
  EXPECT_EQ(leave->a, 0x0100);

  TownRig g(24);
  g.partner(0x18, 40, 0);
  g.rig.step(g.rig.state->handlers.slot(24).update);
  g.no_partner();
  // The partner is lost after the menu has opened. It then closes with number 2 instead of
  // cancel's 1, and the payload carries a 1 in the element after 2 + kActionAt.
  step = g.rig.step(g.rig.state->handlers.slot(24).update);
  ASSERT_TRUE(step);
  EXPECT_EQ(town_menu::close_number(*step), 2);
  EXPECT_EQ(step->payload[2 + town_menu::kActionAt + 1], 1);
}

TEST(ServiceMenus, TheControlStepsReturnChoosesWithTheStepsFlag) {
  TownRig t(24);
  t.partner(0x918, 40, 0);
  t.rig.list().items = {47, 52};
  t.rig.list().rows_shown = 2;
  t.rig.list().cursor_row = 1;
  MenuStep step;
  step.payload[0] = 1, step.payload[1] = 1;
  // The confirm has to be loaded into the frame first, since merchant_resume is called directly
  // and reads that frame rather than making its own. The outcome is the same as a confirm on row 1
  // in the update: the flags 0x918 and child 52.
  t.rig.next(t.rig.confirm());
  merchant_resume(*t.rig.state, t.rig.frame, step);
  EXPECT_EQ(t.rig.list().shop_flags, 0x918u);
  EXPECT_EQ(t.c().requested, 52);
}

// The numbers sit on both sides of each edge. In volume 0 the range is 30 to 65, with 29 and 66
// outside it. Volume 1 also takes 120, 121 and the group from 180 to 183, but not 122, 179 or 184.
TEST(MerchantNumbers, TheLaterVolumesAddTheirTraders) {
  for (std::int32_t c : {30, 65}) EXPECT_TRUE(is_merchant_number(0, c));
  for (std::int32_t c : {29, 66, 120, 183}) EXPECT_FALSE(is_merchant_number(0, c));
  for (std::int32_t c : {120, 121, 180, 183}) EXPECT_TRUE(is_merchant_number(1, c));
  for (std::int32_t c : {122, 179, 184}) EXPECT_FALSE(is_merchant_number(1, c));
}

}  // namespace merchant_test
}  // namespace tovel::fieldui
