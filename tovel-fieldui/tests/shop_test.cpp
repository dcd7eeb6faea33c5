// The shops: the stock a parent's flags and the server pick, the count window, the
// refusals, the purchase and the sale with the money capped, and the leave's continuation.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/town_rig.h"
#include "tovel/battle/items.h"
#include "tovel/fieldui/menus/shop.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui {
namespace shop_test {

using testing::TownRig;
namespace it = battle::items;

// Drives the buy and sell menus through their update functions, one frame per step call, and
// checks the phase, the money, the bag and the box text; the stock, count and money helpers are
// also called directly. BuyRig and SellRig wrap a TownRig with prices and a stock or bag in place,
// and keep the step the menu last returned. A trade moves through the list, the count window, the
// question and back by the controller's step field. Between phases the tests set window_state to 0
// by hand, and the question reads its yes or no from the list's own cursor_row.
constexpr MenuId kSell = 51, kBuy = 52, kParent = 24;
constexpr std::uint32_t kUp = 0x1000, kDown = 0x4000, kLeft = 0x8000, kRight = 0x2000;

// A buy menu opened from menu 24 whose parent flags pick the stock.
struct BuyRig {
  TownRig t{kBuy};
  // A stock code holds the kind in its high half and the id in its low half, so 0x0A0005 is item 5
  // of kind 10. Ids 0 to 29 of kind 10 cost 100 + id here; a test that buys another kind sets that
  // price itself.
  explicit BuyRig(std::vector<std::uint32_t> stock, std::uint32_t flags = 0) {
    auto& s = t.rig.state->personal.menu_texts.shop;
    // The braces make this one stock list, at index 0, which is the list server 0 gets. A test for
    // another server has to append its own.
    s.item_stock = {stock};
    s.equip_stock = {{0x00000001u}};
    s.magic_stock = {{0x000C0000u}};
    t.rig.list().parent = kParent;
    t.rig.state->ctrl.lists[kParent].shop_flags = flags;
    for (std::int32_t id = 0; id < 30; ++id) t.item(10, id, 100 + id);
    t.set_money(5000);
  }
  void step(std::uint32_t pressed = 0, std::uint32_t repeat = 0) { last = t.rig.step(shop_buy_update, pressed, repeat); }
  std::optional<MenuStep> last;
  MenuController& c() { return t.c(); }
};

// Items 0 to n - 1 of kind 10. BuyRig prices the first 30, so a larger n would list items without
// a price.
std::vector<std::uint32_t> codes(std::size_t n) {
  std::vector<std::uint32_t> v;
  for (std::uint32_t i = 0; i < n; ++i) v.push_back(0x0A0000u | i);
  return v;
}

// Flag 0x100 picks the equipment stock and 0x800 the magic stock; with both set (0x900) equipment
// wins. Without either, the server indexes the item lists: 1 takes the second, 7 is past the end
// and gives an empty list, and -2 falls back to the first.
TEST(ShopStock, TheParentsFlagsAndTheServerPickTheList) {
  struct Case {
    std::uint32_t flags;
    std::int32_t server;
    std::uint32_t first;  // the first code, 0 for an empty list
  } kCases[] = {{0, 0, 0x0A0005u}, {0x100, 0, 0x1u}, {0x800, 0, 0x0C0000u}, {0x900, 0, 0x1u}, {0, 1, 0x0A0007u},
                {0, 7, 0}, {0, -2, 0x0A0005u}};
  for (const Case& k : kCases) {
    SCOPED_TRACE(::testing::PrintToString(std::make_pair(k.flags, k.server)));
    BuyRig b({0x0A0005u});
    b.t.rig.state->personal.menu_texts.shop.item_stock.push_back({0x0A0007u});
    b.t.rig.state->ctrl.lists[kParent].shop_flags = k.flags;
    b.t.rig.input.server = k.server;
    b.t.rig.next();
    const auto stock = shop_stock(*b.t.rig.state, b.t.rig.frame);
    EXPECT_EQ(stock.empty() ? 0u : stock[0], k.first);
  }
}

// A code of 0 in first place ends the list on volume 0 only; on volume 1 it counts as an item.
// 0xFFFFFFFF is negative when read as signed, so the valid code after it is not counted.
TEST(ShopStock, TheListEndsAtTheVolumesTerminatorAndAt24) {
  struct Case {
    const char* name;
    std::uint8_t volume;
    std::vector<std::uint32_t> stock;
    std::int32_t length;
  } kCases[] = {
      {"first code 0 on the first volume", 0, {0, 0x0A0001u}, 0},
      {"first code 0 later is item 0 of kind 0", 1, {0, 0x0A0001u}, 2},
      {"a negative code ends it", 1, {0x0A0001u, 0xFFFFFFFFu, 0x0A0002u}, 1},
      {"30 codes list 24", 1, codes(30), 24},
      {"empty", 1, {}, 0},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(stock_length(k.volume, k.stock), k.length);
  }
}

// The list is cut to 24 codes before the first row is limited to length - 8, and never below 0: 30
// codes with first row 20 give 24 - 8 = 16, while 5 codes give 0. The cursor is limited to the
// last row of the list, so 40 becomes 4 or 23.
TEST(ShopBuy, EntryShowsEightRowsAndKeepsTheFirstRowInsideTheList) {
  for (const auto& [n, first, expected] : {std::tuple{5, 3, 0}, std::tuple{30, 20, 16}, std::tuple{30, 4, 4}}) {
    SCOPED_TRACE(n);
    BuyRig b(codes(std::size_t(n)));
    b.t.rig.list().first_row = std::int16_t(first);
    b.t.rig.list().cursor_row = 40;
    b.step();
    EXPECT_EQ(b.t.rig.list().first_row, expected);
    EXPECT_EQ(b.t.rig.list().rows_shown, 8);
    EXPECT_EQ(b.t.rig.list().width, 18);
    EXPECT_EQ(b.t.rig.list().item_count, std::min(n, 24));
    EXPECT_EQ(b.t.rig.list().cursor_row, std::min(n, 24) - 1);
  }
}

// The rows' names and prices are kept between frames: a draw after the list scrolls, or
// after the stock changes under the same rows, shows the rows it now lists.
TEST(ShopBuy, TheRowsDrawnFollowTheListWhenItScrollsOrItsStockChanges) {
  BuyRig b(codes(12));
  b.t.rig.list().cursor_row = 0;
  b.step();
  // Finds a price by its cell, x 187 and 20 units per row from y 112, and gives "?" when nothing
  // was drawn there.
  const auto price_at = [&](std::int32_t row) -> std::string {
    for (const SprRecord& r : b.c().layers.plain[16].records)
      if (r.text && r.x == 187 && r.y == float(112 + 20 * row)) return std::string(r.text->begin(), r.text->end());
    return "?";
  };
  const auto draw = [&] {
    // price_at returns the first match, so records of an earlier draw have to go or they would
    // hide the new ones.
    b.c().layers.plain[16].records.clear();
    shop_buy_draw(*b.t.rig.state, b.t.rig.next());
  };
  const auto first_name = [&] {
    const Bytes& names = b.c().layers.texts[6];
    // Reads only the start of the shared name buffer, which is row 0's name; the min keeps the
    // range inside a shorter buffer.
    return std::string(names.begin(), names.begin() + std::min<std::ptrdiff_t>(16, std::ssize(names)));
  };
  draw();
  EXPECT_EQ(price_at(0), "    100GP");
  EXPECT_EQ(first_name().substr(0, 5), "c10i0");
  draw();  // the same rows again
  EXPECT_EQ(price_at(7), "    107GP");
  b.t.rig.list().first_row = 3;
  draw();
  EXPECT_EQ(price_at(0), "    103GP");
  EXPECT_EQ(first_name().substr(0, 5), "c10i3");
  // With first_row at 3, row 0 shows index 3 of the stock. Replacing that code in place changes
  // neither the scroll position nor the length, so names and prices kept by row position alone
  // would go stale here. Item 20 costs 100 + 20.
  b.t.rig.state->personal.menu_texts.shop.item_stock[0][3] = 0x0A0000u | 20;
  draw();
  EXPECT_EQ(price_at(0), "    120GP");
  EXPECT_EQ(first_name().substr(0, 6), "c10i20");
}

// Left adds ten and right takes ten, up and down move by one, and the result stays between 1 and
// the maximum: 37 goes left to 40, 10 goes right to 1. Up wins when both up and down are held, so
// 5 becomes 6. The sound plays only when the count really changes.
TEST(ShopCount, TheCountWindowStepsInsideItsBounds) {
  struct Case {
    std::int16_t count, maximum;
    std::uint32_t repeat;
    std::int16_t expected;
    bool sound;
  } kCases[] = {
      {37, 40, kRight, 27, true}, {37, 40, kLeft, 40, true},  {40, 40, kUp, 40, false}, {40, 40, kLeft, 40, false},
      {1, 40, kRight, 1, false},  {15, 40, kRight, 5, true},  {10, 40, kRight, 1, true}, {1, 40, kDown, 1, false},
      {2, 40, kDown, 1, true},    {5, 40, kUp | kDown, 6, true}, {3, 3, 0, 3, false},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(::testing::PrintToString(std::make_tuple(k.count, k.maximum, k.repeat)));
    TownRig t(kBuy);
    t.rig.next(0, k.repeat);
    t.c().sub_counter = k.count;
    count_step(*t.rig.state, t.rig.frame, k.maximum);
    EXPECT_EQ(t.c().sub_counter, k.expected);
    EXPECT_EQ(t.rig.sounds(), k.sound ? std::vector<std::int32_t>{17} : std::vector<std::int32_t>{});
  }
}

// Follows one purchase through the phases: 2 is the count window, 3 the wait before the question,
// 4 the question, 5 the wait after the answer, and 0 the list again.
TEST(ShopBuy, APurchaseTakesTheMoneyAndPutsTheItemsInTheBag) {
  BuyRig b(codes(5));
  b.t.rig.list().cursor_row = 2;  // item (10, 2) at 102
  b.step();
  b.step(b.t.rig.confirm());
  EXPECT_EQ(b.c().step, 2);
  EXPECT_EQ(b.c().levels.menu_shown, 2);
  EXPECT_EQ(b.c().sub_counter, 1);
  b.step(0, kUp);
  b.step(b.t.rig.confirm());
  EXPECT_EQ(b.c().step, 3);
  // Phase 3 moves on to the question in the frame after window_state is put at 0.
  b.c().window_state = 0;
  b.step();
  EXPECT_EQ(b.c().step, 4);
  EXPECT_EQ(b.t.box_line(0), "Buy 2 #Gc10i2 for 204GP?");
  EXPECT_EQ(b.t.rig.list().display, 11);
  b.step(b.t.rig.confirm());  // row 0: yes
  EXPECT_EQ(b.t.money(), 5000u - 204u);
  EXPECT_EQ(it::count(b.t.rig.save(), 0, 10, 2), 2);
  EXPECT_EQ(b.c().step, 5);
  b.c().window_state = 0;
  b.step();
  EXPECT_EQ(b.c().step, 0);
  // The question used cursor_row for its answer, so this checks that the row bought from is put
  // back afterwards.
  EXPECT_EQ(b.t.rig.list().cursor_row, 2);
}

// Runs one purchase of the row under the cursor, count 1, answered yes; phase 5 is next.
void buy_one(BuyRig& b) {
  b.step();
  b.step(b.t.rig.confirm());
  b.step(b.t.rig.confirm());
  // A failed ASSERT leaves only this helper; the calling test goes on with its own checks.
  ASSERT_EQ(b.c().step, 3);
  b.c().window_state = 0;
  b.step();
  ASSERT_EQ(b.c().step, 4);
  b.step(b.t.rig.confirm());
  ASSERT_EQ(b.c().step, 5);
}

// The town's order names only kind 10: a purchase of another kind goes in, and what the
// bag held of kinds the order lacks stays.
TEST(ShopBuy, APurchaseOfAKindTheOrderLacksKeepsTheBag) {
  BuyRig b({0x0B0003u});
  b.t.item(11, 3, 70);
  // The arguments are slot, id, kind, count, whereas item() and it::count() take the kind before
  // the id.
  b.t.bag_slot(0, 1, 13, 4);
  b.t.bag_slot(1, 9, 11, 2);
  b.t.bag_slot(2, 6, 10, 1);
  buy_one(b);
  const SaveData& save = b.t.rig.save();
  EXPECT_EQ(b.t.money(), 5000u - 70u);
  EXPECT_EQ(it::count(save, 0, 11, 3), 1);
  EXPECT_EQ(it::count(save, 0, 11, 9), 2);
  EXPECT_EQ(it::count(save, 0, 13, 1), 4);
  EXPECT_EQ(it::count(save, 0, 10, 6), 1);
}

// An item the bag finds no place for (a key item past the counters, from a damaged
// stock) takes no money, moves nothing and says the bag is full once the list is back.
TEST(ShopBuy, AnItemTheBagCannotTakeCostsNothingAndSaysTheBagIsFull) {
  BuyRig b({0x0F7850u});  // key item 30800
  b.t.item(15, 30800, 60);
  b.t.bag_slot(0, 1, 13, 4);
  // A copy of the whole save, so the comparison below catches a change to any byte, not just to
  // the money or the bag.
  const SaveData before = b.t.rig.save();
  buy_one(b);
  EXPECT_TRUE(std::ranges::equal(b.t.rig.save().bytes(), before.bytes()));
  b.c().window_state = 0;
  b.step();
  // Phase 5 leads to 10 instead of back to 0 when the purchase failed, and the frame after that
  // puts up the message.
  ASSERT_EQ(b.c().step, 10);
  b.step();
  EXPECT_EQ(b.c().step, 11);
  EXPECT_EQ(b.t.box_line(0), "room0");
  EXPECT_EQ(b.t.box_line(1), "room1");
}

TEST(ShopBuy, NoAndCancelBuyNothing) {
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel);
    BuyRig b(codes(5));
    b.step();
    b.step(b.t.rig.confirm());
    b.step(b.t.rig.confirm());
    b.c().window_state = 0;
    b.step();
    // Row 1 is the no answer. It has to be set after the question is up, because the same field
    // was the list's cursor until then.
    b.t.rig.list().cursor_row = 1;
    const SaveData before = b.t.rig.save();
    b.step(cancel ? b.t.rig.cancel() : b.t.rig.confirm());
    EXPECT_TRUE(std::ranges::equal(b.t.rig.save().bytes(), before.bytes()));
    EXPECT_EQ(b.c().step, 5);
  }
}

