// The item storage: deposits and withdrawals bounded by what the slot holds and what the
// destination can take, the two refusals with their pause, an empty page and the marked
// rows.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/town_rig.h"
#include "tovel/battle/items.h"
#include "tovel/fieldui/menus/shop.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui {
namespace storage_test {

using testing::TownRig;
namespace it = battle::items;

constexpr MenuId kDeposit = 54, kWithdraw = 55;
constexpr std::uint32_t kUp = 0x1000, kDown = 0x4000, kLeft = 0x8000;

// Drives storage_update directly for either menu; one handler serves both, told apart by flag: 0
// deposits, 1 withdraws. The steps the tests watch for are 1 for the list, 2 for the count, 4 for
// the question and 10 to 12 for a refusal.
struct StorageRig {
  TownRig t;
  std::uint8_t flag;
  explicit StorageRig(MenuId id) : t(id), flag(id == kWithdraw ? 1 : 0) {
    t.rig.state->personal.text_set.item_pages = {10, -2, 11, 12, 13};
    t.rig.state->personal.menu_texts.shop.storage_pages = {10, -2, 11, 12, 13};
    t.rig.list().rows_shown = 8;
    t.item(10, 4, 40);
    t.item(10, 5, 50);
  }
  std::optional<MenuStep> step(std::uint32_t pressed = 0, std::uint32_t repeat = 0) {
    return t.rig.step([this](FieldUiState& s, FieldUiFrame& f) { return storage_update(s, f, flag); }, pressed, repeat);
  }
  MenuController& c() { return t.c(); }
  // Opens the count window on the first row and raises the count as far as it goes.
  std::int16_t highest_count() {
    // The first step brings up the list and the confirm opens the count at 1. Twelve Lefts are
    // enough for the longest climb tested, 1 to 79, because a Left adds more than the single unit
    // an Up adds.
    step();
    step(t.rig.confirm());
    for (int i = 0; i < 12; ++i) step(0, kLeft);
    return c().sub_counter;
  }
  void fill_bag() {
    // Forty different items of page 11, one each, leave no free slot and no stack of an item under
    // test. Tests that need a particular stack write it after this call, which would otherwise
    // overwrite it.
    for (std::size_t s = 0; s < 40; ++s) t.bag_slot(s, std::int16_t(s + 100), 11, 1);
  }
};

// The limit is the smaller of the source stack and 99 less what the destination holds: 60 in the
// bag against 99 - 50 gives 49, 90 stored against 99 - 20 gives 79, and 12 stored against an empty
// bag gives 12. The middle case also shows that a full bag still takes an item it already holds.
TEST(StorageCount, TheCountStopsAtTheSlotOrTheDestinationsRoom) {
  StorageRig d(kDeposit);
  d.t.bag_slot(0, 4, 10, 60);
  d.t.storage_slot(0, 4, 10, 50);
  EXPECT_EQ(d.highest_count(), 49);

  StorageRig w(kWithdraw);
  w.fill_bag();
  w.t.bag_slot(7, 4, 10, 20);
  w.t.storage_slot(0, 4, 10, 90);
  EXPECT_EQ(w.c().step, 0);
  EXPECT_EQ(w.highest_count(), 79);
  EXPECT_EQ(w.c().step, 2);

  StorageRig small(kWithdraw);
  small.t.storage_slot(0, 4, 10, 12);
  EXPECT_EQ(small.highest_count(), 12);
}

// Confirms the first row, raises the count to 5 and opens the question.
void ask_for_five(StorageRig& r) {
  // The count opens at 1, so four Ups make 5. Zeroing window_state by hand lets the next step go
  // on to the question without waiting for the window.
  r.step();
  r.step(r.t.rig.confirm());
  for (int i = 0; i < 4; ++i) r.step(0, kUp);
  r.step(r.t.rig.confirm());
  r.c().window_state = 0;
  r.step();
}

TEST(StorageMove, AWithdrawalMovesTheCountIntoTheBag) {
  StorageRig w(kWithdraw);
  w.t.storage_slot(0, 4, 10, 30);
  ask_for_five(w);
  EXPECT_EQ(w.t.box_line(0), "Withdraw 5 #Gc10i4#W.");
  EXPECT_EQ(w.c().item_words.marked_rows, 0u);
  w.step(w.t.rig.confirm());
  EXPECT_EQ(it::count(w.t.rig.save(), 0, 10, 4), 5);
  EXPECT_EQ(it::stock_count(w.t.rig.save(), 10, 4), 25);
  w.c().window_state = 0;
  w.step();
  EXPECT_EQ(w.c().step, 1);
  EXPECT_EQ(w.t.rig.list().display, 4);
}

TEST(StorageMove, ADepositMovesTheCountIntoTheStorage) {
  StorageRig d(kDeposit);
  d.t.bag_slot(0, 4, 10, 30);
  d.t.storage_slot(0, 4, 10, 2);
  ask_for_five(d);
  EXPECT_EQ(d.t.box_line(0), "Deposit 5 #Gc10i4#W.");
  d.step(d.t.rig.confirm());
  EXPECT_EQ(it::count(d.t.rig.save(), 0, 10, 4), 25);
  EXPECT_EQ(it::stock_count(d.t.rig.save(), 10, 4), 7);
  d.c().window_state = 0;
  d.step();
  EXPECT_EQ(d.c().step, 1);
}

// A damaged bag holding item (10, 4) twice, three in slot 0 and ten in slot 2, with another
// page's item between them: a deposit from the second row takes from that stack alone.
TEST(StorageMove, ADepositTakesItsCountFromTheStackUnderTheCursor) {
  StorageRig d(kDeposit);
  d.t.item(11, 2, 40);
  d.t.bag_slot(0, 4, 10, 3);
  d.t.bag_slot(1, 2, 11, 1);
  d.t.bag_slot(2, 4, 10, 10);
  d.step();
  // Rows count only page 10's stacks, so row 1 is slot 2, not slot 1. Taking 5 of its 10 leaves 5;
  // a search for the first matching item would have hit slot 0, whose 3 could not supply them.
  d.step(0, kDown);
  d.step(d.t.rig.confirm());
  for (int i = 0; i < 4; ++i) d.step(0, kUp);
  d.step(d.t.rig.confirm());
  d.c().window_state = 0;
  d.step();
  d.step(d.t.rig.confirm());
  const SaveData& save = d.t.rig.save();
  EXPECT_EQ(it::stock_count(save, 10, 4), 5);
  EXPECT_EQ(d.t.bag_count(0), 3);
  EXPECT_EQ(d.t.bag_count(1), 1);
  EXPECT_EQ(d.t.bag_count(2), 5);
}

// Storage holding what the bag finds no place for (a key item past the counters, from a
// damaged card): the withdrawal moves nothing and refuses with the full bag's text.
TEST(StorageMove, AWithdrawalTheBagCannotTakeMovesNothingAndRefuses) {
  StorageRig w(kWithdraw);
  w.t.rig.state->personal.menu_texts.shop.storage_pages = {15, -2, 11, 12, 13};
  w.t.item(15, 30800, 60);
  w.t.storage_slot(0, 30800, 15, 3);
  w.step();
  w.step(w.t.rig.confirm());
  // Picking the row is not refused here, unlike with a full bag: the count opens, and the refusal
  // comes only after the yes.
  ASSERT_EQ(w.c().step, 2);
  w.step(w.t.rig.confirm());
  w.c().window_state = 0;
  w.step();
  ASSERT_EQ(w.c().step, 4);
  // Copied right before the yes, so the byte comparison covers that step alone and catches a
  // change anywhere in the save.
  const SaveData before = w.t.rig.save();
  w.step(w.t.rig.confirm());
  EXPECT_TRUE(std::ranges::equal(w.t.rig.save().bytes(), before.bytes()));
  EXPECT_EQ(it::stock_count(w.t.rig.save(), 15, 30800), 3);
  w.c().window_state = 0;
  w.step();
  ASSERT_EQ(w.c().step, 10);
  EXPECT_EQ(w.c().sub_counter, 2);
  EXPECT_EQ(w.t.rig.list().display, 4);
  w.c().window_state = 0;
  w.step();
  EXPECT_EQ(w.c().step, 11);
  EXPECT_EQ(w.t.box_line(0), "wroom0");
}

TEST(StorageMove, ADepositAnsweredNoMovesNothing) {
  StorageRig d(kDeposit);
  d.t.bag_slot(0, 5, 10, 3);
  d.step();
  d.step(d.t.rig.confirm());
  d.step(d.t.rig.confirm());
  d.c().window_state = 0;
  d.step();
  // Row 1 is no; the tests that move items confirm on row 0, which is yes.
  d.t.rig.list().cursor_row = 1;
  const SaveData before = d.t.rig.save();
  d.step(d.t.rig.confirm());
  EXPECT_TRUE(std::ranges::equal(d.t.rig.save().bytes(), before.bytes()));
}

TEST(StorageRefusal, AFullDestinationWithoutTheItemOrNinetyNineHeldRefuses) {
  struct Case {
    const char* name;
    MenuId id;
    std::int16_t refusal;
    std::string second_line, third_line;
  } kCases[] = {
      {"withdraw into a full bag", kWithdraw, 2, "wroom1", "wroom2"},
      {"deposit with 99 stored", kDeposit, 3, "dfull1", ""},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    StorageRig r(k.id);
    if (k.id == kWithdraw) {
      r.fill_bag();
      r.t.storage_slot(0, 4, 10, 5);
    } else {
      r.t.bag_slot(0, 4, 10, 5);
      r.t.storage_slot(0, 4, 10, 99);
    }
    r.step();
    r.step(r.t.rig.confirm());
    ASSERT_EQ(r.c().step, 10);
    EXPECT_EQ(r.c().sub_counter, k.refusal);
    EXPECT_EQ(r.c().window_state, 3);
    r.c().window_state = 0;
    r.step();
    EXPECT_EQ(r.t.box_line(1), k.second_line);
    EXPECT_EQ(r.t.box_line(2), k.third_line);
    for (int i = 0; i < 200 && r.c().step == 11; ++i) r.step(r.t.rig.confirm());
    ASSERT_EQ(r.c().step, 12);
    // Step 12 holds for a pause and then starts the menu over at step 0. The count includes the
    // step that leaves it, so 9 means eight steps waited and the ninth moved on.
    int pause = 0;
    while (r.c().step == 12 && pause < 20) {
      r.step();
      ++pause;
    }
    EXPECT_EQ(pause, 9);
    EXPECT_EQ(r.c().step, 0);
  }
}

TEST(StorageList, AnEmptyPageCountsOneRowAndConfirmOnlySounds) {
  StorageRig w(kWithdraw);
  w.step();
  EXPECT_EQ(w.t.rig.list().item_count, 1);
  w.step(w.t.rig.confirm());
  EXPECT_EQ(w.c().step, 1);
  EXPECT_EQ(w.t.rig.sounds(), std::vector<std::int32_t>{18});
}

TEST(StorageList, ThePageFilterAndTheRecountKeepTheCursorInside) {
  StorageRig w(kWithdraw);
  w.t.storage_slot(0, 4, 10, 1);
  w.t.storage_slot(1, 3, 11, 1);
  w.t.storage_slot(5, 5, 10, 2);
  w.t.rig.next();
  const auto page = storage_list(*w.t.rig.state, w.t.rig.frame, 0);
  ASSERT_EQ(page.size(), kStorageEntries);
  // An entry packs count, page and item from the high byte down: 0x010A0004 is 1 of item 4 on page
  // 10. Slot 1's stack belongs to page 11 and is skipped, so slot 5 closes up to index 1, and
  // index 2 is already an empty entry with count 0.
  EXPECT_EQ(page[0], 0x010A0004u);
  EXPECT_EQ(page[1], 0x020A0005u);
  EXPECT_EQ(page[2], 0x00FFFFFFu);
  // Both positions lie past the two rows that exist, so the refresh has to pull the view to the
  // top and the cursor to the last row, index 1.
  w.t.rig.list().first_row = 5;
  w.t.rig.list().cursor_row = 7;
  storage_list_refresh(*w.t.rig.state, w.t.rig.frame, 1, true);
  EXPECT_EQ(w.t.rig.list().item_count, 2);
  EXPECT_EQ(w.t.rig.list().first_row, 0);
  EXPECT_EQ(w.t.rig.list().cursor_row, 1);
}

TEST(StorageList, RowsTheDestinationCannotTakeAreMarked) {
  StorageRig w(kWithdraw);
  w.fill_bag();
  w.t.bag_slot(3, 5, 10, 99);  // held 99: marked
  w.t.bag_slot(4, 6, 10, 50);  // held, room left: not marked
  w.t.item(10, 6, 60);
  w.t.storage_slot(0, 4, 10, 1);  // not held, bag full: marked
  w.t.storage_slot(1, 5, 10, 1);
  w.t.storage_slot(2, 6, 10, 1);
  w.step();
  w.step();
  // Bit n stands for row n: rows 0 and 1 are set, and row 2 is clear because 50 held leaves room
  // for 49 more.
  EXPECT_EQ(w.c().item_words.marked_rows, 0b011u);
}

}  // namespace storage_test
}  // namespace tovel::fieldui
