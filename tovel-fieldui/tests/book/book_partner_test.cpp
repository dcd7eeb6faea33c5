// The partner, gift and creature books: their lists and counters by volume, the marks of
// a list done in full, a partner's traded items and the creature book's three modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "book_fixture.h"
#include "tovel/fieldui/book/pages.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui::book_partner_tests {
namespace {

using testing::BookRig;
using testing::laid_text;
using testing::laid_texts;

// Hidden and unmet are different colours: hidden is for unknown partners and foods, unmet for
// party characters in the gift book.
constexpr std::array<std::uint8_t, 3> kPlain{7, 14, 21}, kHidden{16, 32, 48}, kStopped{18, 36, 54}, kUnmet{0, 0, 0};

TEST(PartnerBook, WithNobodyKnownEveryRowIsHiddenAndTheCounterCountsNone) {
  struct Case {
    std::int32_t volume_index;
    std::string counter;
  } kCases[] = {{0, "   0/67"}, {1, "   0/76"}};
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.volume_index);
    BookRig rig(2, k.volume_index);
    rig.open();
    // The entries are changed in place after opening. That holds because a frame draws from this
    // list and does not build it again from the save.
    book::BookContent& c = *rig.book().content;
    // The traders count as met whenever the save keeps a byte for them; here none is.
    for (book::PartnerEntry& e : c.partners) e.known = -1, e.name = {'?', '?', '?'}, e.count = 0;
    c.page_motion = 0;
    const auto all = laid_texts(rig.frame());
    // Seven rows are visible whatever the length of the list, from 150 down to 270 in steps of 20.
    for (std::size_t i = 0; i < 7; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(c.cells[i].colour, kHidden);
      EXPECT_FLOAT_EQ(c.cells[i].y, float(40 + 110 + 20 * i));
    }
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const auto& t) { return t.text == "     ???"; }), 7);
    EXPECT_NE(laid_text(all, "01:" + std::string(23, ' ') + " 0"), nullptr);
    // The total behind the slash is the length of the volume's list, 67 or 76, and does not depend
    // on how many are known.
    EXPECT_NE(laid_text(all, k.counter), nullptr) << k.counter;
    EXPECT_EQ(testing::box_text(*rig.ui, 1), "Met 0 partners");
  }
}

// shown[2] stands for everyone met and shown[3] for everyone traded with. Only the last volume
// sets them to kNoFurtherLevel; with the same complete list the third volume leaves both at 0.
TEST(PartnerBook, TheLastVolumeMarksEveryPartnerMetAndTradedWith) {
  struct Case {
    std::int32_t volume_index;
    std::int32_t marks;
  } kCases[] = {{3, book::kNoFurtherLevel}, {2, 0}};
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.volume_index);
    BookRig rig(2, k.volume_index);
    rig.open();
    book::BookContent& c = *rig.book().content;
    for (book::PartnerEntry& e : c.partners) e.known = 1, e.count = 1;
    c.page_motion = 0;
    rig.frame();
    EXPECT_EQ(c.shown[2], k.marks);
    EXPECT_EQ(c.shown[3], k.marks);
    // Traded with all but one: only the first mark.
    c.partners.back().count = 0;
    // The marks are worked out in each frame, so the changed count needs another frame before it
    // shows.
    rig.frame();
    EXPECT_EQ(c.shown[2], k.marks);
    EXPECT_EQ(c.shown[3], 0);
  }
}