// The item under the cursor costs 100, so 50 is refused for money with refusal 2. Forty slots of
// kind 11 leave no place for a kind 10 item, which gives 3. With 99 held the count opens at 0, the
// total is 0 and passes even with no money, and the refusal is 4.
TEST(ShopBuy, TheRefusalsComeInTheirOrderAndTheListReturnsNineFramesAfterTheAnswer) {
  struct Case {
    const char* name;
    std::uint32_t money;
    bool bag_full;
    std::uint8_t held;
    std::int32_t refusal;
    std::string first_line, second_line;
  } kCases[] = {
      {"no money says only its first text", 50, false, 0, 2, "money0", ""},
      {"no room for a new item", 5000, true, 0, 3, "room0", "room1"},
      {"99 held: count 0, money passes", 0, false, 99, 4, "full0", "full1"},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    BuyRig b(codes(5));
    b.t.set_money(k.money);
    if (k.bag_full)
      for (std::size_t s = 0; s < 40; ++s) b.t.bag_slot(s, std::int16_t(s), 11, 1);
    if (k.held) b.t.bag_slot(0, 0, 10, k.held);
    b.step();
    b.step(b.t.rig.confirm());
    EXPECT_EQ(b.c().sub_counter, k.held == 99 ? 0 : 1);
    b.step(b.t.rig.confirm());
    ASSERT_EQ(b.c().step, 10);
    EXPECT_EQ(b.c().shop_words.refusal, k.refusal);
    b.c().window_state = 0;
    b.step();
    EXPECT_EQ(b.c().step, 11);
    EXPECT_EQ(b.t.box_line(0), k.first_line);
    EXPECT_EQ(b.t.box_line(1), k.second_line);
    // Answer the box, then count the pause.
    int frames = 0;
    // Repeats confirm until the box is answered; the limit makes a stuck box fail the assertion
    // below instead of hanging the test.
    while (b.c().step == 11 && frames < 200) {
      b.step(b.t.rig.confirm());
      ++frames;
    }
    ASSERT_EQ(b.c().step, 12);
    int pause = 0;
    while (b.c().step == 12 && pause < 20) {
      b.step();
      ++pause;
    }
    EXPECT_EQ(pause, 9);
    EXPECT_EQ(b.c().step, 0);
  }
}

