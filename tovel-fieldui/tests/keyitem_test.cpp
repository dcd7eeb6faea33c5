/*
 * Drives the key item menu and the discard menu one frame at a time over a save whose bytes each
 * test writes itself. A test sets counters, flags and host input through KeyRig, steps the update
 * function that fits the open menu, then reads the phase, the list, the box text and the events
 * that came out. Several tests write the phase, sub_counter or window_state by hand to start in
 * the middle of a flow, so those fields must keep their meaning for the checks to hold. The first
 * step after opening carries no input, and presses follow from the second.
 */
#include <gtest/gtest.h>

#include "menu_rig.h"
#include "town_rig.h"
#include "tovel/data/savedata.h"
#include "tovel/fieldui/menus/keyitem.h"

namespace tovel::fieldui {
namespace {

// The key item menu opened over a save holding the key items a test gives.
struct KeyRig {
  testing::MenuRig rig;
  explicit KeyRig(MenuId id = 6) : rig(id) {
    // The counter of item id is the save byte at 3324 + id, so item 42 is byte 3366. Clearing the
    // whole range leaves a test with nothing but what it holds itself.
    for (std::size_t i = 0; i < kKeyItemIds; ++i) rig.save().set_u8(3324 + i, 0);
    // With this flag at 1 and the next at 0 the menu has four pages, so a test may put the cursor
    // on column 3.
    rig.save().set_u8(26481, 1);
    rig.save().set_u8(33835, 0);
    MenuList& l = rig.list();
    l.parent = 1, l.rows_shown = 8, l.width = 10, l.cursor_column = 0, l.cursor_row = 0, l.first_row = 0;
    rig.input.area_kind = 1;
    rig.input.party_rows = {0, -1, -1};
  }
  void hold(std::int32_t id, std::uint8_t count) { rig.save().set_u8(3324 + std::size_t(id), count); }
  MenuController& c() { return rig.ctrl(); }
  // Menu 7 goes through the discard update and the others through the key item update, so the id
  // given to the constructor decides what is under test.
  std::optional<MenuStep> step(std::uint32_t pressed = 0, std::uint32_t repeat = 0) {
    return rig.step(rig.state->ctrl.current == 7 ? discard_update : key_items_update, pressed, repeat);
  }
  // A line without text reads as an empty string, so a missing box shows up as a failed comparison
  // and not as a read of an empty optional.
  std::string box_line(std::size_t n = 0) {
    const auto& line = rig.state->ctrl.box.lines[n];
    return line ? std::string(line->begin(), line->end()) : std::string();
  }
  // Steps until the box answers the confirm and the phase moves past `phase`.
  void answer(std::int16_t phase) {
    // Confirm is pressed on odd frames and let go on even ones, so each press is a new one. The
    // bound of 200 ends the loop if the phase sticks; callers check the phase afterwards.
    for (int n = 0; n < 200 && c().step == phase; ++n) step(n % 2 ? rig.confirm() : 0);
  }
};

TEST(KeyItems, ListsHeldCountersOfThePageInIdOrder) {
  KeyRig k;
  // The ids are given out of order on purpose, and 127 is the largest count that still reads as
  // positive in a signed byte.
  k.hold(290, 1), k.hold(42, 3), k.hold(50, 200), k.hold(100, 5), k.hold(73, 127);
  const KeyItemList l = build_key_list(k.rig.save(), 0);
  // 200 reads as a negative counter, 100 is on no page.
  std::vector<std::pair<int, int>> got;
  for (const InventoryEntry& e : l)
    if (e.id >= 0) got.emplace_back(e.id, e.count);
  EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{42, 3}, {73, 127}, {290, 1}}));
  EXPECT_EQ(l[3], InventoryEntry{});
  // A page past the last comes back empty even though items are held.
  EXPECT_EQ(build_key_list(k.rig.save(), 4)[0], InventoryEntry{});
}

TEST(KeyItems, ThePageCountFollowsTheStoryFlags) {
  struct Case {
    std::uint8_t rows_flag, strong;
    // The second flag matters only when the first is set: it then takes the pages from four down
    // to three.
    std::int16_t pages;
  } kCases[] = {{0, 0, 2}, {0, 1, 2}, {1, 0, 4}, {1, 1, 3}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(int(c.rows_flag * 2 + c.strong));
    KeyRig k;
    k.rig.save().set_u8(26481, c.rows_flag);
    k.rig.save().set_u8(33835, c.strong);
    EXPECT_EQ(key_item_pages(k.rig.save()), c.pages);
  }
  // With two pages, left on the first goes to the second.
  KeyRig k;
  k.rig.save().set_u8(26481, 0);
  k.step();
  k.step(0, 0x8000);
  EXPECT_EQ(k.rig.list().cursor_column, 1);
}

