#include "tovel/data/item_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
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
  struct Case {
    const char* name;
    Slots before;
    std::int16_t kind, id, amount;
    Slots after;
    std::vector<std::string> warnings;
  } kCases[] = {
      {"into an empty list", {}, 10, 5, 3, {item(10, 5, 3)}, {}},
      {"onto a held item, capped", {item(10, 5, 98)}, 10, 5, 5, {item(10, 5, 99)}, {}},
      {"onto a capped item", {item(10, 5, 99)}, 10, 5, 5, {item(10, 5, 99)}, {}},
      {"a negative amount", {item(3, 7, 5)}, 3, 7, -2, {item(3, 7, 3)}, {}},
      {"the held item wins over an earlier free slot", {kFreeSlot, item(10, 5, 2)}, 10, 5, 1, {item(10, 5, 3)}, {}},
      {"kinds by the order, ids ascending",
       {item(0, 3, 1), kFreeSlot, item(10, 2, 1), item(0, 1, 1), item(9, 0, 1), item(13, 2, 4)},
       11, 4, 1,
       {item(10, 2, 1), item(13, 2, 4), item(11, 4, 1), item(0, 1, 1), item(0, 3, 1), item(9, 0, 1)},
       {}},
      {"equal ids keep their order", {item(5, 9, 1), item(5, 2, 1), item(5, 9, 2)}, 5, 2, 1,
       {item(5, 2, 2), item(5, 9, 1), item(5, 9, 2)}, {}},
      {"a full list takes nothing and is still rebuilt", full_list(), 10, 1, 1, sorted(full_list()), {}},
      {"a full list raises a held item", full_list(), 0, 21, 4,
       [] {
         Slots s = sorted(full_list());
         s.front().count = 5;
         return s;
       }(),
       {}},
      {"a kind the order lacks leaves", {item(15, 4, 2), item(1, 3, 1)}, 1, 3, 1, {item(1, 3, 2)},
       {"WARN: member 3 drops item kind 15 id 4 count 2: the list keeps no such item"}},
      {"an id at its limit leaves", {item(13, 3, 1), item(13, 2, 1)}, 13, 2, 1, {item(13, 2, 2)},
       {"WARN: member 3 drops item kind 13 id 3 count 1: the list keeps no such item"}},
      {"the added item itself can leave", {}, 9, 68, 1, {},
       {"WARN: member 3 drops item kind 9 id 68 count 1: the list keeps no such item"}},
      {"two leave, two warnings", {item(15, 0, 1), item(6, 100, 9)}, 6, 1, 1, {item(6, 1, 1)},
       {"WARN: member 3 drops item kind 15 id 0 count 1: the list keeps no such item",
        "WARN: member 3 drops item kind 6 id 100 count 9: the list keeps no such item"}},
  };
  const ItemList list = *character_list(3);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    SaveData save = SaveData::zeroed();
    put(save, list, c.before);
    SaveData want = save;
    put(want, list, c.after);
    insert_sorted(save, list, kKindOrder, c.kind, c.id, c.amount);
    EXPECT_EQ(used_slots(save, list), c.after);
    EXPECT_TRUE(std::ranges::equal(save.bytes(), want.bytes())) << "bytes outside the list changed";
    EXPECT_EQ(log::ConsoleLog::take(), c.warnings);
  }
}

TEST(ItemList, TheOrderAndTheListAreTheCallersOwn) {
  capture_warnings();
  // A shorter order (a table store with fewer pairs) keeps fewer kinds; the box has 99
  // slots and names itself in its warnings.
  const KindOrder only_weapons[] = {{1, 10}, {0, 82}};
  SaveData save = SaveData::zeroed();
  const ItemList box = item_box();
  Slots before;
  for (int j = 0; j < 98; ++j) before.push_back(item(0, static_cast<std::int16_t>(j % 80), 1));
  before.push_back(item(10, 1, 1));
  put(save, box, before);
  insert_sorted(save, box, only_weapons, 1, 9, 2);
  const Slots after = used_slots(save, box);
  ASSERT_EQ(after.size(), 98u);  // the box was full: kind 1 is not added
  for (std::size_t j = 1; j < after.size(); ++j) EXPECT_LE(after[j - 1].id, after[j].id);
  EXPECT_EQ(log::ConsoleLog::take(), std::vector<std::string>{
                                         "WARN: the item box drops item kind 10 id 1 count 1: the list keeps no such item"});
}

}  // namespace
}  // namespace tovel::items