TEST(ShopBuy, MoneyAboveTheCapEndsAtTheCapAfterAPurchase) {
  BuyRig b(codes(5));
  // Taking 100 from this still leaves far more than the cap, so the purchase ends by cutting the
  // money down to it.
  b.t.set_money(0xFFFFFFF0u);
  b.step();
  b.step(b.t.rig.confirm());
  b.step(b.t.rig.confirm());
  b.c().window_state = 0;
  b.step();
  b.step(b.t.rig.confirm());
  EXPECT_EQ(b.t.money(), kMoneyCap);
}

// A sale halves the unit price before multiplying: 101 / 2 is 50, and 3 x 50 is 150, where halving
// the total of 303 would give 151. money_after limits both ends, so 10 - 20 gives 0 rather than
// wrapping, and an amount already above the cap comes down even when money is taken away.
TEST(ShopMoney, TotalsAndCreditsAreCapped) {
  EXPECT_EQ(sale_credit(101, 3), 150u);
  EXPECT_EQ(purchase_total(101, 3), 303u);
  EXPECT_EQ(purchase_total(2000000, 99), kMoneyCap);
  EXPECT_EQ(money_after(9999990, 50), kMoneyCap);
  EXPECT_EQ(money_after(0xFFFFFFFFu, -10), kMoneyCap);
  EXPECT_EQ(money_after(10, -20), 0u);
}