TEST(KeyItems, TheDrawShowsTheTabsTitleStripAndTheCursorRowsHighlight) {
  KeyRig k;
  k.hold(290, 1), k.hold(42, 3);
  // The text level decides whether the rows show: 128 here draws the strip, and 0 further down
  // leaves it out.
  k.c().levels.text = 128;
  k.rig.list().cursor_column = 1, k.rig.list().cursor_row = 2, k.rig.list().first_row = 1;
  k.rig.state->personal.menus.imp_tags = {Bytes{'A'}, Bytes{'B', 'C'}};
  k.rig.next();
  key_items_draw(*k.rig.state, k.rig.frame);
  const MenuController& c = k.c();
  EXPECT_EQ(c.layers.texts[5], (Bytes{'B', 'C'})) << "the second tab's title";
  ASSERT_FALSE(c.layers.plain[5].records.empty());
  const SprRecord& strip = c.layers.plain[5].records[0];
  EXPECT_FALSE(strip.text.has_value());
  // Each tab is 14 wide, so column 1 puts the strip at 81.
  EXPECT_EQ(strip.x, 14.0f * 1 + 67);
  EXPECT_EQ(strip.y, 84.0f);
  EXPECT_EQ(strip.cell_w, 128);
  // The highlight follows the cursor's row of this page, on the frame's layer.
  EXPECT_EQ(c.glow.last_key, 256 * 1 + 2);
  // With the rows hidden the strip goes but the highlight stays.
  MenuController& faded = k.c();
  faded.layers.plain[5].records.clear();
  faded.levels.text = 0;
  key_items_draw(*k.rig.state, k.rig.frame);
  EXPECT_TRUE(faded.layers.plain[5].records.empty());
  // Column 1 and cursor row 2 make 258; the scroll position, 1 here, takes no part in the key.
  EXPECT_EQ(faded.glow.last_key, 256 * 1 + 2);
}

TEST(KeyItems, ConfirmingAnItemUsesOrRefusesIt) {
  struct Case {
    const char* name;
    std::int32_t id;
    std::int32_t area_kind;
    std::int16_t step;
    // The message is read from sub_counter. 0 is also a message number, so only the phase tells
    // the first case's refusal from a use.
    std::int16_t message;
  } kCases[] = {
      {"a key item with no use", 30, 1, 10, 0},
      {"an idol away from town", 274, 1, 10, 8},
      {"an idol in town", 274, 0, 2, 0},
      {"the flute in a field", 49, 1, 20, 0},
      {"the flute in a dungeon", 49, 2, 10, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    KeyRig k;
    k.hold(c.id, 1);
    // Finds the page for this table's ids only: 30 is on page 1, 49 on page 0 and 274 on page 3.
    // It is no general rule, as 290 is listed on page 0.
    k.rig.list().cursor_column = c.id >= 273 ? 3 : c.id >= 42 ? 0 : 1;
    k.rig.input.area_kind = c.area_kind;
    k.step();
    k.step(k.rig.confirm());
    EXPECT_EQ(k.c().step, c.step);
    EXPECT_EQ(k.c().sub_counter, c.message);
  }
}

TEST(KeyItems, AnIdolInTownFadesAndOtherUsesComeBackToTheList) {
  for (const std::int32_t id : {274, 60}) {
    SCOPED_TRACE(id);
    KeyRig k;
    k.hold(id, 1);
    k.rig.list().cursor_column = id == 274 ? 3 : 0;
    k.rig.input.area_kind = 0;
    k.step();
    k.step(k.rig.confirm());
    // Set by hand so that the very next step sends the use, with no frames of window movement
    // between.
    k.c().window_state = 0;
    k.step();
    const FieldUiEvent* use = k.rig.first_of(event_kind::kItemUse);
    ASSERT_NE(use, nullptr);
    // The high half of the number is 15 and the low half the item id, so 274 gives 983314.
    EXPECT_EQ(use->b, 15 << 16 | id);
    EXPECT_EQ(k.c().end_mode, id == 274 ? 5 : 4);
  }
}

TEST(KeyItems, TheFluteWithNoCreatureWarnsAndStartsOverOnTheEighthFrame) {
  // Having a text for the choice list makes no difference here: with no creature present the
  // warning comes either way.
  for (const bool choice : {false, true}) {
    SCOPED_TRACE(choice);
    KeyRig k;
    k.rig.state->personal.menus.moggle_warn = {testing::text_bytes("none here"), {}};
    k.rig.state->personal.menus.moggle_select = choice ? TextList{testing::text_bytes("which?")} : TextList{};
    k.rig.input.creature_slots[1] = {0, 4};  // not present
    k.c().step = 20;
    k.c().window_state = 0;
    k.step();
    EXPECT_EQ(k.c().step, 21);
    EXPECT_EQ(k.box_line(), "none here");
    k.answer(21);
    ASSERT_EQ(k.c().step, 22);
    // Seven frames leave the phase at 22 and the eighth puts it back to 0.
    for (int n = 0; n < 7; ++n) k.step();
    EXPECT_EQ(k.c().step, 22);
    k.step();
    EXPECT_EQ(k.c().step, 0);
  }
}

TEST(KeyItems, TheFirstVolumeCallsFromARandomSlotAndLaterOnesLetThePlayerChoose) {
  KeyRig first;
  first.rig.input.creature_slots = {HostInput::CreatureSlot{1, 5}, {0, 6}, {1, 7}};
  first.c().random = std::uint64_t{12345};
  // A second source with the same value foretells the menu's draw without advancing the menu's own
  // source.
  RandomSource copy = std::uint64_t{12345};
  const std::uint32_t start = field_rand(copy) % 3;
  first.c().step = 20;
  first.c().window_state = 0;
  first.step();
  const FieldUiEvent* call = first.rig.first_of(event_kind::kKeyItemUse);
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->b, 15 << 16 | 49);
  // Slot 1 is not present, so a start there moves on to slot 2: starts 0, 1 and 2 call 5, 7 and 7.
  EXPECT_EQ(call->c, start == 0 ? 5 : 7);
  EXPECT_EQ(first.c().end_mode, 3);

  KeyRig later;
  later.rig.state->personal.menus.moggle_select = {testing::text_bytes("which?")};
  later.rig.state->personal.character_names.assign(160, testing::text_bytes("nobody"));
  // A creature's name stands at 145 plus its number: 5 reads entry 150 and 7 reads entry 152.
  later.rig.state->personal.character_names[150] = testing::text_bytes("Ghost");
  later.rig.state->personal.character_names[152] = testing::text_bytes("Pip");
  later.rig.input.creature_slots = {HostInput::CreatureSlot{1, 5}, {0, 6}, {1, 7}};
  later.c().step = 20;
  later.c().window_state = 0;
  later.step();
  EXPECT_EQ(later.c().step, 30);
  EXPECT_EQ(later.rig.list().item_count, 2);
  const Bytes& names = later.c().layers.texts[5];
  EXPECT_EQ(std::string(names.begin(), names.begin() + 5), "Ghost");
  // Names are laid out 16 bytes apart, so the second row's begins at byte 16.
  EXPECT_EQ(std::string(names.begin() + 16, names.begin() + 19), "Pip");
  later.step(0, 0x4000);
  later.step(later.rig.confirm());
  EXPECT_EQ(later.c().step, 35);
  later.c().window_state = 0;
  later.step();
  const FieldUiEvent* chosen = later.rig.first_of(event_kind::kKeyItemUse);
  ASSERT_NE(chosen, nullptr);
  // Row 1 of the list is slot 2, since the absent slot got no row; the call must carry the slot's
  // creature and not the row number.
  EXPECT_EQ(chosen->c, 7);
  EXPECT_EQ(later.rig.list().display, 4);
}