// The items and the tag vary by case, while the name and heading are expected in all three. The
// pointer's x depends on the volume, 61 in the first and 71 in the second.
TEST(PartnerBook, TheDetailViewShowsThePartnersTradedItemsAndTag) {
  struct Case {
    std::int32_t volume_index, party_index;
    bool items;
    bool tag;
    float pointer_x;
  } kCases[] = {{0, 0, true, false, 61.0f}, {1, 3, true, true, 71.0f}, {1, -1, false, false, 71.0f}};
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.party_index);
    BookRig rig(2, k.volume_index);
    rig.ui->personal.item_records.assign(16, {});
    // Only group 10 gets names, so a record read with group and row swapped would find nothing.
    rig.ui->personal.item_records[10] = {{.name = {'H', 'e', 'r', 'b'}}, {.name = {'S', 't', 'o', 'n', 'e'}}};
    rig.open();
    book::BookContent& c = *rig.book().content;
    book::PartnerEntry& e = c.partners[0];
    e.name = {'K', 'i', 'm'};
    e.party_index = k.party_index;
    // FF in every byte marks a place as empty, so the whole record is cleared before single items
    // are put in.
    e.record.fill(0xFF);
    if (k.items) {
      // The first column's second line and the second column's first: group 10, rows 1 and 0.
      const std::array<std::uint8_t, 4> stone{1, 0, 10, 0}, herb{0, 0, 10, 0};
      // Items take four bytes each and a column holds eight, so byte 4 is the second line of the
      // first column and byte 32 the first line of the second. The row is in the first byte and
      // the group in the third: 1, 0, 10, 0 is Stone.
      std::copy(stone.begin(), stone.end(), e.record.begin() + 4);
      std::copy(herb.begin(), herb.end(), e.record.begin() + 32);
    }
    c.page_motion = 0;
    // Enters the detail view directly instead of by a confirm on the list.
    c.page_mode = 1;
    c.row_shown = 0;
    const auto all = laid_texts(rig.frame());
    EXPECT_NE(laid_text(all, "Kim"), nullptr);
    EXPECT_EQ(laid_text(all, "ON") != nullptr, k.tag);
    const auto* heading = laid_text(all, "ITEMS");
    ASSERT_NE(heading, nullptr);
    // Centred in a window 19 cells wide that starts at 109: (266 - 28 + 28) / 2 = 133, so x is
    // 242.
    EXPECT_FLOAT_EQ(heading->x, float(109 + (14 * 19 - 14 * 2 + 28) / 2));
    const auto* stone = laid_text(all, "Stone");
    const auto* herb = laid_text(all, "Herb");
    // Besides checking presence, this stops the test before a null pointer is read below.
    ASSERT_EQ(stone != nullptr, k.items);
    ASSERT_EQ(herb != nullptr, k.items);
    if (k.items) {
      // Lines are 20 apart and columns 140, so the second line is at 110 and the other column at
      // 168.
      EXPECT_EQ(std::pair(stone->x, stone->y), std::pair(float(109 + 28), float(40 + 110)));
      EXPECT_EQ(std::pair(herb->x, herb->y), std::pair(float(109 + 168), float(40 + 90)));
    }
    // Name, heading and the tag are all the page writes besides the title.
    EXPECT_EQ(all.size(), std::size_t(3 + (k.tag ? 1 : 0) + (k.items ? 2 : 0)));
    EXPECT_EQ(testing::box_text(*rig.ui, 1), "Back");
    EXPECT_FLOAT_EQ(c.top.pen.x, k.pointer_x);
    EXPECT_FLOAT_EQ(c.top.pen.y, 372.0f);
  }
}

TEST(GiftBook, ListsThePartyWithTheirGiftPointsAndTheirHelp) {
  BookRig rig(4, 0);
  SaveData& save = rig.save();
  save.set_u32(8736, 1u << 2);  // character 2 known, character 1 not
  // Points are 32-bit values indexed by character number, so character 1 is at + 4 and character 2
  // at + 8. The times on the next lines follow the same pattern.
  save.set_u32(29688 + 4, 40);
  save.set_u32(29688 + 8, 300);
  // Stored in frames, 60 to the second: 3725 seconds are 3600 + 2 x 60 + 5, or 1:02:05.
  save.set_u32(29620 + 8, 60 * 3725);  // 1:02:05 together
  save.set_u16(30050 + 440, 77);
  rig.open();
  book::BookContent& c = *rig.book().content;
  c.page_motion = 0;
  auto all = laid_texts(rig.frame());
  const auto* unmet = laid_text(all, "???");
  ASSERT_NE(unmet, nullptr);
  EXPECT_EQ(unmet->colour, kUnmet);
  const auto* points = laid_text(all, "     40gp");
  ASSERT_NE(points, nullptr) << "a character not met keeps its points";
  EXPECT_EQ(points->colour, kUnmet);
  EXPECT_EQ(c.cells[2].colour, kPlain);
  // The total is 40 + 300, so it includes the character not met. The full sum is drawn although
  // shown[0] is cut to 100.
  const auto* total = laid_text(all, "      340gp");
  ASSERT_NE(total, nullptr);
  EXPECT_EQ(total->colour, kStopped) << "340 is past the first volume's 100";
  EXPECT_EQ(c.shown[0], 100);

  c.selected_row = 1;
  // Entry 1 is character 2, as the list starts at character 1. Row and entry are set together
  // because the pad is not used to get there.
  c.selected_entry = 1;
  rig.frame();
  EXPECT_EQ(c.row_shown, 1);
  EXPECT_EQ(testing::box_text(*rig.ui, 1), "Got 300gp.");
  EXPECT_EQ(testing::box_text(*rig.ui, 2), "Together 1:02:05 long");
  EXPECT_EQ(testing::box_text(*rig.ui, 3), "Friends 77 much");
}

// Opens book 7 and puts it straight into one of its modes: 0 is the menu, 1 the creatures and 2
// the foods.
struct CreatureRig {
  CreatureRig(std::int32_t volume_index, std::int32_t mode) : rig(7, volume_index) {
    rig.ui->personal.character_names.resize(160);
    // The nine creature names are at 145 to 153 of the name table and read C0 to C8. They are in
    // place before the book opens.
    for (std::size_t i = 0; i < 9; ++i) rig.ui->personal.character_names[145 + i] = {'C', std::uint8_t('0' + i)};
    rig.open();
    book::BookContent& c = *rig.book().content;
    c.page_motion = 0;
    c.page_mode = mode;
    // Confirming the food row would set these list sizes. As the mode is written by hand, they
    // have to be written too, or the list would keep the sizes it was opened with.
    if (mode == 2) c.list_rows = 8, c.entry_count = 16;
  }
  BookRig rig;
};

