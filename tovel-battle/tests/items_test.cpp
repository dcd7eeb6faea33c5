/*
 * Drives the item lists of a save image and reads the results back from their byte offsets.
 * Adding, removing and counting work on slots of four bytes, sorted by a category order, except
 * the player's category 15, which is kept as one counter byte per id. A random run holds the
 * adding code against the event code's own. Later tests cover the tables for prices, limits, gifts
 * and kind codes, and then the restock, which joins them: it sells surplus by price, buys defaults
 * and moves each member's gold.
 */
#include "tovel/battle/items.h"

#include <functional>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "tovel/event/state.h"

namespace tovel::battle::items {
namespace {

using tovel::items::Slot;

// A save image whose every list and the item box are cleared.
SaveData blank_save() {
  // The slots are then written as Slot{}, so emptiness rests on the list code's own value and not
  // on zero bytes.
  SaveData save = SaveData::zeroed();
  // Characters 0 to 30 have a list, which is why the result is dereferenced unchecked; 31 is the
  // first without one.
  for (int c = 0; c <= 30; ++c) {
    const auto list = *tovel::items::character_list(c);
    for (std::size_t j = 0; j < list.capacity; ++j) tovel::items::write_slot(save, list.offset + 4 * j, Slot{});
  }
  const auto box = tovel::items::item_box();
  for (std::size_t j = 0; j < box.capacity; ++j) tovel::items::write_slot(save, box.offset + 4 * j, Slot{});
  return save;
}

std::vector<std::uint8_t> image(const SaveData& save) { return {save.bytes().begin(), save.bytes().end()}; }

Slot entry(const SaveData& save, int character, std::size_t j) {
  return tovel::items::read_slot(save, tovel::items::character_list(character)->offset + 4 * j);
}

std::vector<Slot> list_of(const SaveData& save, int character) {
  std::vector<Slot> out;
  // Only empty slots at the end are cut afterwards. A hole further forward stays in the result,
  // which the removal test relies on.
  for (std::size_t j = 0; j < 40; ++j) out.push_back(entry(save, character, j));
  while (!out.empty() && out.back() == Slot{}) out.pop_back();
  return out;
}

const CategoryOrder kOrder = [] {
  CategoryOrder o{};
  std::copy(tovel::items::kKindOrder.begin(), tovel::items::kKindOrder.end(), o.begin());
  return o;
}();

// A list is sorted by the category's place in the order, then by id. A category without a place,
// or an id at or past its category's bound, goes behind the sorted ones: with a bound of 24, id 23
// is sorted and id 24 follows.
TEST(Items, AddingKeepsTheListSortedAndCapped) {
  struct Add {
    int character;
    // An Add gives category before id, a Slot gives id before category: adding {2, 10, 3, 2} puts
    // {3, 10, 2} into character 2's list.
    std::int16_t category, id, amount;
  };
  struct Case {
    const char* name;
    std::vector<Add> adds;
    std::vector<Slot> want;
  } kCases[] = {
      {"categories in the order, ids ascending",
       {{2, 0, 7, 1}, {2, 10, 3, 2}, {2, 13, 1, 1}, {2, 10, 1, 5}, {2, 6, 4, 1}},
       {{1, 10, 5}, {3, 10, 2}, {1, 13, 1}, {7, 0, 1}, {4, 6, 1}}},
      {"a held item raises its count", {{2, 10, 3, 2}, {2, 10, 3, 40}}, {{3, 10, 42}}},
      {"the count stops at 99", {{2, 10, 3, 60}, {2, 10, 3, 60}}, {{3, 10, 99}}},
      {"exactly 99", {{2, 10, 3, 98}, {2, 10, 3, 1}}, {{3, 10, 99}}},
      {"an id at its category's bound follows the ordered ones", {{2, 10, 24, 1}, {2, 10, 23, 1}}, {{23, 10, 1}, {24, 10, 1}}},
      {"a category without a place follows the ordered ones", {{5, 15, 2, 1}, {5, 11, 0, 1}}, {{0, 11, 1}, {2, 15, 1}}},
      {"the player's key items go to the counters", {{0, 15, 2, 3}}, {}},
      {"a late character's own list", {{30, 9, 2, 1}}, {{2, 9, 1}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    SaveData save = blank_save();
    for (const Add& a : c.adds)
      EXPECT_EQ(add(save, kOrder, a.character, a.category, a.id, a.amount), Added::into_list);
    // Each row adds to one character only, so the first add names the list to read.
    EXPECT_EQ(list_of(save, c.adds[0].character), c.want);
  }
}

TEST(Items, AFullListTakesNothingNewButIsRebuilt) {
  SaveData save = blank_save();
  // 40 entries of body gear, the last slot an item of a category the order lacks.
  const auto base = tovel::items::character_list(4)->offset;
  for (std::size_t j = 0; j < 39; ++j) {
    // Written directly because add would sort: the ids fall from 60 at j = 0 to 22 at j = 38.
    tovel::items::write_slot(save, base + 4 * j, Slot{static_cast<std::int16_t>(60 - j), 7, 1});
  }
  tovel::items::write_slot(save, base + 4 * 39, Slot{5, 15, 1});
  // The new item is refused, yet the call still sorts what is there, as the ascending ids below
  // show.
  EXPECT_EQ(add(save, kOrder, 4, 10, 1, 1), Added::list_full);
  const std::vector<Slot> got = list_of(save, 4);
  ASSERT_EQ(got.size(), 40u);
  for (std::size_t j = 0; j < 39; ++j) EXPECT_EQ(got[j], (Slot{static_cast<std::int16_t>(22 + j), 7, 1}));
  EXPECT_EQ(got[39], (Slot{5, 15, 1}));
  EXPECT_EQ(count(save, 4, 10, 1), 0);
  EXPECT_EQ(free_slot(save, 4), -1);
  // With room it still raises a held item.
  EXPECT_EQ(add(save, kOrder, 4, 7, 22, 5), Added::into_list);
  // The slot held 1 and gains 5; raising a held item needs no free slot.
  EXPECT_EQ(count(save, 4, 7, 22), 6);
}

// Removal lowers the count or empties the slot, but does not close the gap: taking all five of
// 10/3 leaves slot 0 empty and 10/4 in slot 1.
TEST(Items, RemovingReducesOrClears) {
  struct Case {
    const char* name;
    std::int16_t amount;
    std::vector<Slot> want;
  } kCases[] = {
      {"less than held", 2, {{3, 10, 3}, {4, 10, 1}}},
      {"exactly held", 5, {{}, {4, 10, 1}}},
      {"more than held", 9, {{}, {4, 10, 1}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    SaveData save = blank_save();
    EXPECT_EQ(add(save, kOrder, 1, 10, 3, 5), Added::into_list);
    EXPECT_EQ(add(save, kOrder, 1, 10, 4, 1), Added::into_list);
    remove(save, 1, 10, 3, c.amount);
    // Item 10/9 is not held, so this call must change nothing.
    remove(save, 1, 10, 9, 1);
    EXPECT_EQ(list_of(save, 1), c.want);
    EXPECT_EQ(entry(save, 1, 0) == Slot{}, c.want[0] == Slot{});
  }
}

TEST(Items, KeyItemCountersAndInvalidCharacters) {
  SaveData save = blank_save();
  EXPECT_EQ(add(save, kOrder, 0, 15, 7, 60), Added::into_list);
  EXPECT_EQ(add(save, kOrder, 0, 15, 7, 60), Added::into_list);
  EXPECT_EQ(count(save, 0, 15, 7), 99);
  // Id 7 has its byte at 3324 + 7 = 3331. The counter stops at 99 on the second 60, falls to 59
  // after 40 are taken, and stops at 0 when 100 more are.
  EXPECT_EQ(save.u8_at(3324 + 7), 99);
  remove(save, 0, 15, 7, 40);
  EXPECT_EQ(count(save, 0, 15, 7), 59);
  remove(save, 0, 15, 7, 100);
  EXPECT_EQ(count(save, 0, 15, 7), 0);
  // The last counter, and one past it.
  EXPECT_EQ(add(save, kOrder, 0, 15, 30771, 4), Added::into_list);
  // 3324 + 30771 = 34095 is the last counter byte; id 30772 would be the byte after it.
  EXPECT_EQ(save.u8_at(34095), 4);
  const SaveData before = save;
  struct Case {
    const char* name;
    int character;
    std::int16_t category, id;
  } kCases[] = {{"a counter past 34095", 0, 15, 30772},
                {"a negative id", 0, 15, -3},
                {"character -1", -1, 10, 3},
                {"character 31", 31, 10, 3}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(count(save, c.character, c.category, c.id), 0);
    EXPECT_EQ(add(save, kOrder, c.character, c.category, c.id, 5), Added::list_full);
    remove(save, c.character, c.category, c.id, 5);
    // The whole image is compared, because a bad id or character must not write anywhere: id -3
    // would otherwise fall on byte 3321, in front of the counters.
    EXPECT_EQ(image(save), image(before));
  }
  EXPECT_EQ(free_slot(save, -1), -1);
  EXPECT_EQ(free_slot(save, 31), -1);
  // The player's list is still empty, since the counters take no slot in it.
  EXPECT_EQ(free_slot(save, 0), 0);
  // Another character's category 15 is an ordinary list entry, kept after the order's.
  EXPECT_EQ(add(save, kOrder, 1, 15, 7, 1), Added::into_list);
  EXPECT_EQ(count(save, 1, 15, 7), 1);
}

TEST(Items, TheItemBoxAndPackedEntries) {
  SaveData save = blank_save();
  EXPECT_EQ(stock_add(save, kOrder, 0, 3, 2), Added::into_list);
  EXPECT_EQ(stock_add(save, kOrder, 10, 3, 2), Added::into_list);
  EXPECT_EQ(stock_count(save, 10, 3), 2);
  EXPECT_EQ(stock_free_slot(save), 2);
  // Category 10 was added second but stands first, as the box is sorted by the same order as the
  // lists.
  EXPECT_EQ(tovel::items::read_slot(save, 2928), (Slot{3, 10, 2}));
  stock_remove(save, 10, 3, 1);
  EXPECT_EQ(stock_count(save, 10, 3), 1);
  // In a packed entry the id is the low 16 bits, the category the next byte and the amount the top
  // byte, so 0x01060000 | 98 reads back as {98, 6, 1}. The 99 entries fill the box.
  for (std::size_t j = 0; j < 99; ++j) put_entry(save, 2928 + 4 * j, 0x01060000u | static_cast<std::uint32_t>(j));
  EXPECT_EQ(stock_free_slot(save), -1);
  EXPECT_EQ(tovel::items::read_slot(save, 2928 + 4 * 98), (Slot{98, 6, 1}));
  put_entry(save, 48, 0x6308FFFEu);
  // The low half 0xFFFE is read as signed, giving id -2; 0x08 is category 8 and 0x63 is 99.
  EXPECT_EQ(entry(save, 0, 0), (Slot{-2, 8, 99}));
}

TEST(Items, BothCallersRepackAlike) {
  // A fixed seed, with plain remainders in place of library distributions, gives the same run on
  // every platform.
  std::mt19937 rng(72);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    SaveData a = blank_save();
    // The event code knows the characters up to 20; from 21 on only this one keeps lists.
    const auto member = static_cast<std::int16_t>(static_cast<int>(rng() % 23) - 2);
    // The image is carried from step to step, so later adds meet lists that are already partly
    // filled.
    for (int step = 0; step < 30; ++step) {
      auto kind = static_cast<std::int16_t>(rng() % 16);
      // The key items are counted by both, but the event code knows fewer of them.
      const auto id = static_cast<std::int16_t>(rng() % (kind == 15 ? 320 : 100));
      // The range is -10 to 119, which takes in negative amounts, 0 and more than 99. The cast to
      // int comes before the subtraction, as unsigned arithmetic would wrap.
      const auto amount = static_cast<std::int16_t>(static_cast<int>(rng() % 130) - 10);
      // Both callers start a step from the same bytes, so a difference belongs to this one add,
      // whose values are printed.
      SaveData b = a;
      event::state::add_item(a, member, kind, id, amount);
      (void)add(b, kOrder, member, kind, id, amount);
      ASSERT_EQ(image(a), image(b)) << member << " " << kind << " " << id << " " << amount;
    }
  }
}

ItemTables priced() {
  ItemTables t;
  t.volume = 1;
  t.order = kOrder;
  t.prices[10] = {100, 10, 10, 30, 40, 50, 60};
  t.prices[11] = {5, 7};
  t.prices[0] = {1000};
  t.f_limit = std::vector<std::int16_t>(16, 0);
  // Each limit is three times its index, so a result tells which index was read.
  for (std::size_t i = 0; i < t.f_limit.size(); ++i) t.f_limit[i] = static_cast<std::int16_t>(i * 3);
  fieldui::GiftWants wants{};
  // Unused places get id -1 and category 0xFF, so that only places 3 and 5 can match the lookups
  // below.
  for (ItemEntry& w : wants) w = {-1, 0xFF, 0};
  wants[3] = {4, 11, 0};
  wants[5] = {9, 0x80, 0};
  t.gift_wants = {wants};
  return t;
}

TEST(Items, PricesLimitsGiftsAndKindCodes) {
  const ItemTables t = priced();
  EXPECT_EQ(item_price(t, 10, 3), 30u);
  EXPECT_EQ(item_price(t, 10, 7), 0u) << "past the table";
  EXPECT_EQ(item_price(t, 10, -1), 0u);
  EXPECT_EQ(item_price(t, 16, 0), 0u);
  EXPECT_EQ(item_price(t, 0, 0), 1000u);
  // With 1 as second argument the index starts at 10, with 2 at 15. So 2 + 10 = 12 gives 36 and 0
  // + 15 = 15 gives 45, while 1 + 15 = 16 is past the 16 entries. -10 reads entry 0, whose value
  // happens to equal the 0 given for a bad index.
  EXPECT_EQ(f_limit_for(t, 2, 1), 36);
  EXPECT_EQ(f_limit_for(t, 0, 2), 45);
  EXPECT_EQ(f_limit_for(t, 1, 2), 0) << "past the table";
  EXPECT_EQ(f_limit_for(t, -10, 1), 0);
  EXPECT_EQ(f_limit_for(t, -11, 1), 0) << "a negative index";
  EXPECT_EQ(item_grid_match(t, 1, 11, 4), 1);
  // The stored category byte 0x80 is matched by the signed -128, and the answer is then -255, not
  // 1.
  EXPECT_EQ(item_grid_match(t, 1, -128, 9), -255);
  EXPECT_EQ(item_grid_match(t, 1, 11, 5), 0);
  // The table has one row and it serves character 1, so character 2 is past it and character 0 has
  // none before it.
  EXPECT_EQ(item_grid_match(t, 2, 11, 4), 0) << "no row";
  EXPECT_EQ(item_grid_match(t, 0, 11, 4), 0);
  ItemTables first = t;
  first.volume = 0;
  // In volume 0 the answer does not come from the table: 14/10 matches without being listed, and
  // the listed 11/4 does not.
  EXPECT_EQ(item_grid_match(first, 1, 14, 10), 1);
  EXPECT_EQ(item_grid_match(first, 1, 11, 4), 0);
  struct Code {
    std::int32_t code;
    // Fields ending in 0 are for volume 0, those ending in 1 for a later volume. Code 65 gives 65
    // - 30 = 35 in both, but 120 gives 90 in volume 0 and 53 later. Codes 66 and 145 share group
    // 36, yet only 66 is gear, so the group cannot replace the code in that question.
    std::int32_t group0, group1;
    bool equipment0, equipment1, gear0, gear1;
  } kCodes[] = {
      {30, 0, 0, true, true, true, true},        {65, 35, 35, true, true, true, true},
      {66, 36, 36, false, false, true, true},    {79, 49, 49, false, false, true, true},
      {80, 50, 50, false, false, false, false},  {145, 36, 36, false, false, false, false},
      {153, 44, 44, false, false, false, false}, {120, 90, 53, false, true, false, true},
      {121, 91, 52, false, true, false, true},   {180, 150, 49, false, true, false, true},
      {181, 151, 48, false, true, false, true},  {182, 152, 50, false, true, false, true},
      {183, 153, 51, false, true, false, true},  {29, -1, -1, false, false, false, false},
  };
  for (const auto& c : kCodes) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(kind_group(0, c.code), c.group0);
    EXPECT_EQ(kind_group(2, c.code), c.group1);
    EXPECT_EQ(is_equipment_kind(0, c.code), c.equipment0);
    EXPECT_EQ(is_equipment_kind(1, c.code), c.equipment1);
    EXPECT_EQ(is_gear_kind(0, c.code), c.gear0);
    EXPECT_EQ(is_gear_kind(3, c.code), c.gear1);
  }
}

TEST(Items, CategoryOrderTakesFifteenPairs) {
  const std::vector<fieldui::CategoryRows> rows{{10, 24}, {13, 3}};
  const CategoryOrder o = category_order(rows);
  EXPECT_EQ(o[1], (KindOrder{13, 3}));
  // Places the rows do not reach stay {0, 0}.
  EXPECT_EQ(o[2], (KindOrder{0, 0}));
  // Of these 20 rows only the first 15 are taken; the others must not be written past the order's
  // end.
  std::vector<fieldui::CategoryRows> long_rows(20, {1, 2});
  EXPECT_EQ(category_order(long_rows)[14], (KindOrder{1, 2}));
}

TEST(Items, ADamagedCategoryOrderIsTheTablesError) {
  const std::vector<fieldui::CategoryRows> good(tovel::items::kKindOrder.size(), {10, 24});
  struct Case {
    const char* name;
    std::function<void(std::vector<fieldui::CategoryRows>&)> damage;
    // An empty text means the rows are accepted; otherwise the whole message must match, with the
    // pair counted from 0.
    std::string error;
  } kCases[] = {
      {"whole", [](auto&) {}, ""},
      {"fourteen pairs", [](auto& r) { r.resize(14); },
       "the field UI table's category order has 14 entries, 15 wanted"},
      {"none", [](auto& r) { r.clear(); }, "the field UI table's category order has 0 entries, 15 wanted"},
      {"a limit of 0", [](auto& r) { r[3] = {11, 0}; },
       "the field UI table's category order keeps no id of kind 11 (pair 3, limit 0)"},
      {"a negative limit in the last pair", [](auto& r) { r[14] = {9, -4}; },
       "the field UI table's category order keeps no id of kind 9 (pair 14, limit -4)"},
      {"a sixteenth pair is not read", [](auto& r) { r.push_back({2, 0}); }, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<fieldui::CategoryRows> rows = good;
    c.damage(rows);
    const auto order = checked_category_order(rows);
    if (c.error.empty()) {
      // Asserted first because the next line dereferences the result.
      ASSERT_TRUE(order) << order.error();
      EXPECT_EQ(*order, category_order(rows));
    } else {
      ASSERT_FALSE(order);
      EXPECT_EQ(order.error(), c.error);
    }
  }
}

// Battle records are 220 bytes apart and hold the gold 20 bytes in: 29832 + 660 + 20 = 30512 for
// character 3.
constexpr std::size_t kGold3 = 29832 + 220 * 3 + 20;

TEST(Items, MembersSellTheirSurplusBeforeBuyingTheirDefaults) {
  ItemTables t = priced();
  t.prices[11] = std::vector<std::uint32_t>(30, 8);
  t.prices[11][5] = 3;
  t.prices[11][6] = 3;
  t.prices[11][7] = 2;
  t.restock.resize(5);
  // Entries are id, category, amount. Those with category 0xFF or id -1 buy nothing, so the cost
  // is 4 * 10 + 1 * 3 = 43.
  t.restock[3] = {{2, 10, 4}, {0, 0xFF, 9}, {6, 11, 1}, {-1, 11, 0}};
  struct Case {
    const char* name;
    std::uint32_t gold, mask_b;
    // A sale pays half the total price, rounded down: three at 3 make 9 and pay 4. With 20 gold
    // the sales bring it to 29, less than the 43 due; the goods are still handed over and the gold
    // stops at 0.
    std::uint32_t want_gold;
    std::int32_t held_2, held_6;
  } kCases[] = {
      // Sold: two of 11/7 at 2 (2), then of the two at 3 the later, three of 11/6 (4), then
      // two of 11/5 (3). Bought: four of 10/2 at 10 and one 11/6 at 3.
      {"enough gold", 1000, 1u << 3, 1000 + 2 + 4 + 3 - 40 - 3, 4, 1},
      {"too little gold", 20, 1u << 3, 0, 4, 1},
      {"not in both masks", 1000, 1u << 2, 1000, 0, 3},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    SaveData save = blank_save();
    // The first mask has every bit set, so the bit in the second decides whether character 3 takes
    // part.
    save.set_u32(8736, 0xFFFFFFFFu);
    save.set_u32(8740, c.mask_b);
    save.set_u32(kGold3, c.gold);
    // 23 used entries: the protected 10/0 and 13/1, and 21 of category 11.
    EXPECT_EQ(add(save, t.order, 3, 10, 0, 1), Added::into_list);
    EXPECT_EQ(add(save, t.order, 3, 13, 1, 1), Added::into_list);
    // These 21 ids and the two protected items make 23 entries. Three are sold, which leaves 20
    // before anything is bought.
    for (std::int16_t id = 5; id < 26; ++id)
      EXPECT_EQ(add(save, t.order, 3, 11, id, id == 6 ? 3 : 2), Added::into_list);
    restock_members(save, t);
    EXPECT_EQ(save.u32_at(kGold3), c.want_gold);
    EXPECT_EQ(count(save, 3, 10, 2), c.held_2);
    EXPECT_EQ(count(save, 3, 11, 6), c.held_6);
    // The row outside the masks is left out here because it neither sells nor buys.
    if (c.mask_b != (1u << 2)) {
      EXPECT_EQ(count(save, 3, 11, 7), 0);
      EXPECT_EQ(count(save, 3, 11, 5), 0);
      EXPECT_EQ(count(save, 3, 11, 8), 2) << "the fourth cheapest stays";
      EXPECT_EQ(count(save, 3, 10, 0), 1);
      EXPECT_EQ(count(save, 3, 13, 1), 1);
    }
  }
}

TEST(Items, TheGoldIsCappedAndProtectedItemsAreKept) {
  ItemTables t = priced();
  t.prices[10] = std::vector<std::uint32_t>(30, 5'000'000);
  t.restock.resize(2);
  SaveData save = blank_save();
  // The value 2 is bit 1, for character 1.
  save.set_u32(8736, 2);
  save.set_u32(8740, 2);
  const std::size_t gold = 29832 + 220 + 20;
  save.set_u32(gold, 9'000'000);
  // 21 entries, the dearest of category 12 and 10/6 and 10/7 at 5,000,000 the cheapest;
  // character 1 keeps its gift 14/10.
  for (std::int16_t id : {0, 1, 2, 3, 4, 5, 18, 19, 20, 21, 22, 23})
    EXPECT_EQ(add(save, t.order, 1, 10, id, 1), Added::into_list);
  // Category 14 has no prices here, so this item counts as 0; it would be the first to go if it
  // could be sold.
  EXPECT_EQ(add(save, t.order, 1, 14, 10, 1), Added::into_list);
  EXPECT_EQ(add(save, t.order, 1, 13, 1, 1), Added::into_list);
  t.prices[12] = std::vector<std::uint32_t>(30, 6'000'000);
  for (std::int16_t id = 0; id < 5; ++id) EXPECT_EQ(add(save, t.order, 1, 12, id, 1), Added::into_list);
  EXPECT_EQ(add(save, t.order, 1, 10, 6, 1), Added::into_list);
  EXPECT_EQ(add(save, t.order, 1, 10, 7, 1), Added::into_list);
  restock_members(save, t);
  // The one entry above 20 is sold for 2,500,000, which would make 11,500,000 without the cap.
  EXPECT_EQ(save.u32_at(gold), 9'999'999u);
  EXPECT_EQ(count(save, 1, 10, 7), 0);
  EXPECT_EQ(count(save, 1, 10, 6), 1) << "the later of equal prices went first";
  EXPECT_EQ(count(save, 1, 14, 10), 1);
}

TEST(Items, RestockPassesCharactersWithoutARecordAndKeyItemsItCannotSell) {
  ItemTables t = priced();
  // Row n serves character n, so 23 rows reach up to character 22, who would be given a 10/2 if
  // not passed over.
  t.restock.assign(23, {{2, 10, 1}});
  // The player buys nothing back: a purchase would rebuild its list without the key item.
  t.restock[0] = {{2, 0xFF, 1}};
  SaveData save = blank_save();
  save.set_u32(8736, (1u << 22) | 1u);
  save.set_u32(8740, (1u << 22) | 1u);
  // Character 22 has a list but no battle record: its "gold" would lie at 36200.
  save.set_u32(36200, 77);
  // The player holds 21 entries, one of them a key item its list should not keep.
  const auto base = tovel::items::character_list(0)->offset;
  for (std::size_t j = 0; j < 20; ++j) {
    tovel::items::write_slot(save, base + 4 * j, Slot{static_cast<std::int16_t>(j), 11, 1});
  }
  // Written directly, because add would send the player's category 15 to the counters and leave
  // the list at 20 entries.
  tovel::items::write_slot(save, base + 4 * 20, Slot{3, 15, 1});
  restock_members(save, t);
  EXPECT_EQ(save.u32_at(36200), 77u);
  EXPECT_EQ(count(save, 22, 10, 2), 0);
  // The key item, the cheapest and last, cannot leave the list: it is passed over and the
  // next cheapest goes instead.
  EXPECT_EQ(tovel::items::read_slot(save, base + 4 * 20), (Slot{3, 15, 1}));
  // Price table 11 has two entries here, so ids 2 to 19 cost 0 like the key item. Among equals the
  // later goes first, which picks 11/19, and one sale is enough to leave 11/18 in place.
  EXPECT_EQ(count(save, 0, 11, 19), 0);
  EXPECT_EQ(count(save, 0, 11, 18), 1);
}

}  // namespace
}  // namespace tovel::battle::items
