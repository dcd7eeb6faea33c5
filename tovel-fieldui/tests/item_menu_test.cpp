// The item menu a frame at a time through the update driver: empty pages, turning pages,
// the three classes of use, the refusal chain with its eight frames, the special item's
// question, the descriptions, and the list draw's colours and right column.
#include <gtest/gtest.h>

#include "item_rig.h"
#include "tovel/fieldui/menus/item.h"

namespace tovel::fieldui {
namespace item_menu_test {

using testing::ItemRig;

// Goes into run()'s second argument, where these tests put cursor moves; confirm, cancel and the
// detail button go into the first.
constexpr std::uint32_t kLeft = 0x8000;

// The item menu entered and on its list step, member 0's bag holding `slots`.
struct ItemMenu : ItemRig {
  // Entries fill member 0's slots from 0 in the order given, so a test can name a slot by its
  // place in the list. The page and the parent are set before run(), so the entry frame already
  // builds its rows for that page. Parent 1 is the menu a cancel has to ask for.
  explicit ItemMenu(std::initializer_list<InventoryEntry> slots, std::int16_t page = 0) : ItemRig(5) {
    std::size_t j = 0;
    for (const InventoryEntry& e : slots) set_slot(0, j++, e.id, e.kind, e.count);
    list(5).cursor_column = page;
    list(5).parent = 1;
    run();  // phase 0
  }
  // Gives the first event of that kind, or null. The pointer leads into the state's event list, so
  // look the event up again after another run().
  const FieldUiEvent* find(std::uint64_t kind) const {
    for (const FieldUiEvent& e : state->events)
      if (e.kind == kind) return &e;
    return nullptr;
  }
};

TEST(ItemMenu, AnEmptyPageHasOneRowAndConfirmOnlyDescribesNothing) {
  ItemMenu m({{3, 12, 1}}, 0);  // a category-12 item: not on the usable page
  EXPECT_EQ(m.state->ctrl.step, 1);
  // No entry passes the page's filter, yet the count is 1, not 0: the cursor keeps a row to stand
  // on.
  EXPECT_EQ(m.list(5).item_count, 1);
  const auto before = m.save().bytes();
  // A copy of the bytes, so the comparison at the end is with the save as it was before the
  // confirm, even if bytes() only views the live block.
  const std::vector<std::uint8_t> image(before.begin(), before.end());
  m.run(m.confirm());
  EXPECT_EQ(m.sounds(), std::vector<std::int32_t>{18});
  EXPECT_EQ(m.state->ctrl.step, 1);
  EXPECT_EQ(m.box_line(), "");
  EXPECT_NE(m.state->ctrl.box.window_state, 0);  // the empty message still opens and waits
  EXPECT_EQ(m.find(event_kind::kItemUse), nullptr);
  const auto after = m.save().bytes();
  EXPECT_TRUE(std::equal(after.begin(), after.end(), image.begin(), image.end()));
}

TEST(ItemMenu, LeftFromTheFirstPageTurnsToTheLastAndTheRowsFadeInAgain) {
  ItemMenu m({{0, 15, 2}, {1, 10, 3}});
  m.run();
  EXPECT_EQ(m.state->ctrl.levels.text, 128);
  m.run(0, kLeft);
  // From page 0 a step left wraps to 4, the last of the five pages, instead of stopping.
  EXPECT_EQ(m.list(5).cursor_column, 4);
  EXPECT_EQ(m.sounds(), std::vector<std::int32_t>{17});
  // The level had reached 128 on the frame before, so a lower value shows that the fade started
  // over with the new page.
  EXPECT_LT(m.state->ctrl.levels.text, 128);
  EXPECT_EQ(m.box_line(), "c15i0");  // page 4 shows category 15
}

TEST(ItemMenu, ConfirmUsesAnItemByItsClass) {
  // The page has to be one that shows the entry's kind, or the confirm would land on an empty row:
  // here kind 10 is on page 0, kind 2 on 1, kind 12 on 3 and kind 15 on 4.
  struct Case {
    const char* name;
    InventoryEntry entry;
    std::int16_t page;
    bool used;          // an item use is pushed
    std::uint8_t left;  // the slot's count afterwards
    MenuId requested;
  } kCases[] = {
      {"a key item of class 2 stays", {42, 15, 1}, 4, true, 1, 5},
      {"a category-12 item is taken out first", {2, 12, 3}, 3, true, 2, 5},
      {"the last one empties the slot", {2, 12, 1}, 3, true, 0, 5},
      {"class 1 asks the target menu", {4, 10, 2}, 0, false, 2, 65},
      {"class 0 is refused", {1, 2, 1}, 1, false, 1, 5},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ItemMenu m({c.entry}, c.page);
    m.input.party_rows[0] = 0;
    m.run(m.confirm());
    const FieldUiEvent* use = m.find(event_kind::kItemUse);
    EXPECT_EQ(use != nullptr, c.used);
    if (use) {
      // The event packs the kind above the id in one word: kind 15, id 42 gives 15 << 16 | 42 =
      // 983082.
      EXPECT_EQ(use->b, c.entry.kind << 16 | c.entry.id);
    }
    // A class 1 item keeps its count of 2 here, because the confirm has only asked for menu 65 and
    // no use has been pushed yet.
    EXPECT_EQ(m.slot(0, 0).count, c.left);
    EXPECT_EQ(m.state->ctrl.requested, c.requested);
    EXPECT_EQ(m.state->ctrl.window_state, 3);
  }
}

TEST(ItemMenu, AnItemNotAllowedInTheAreaIsRefusedAndTheListComesBackOnTheEighthFrame) {
  ItemMenu m({{4, 10, 2}});
  m.input.area_kind = 0;
  m.run(m.confirm());
  EXPECT_EQ(m.state->ctrl.window_state, 3);
  EXPECT_EQ(m.box_line(), "c10i4");  // the description still shows this frame
  EXPECT_EQ(m.state->ctrl.step, 2);
  // The cap of 60 frames turns a step that never ends into a failed assertion below instead of a
  // test that hangs.
  int frames = 0;
  while (m.state->ctrl.step == 2 && frames++ < 60) m.run();
  ASSERT_EQ(m.state->ctrl.step, 3);
  EXPECT_EQ(m.box_line(), "help1");
  // Confirm is pressed on each frame, since the message may not accept it until it has finished
  // opening.
  for (int i = 0; i < 40 && m.state->ctrl.step == 3; ++i) m.run(m.confirm());
  ASSERT_EQ(m.state->ctrl.step, 4);
  int after = 0;
  while (m.state->ctrl.step == 4) {
    m.run();
    ++after;
  }
  // The run that leaves step 4 is counted too, so the list is back at the end of the eighth frame,
  // not on a ninth.
  EXPECT_EQ(after, 8);
  EXPECT_EQ(m.state->ctrl.step, 1);
  EXPECT_EQ(m.state->ctrl.window_state, 1);
}

TEST(ItemMenu, TheSpecialItemAsksAndTheFirstAnswerUsesOneFromTheFirstSlot) {
  // Page 0 shows kinds 10 and 13 together, so rows 0 to 2 match slots 0 to 2. Slots 1 and 2 hold
  // the same item with different counts, which tells them apart after the use.
  ItemMenu m({{0, 10, 1}, {1, 13, 1}, {1, 13, 5}});
  m.input.area_kind = 2;
  m.input.area_sub_kind = 3;
  // Set after the constructor has run the entry frame, so it moves the cursor of a list that is
  // already built.
  m.list(5).cursor_row = 1;
  m.run(m.confirm());
  EXPECT_EQ(m.state->ctrl.step, 10);
  for (int i = 0; i < 60 && m.state->ctrl.step == 10; ++i) m.run();
  ASSERT_EQ(m.state->ctrl.step, 11);
  EXPECT_EQ(m.box_line(), "help9");
  // The question borrows the item list's own record for its two answers. The item row must
  // therefore be put back afterwards, as the last check shows.
  EXPECT_EQ(m.list(5).display, 11);
  EXPECT_EQ(m.list(5).cursor_row, 1);  // on the second answer
  m.run(0, 0x1000);                   // up to the first
  EXPECT_EQ(m.list(5).cursor_row, 0);
  m.run(m.confirm());
  EXPECT_EQ(m.state->ctrl.step, 12);
  // The use is not pushed on the frame of the answer, so frames run until the event appears, at
  // most 60.
  for (int i = 0; i < 60 && !m.find(event_kind::kItemUse); ++i) m.run();
  const FieldUiEvent* use = m.find(event_kind::kItemUse);
  ASSERT_NE(use, nullptr);
  EXPECT_EQ(use->b, 13 << 16 | 1);
  EXPECT_EQ(m.state->ctrl.end_mode, 2);
  EXPECT_EQ(m.slot(0, 1), (InventoryEntry{-1, 0xFF, 0}));  // the first slot that held it
  EXPECT_EQ(m.slot(0, 2).count, 5);
  EXPECT_EQ(m.list(5).cursor_row, 1);  // restored
}

TEST(ItemMenu, TheSpecialItemIsRefusedWhereTheAreaForbidsIt) {
  struct Case {
    std::int32_t kind, sub_kind, blocking;
    std::uint64_t flags;
    const char* message;
  } kCases[] = {{1, 0, 0, 0, "help3"}, {2, 8, 0, 0, "help3"}, {2, 0, 0, 0x4000, "help4"}, {2, 0, 1, 0, "help5"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.message);
    ItemMenu m({{1, 13, 1}});
    m.input.area_kind = c.kind, m.input.area_sub_kind = c.sub_kind, m.input.blocking = c.blocking;
    // The flag case travels in the context's second word, not in the input, so it must be in place
    // before the confirm's frame reads it.
    m.context.words[1] = c.flags;
    m.run(m.confirm());
    // A refusal passes through step 2 to the message at step 3, and never gets to the question at
    // step 10.
    for (int i = 0; i < 60 && m.state->ctrl.step == 2; ++i) m.run();
    EXPECT_EQ(m.state->ctrl.step, 3);
    EXPECT_EQ(m.box_line(), c.message);
  }
}

TEST(ItemMenu, TheDetailButtonOpensAnEquipmentPiecesViewAndCancelGoesBack) {
  ItemMenu m({{5, 2, 1}}, 1);
  m.run(0x10);
  EXPECT_EQ(m.state->ctrl.requested, 64);
  // Kind and id are packed as in a use event: 2 << 16 | 5 = 131077.
  EXPECT_EQ(m.state->ctrl.item_words.selected_item, 2u << 16 | 5);
  EXPECT_EQ(m.list(64).parent, 5);
  // A second menu is built so that the view already requested by the first cannot hide what cancel
  // asks for.
  ItemMenu back({{5, 2, 1}}, 1);
  back.run(back.cancel());
  EXPECT_EQ(back.sounds(), std::vector<std::int32_t>{19});
  EXPECT_EQ(back.state->ctrl.requested, 1);
}

TEST(ItemDescription, NoItemOpensAnEmptyMessageThatStillWaits) {
  // A reference is the category above a 16-bit id. Category 10 has a row 23 but no row 24, 16 is
  // one past the last category, and 0x8000 is category 0 with an id that has no row.
  struct Case {
    std::uint32_t reference;
    const char* line;
  } kCases[] = {{0xFFFFFF, ""}, {10u << 16 | 24, ""}, {16u << 16, ""}, {0x8000, ""}, {10u << 16 | 23, "c10i23"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.reference);
    ItemRig rig(5);
    rig.run();
    // The message is called directly rather than through run(), so the frame and its context have
    // to be prepared by hand first.
    FieldUiFrame frame = FieldUiFrame::build(rig.input);
    rig.state->fill_context(frame, rig.pad, rig.context, 1);
    item_description_message(*rig.state, frame, c.reference);
    EXPECT_EQ(rig.box_line(), c.line);
    EXPECT_EQ(rig.state->ctrl.box.window_state, 1);
    EXPECT_EQ(rig.state->ctrl.box.flags & 0x100u, 0x100u);
  }
}

// The records of a layer whose pen was last set to colour entry n.
std::array<std::uint8_t, 3> colour_of(const FieldUiState& state, std::size_t n) {
  // Reads the expected colour through set_sprite on a scratch list, so the tests compare with the
  // loaded table and hold no colour values of their own.
  SprList probe;
  probe.set_sprite(state.font.colours, n);
  return probe.pen.colour;
}

TEST(ItemMenuDraw, StorageRowsShowTheirMarksAndTheSellListHalfThePrice) {
  struct Case {
    const char* name;
    MenuId id;
    std::int16_t focus;
    std::size_t marked, unmarked;
  } kCases[] = {{"deposit with focus", 54, 1, 0, 7}, {"withdraw without", 55, 0, 8, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ItemRig rig(c.id);
    rig.set_slot(0, 0, 2, 10, 1);
    rig.set_slot(0, 1, 3, 10, 4);
    // The value 1 marks row 0 and leaves row 1 unmarked, so one draw gives both colours.
    rig.state->ctrl.item_words.marked_rows = 1;
    rig.state->ctrl.levels.menu_shown = c.focus;
    FieldUiFrame frame = FieldUiFrame::build(rig.input);
    rig.state->fill_context(frame, rig.pad, rig.context, 1);
    item_menu_draw(*rig.state, frame);
    const auto& names = rig.state->ctrl.layers.plain[6].records;
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].colour, colour_of(*rig.state, c.marked));
    EXPECT_EQ(names[1].colour, colour_of(*rig.state, c.unmarked));
  }
  // Half the price is rounded down: 101 gives 50 and 1 gives 0. The amounts are right-aligned in
  // seven columns before the unit.
  ItemRig sell(51);
  sell.set_slot(0, 0, 1, 10, 2);  // price 101
  sell.set_slot(0, 1, 0, 10, 9);  // price 1
  FieldUiFrame frame = FieldUiFrame::build(sell.input);
  sell.state->fill_context(frame, sell.pad, sell.context, 1);
  item_menu_draw(*sell.state, frame);
  std::vector<std::string> texts;
  for (const SprRecord& r : sell.state->ctrl.layers.plain[16].records)
    if (r.text) texts.emplace_back(r.text->begin(), r.text->end());
  ASSERT_EQ(texts.size(), 4u);  // the two held counts, then the rows
  // Counts occupied slots, not pieces: two entries out of 40, although they hold 2 and 9.
  EXPECT_EQ(texts[0], " 2/40");
  EXPECT_EQ(texts[2], "     50GP");
  EXPECT_EQ(texts[3], "      0GP");
  EXPECT_EQ(sell.state->ctrl.layers.texts[6].size(), 32u);  // two names of 16 cells
}

}  // namespace item_menu_test
}  // namespace tovel::fieldui