// A sell menu over a bag of one item (10, 1) priced 101.
struct SellRig {
  TownRig t{kSell};
  SellRig(std::uint8_t count, std::uint32_t money) {
    t.item(10, 1, 101);
    t.bag_slot(0, 1, 10, count);
    t.set_money(money);
    t.rig.state->personal.text_set.item_pages = {10, -2, 11, 12, 13};
    t.rig.list().rows_shown = 8;
  }
  void step(std::uint32_t pressed = 0, std::uint32_t repeat = 0) { last = t.rig.step(shop_sell_update, pressed, repeat); }
  std::optional<MenuStep> last;
  // Up to the question and yes to it.
  void sell(std::int32_t ups) {
    // The count opens at 1, so the sale is of ups + 1 items, as long as the stack holds that many.
    step();
    step(t.rig.confirm());
    for (int i = 0; i < ups; ++i) step(0, kUp);
    step(t.rig.confirm());
    t.c().window_state = 0;
    step();
    step(t.rig.confirm());
  }
};

TEST(ShopSell, ThreeAt101Credit150AndLeaveTheBag) {
  SellRig s(3, 1000);
  s.sell(2);
  EXPECT_EQ(s.t.money(), 1150u);
  EXPECT_EQ(it::count(s.t.rig.save(), 0, 10, 1), 0);
  // Selling the whole stack leaves 0xFF in this byte of the slot, which a count of 0 alone would
  // not show.
  EXPECT_EQ(s.t.rig.save().u8_at(48 + 2), 0xFF);
}

