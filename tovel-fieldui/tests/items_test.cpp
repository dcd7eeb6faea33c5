/*
 * Checks the helpers that turn save data and character views into what the field menus show:
 * number texts, bag pages, skill lists, item classes and save lists. The tests build their own
 * input, mostly a zeroed save, and compare the result with a table of cases. Before a list is
 * read, its slots are usually overwritten with the empty value, because zero can be a real id or
 * kind and would show up as an entry. Bag entries are written through put_entry, so its byte
 * layout has to agree with the one the helpers read. The last test covers ranges and members
 * outside the data, which must stop the process.
 */
#include "tovel/fieldui/items.h"

#include <gtest/gtest.h>

#include <string>

#include "tovel/battle/tables.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/savedata.h"
#include "tovel/events/journal.h"
#include "tovel/fieldui/spr.h"

namespace tovel::fieldui {
namespace items_tests {

std::string str(const Bytes& b) { return {b.begin(), b.end()}; }
Bytes bytes(std::string_view s) { return {s.begin(), s.end()}; }

// Writes one four-byte bag entry: the id in two bytes, then the kind, then the count. The braces
// in the tests follow the same order, so {6, 10, 5} is five of id 6, kind 10. An id of -1 is
// stored as 0xFFFF.
void put_entry(SaveData& save, std::int32_t member, std::size_t slot, InventoryEntry e) {
  const std::size_t at = inventory_offset(member) + 4 * slot;
  save.set_u16(at, static_cast<std::uint16_t>(e.id));
  save.set_u8(at + 2, e.kind);
  save.set_u8(at + 3, e.count);
}

// Needed after zeroed(): an all-zero slot would read as id 0 of kind 0, and kind 0 is equipment.
// The default entry written here is also what inventory_take leaves in a slot it has emptied.
void empty_inventory(SaveData& save, std::int32_t member) {
  for (std::size_t j = 0; j < kInventorySlots; ++j) put_entry(save, member, j, {});
}

// Skill rows whose target mask, reach and flags a case sets; every other row is blank.
battle::SkillRow skill_row(std::uint32_t target_mask, float reach, std::uint32_t flags) {
  // The block holds the target mask in bytes 0 to 3 and the reach in bytes 4 to 7, both with the
  // low byte first, while the flags are a field of their own. A mask of 0x20 therefore sets byte 0
  // alone.
  battle::SkillRow row;
  for (int i = 0; i < 4; ++i) row.block[std::size_t(i)] = static_cast<std::uint8_t>(target_mask >> (8 * i));
  // The float's bit pattern is stored, not its rounded value: 10.0f is 0x41200000, so bytes 4 to 7
  // become 00 00 20 41.
  const std::uint32_t r = std::bit_cast<std::uint32_t>(reach);
  for (int i = 0; i < 4; ++i) row.block[std::size_t(4 + i)] = static_cast<std::uint8_t>(r >> (8 * i));
  row.flags = flags;
  return row;
}

TEST(FieldUiNumbers, DigitsFillTheirColumns) {
  // The result has as many characters as the width, and none for a width of zero or less. A number
  // that is too long loses its high digits, so 1005 in three columns gives 005: those zeros belong
  // to the number and are not blanked. Zero itself still shows one digit.
  struct Case {
    const char* name;
    std::int32_t width;
    std::uint64_t value;
    bool keep;
    const char* want;
  } kCases[] = {
      {"blank leading zeros", 4, 7, false, "   7"},
      {"kept zeros", 4, 7, true, "0007"},
      {"too long keeps its low digits", 3, 12345, false, "345"},
      {"too long keeps its zeros", 3, 1005, false, "005"},
      {"a single zero", 1, 0, false, "0"},
      {"zero in four", 4, 0, false, "   0"},
      {"width one keeps its digit", 1, 10, false, "0"},
      {"no width", 0, 5, false, ""},
      {"negative width", -3, 5, false, ""},
      {"the largest value", 20, ~std::uint64_t{0}, false, "18446744073709551615"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(str(digits_text(c.width, c.value, c.keep)), c.want);
  }
}

TEST(FieldUiNumbers, SignedDigitsPutTheSignBeforeTheFirstDigit) {
  // The columns count digits only and the sign has one more in front, so three columns give four
  // characters. The sign sits next to the first digit kept, or stays blank for zero and above:
  // -1205 in two columns keeps 05 and gives -05. The most negative value is there because its
  // magnitude does not fit a signed 64-bit integer.
  struct Case {
    const char* name;
    std::int32_t columns;
    std::int64_t value;
    const char* want;
  } kCases[] = {
      {"a small negative", 3, -5, "  -5"},
      {"a full negative", 3, -123, "-123"},
      {"zero", 3, 0, "   0"},
      {"too long", 2, 1234, " 34"},
      {"too long negative keeps its sign first", 2, -1205, "-05"},
      {"a positive", 3, 42, "  42"},
      {"no columns", 0, -7, "-"},
      {"the most negative", 19, INT64_MIN, "-9223372036854775808"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(str(signed_digits_text(c.columns, c.value)), c.want);
  }
}

TEST(FieldUiNumbers, ASignedNumberIsCappedAt126Columns) {
  SprList list;
  list.pen.x = 10;
  // 300 columns are cut to 126, and the sign makes 127 characters. The digit is at index 126 and
  // the minus right before it at 125, with blanks in front.
  push_signed_number(list, 300, -3);
  push_signed_number(list, 2, 7);
  ASSERT_EQ(list.records.size(), 2u);
  ASSERT_TRUE(list.records[0].text);
  EXPECT_EQ(list.records[0].text->size(), 127u);
  EXPECT_EQ(list.records[0].text->back(), '3');
  EXPECT_EQ(list.records[0].text->at(125), '-');
  EXPECT_EQ(str(*list.records[1].text), "  7");
  EXPECT_EQ(list.records[0].x, 10.0f);
}

TEST(FieldUiNumbers, NumbersShowNoLeadingZeros) {
  // Values are clamped to 0 through 9999, so 12345 shows as 9999 and -4 as 0. This differs from
  // digits_text, which would keep the low digits.
  struct Case {
    std::int32_t value;
    const char* want;
  } kCases[] = {{1005, "1005"}, {50, "50"}, {105, "105"}, {0, "0"}, {9999, "9999"}, {12345, "9999"}, {-4, "0"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(str(number_text(c.value)), c.want);
  }
}

// Each row of a page names the save slot it shows, so a menu acting on a row acts on that
// entry even where two hold the same item.
TEST(FieldUiInventory, ListsPassTheirPageFilter) {
  SaveData save = SaveData::zeroed();
  // The filled slots have gaps between them, so a row number and its slot number differ and a
  // mix-up of the two shows.
  empty_inventory(save, 2);
  put_entry(save, 2, 0, {5, 10, 3});
  put_entry(save, 2, 2, {7, 3, 1});
  put_entry(save, 2, 4, {1, 13, 2});
  put_entry(save, 2, 7, {9, 10, 1});
  put_entry(save, 2, 9, {4, 11, 1});
  // One filter per page: -2 takes equipment, -1 takes kinds 10 and 13 together, and another value
  // takes just that kind. Nothing in the bag has kind 99, so page 7, which is clamped to the last
  // filter, comes out empty; page -4 is clamped to the first.
  const std::array<std::int32_t, 5> filters{-2, 10, -1, 11, 99};
  struct Case {
    const char* name;
    std::int32_t page;
    std::vector<InventoryEntry> want;
    std::vector<std::size_t> slots;
  } kCases[] = {
      {"equipment never lists an empty entry", 0, {{7, 3, 1}}, {2}},
      {"kind 10 only", 1, {{5, 10, 3}, {9, 10, 1}}, {0, 7}},
      {"items 10 and 13", 2, {{5, 10, 3}, {1, 13, 2}, {9, 10, 1}}, {0, 4, 7}},
      {"a page past the end takes the last filter", 7, {}, {}},
      {"a negative page takes the first", -4, {{7, 3, 1}}, {2}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const InventoryEntries got = inventory_list(filters, save, 2, c.page);
    // The list has a fixed size, so comparing the whole of it also proves that the matches are
    // packed to the front and that the rest is empty.
    InventoryEntries want{};
    std::copy(c.want.begin(), c.want.end(), want.begin());
    EXPECT_EQ(got, want);
    for (std::size_t row = 0; row < c.slots.size(); ++row) {
      // Goes back from a row to its slot: on page 1 the rows hold slots 0 and 7, so row 1 must
      // give 7. Reading that slot again has to give the entry the row showed.
      const std::optional<std::size_t> slot = inventory_slot(filters, save, 2, c.page, std::int32_t(row));
      ASSERT_EQ(slot, c.slots[row]) << "row " << row;
      EXPECT_EQ(inventory_entry(save, 2, *slot), c.want[row]) << "row " << row;
    }
    EXPECT_EQ(inventory_slot(filters, save, 2, c.page, std::int32_t(c.slots.size())), std::nullopt)
        << "a row past the page's entries has no slot";
  }
}

TEST(FieldUiInventory, TakingEmptiesAnEntryAndKeyItemsStopAtZero) {
  // For member 0, kind 15 is not looked up in the bag but in a byte per id starting at 3324. The
  // same kind for member 3 is an ordinary entry, and as none is held there, nothing changes.
  struct Case {
    const char* name;
    std::int32_t member, kind, id, count;
    InventoryEntry want_slot1;
    std::uint8_t want_key;
  } kCases[] = {
      {"part of the count", 3, 10, 6, 2, {6, 10, 3}, 4},
      {"exactly the held count empties it", 3, 10, 6, 5, {}, 4},
      {"more than held empties it", 3, 10, 6, 9, {}, 4},
      {"no match changes nothing", 3, 10, 7, 1, {6, 10, 5}, 4},
      {"a key item", 0, 15, 20, 3, {6, 10, 5}, 1},
      {"a key item never goes below 0", 0, 15, 20, 9, {6, 10, 5}, 0},
      {"another member's kind 15 is an entry", 3, 15, 20, 1, {6, 10, 5}, 4},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    SaveData save = SaveData::zeroed();
    for (std::int32_t m : {0, 3}) {
      empty_inventory(save, m);
      // Slot 0 has the same id as slot 1 but kind 11, so a match on the id alone would take from
      // the wrong entry.
      put_entry(save, m, 0, {6, 11, 1});
      put_entry(save, m, 1, {6, 10, 5});
    }
    // Four of key item 20. Taking 3 leaves 1; taking 9 must stop at 0, since 4 - 9 stored in an
    // unsigned byte would wrap to 251.
    save.set_u8(3324 + 20, 4);
    const SaveData before = save;
    inventory_take(save, c.member, c.kind, c.id, c.count);
    const std::size_t slot1 = inventory_offset(c.member) + 4;
    EXPECT_EQ((InventoryEntry{save.i16_at(slot1), save.u8_at(slot1 + 2), save.u8_at(slot1 + 3)}), c.want_slot1);
    EXPECT_EQ(save.u8_at(3324 + 20), c.want_key);
    // Nothing but the slot and the key byte changed.
    std::size_t changed = 0;
    // Emptying slot 1 changes all four of its bytes, and a key item changes one. More than four
    // differing bytes would mean that something else was written.
    for (std::size_t i = 0; i < SaveData::kSize; ++i) changed += save.bytes()[i] != before.bytes()[i];
    EXPECT_LE(changed, 4u);
  }
}

TEST(FieldUiSkills, ListsKeepTheirKindsSkills) {
  std::vector<battle::SkillRow> rows(200);
  // Flag bits choose the list, but some ids override them. Row 3 has bits 0 and 1, yet appears
  // only under kind 0 because 3 is a drain id; row 179 has bit 16, yet goes to kind 2 with the
  // special ids instead of kind 3.
  rows[6] = skill_row(0, 0, 1);
  rows[7] = skill_row(0, 0, 2);
  rows[8] = skill_row(0, 0, 2 | 0x10000);
  rows[9] = skill_row(0, 0, 0x40000);
  rows[10] = skill_row(0, 0, 0x20000);
  rows[3] = skill_row(0, 0, 3);
  rows[179] = skill_row(0, 0, 0x10000);
  SaveData save = SaveData::zeroed();
  // Mixes in what a list must skip: the empty word 0xFFFF, the word 0x8000, and 250, which is past
  // the 200 rows. The rest keep this order, so kind 0 gives 6 before 3.
  const std::uint16_t known[] = {6, 0xFFFF, 7, 8, 0x8000, 9, 10, 3, 179, 250};
  for (std::size_t j = 0; j < kSkillSlots; ++j)
    save.set_u16(skill_slots_offset(19) + 2 * j, j < std::size(known) ? known[j] : 0xFFFF);
  struct Case {
    const char* name;
    std::int32_t kind;
    std::vector<std::uint16_t> want;
  } kCases[] = {
      {"bit 0", 0, {6, 3}},
      {"bit 1 without 16 to 18 or a drain id", 1, {7}},
      {"bit 18 and the three special ids", 2, {9, 179}},
      {"bit 16 but not the special ids", 3, {8}},
      {"bit 17", 4, {10}},
      {"the drain skills at level 0", 5, {2}},
      {"any other kind", 6, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Unused places hold 0xFFFF, so the comparison covers the tail of the list as well as the
    // skills found.
    SkillList want;
    want.fill(0xFFFF);
    std::copy(c.want.begin(), c.want.end(), want.begin());
    EXPECT_EQ(member_skill_list(rows, save, 19, c.kind), want);
    EXPECT_EQ(member_skill_count(rows, save, 19, c.kind), std::int32_t(c.want.size()));
  }
}

TEST(FieldUiSkills, TheDrainListGrowsWithTheDrainLevel) {
  std::vector<battle::SkillRow> rows(10);
  // Knowing one drain skill opens the list, and the level decides its length, whichever one is
  // known. Level 11 gives ids 2 to 5, level 10 gives 2 to 4, level 9 gives 2 and 3, and levels 8
  // and -1 give 2 alone. Id 6 is not a drain skill, so the list stays empty even at level 11.
  struct Case {
    std::int16_t level;
    std::uint16_t known;
    std::int32_t count;
  } kCases[] = {{10, 4, 3}, {8, 4, 1}, {9, 2, 2}, {11, 5, 4}, {11, 6, 0}, {-1, 3, 1}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.level << " " << c.known);
    SaveData save = SaveData::zeroed();
    for (std::size_t j = 0; j < kSkillSlots; ++j) save.set_u16(skill_slots_offset(1) + 2 * j, 0xFFFF);
    // Put in slot 19 behind empty ones, so the search must not stop at the first empty slot.
    save.set_u16(skill_slots_offset(1) + 2 * 19, c.known);
    save.set_u16(26720, static_cast<std::uint16_t>(c.level));
    const SkillList list = member_skill_list(rows, save, 1, 5);
    EXPECT_EQ(member_skill_count(rows, save, 1, 5), c.count);
    for (std::int32_t i = 0; i < c.count; ++i) EXPECT_EQ(list[std::size_t(i)], 2 + i);
  }
}

TEST(FieldUiSkills, ASkillIsUsableWhenSomeoneCanTakeIt) {
  // The target mask picks who is looked at: 1 and 2 go to the party, 0x20 to the characters
  // around. Rows 40 and 3 are identical, so any difference between them comes from 3 being a drain
  // id.
  std::vector<battle::SkillRow> rows(200);
  rows[180] = skill_row(1, 0, 0);
  rows[30] = skill_row(2, 0, 0);
  rows[40] = skill_row(0x20, 10.0f, 0);
  rows[3] = skill_row(0x20, 10.0f, 0);
  auto view = [](std::uint32_t condition) {
    CharaView v;
    v.condition = condition;
    return v;
  };
  // The radius of 2 adds to the reach of 10, so a distance of 12.0 is still in range and 12.5 is
  // not. Only the low half of the condition counts against a foe: 0x10000 is fit, 4 is not.
  auto foe = [](float distance, std::uint32_t condition, std::uint8_t shown, std::int16_t drain) {
    CharaView v;
    v.kind_mask = 0x20;
    v.distance = distance;
    v.radius = 2.0f;
    v.condition = condition;
    v.shown = shown;
    v.drain_ready = drain;
    return v;
  };
  struct Case {
    const char* name;
    std::int32_t id;
    std::array<std::optional<CharaView>, 3> party;
    std::vector<CharaView> characters;
    bool barred;
    bool want;
  } kCases[] = {
      {"180 with everyone fit", 180, {view(0), view(0), view(0)}, {}, false, false},
      {"180 with one in condition 5", 180, {view(0), view(5), std::nullopt}, {}, false, false},
      {"180 with one in another condition", 180, {view(0), std::nullopt, view(0x10003)}, {}, false, true},
      {"a party skill with one member", 30, {std::nullopt, view(9), std::nullopt}, {}, false, true},
      {"a party skill with nobody", 30, {}, {}, false, false},
      {"no id", 0, {view(0)}, {foe(1, 0, 1, 0)}, false, false},
      {"an id past the table", 200, {view(0)}, {foe(1, 0, 1, 0)}, false, false},
      {"a foe at reach plus radius", 40, {}, {foe(12.0f, 0, 1, 0)}, false, true},
      {"a foe past reach plus radius", 40, {}, {foe(12.5f, 0, 1, 0)}, false, false},
      {"a foe not shown", 40, {}, {foe(1, 0, 0, 0)}, false, false},
      {"a foe not fit, then one fit", 40, {}, {foe(1, 4, 1, 0), foe(3, 0x10000, 1, 0)}, false, true},
      {"an empty list", 40, {view(0)}, {}, false, false},
      {"a drain on an enemy not ready", 3, {}, {foe(1, 0, 1, 0)}, false, false},
      {"a drain on a ready enemy", 3, {}, {foe(1, 0, 1, 7)}, false, true},
      {"a drain while barred", 3, {}, {foe(1, 0, 1, 7)}, true, false},
      {"another skill while drains are barred", 40, {}, {foe(1, 0, 1, 0)}, true, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // A new frame for each case, so that no party or character carries over from the one before.
    FieldUiFrame frame;
    frame.world.party = c.party;
    frame.world.characters = c.characters;
    EXPECT_EQ(skill_usable(rows, frame, c.id, c.barred), c.want);
  }
}

TEST(FieldUiItems, AnItemsClassSaysHowAMenuUsesIt) {
  // The ids of kind 15 probe the edges of its usable ranges: 42 and 49 are class 2 while 41 and 50
  // are class 0, and 280 and 290 are class 2 while 281 and 291 are class 0. Kind 13 also depends
  // on the id: 0 is class 1 and 2 is class 2. Kinds without a menu use, such as equipment or -1,
  // give 0.
  struct Case {
    std::int32_t kind, id, want;
  } kCases[] = {{15, 50, 0}, {15, 287, 2}, {13, 0, 1}, {13, 2, 2}, {10, 9, 1}, {11, 0, 1}, {12, 3, 2},
                {14, 0, 0},  {15, 42, 2}, {15, 49, 2}, {15, 41, 0}, {15, 61, 2}, {15, 69, 2}, {15, 280, 2},
                {15, 281, 0}, {15, 290, 2}, {15, 291, 0}, {3, 1, 0},  {-1, 0, 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.kind << "/" << c.id);
    EXPECT_EQ(item_class(c.kind, c.id), c.want);
  }
}

TEST(FieldUiItems, AnItemGainedGoesToTheJournalOnlyWhileItCollects) {
  record_got_item(10, 4, 2, events::ItemSource::Trade);  // no collection: dropped
  // A collection runs only for a mode with a sink; this one keeps nothing itself.
  struct NoSink : events::JournalSink {
    void record(std::uint64_t, const events::Event&, const events::EventContext&) override {}
    void write(std::uint64_t) override {}
  };
  events::JournalSinks sinks;
  sinks.push_back(std::make_unique<NoSink>());
  auto guard = events::begin_collection(sinks);
  record_got_item(10, 4, 2, events::ItemSource::Trade);
  // A count of 70000 does not fit 16 bits. The event is still recorded, but with count 0, not with
  // the wrapped value 4464.
  record_got_item(15, 49, 70000, events::ItemSource::Gift);
  // This call and the next are dropped whole: kind 16 is past the last category, and id 65536
  // needs more than 16 bits. That leaves two events out of four.
  record_got_item(16, 1, 1, events::ItemSource::Gift);
  record_got_item(3, 65536, 1, events::ItemSource::Gift);
  const std::vector<events::Event> got = events::finish_collection(std::move(guard));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], events::Event(events::GotItem{{10, 4}, 2, events::ItemSource::Trade}));
  EXPECT_EQ(got[1], events::Event(events::GotItem{{15, 49}, 0, events::ItemSource::Gift}));
}

TEST(FieldUiItems, APlanarDistanceUsesTheFirstTwoComponents) {
  // The first two components differ by 3 and 4, which gives 5. The third differs by 150 and would
  // dominate the result if it were counted, and the first argument must make no difference.
  const std::array<float, 3> a{4.0f, 7.0f, 100.0f}, b{1.0f, 3.0f, -50.0f};
  for (std::uint8_t v : {0, 1, 2, 3}) {
    SCOPED_TRACE(int(v));
    EXPECT_EQ(planar_distance(v, a, b), 5.0f);
  }
  EXPECT_EQ(planar_distance(0, a, a), 0.0f);
}

TEST(FieldUiSaveLists, GateWordsSkipTheirHoles) {
  SaveData save = SaveData::zeroed();
  const std::size_t base = 21112 + 128 * 2;
  // Fills the 64 words with the empty value, because 0 is a valid id here, as the word at index 63
  // shows.
  for (std::size_t i = 0; i < 64; ++i) save.set_u16(base + 2 * i, 0xFFFF);
  EXPECT_TRUE(collect_save_ids(save, base, {0, 64}).empty());
  save.set_u16(base + 2 * 3, 5);
  save.set_u16(base + 2 * 5, 7);
  save.set_u16(base + 2 * 63, 0);
  EXPECT_EQ(collect_save_ids(save, base, {0, 64}), (std::vector<std::int16_t>{5, 7, 0}));
  EXPECT_TRUE(collect_save_ids(save, base, {4, 4}).empty());
  // Unlike collect_save_ids, this list skips nothing: three zero words come back as three zeros.
  EXPECT_EQ(save_word_list(save, {0, 3}), (std::vector<std::int16_t>{0, 0, 0}));
}

TEST(FieldUiSaveLists, ItemPairsReadEmptyRecordsAsMinusOne) {
  SaveData save = SaveData::zeroed();
  // Records are four bytes apart, with the id in the first two and the kind in the third. The
  // fourth stays zero and does not stop a record from counting as empty.
  for (std::size_t i = 0; i < 99; ++i) {
    save.set_u16(2928 + 4 * i, 0xFFFF);
    save.set_u8(2928 + 4 * i + 2, 255);
  }
  save.set_u16(2928 + 4, 12);
  save.set_u8(2928 + 6, 13);
  const auto pairs = save_item_pairs(save, 2928, {0, 99});
  ASSERT_EQ(pairs.size(), 99u);
  EXPECT_EQ(pairs[0], std::make_pair(-1, -1));
  // The pair has the kind first, the reverse of the order in the save. In an empty record the kind
  // byte 255 must come out as -1, not as 255.
  EXPECT_EQ(pairs[1], std::make_pair(13, 12));
  EXPECT_EQ(pairs[98], std::make_pair(-1, -1));
}

TEST(FieldUiSaveLists, AnEnemyNeverMetShowsTheHiddenName) {
  SaveData save = SaveData::zeroed();
  // One byte per enemy, indexed like the names; zero means never met. Index 3 lies past the three
  // names on purpose.
  save.set_u8(26807 + 1, 2);
  save.set_u8(26807 + 3, 1);
  const std::vector<Bytes> names{bytes("Goblin"), bytes("Bat"), bytes("Slime")};
  const auto entries = enemy_entries(save, {0, 4}, names, bytes("???"));
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0], std::make_pair(bytes("???"), 0));
  EXPECT_EQ(entries[1], std::make_pair(bytes("Bat"), 2));
  EXPECT_EQ(entries[2], std::make_pair(bytes("???"), 0));
  EXPECT_EQ(entries[3], std::make_pair(Bytes{}, 1));  // met but past the names
}

TEST(FieldUiSaveLists, EquipmentCandidatesNeverOfferTheWornPiece) {
  battle::Tables tables;
  tables.head.resize(6);
  tables.head[0].level = 0;
  tables.head[2].level = 5;
  tables.head[3].level = 30;
  tables.weapons[1].resize(4);
  SaveData save = SaveData::zeroed();
  empty_inventory(save, 4);
  put_entry(save, 4, 0, {2, 6, 1});
  put_entry(save, 4, 1, {4, 6, 1});
  put_entry(save, 4, 2, {2, 6, 1});  // a second of the worn piece
  put_entry(save, 4, 3, {3, 6, 1});  // too high a level
  put_entry(save, 4, 4, {9, 6, 1});  // past the table: level 0
  put_entry(save, 4, 5, {1, 1, 1});  // another kind
  // Asks for kind 6 with piece 2 worn at level 10. Both copies of 2 are left out, 3 needs level
  // 30, and the kind 1 entry does not match. A result word is count, kind and id from the top byte
  // down, so 0x01060004 is one piece of kind 6, id 4.
  const auto words = equip_candidates(save, 4, {0, 40}, 6, 2, 10, tables);
  EXPECT_EQ(words, (std::vector<std::uint32_t>{0x01060004, 0x01060009}));
  // With piece 4 worn instead, both copies of 2 are offered, as equal pieces in separate slots are
  // not merged.
  EXPECT_EQ(equip_candidates(save, 4, {0, 40}, 6, 4, 10, tables),
            (std::vector<std::uint32_t>{0x01060002, 0x01060002, 0x01060009}));
  EXPECT_TRUE(equip_candidates(save, 4, {0, 40}, 7, -1, 99, tables).empty());
}

TEST(FieldUiSaveLists, ThePlayersEquipmentIsKindsBelowTen) {
  SaveData save = SaveData::zeroed();
  empty_inventory(save, 0);
  put_entry(save, 0, 0, {3, 9, 1});
  put_entry(save, 0, 1, {3, 10, 2});
  put_entry(save, 0, 2, {0, 0, 1});
  // Kind 10 is the first that is not equipment and is left out. Id 0 of kind 0 is a real piece and
  // must not be taken for an empty slot.
  EXPECT_EQ(collect_pc_equipment(save, {0, 40}), (std::vector<std::uint32_t>{0x01090003, 0x01000000}));
}

TEST(FieldUiSaveLists, ViewListsKeepTheShownAndThePresent) {
  auto view = [](std::int32_t reference, std::int32_t mask, std::uint32_t condition) {
    CharaView v;
    v.reference = reference;
    v.kind_mask = mask;
    v.condition = condition;
    return v;
  };
  const std::vector<CharaView> characters{view(1, 0x20, 0), view(2, 0x10, 0), view(3, 0x40, 1),
                                          view(4, 0x80, 0), view(5, 0xE0, 0)};
  // With 2 as the second argument the result is references 1 and 4: the view with mask 0x10 and
  // the one in condition 1 are both passed over.
  const auto targets = collect_target_views(characters, 2);
  ASSERT_EQ(targets.size(), 2u);
  EXPECT_EQ(targets[0].reference, 1);
  EXPECT_EQ(targets[1].reference, 4);
  EXPECT_EQ(collect_target_views(characters, 12).size(), 3u);

  FieldUiFrame frame;
  frame.world.party = {view(10, 0, 0), view(11, 0, 0), std::nullopt};
  // A member is listed when the view is present and the row is not negative. Member 1 has a view
  // but row -1, member 2 has a row but no view, so only member 0 is left.
  frame.world.party_rows = {0, -1, 2};
  const auto party = collect_party_views(frame, {0, 3});
  ASSERT_EQ(party.size(), 1u);
  EXPECT_EQ(party[0].first, 0);
  EXPECT_EQ(party[0].second.reference, 10);
  EXPECT_TRUE(collect_party_views(frame, {1, 3}).empty());
}

TEST(FieldUiSaveLists, RangesPastTheBlockStop) {
  SaveData save = SaveData::zeroed();
  // A death test runs its statement in a child process, so the stop does not end the test run.
  // Eight words from 36220 would reach byte 36236, past the end of the block.
  EXPECT_DEATH((void)collect_save_ids(save, 36220, {0, 8}), "");
  EXPECT_DEATH((void)collect_pc_equipment(save, {0, 8600}), "save block");
  FieldUiFrame frame;
  // The end of a range is exclusive, so {0, 3} is the widest one allowed and {0, 4} would read a
  // fourth view.
  EXPECT_DEATH((void)collect_party_views(frame, {0, 4}), "three party views");
  EXPECT_DEATH((void)inventory_offset(31), "member");
}

}  // namespace items_tests
}  // namespace tovel::fieldui