TEST(Discard, TheCountStepsByTensAndOnlyTheFirstAnswerRemoves) {
  struct Case {
    std::int16_t count;
    std::uint32_t repeat;
    std::int16_t want;
  } kCases[] = {{3, 0x8000, 13}, {15, 0x8000, 17}, {17, 0x8000, 17}, {15, 0x2000, 5}, {5, 0x2000, 1}, {1, 0x2000, 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.count * 100000 + int(c.repeat));
    KeyRig k(7);
    testing::empty_bag_and_storage(k.rig.save());
    k.rig.state->personal.text_set.item_pages = {10, 10, 10, 10, 10};
    // One bag entry as a little-endian word: the low half is 2, the third byte 10, and the top
    // byte, at 48 + 3, the count of 17.
    k.rig.save().set_u32(48, 2 | 10u << 16 | 17u << 24);
    k.c().step = 2;
    k.c().sub_counter = c.count;
    k.step(0, c.repeat);
    EXPECT_EQ(k.c().sub_counter, c.want);
  }
  for (const std::int16_t row : {0, 1}) {
    SCOPED_TRACE(row);
    KeyRig k(7);
    testing::empty_bag_and_storage(k.rig.save());
    k.rig.state->personal.text_set.item_pages = {10, 10, 10, 10, 10};
    k.rig.save().set_u32(48, 2 | 10u << 16 | 17u << 24);
    k.step();
    k.step(k.rig.confirm());
    ASSERT_EQ(k.c().step, 2);
    k.step(0, 0x8000);
    k.step(k.rig.confirm());
    k.c().window_state = 0;
    k.step();
    ASSERT_EQ(k.c().step, 4);
    if (row == 1) k.step(0, 0x4000);
    k.step(k.rig.confirm());
    EXPECT_EQ(k.c().step, 5);
    // The count opens at 1 and one step of ten makes it 11, so the first answer leaves 6; the
    // second leaves all 17.
    EXPECT_EQ(k.rig.save().u8_at(48 + 3), row == 0 ? 17 - 11 : 17);
  }
}

}  // namespace
}  // namespace tovel::fieldui