// A damaged bag holding (10, 1) twice, three in slot 0 and ten in slot 2, with another
// page's item between them: the sale takes what it pays for from the stack the cursor is on.
TEST(ShopSell, ASaleTakesItsCountFromTheStackUnderTheCursor) {
  struct Slots {
    std::uint8_t first, other, second;
  };
  // Each unit credits 50 and the count is ups + 1. The second stack with 3 ups sells 4: the money
  // goes from 1000 to 1200 and ten items become 6.
  struct Case {
    const char* name;
    int downs, ups;
    std::uint32_t money;
    Slots want;
  } kCases[] = {
      {"the first stack whole", 0, 2, 1150, {0, 1, 10}},
      {"part of the first stack", 0, 1, 1100, {1, 1, 10}},
      {"the second stack whole leaves the first", 1, 9, 1500, {3, 1, 0}},
      {"part of the second stack", 1, 3, 1200, {3, 1, 6}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SellRig s(3, 1000);
    s.t.item(11, 2, 40);
    s.t.bag_slot(1, 2, 11, 1);
    s.t.bag_slot(2, 1, 10, 10);
    s.step();
    // One press down reaches slot 2, because slot 1 holds an item of another page and is not a row
    // here.
    for (int i = 0; i < c.downs; ++i) s.step(0, kDown);
    s.step(s.t.rig.confirm());
    for (int i = 0; i < c.ups; ++i) s.step(0, kUp);
    s.step(s.t.rig.confirm());
    s.t.c().window_state = 0;
    s.step();
    s.step(s.t.rig.confirm());
    EXPECT_EQ(s.t.money(), c.money);
    EXPECT_EQ(s.t.bag_count(0), c.want.first);
    EXPECT_EQ(s.t.bag_count(1), c.want.other);
    EXPECT_EQ(s.t.bag_count(2), c.want.second);
  }
}

// Two at 50 each make the 100 in the question. Adding that to 9999990 would pass the cap, so the
// money stops there.
TEST(ShopSell, TheQuestionShowsTheHalvedTotalAndASaleNeverPassesTheCap) {
  SellRig s(2, 9999990);
  s.step();
  s.step(s.t.rig.confirm());
  s.step(0, kUp);
  s.step(s.t.rig.confirm());
  s.t.c().window_state = 0;
  s.step();
  EXPECT_EQ(s.t.box_line(0), "Sell 2 #Gc10i1 for 100GP?");
  s.step(s.t.rig.confirm());
  EXPECT_EQ(s.t.money(), kMoneyCap);
}

TEST(ShopSell, TheCountStopsAtWhatTheEntryHolds) {
  SellRig s(4, 0);
  s.step();
  s.step(s.t.rig.confirm());
  for (int i = 0; i < 6; ++i) s.step(0, kUp);
  // Six presses from 1 would reach 7, but the stack holds 4.
  EXPECT_EQ(s.t.c().sub_counter, 4);
  s.step(s.t.rig.cancel());
  EXPECT_EQ(s.t.c().step, 1);
  EXPECT_EQ(s.t.c().levels.menu_shown, 1);
}

// Byte 0 of the payload is 4 for both menus and byte 1 tells them apart: 0 from the buy list, 1
// from the sell list.
TEST(ShopLeave, CancelInTheListsHandsOnTheExitWithTheMenusFlag) {
  BuyRig b(codes(3));
  b.step();
  b.step(b.t.rig.cancel());
  ASSERT_TRUE(b.last);
  EXPECT_EQ(b.last->payload[0], 4);
  EXPECT_EQ(b.last->payload[1], 0);
  SellRig s(1, 0);
  s.step();
  s.step(s.t.rig.cancel());
  ASSERT_TRUE(s.last);
  EXPECT_EQ(s.last->payload[0], 4);
  EXPECT_EQ(s.last->payload[1], 1);
  // The exit goes back to the parent and drops the pause flag.
  s.t.c().hold = 1;
  s.t.rig.list().parent = kParent;
  s.t.rig.next();
  // Takes the step that cancel returned; last still holds it because only the rig's step call
  // overwrites it.
  EXPECT_FALSE(shop_resume(*s.t.rig.state, s.t.rig.frame, *s.last));
  EXPECT_EQ(s.t.c().requested, kParent);
  EXPECT_EQ(s.t.c().hold, 0);
  EXPECT_EQ(s.t.c().cover_state, 3);
}

// Kind 1 opens menu 64 with the full code, kind and id, as the selected item. The same button on a
// kind 10 item must not request that menu.
TEST(ShopDetail, TriangleOnEquipmentOpensTheDetailView) {
  BuyRig b({0x00010003u, 0x0A0001u});
  b.step();
  b.step(0x10);
  EXPECT_EQ(b.c().requested, 64);
  EXPECT_EQ(b.c().item_words.selected_item, 0x00010003u);
  BuyRig i({0x0A0001u});
  i.step();
  i.step(0x10);
  EXPECT_NE(i.c().requested, 64);
}

TEST(ShopTexts, ShortHelpTablesStopTheProcess) {
  struct Case {
    const char* name;
    void (*shorten)(FieldUi&);
  } kCases[] = {
      {"buy help", [](FieldUi& f) { f.buy_help.resize(4); }},
      {"sell help", [](FieldUi& f) { f.sell_help.resize(1); }},
      {"category order", [](FieldUi& f) { f.category_order.resize(14); }},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    FieldUi f = testing::small_fieldui();
    k.shorten(f);
    // EXPECT_DEATH runs the call in a child process, so the test itself goes on to the next case;
    // the text is matched against what the child writes to stderr.
    EXPECT_DEATH(shop_texts(f), "FieldUi group: ");
  }
  FieldUi f = testing::small_fieldui();
  // Four page entries are too few, but unlike the tables above this does not stop the process: all
  // five storage pages become -1.
  f.pl_item_pages = {1, 2, 3, 4};
  EXPECT_EQ(shop_texts(f).storage_pages, (std::array<std::int32_t, 5>{-1, -1, -1, -1, -1}));
  EXPECT_EQ(shop_texts(testing::small_fieldui()).storage_pages, (std::array<std::int32_t, 5>{-1, -2, 11, 12, 15}));
}

}  // namespace shop_test
}  // namespace tovel::fieldui