TEST(CreatureBook, AllNineFoundColoursTheListByVolume) {
  struct Case {
    std::int32_t volume_index;
    std::array<std::uint8_t, 3> names, counts;
    std::string help_name, help_line;
    std::size_t help_at;
  } kCases[] = {{1, kStopped, kPlain, "Back", "Back", 1}, {2, kStopped, kStopped, "Stop", "stops on 3", 3}};
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.volume_index);
    CreatureRig r(k.volume_index, 1);
    // Written after the book has opened, which works because the creature counts are read from the
    // save while drawing. The counts run from 1 to 9, so a 9 on the page proves that the last one
    // is drawn.
    for (std::size_t i = 0; i < 9; ++i) r.rig.save().set_u16(29812 + 2 * i, std::uint16_t(i + 1));
    const auto all = laid_texts(r.rig.frame());
    const book::BookContent& c = *r.rig.book().content;
    EXPECT_EQ(c.cells[0].colour, k.names);
    EXPECT_EQ(c.cells[10].colour, k.counts);
    EXPECT_NE(laid_text(all, "C0"), nullptr);
    EXPECT_NE(laid_text(all, "    9"), nullptr);
    // A complete set gives kNoFurtherLevel in both volumes, even in the one whose counts keep the
    // plain colour.
    EXPECT_EQ(c.shown[0], book::kNoFurtherLevel);
    EXPECT_EQ(testing::box_text(*r.rig.ui, 0), k.help_name);
    EXPECT_EQ(testing::box_text(*r.rig.ui, k.help_at), k.help_line);
  }
}

TEST(CreatureBook, TheBackHelpLeavesARewardsNewsToBeAnswered) {
  CreatureRig r(1, 1);
  for (std::size_t i = 0; i < 9; ++i) r.rig.save().set_u16(29812 + 2 * i, 1);
  book::BookContent& c = *r.rig.book().content;
  c.page_motion = 1;  // the list's motion runs out now: its checks are queued
  r.rig.frame();
  // Without queued checks the loop below would end at once and the test would not exercise the
  // news at all.
  ASSERT_FALSE(c.actions.empty());
  bool news = false;
  // The bound of 400 frames turns a queue that never empties into a failure instead of an endless
  // loop.
  for (int f = 0; f < 400 && !c.actions.empty(); ++f) {
    // Confirm is held in one frame out of eight, so each is a new press with a release before it,
    // and the news has frames in between in which it can be seen.
    r.rig.frame(f % 8 == 7 ? testing::kConfirm : 0);
    // Remembers the news once seen, because the box has moved on by the end of the loop.
    news = news || (c.message_showing != 0 && testing::box_text(*r.rig.ui, 0) == "Fed");
  }
  EXPECT_TRUE(news) << "the slot's news stays in the box while it waits";
  EXPECT_TRUE(c.actions.empty());
  EXPECT_EQ(r.rig.save().u8_at(26685 + 4 * 7), 3) << "all three levels of the creatures reached";
}

TEST(CreatureBook, AFoodNeverGivenIsHiddenAndTheMenuShowsItsRowsHelp) {
  CreatureRig foods(1, 2);
  // Only food 1 has a count, which makes food 0 the hidden entry and 4 the total as well.
  foods.rig.save().set_u16(29766 + 2, 4);
  const auto all = laid_texts(foods.rig.frame());
  const book::BookContent& c = *foods.rig.book().content;
  EXPECT_EQ(c.cells[0].colour, kHidden);
  EXPECT_NE(laid_text(all, "???"), nullptr);
  EXPECT_NE(laid_text(all, "    0x"), nullptr);
  EXPECT_NE(laid_text(all, "    4x"), nullptr);
  EXPECT_EQ(c.cells[9].colour, kPlain);
  EXPECT_NE(laid_text(all, "     4"), nullptr) << "the total";
  EXPECT_EQ(testing::box_text(*foods.rig.ui, 1), "4x now in all");

  // A rig of its own, so the box cannot still hold the food list's help.
  CreatureRig menu(1, 0);
  menu.rig.book().content->selected_row = 1;
  menu.rig.frame();
  EXPECT_EQ(testing::box_text(*menu.rig.ui, 0), "Foods");
  EXPECT_EQ(testing::box_text(*menu.rig.ui, 1), "one");
  EXPECT_EQ(testing::box_text(*menu.rig.ui, 2), "Pick one");
  EXPECT_EQ(testing::box_text(*menu.rig.ui, 3), "three");
  EXPECT_FLOAT_EQ(menu.rig.book().content->top.pen.y, 394.0f);
}

}  // namespace
}  // namespace tovel::fieldui::book_partner_tests
