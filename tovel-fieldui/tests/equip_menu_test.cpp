// The equipment menu through the whole update driver: its pages, the pieces it offers,
// the cursor between the page line, the list and the cells, the two refusals and a swap.
#include <gtest/gtest.h>

#include <algorithm>

#include "equip_rig.h"
#include "item_rig.h"
#include "tovel/battle/items.h"
#include "tovel/battle/param.h"
#include "tovel/fieldui/menus/equip.h"

namespace tovel::fieldui {
namespace equip_menu_tests {

constexpr MenuId kEquip = 63;
constexpr std::uint32_t kDown = 0x4000, kUp = 0x1000, kL1 = 0x0004;

// The rig empties the bag and the worn block of all 18 members, so a page can offer nothing but
// what a test puts there itself. It leaves step at 0, and tests that move the cursor call run()
// once first, then set the cursor by hand.
struct EquipRig : testing::ItemRig {
  explicit EquipRig(std::int32_t member = 2, std::uint16_t job = 1) : ItemRig(kEquip) {
    state->personal.menus.equipment = testing::small_equip_tables();
    state->personal.menus.category_order = battle::items::CategoryOrder{{{1, 99}, {6, 99}, {7, 99}, {9, 99}, {11, 99}}};
    for (std::int32_t m = 0; m < 18; ++m) {
      for (std::size_t j = 0; j < kInventorySlots; ++j) set_slot(m, j, -1, 0xFF, 0);
      testing::set_block(save(), m, {-1, -1, -1, -1, -1});
    }
    // The job is the word at offset 216 of the member's record. It has to be written before the
    // first run, since it decides which weapon table and which weight classes the menu works with.
    save().set_u16(battle::Param::save_offset(std::size_t(member)) + 216, job);
    state->ctrl.status_words.member = std::int16_t(member);
    state->ctrl.host_open = 1;
    state->ctrl.step = 0;
  }
  MenuList& menu() { return list(kEquip); }
};

TEST(EquipMenu, APageOffersWhatTheMemberMayWearButNotWhatIsWorn) {
  struct Case {
    const char* name;
    std::uint16_t job;
    bool heavy_listed;  // body row 3 is of weight class 3
  } kCases[] = {{"job 5 wears class 1 at most", 5, false}, {"job 1", 1, true}, {"job 2", 2, true},
                {"job 3", 3, true},                      {"job 0 wears class 2", 0, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EquipRig rig(2, c.job);
    testing::set_block(rig.save(), 2, {-1, 5, -1, -1, -1});
    // The arguments are member, slot, piece, category and count. Two of piece 5 are carried as
    // well as the one worn, so its absence from the list comes from being worn and not from an
    // empty bag.
    rig.set_slot(2, 0, 5, 7, 2);  // the worn piece, two more carried
    rig.set_slot(2, 1, 3, 7, 1);
    rig.set_slot(2, 2, 4, 7, 1);
    rig.set_slot(2, 3, 4, 6, 1);  // another page
    // A listed entry packs the piece in the low 16 bits, its category from bit 16 and its count
    // from bit 24. One piece 3 of category 7 is therefore 0x01070003.
    const std::vector<std::int32_t> want =
        c.heavy_listed ? std::vector<std::int32_t>{3 | 7 << 16 | 1 << 24, 4 | 7 << 16 | 1 << 24}
                       : std::vector<std::int32_t>{4 | 7 << 16 | 1 << 24};
    // Page 2 is the body page and holds category 7, just as page 1 holds the heads of category 6.
    // The category 6 entry in slot 3 must not show up here.
    EXPECT_EQ(equip_page_list(rig.save(), rig.state->personal.menus.equipment, 2, 2), want);
  }
}

TEST(EquipMenu, LOneFromTheFirstPageShowsTheLegPageOnThePageLine) {
  EquipRig rig;
  rig.run();
  // Mode 1 with row 0 places the cursor inside the list by hand. The checks after L1 then show
  // that changing the page also leaves the list: row back to -1, mode back to 0. Column 0 wraps
  // round to 4.
  rig.menu().cursor_row = 0;
  rig.state->ctrl.status_words.mode = 1;
  rig.run(kL1);
  EXPECT_EQ(rig.menu().cursor_column, 4);
  EXPECT_EQ(rig.menu().cursor_row, -1);
  EXPECT_EQ(rig.state->ctrl.status_words.mode, 0);
  EXPECT_EQ(rig.sounds(), std::vector<std::int32_t>{17});
}

TEST(EquipMenu, AnEmptyPageGoesStraightToTheCellsAndConfirmDoesNothing) {
  EquipRig rig;
  rig.run();
  ASSERT_EQ(rig.menu().item_count, 0);
  // With no rows to stop at, one press down skips mode 1, the list, and lands in mode 2, the
  // cells.
  rig.run(kDown, kDown);
  EXPECT_EQ(rig.state->ctrl.status_words.mode, 2);
  EXPECT_EQ(rig.menu().value_x, 0);
  EXPECT_EQ(rig.menu().value_y, 11);
  // The whole save is copied so that the byte comparison catches a write anywhere, not just in the
  // worn block or the bag.
  const SaveData before = rig.save();
  rig.run(rig.confirm());
  EXPECT_TRUE(std::ranges::equal(rig.save().bytes(), before.bytes()));
  EXPECT_EQ(rig.state->ctrl.step, 1);
  // Up from the cells' first row of an empty page goes back to the page line.
  rig.run(kUp, kUp);
  EXPECT_EQ(rig.state->ctrl.status_words.mode, 0);
}

TEST(EquipMenu, TheSwapIsRefusedOnlyWhenTheWornPieceFindsNoRoom) {
  // The chosen piece leaves the bag before the worn one needs a place. With a full bag, holding
  // one of piece 20 frees its entry for piece 12, while holding two keeps the entry occupied and
  // the swap is refused. The refusal lands in sub_counter: 1 when 99 of the worn piece are already
  // carried, 0 when no entry is free.
  struct Case {
    const char* name;
    std::uint8_t worn_held;  // head 12 is worn
    bool bag_full;
    std::uint8_t chosen_held;  // head 20 is chosen
    std::optional<std::int16_t> refusal;
  } kCases[] = {
      {"99 of the worn piece carried", 99, false, 1, 1},
      {"a full bag, the chosen piece's entry emptied", 0, true, 1, std::nullopt},
      {"a full bag, the chosen piece kept", 0, true, 2, 0},
      {"room for the worn piece", 0, false, 2, std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EquipRig rig;
    testing::set_block(rig.save(), 2, {12, -1, -1, -1, -1});
    rig.set_slot(2, 0, 20, 6, c.chosen_held);
    std::size_t j = 1;
    // Slot 1 is used up only if the worn piece is also carried. Otherwise j stays at 1 and the
    // filling below starts there, so that a full bag has no gap.
    if (c.worn_held) rig.set_slot(2, j++, 12, 6, c.worn_held);
    if (c.bag_full)
      for (; j < kInventorySlots; ++j) rig.set_slot(2, j, std::int16_t(j), 11, 1);
    rig.menu().cursor_column = 1;  // the head page
    rig.run();
    rig.menu().cursor_row = 0;
    rig.state->ctrl.status_words.mode = 1;
    const SaveData before = rig.save();
    rig.run(rig.confirm());
    if (c.refusal) {
      EXPECT_TRUE(std::ranges::equal(rig.save().bytes(), before.bytes()));
      EXPECT_EQ(rig.state->ctrl.step, 10);
      EXPECT_EQ(rig.state->ctrl.sub_counter, *c.refusal);
      EXPECT_EQ(rig.state->ctrl.window_state, 3);
    } else {
      EXPECT_EQ(worn_block(rig.save(), 2)[0], 20);
      // The counts move by one on each side: the piece taken off joins those carried and the
      // chosen one leaves. A chosen_held of 1 ends at 0.
      EXPECT_EQ(battle::items::count(rig.save(), 2, 6, 12), c.worn_held + 1);
      EXPECT_EQ(battle::items::count(rig.save(), 2, 6, 20), c.chosen_held - 1);
      EXPECT_EQ(rig.menu().cursor_row, -1);
      EXPECT_EQ(rig.state->ctrl.step, 2);
    }
    // Sound 18 is expected for refusals and successful swaps alike, so the sound does not tell the
    // two apart.
    EXPECT_EQ(rig.sounds(), std::vector<std::int32_t>{18});
  }
}

TEST(EquipMenu, TriangleOpensTheDetailOfTheWornPieceFromThePageLine) {
  EquipRig rig;
  testing::set_block(rig.save(), 2, {-1, -1, -1, -1, 7});
  rig.run();
  rig.run(0x10);
  // The word holds the piece in its low half and the category above it. Piece 7 sits in the last
  // slot, the weapon's, and for job 1 the weapon category is 1.
  EXPECT_EQ(rig.state->ctrl.item_words.selected_item, std::uint32_t(7 | 1 << 16));
  EXPECT_EQ(rig.state->ctrl.requested, 64);
}

// The highlight's stretched middle bar for a box at (x, y) of w cells, on the title pen.
bool lit_at(const SprList& l, float x, float y, std::int32_t w) {
  // The bar begins 22 to the right of the box and 2 above it, and spans 14 for each cell but one:
  // 12 cells give 154, 4 cells give 42. The first record at that place decides the answer, so a
  // wrong width there fails without looking further.
  for (const SprRecord& r : l.records)
    if (!r.text && r.cell == 1 && r.x == x + 22 && r.y == y - 2 && r.height == 20) return r.width == float(14 * (w - 1));
  return false;
}

TEST(EquipMenu, TheHighlightFollowsThePageLineTheRowOrTheCell) {
  struct Case {
    const char* name;
    std::int16_t mode, cursor, column, row;
    float x, y;
    std::int32_t width;
  } kCases[] = {
      {"the page line", 0, -1, 0, 0, 39, 85, 12},
      {"the third row", 1, 2, 0, 0, 39, 142, 12},
      {"a skill cell", 2, -1, 2, 5, 347, 132, 7},
      {"a lower value cell", 2, -1, 3, 12, 382, 304, 4},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EquipRig rig;
    // Page 0 is the weapon page and the rig's job is 1, so ten pieces of category 1 fill the list
    // past its eight visible rows.
    for (std::size_t j = 0; j < 10; ++j) rig.set_slot(2, j, std::int16_t(j), 1, 1);
    rig.run();
    rig.state->ctrl.status_words.mode = c.mode;
    rig.menu().cursor_row = c.cursor;
    rig.menu().value_x = c.column, rig.menu().value_y = c.row;
    FieldUiFrame f = FieldUiFrame::build(rig.input);
    rig.state->fill_context(f, rig.pad, rig.context, 0);
    SprList& title = rig.state->ctrl.layers.plain[18];
    // Whatever the driver has already drawn on this pen is dropped, so the records examined come
    // from this one equip_draw call.
    title.records.clear();
    equip_draw(*rig.state, f);
    EXPECT_TRUE(lit_at(title, c.x, c.y, c.width));
    // Ten pieces on a page of eight rows: the scroll bar's cells join the title pen.
    const std::size_t with_bar = title.records.size();
    // Setting the item count equal to the visible rows removes the need to scroll. The second
    // drawing must then have fewer records than the first, and the difference is the scroll bar.
    rig.menu().item_count = rig.menu().rows_shown;
    title.records.clear();
    equip_draw(*rig.state, f);
    EXPECT_GT(with_bar, title.records.size());
  }
}

}  // namespace equip_menu_tests
}  // namespace tovel::fieldui
