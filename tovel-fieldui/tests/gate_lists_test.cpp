// The gate's Word List, history and Root Towns as a player meets them: the rows they
// show, a warp from an entry, the town question and the history's own rules.
#include <gtest/gtest.h>

#include "gate_rig.h"
#include "tovel/data/savedata.h"
#include "tovel/fieldui/menus/gate.h"

namespace tovel::fieldui::testing {
namespace {

// Writes the addresses into one server's history from slot 0 on. A server's block is 80 bytes,
// twenty slots of 4, so the third address of server 1 lands at 20652 + 80 + 8 = 20740. Slots past
// the given ones keep what they held.
void set_history(SaveData& save, std::initializer_list<std::int32_t> addresses, std::int32_t server = 0) {
  std::size_t i = 0;
  for (const std::int32_t a : addresses) save.set_u32(20652 + 80 * std::size_t(server) + 4 * i++, std::uint32_t(a));
}

// Entries are 2 bytes and a server's block 128 bytes, which is 64 entries; the second entry of
// server 0 is at 21114.
void set_word_list(SaveData& save, std::initializer_list<std::int16_t> areas, std::int32_t server = 0) {
  std::size_t i = 0;
  for (const std::int16_t a : areas) save.set_u16(21112 + 128 * std::size_t(server) + 2 * i++, std::uint16_t(a));
}

// From the top menu into the list of that row, waiting for its choice.
void open_row(GateRig& g, std::int16_t row, MenuId id) {
  ASSERT_TRUE(g.reach(28, 1));
  // The cursor is set directly, not walked there by pads. Row 2 opens menu 59, row 3 menu 60 and
  // row 4 menu 61.
  g.c().lists[28].cursor_row = row;
  ASSERT_TRUE(g.confirm_to(id, 2));
}

TEST(GateHistory, RecordingKeepsAPresentAddressWhereItIsAndDropsSlot19ForANewOne) {
  GateRig g;
  SaveData& save = g.save();
  // Fills server 1 with 1000 to 1019, so 1007 sits in slot 7 and slot 19 holds 1019.
  for (std::int32_t i = 0; i < 20; ++i) save.set_u32(20652 + 80 + 4 * std::size_t(i), std::uint32_t(1000 + i));
  const std::vector<std::int32_t> full = history_slots(save, 1);
  gate_history_record(save, 1, 1007);
  EXPECT_EQ(history_slots(save, 1), full);
  // 5 is new: it takes slot 0, the rest move down one and 1019 drops out.
  gate_history_record(save, 1, 5);
  std::vector<std::int32_t> moved{5};
  moved.insert(moved.end(), full.begin(), full.end() - 1);
  EXPECT_EQ(history_slots(save, 1), moved);
  // The other servers are untouched, and a server outside 0 to 4 is clamped.
  EXPECT_EQ(history_slots(save, 0)[0], -1);
  // Server 9 is clamped to 4, so 77 must turn up in the last server's slot 0.
  gate_history_record(save, 9, 77);
  EXPECT_EQ(history_slots(save, 4)[0], 77);
}

TEST(GateHistory, AddressesSplitAndJoinAsTheSaveStoresThem) {
  // The words are joined as 12 * 1000000 + 345 * 1000 + 678.
  EXPECT_EQ(gate_address({12, 345, 678}), 12345678);
  EXPECT_EQ(gate_split_address(12345678), (Triple{12, 345, 678}));
  // Only the lower two words are cut to three digits; the first takes what is left, here 2147.
  EXPECT_EQ(gate_split_address(2147483647), (Triple{2147, 483, 647}));
  EXPECT_EQ(gate_split_address(0), (Triple{0, 0, 0}));
}

TEST(GateLists, TheHistoryAndTheWordListShowAtMostEightRows) {
  // The counts sit on both sides of the eight-row limit, and 20 fills the server's whole history.
  for (const std::int32_t count : {1, 8, 9, 20}) {
    SCOPED_TRACE(count);
    GateRig g;
    for (std::int32_t i = 0; i < count; ++i) {
      g.save().set_u32(20652 + 4 * std::size_t(i), std::uint32_t(1101201 + i));
      g.save().set_u16(21112 + 2 * std::size_t(i), std::uint16_t(40 + i));
    }
    open_row(g, 3, 60);
    EXPECT_EQ(g.c().lists[60].rows_shown, std::min(count, 8));
    EXPECT_EQ(g.c().lists[60].item_count, count);
    // The cancel leads back to the top menu, which open_row must reach again before it can open
    // the second list.
    g.frame(g.rig.cancel());
    open_row(g, 2, 59);
    EXPECT_EQ(g.c().lists[59].rows_shown, std::min(count, 8));
    EXPECT_EQ(g.c().lists[59].item_count, count);
  }
}

TEST(GateLists, AWarpFromTheHistoryNeitherRecordsNorReorders) {
  GateRig g;
  g.rig.input.party = {};
  set_history(g.save(), {1101201, 2102202, 3103203});
  const std::vector<std::int32_t> before = history_slots(g.save());
  open_row(g, 3, 60);
  // Two presses go from row 0 to row 2, the address 3103203, which splits into (3, 103, 203).
  g.frame(0, kGateDown);
  g.frame(0, kGateDown);
  ASSERT_TRUE(g.confirm_to(60, 4));
  EXPECT_EQ(g.c().gate.words, (Triple{3, 103, 203}));
  g.frame(g.rig.confirm());
  ASSERT_TRUE(g.until([&] { return g.warps() > 0; }, 0, 300));
  const FieldUiEvent warp = g.of_kind(27).front();
  EXPECT_EQ((Triple{warp.a, warp.b, warp.c}), (Triple{3, 103, 203}));
  EXPECT_EQ(history_slots(g.save()), before);
  // The warp still counts, though the history stays as it was.
  EXPECT_EQ(g.save().i16_at(26722), 1);
  for (int i = 0; i < 30; ++i) g.frame();
  EXPECT_EQ(g.warps(), 1);
}

TEST(GateLists, AWordListEntryWarpsByItsAreasWordsAndShowsItsNote) {
  GateRig g(28, {{37, 0, {2, 102, 202}}, {41, 0, {}}});
  // Area 41's row has no names.
  g.rig.state->personal.area_words.specials[1].names = {};
  // Protection is one bit per area code: 37 is bit 5 of the second 32-bit word, as 37 = 32 + 5,
  // hence the offset of 4.
  g.save().set_u32(26056 + 4, 1u << 5);  // 37 protected
  // 41 comes first, so the nameless area is on row 0 and area 37 on row 1.
  set_word_list(g.save(), {41, 37});
  open_row(g, 2, 59);
  g.frame();
  // The box at the bottom shows the note of the row under the cursor.
  EXPECT_EQ(g.c().box.lines[1], text_bytes("note41"));
  g.frame(0, kGateDown);
  g.frame();
  EXPECT_EQ(g.c().box.lines[1], text_bytes("note37"));
  ASSERT_TRUE(g.confirm_to(59, 4));
  EXPECT_EQ(g.c().gate.words, (Triple{2, 102, 202}));
  EXPECT_EQ(g.c().gate.area.code, 37);
  // No at the question: back on the list, the cursor on the entry taken.
  g.c().lists[59].cursor_row = 1;
  g.frame(g.rig.confirm());
  ASSERT_TRUE(g.reach(59, 2));
  EXPECT_EQ(g.c().lists[59].cursor_row, 1);
  // The nameless area's entry asks for (-1, -1, -1).
  g.frame(0, kGateUp);
  ASSERT_TRUE(g.confirm_to(59, 4));
  EXPECT_EQ(g.c().gate.words, (Triple{-1, -1, -1}));
}

TEST(GateLists, AValueOutsideAShrunkListReadsAsAreaOrAddressZero) {
  GateRig g;
  set_history(g.save(), {1101201, 2102202});
  open_row(g, 3, 60);
  g.frame(0, kGateDown);
  // A plain frame rather than confirm_to, because the save has to change between the press and
  // phase 4.
  g.frame(g.rig.confirm());
  // The list shrinks while the window closes.
  g.save().set_u32(20652 + 4, 0xFFFFFFFF);
  ASSERT_TRUE(g.reach(60, 4));
  EXPECT_EQ(g.c().gate.words, (Triple{0, 0, 0}));
}

TEST(GateTowns, EveryOtherOpenTownIsListedAndAskedAbout) {
  GateRig g;
  g.rig.input.town_index = 1;
  // Bits 0 to 4 open five towns. The current one, town 1, is left out, so the rows are towns 0, 2,
  // 3 and 4.
  g.save().set_u16(8756, 0x1F);
  open_row(g, 4, 61);
  EXPECT_EQ(g.c().lists[61].rows_shown, 4);
  g.frame();
  EXPECT_EQ(g.c().box.lines[0], text_bytes("town0"));
  // Town 3 is on row 2; its question, then a cancel back to the list on the same town.
  g.c().lists[61].cursor_row = 2;
  g.frame();
  EXPECT_EQ(g.c().box.lines[0], text_bytes("town3"));
  ASSERT_TRUE(g.confirm_to(61, 5));
  // The list keeps the town's number here, not its row: row 2 gives 3.
  EXPECT_EQ(g.c().lists[61].value_x, 3);
  EXPECT_EQ(g.c().box.lines[0], text_bytes("Warp to t3."));
  g.frame(g.rig.cancel());
  ASSERT_TRUE(g.reach(61, 2));
  EXPECT_EQ(g.c().lists[61].cursor_row, 2);
  EXPECT_EQ(g.c().lists[61].width, 9);
  EXPECT_TRUE(g.of_kind(29).empty());
}

TEST(GateTowns, TownFourIsTownFiveFromTheSecondVolumeWhenTheSaveSaysSo) {
  // Neither the flag nor the volume is enough alone. Town 5 needs the flag set and a volume of 1
  // or more.
  struct Case {
    std::int32_t volume;
    std::uint8_t flag;
    std::int32_t town;
  } kCases[] = {{0, 1, 4}, {1, 0, 4}, {1, 1, 5}, {3, 1, 5}};
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.volume);
    GateRig g;
    g.rig.state->personal.volume = k.volume;
    g.save().set_u8(25899, k.flag);
    // Only town 4 is open, so it is on row 0 and needs no cursor move.
    g.save().set_u16(8756, 1u << 4);
    open_row(g, 4, 61);
    ASSERT_TRUE(g.confirm_to(61, 5));
    g.frame(g.rig.confirm());
    ASSERT_TRUE(g.until([&] { return !g.of_kind(29).empty(); }, 0, 300));
    EXPECT_EQ(g.of_kind(29).front().b, k.town);
    // A warp to a town leaves the warp counter alone, unlike one by keywords.
    EXPECT_EQ(g.save().i16_at(26722), 0);
    for (int i = 0; i < 30; ++i) g.frame();
    EXPECT_EQ(g.of_kind(29).size(), 1u);
  }
}

TEST(GateTowns, ALockedTownWarpClosesTheGateAtOnce) {
  GateRig g;
  g.save().set_u16(8756, 1u << 3);
  g.rig.context.set_lock_mask(1ull << 16);
  // Starting from -1 shows that the 16 read below was set by this confirm; it is the number of the
  // locked bit.
  g.rig.context.set_trigger_id(-1);
  ASSERT_TRUE(g.reach(28, 1));
  g.c().lists[28].cursor_row = 4;
  // One frame must be enough: the town list is not waited for, and the trigger and the hold are
  // checked straight after the press.
  g.frame(g.rig.confirm());
  EXPECT_EQ(g.rig.context.trigger_id(), 16);
  EXPECT_EQ(g.c().hold, 0);
  ASSERT_TRUE(g.until([&] { return g.c().current == kNoMenu && !g.c().pending; }, 0, 100));
  EXPECT_TRUE(g.of_kind(29).empty());
}

}  // namespace
}  // namespace tovel::fieldui::testing
