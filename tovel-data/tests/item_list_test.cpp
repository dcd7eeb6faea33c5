#include "tovel/data/item_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "tovel/data/log.h"

namespace tovel::items {
namespace {

using Slots = std::vector<Slot>;

Slot item(std::int8_t kind, std::int16_t id, std::int8_t count) { return {id, kind, count}; }

void put(SaveData& save, const ItemList& list, const Slots& slots) {
  for (std::size_t j = 0; j < list.capacity; ++j) {
    write_slot(save, list.offset + kSlotSize * j, j < slots.size() ? slots[j] : kFreeSlot);
  }
}

// The list's slots up to its last used one.
Slots used_slots(const SaveData& save, const ItemList& list) {
  Slots out;
  for (std::size_t j = 0; j < list.capacity; ++j) out.push_back(read_slot(save, list.offset + kSlotSize * j));
  while (!out.empty() && out.back() == kFreeSlot) out.pop_back();
  return out;
}

// Forty items of kinds the order keeps, in an order it does not: weapons of job 0 by
// descending id.
Slots full_list() {
  Slots slots;
  for (int j = 0; j < 40; ++j) slots.push_back(item(0, static_cast<std::int16_t>(60 - j), 1));
  return slots;
}

Slots sorted(Slots slots) {
  std::ranges::sort(slots, [](const Slot& a, const Slot& b) { return a.id < b.id; });
  return slots;
}

// Warnings go to the console log for the test to read; the filter is installed once, as
// the game does.
void capture_warnings() {
  static const bool installed = [] {
    log::install(*log::Filter::parse("warn"));
    return true;
  }();
  (void)installed;
  (void)log::ConsoleLog::take();
}

TEST(ItemList, ListsLieWhereTheConsoleKeptThem) {
  struct Case {
    int character;
    std::optional<std::size_t> offset;
  } kCases[] = {
      {0, 48}, {3, 528}, {17, 2768}, {18, 34096}, {20, 34416}, {30, 36016}, {-1, std::nullopt}, {31, std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.character);
    const auto list = character_list(c.character);
    ASSERT_EQ(list.has_value(), c.offset.has_value());
    if (!list) continue;
    EXPECT_EQ(list->offset, *c.offset);
    EXPECT_EQ(list->capacity, 40u);
    EXPECT_EQ(list->owner, c.character);
    EXPECT_LE(list->offset + 160, SaveData::kSize);
  }
  EXPECT_EQ(item_box().offset, 2928u);
  EXPECT_EQ(item_box().capacity, 99u);
}

TEST(ItemList, AddingRebuildsTheListInTheKindOrder) {
  capture_warnings();
  // Forty items of a kind the order lacks: a bag the order names nothing of.
  const Slots unnamed = [] {
    Slots s;
    for (int j = 0; j < 40; ++j) s.push_back(item(15, static_cast<std::int16_t>(j), 2));
    return s;
  }();
  struct Case {
    const char* name;
    Slots before;
    std::int16_t kind, id, amount;
    Slots after;
    Added added = Added::into_list;
  } kCases[] = {
      {"into an empty list", {}, 10, 5, 3, {item(10, 5, 3)}},
      {"onto a held item, capped", {item(10, 5, 98)}, 10, 5, 5, {item(10, 5, 99)}},
      {"onto a stack at 99", {item(10, 5, 99)}, 10, 5, 5, {item(10, 5, 99)}},
      {"a negative amount", {item(3, 7, 5)}, 3, 7, -2, {item(3, 7, 3)}},
      {"the held item wins over an earlier free slot", {kFreeSlot, item(10, 5, 2)}, 10, 5, 1, {item(10, 5, 3)}},
      {"kinds by the order, ids ascending",
       {item(0, 3, 1), kFreeSlot, item(10, 2, 1), item(0, 1, 1), item(9, 0, 1), item(13, 2, 4)},
       11, 4, 1,
       {item(10, 2, 1), item(13, 2, 4), item(11, 4, 1), item(0, 1, 1), item(0, 3, 1), item(9, 0, 1)}},
      {"equal ids keep their order", {item(5, 9, 1), item(5, 2, 1), item(5, 9, 2)}, 5, 2, 1,
       {item(5, 2, 2), item(5, 9, 1), item(5, 9, 2)}},
      {"a full bag takes nothing and is still rebuilt", full_list(), 10, 1, 1, sorted(full_list()), Added::list_full},
      {"a full bag raises a held item", full_list(), 0, 21, 4,
       [] {
         Slots s = sorted(full_list());
         s.front().count = 5;
         return s;
       }()},
      {"a full bag of kinds the order lacks keeps them all", unnamed, 10, 1, 1, unnamed, Added::list_full},
      {"a full bag's stack at 99 stays at 99", unnamed, 15, 39, 98, [&] {
         Slots s = unnamed;
         s.back().count = 99;
         return s;
       }()},
      {"a kind outside the order stays after the ordered kinds", {item(15, 4, 2), item(1, 3, 1)}, 1, 3, 1,
       {item(1, 3, 2), item(15, 4, 2)}},
      {"an id at its kind's limit stays after the ordered ids", {item(13, 3, 1), item(13, 2, 1)}, 13, 2, 1,
       {item(13, 2, 2), item(13, 3, 1)}},
      {"an added id above its kind's limit goes in", {item(0, 1, 1)}, 9, 68, 1, {item(0, 1, 1), item(9, 68, 1)}},
      {"the unnamed ones keep their list order", {item(15, 0, 1), item(6, 100, 9)}, 6, 1, 1,
       {item(6, 1, 1), item(15, 0, 1), item(6, 100, 9)}},
  };
  const ItemList list = *character_list(3);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    SaveData save = SaveData::zeroed();
    put(save, list, c.before);
    SaveData want = save;
    put(want, list, c.after);
    EXPECT_EQ(insert_sorted(save, list, kKindOrder, c.kind, c.id, c.amount), c.added);
    EXPECT_EQ(used_slots(save, list), c.after);
    EXPECT_TRUE(std::ranges::equal(save.bytes(), want.bytes())) << "bytes outside the list changed";
    EXPECT_TRUE(log::ConsoleLog::take().empty());
  }
}

TEST(ItemList, TheOrderAndTheListAreTheCallersOwn) {
  // A shorter order (a table store with fewer pairs) sorts fewer kinds; the box has 99
  // slots.
  const KindOrder only_weapons[] = {{1, 10}, {0, 82}};
  SaveData save = SaveData::zeroed();
  const ItemList box = item_box();
  Slots before;
  for (int j = 0; j < 98; ++j) before.push_back(item(0, static_cast<std::int16_t>(j % 80), 1));
  before.push_back(item(10, 1, 1));
  put(save, box, before);
  EXPECT_EQ(insert_sorted(save, box, only_weapons, 1, 9, 2), Added::list_full);
  const Slots after = used_slots(save, box);
  ASSERT_EQ(after.size(), 99u);  // the box was full: kind 1 is not added, kind 10 stays
  for (std::size_t j = 1; j + 1 < after.size(); ++j) EXPECT_LE(after[j - 1].id, after[j].id);
  EXPECT_EQ(after.back(), item(10, 1, 1));
}

// Two stacks of (10, 1) around another item. Taking by item lowers the first stack; taking
// from a slot lowers that one whatever it holds, and a free slot or one past the list stays.
TEST(ItemList, TakingLowersOneStack) {
  const Slot other = item(11, 2, 1), odd_free{-1, 10, 4}, none = kFreeSlot;
  const Slots bag{item(10, 1, 3), other, item(10, 1, 10), none, odd_free};
  constexpr std::size_t kByItem = 99;
  struct Case {
    const char* name;
    std::size_t slot;  // kByItem: take (10, 1) by item
    std::int16_t amount;
    Slots want;
  } kCases[] = {
      {"by item, part of the first stack", kByItem, 2, {item(10, 1, 1), other, item(10, 1, 10), none, odd_free}},
      {"by item, the first stack whole", kByItem, 5, {none, other, item(10, 1, 10), none, odd_free}},
      {"slot 2, part of it", 2, 4, {item(10, 1, 3), other, item(10, 1, 6), none, odd_free}},
      {"slot 2 whole leaves the first stack", 2, 10, {item(10, 1, 3), other, none, none, odd_free}},
      {"slot 1 holds another item", 1, 1, {item(10, 1, 3), none, item(10, 1, 10), none, odd_free}},
      {"a free slot keeps its bytes", 4, 1, bag},
      {"a slot past the list", 40, 1, bag},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const ItemList list = *character_list(0);
    SaveData save = SaveData::zeroed();
    put(save, list, bag);
    if (c.slot == kByItem) take(save, list, 10, 1, c.amount);
    else take_at(save, list, c.slot, c.amount);
    EXPECT_EQ(used_slots(save, list), c.want);
  }
}

// Random bags of any kind and id, any addition: what was held before is held after, one
// stack raised or one slot more when the item went in, nothing changed when it could not.
TEST(ItemList, NoAdditionLosesAHeldEntry) {
  std::mt19937 random(208);
  const auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  const auto key = [](const Slot& s) { return std::tuple(s.kind, s.id, s.count); };
  const auto held = [&key](const Slots& slots) {
    Slots out;
    for (const Slot& s : slots)
      if (!s.free()) out.push_back(s);
    std::ranges::sort(out, [&key](const Slot& a, const Slot& b) { return key(a) < key(b); });
    return out;
  };
  for (int round = 0; round < 4000; ++round) {
    SCOPED_TRACE(round);
    const ItemList list = round % 4 == 0 ? item_box() : *character_list(pick(0, kLastCharacter));
    // Some bags full, some half empty; ids anywhere, some past every limit, a few free.
    const int used = pick(0, 2) == 0 ? int(list.capacity) : pick(0, int(list.capacity));
    Slots before(list.capacity, kFreeSlot);
    for (int j = 0; j < used; ++j) {
      const bool small = pick(0, 1) == 0;
      before[std::size_t(j)] = item(std::int8_t(pick(0, 14)), std::int16_t(small ? pick(0, 12) : pick(-3, 32767)),
                                    std::int8_t(pick(1, 99)));
    }
    std::shuffle(before.begin(), before.end(), random);
    const std::vector<KindOrder> order = pick(0, 1) == 0 ? std::vector<KindOrder>(kKindOrder.begin(), kKindOrder.end())
                                                         : std::vector<KindOrder>(15, KindOrder{10, 40});
    const auto kind = std::int16_t(pick(0, 14));
    const auto id = std::int16_t(pick(0, 1) == 0 ? pick(0, 12) : pick(-2, 32767));
    const auto amount = std::int16_t(pick(1, 99));
    SaveData save = SaveData::zeroed();
    put(save, list, before);
    const Added added = insert_sorted(save, list, order, kind, id, amount);

    Slots after(list.capacity);
    for (std::size_t j = 0; j < list.capacity; ++j) after[j] = read_slot(save, list.offset + kSlotSize * j);
    // Held slots first, the free ones after them.
    EXPECT_TRUE(std::ranges::is_partitioned(after, [](const Slot& s) { return !s.free(); }));
    Slots want = before;
    const auto target = std::ranges::find_if(want, [&](const Slot& s) { return s.holds(kind, id); });
    const auto free = std::ranges::find_if(want, [](const Slot& s) { return s.free(); });
    if (target != want.end()) {
      target->count = std::int8_t(std::min(target->count + amount, 99));
      EXPECT_EQ(added, Added::into_list);
    } else if (free != want.end()) {
      *free = item(std::int8_t(kind), id, std::int8_t(std::min<int>(amount, 99)));
      EXPECT_EQ(added, Added::into_list);
    } else {
      EXPECT_EQ(added, Added::list_full);
    }
    ASSERT_EQ(held(after), held(want));
  }
}

}  // namespace
}  // namespace tovel::items
