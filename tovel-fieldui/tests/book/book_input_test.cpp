// The pad on the books' pages, as scripts of frames: each press with the row, selection,
// window scroll, sound and page mode it leaves; and the reward checks each page queues.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "book_fixture.h"
#include "tovel/fieldui/book/pages.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui::book_input_tests {
namespace {

using testing::BookRig;
using testing::kCancel;
using testing::kConfirm;

// The two directions are separate bits of one pad mask, so a frame can combine one with another
// button, as kDown | kConfirm does further down. kNone is a frame with nothing held.
constexpr std::uint32_t kDown = 0x4000, kUp = 0x1000, kNone = 0;

// One frame of a script: the bits held in it, then the state expected once it has run. A negative
// sound means that the frame must be silent.
struct Step {
  std::uint32_t bits;
  std::int32_t row, entry, first_visible, sound, mode;
};

// Plays each step as exactly one frame on the same rig, so a step starts from the state the one
// before it left. Steps cannot be reordered or dropped without changing what the later ones
// expect. The checks do not abort, so one wrong step can make those after it fail too; the trace
// gives the index of each.
void run_script(BookRig& rig, std::span<const Step> steps) {
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    SCOPED_TRACE(::testing::Message() << "step " << i);
    rig.frame(s.bits);
    const book::BookContent& c = *rig.book().content;
    EXPECT_EQ(c.selected_row, s.row);
    EXPECT_EQ(c.selected_entry, s.entry);
    EXPECT_EQ(c.first_visible, s.first_visible);
    EXPECT_EQ(c.page_mode, s.mode);
    // The scripts rely on this holding the sounds of the last frame and not a history: book 0
    // expects 17 in step 0 and silence in step 1.
    const auto sounds = rig.sounds();
    // A named sound must occur once, but other sounds in the same frame are not ruled out. Only
    // the silent case checks the whole list.
    if (s.sound < 0) EXPECT_TRUE(sounds.empty());
    else EXPECT_EQ(std::count(sounds.begin(), sounds.end(), s.sound), 1) << s.sound;
  }
}

// Open, settled, with the save prepared first.
void settle(BookRig& rig, const std::function<void(SaveData&)>& prepare = {}) {
  // A default-constructed function tests false, so a case with {} opens on the save as the rig
  // made it. The save has to be written before open(), which builds the partner and enemy lists
  // from it.
  if (prepare) prepare(rig.save());
  rig.open();
  // Opening leaves a motion of 15 frames during which the pad is ignored. Clearing it lets the
  // first scripted press count.
  rig.book().content->page_motion = 0;
}

// The traders count as met whenever the save keeps a byte for them; these lists hold
// only the partners the save marks.
void traders_unknown(BookRig& rig) {
  // Partners marked in the save carry their own bit, for example 1 << 4 = 16 for partner 3, so
  // comparing with exactly 1 leaves them known. This edits the list that open() built and
  // therefore has to follow settle().
  for (book::PartnerEntry& e : rig.book().content->partners)
    if (e.known == 1) e.known = -1;
}

TEST(BookInput, PadScriptsMoveRowsAndListsOfEveryBook) {
  struct Case {
    const char* what;
    std::uint32_t book;
    std::int32_t volume_index;
    std::function<void(SaveData&)> prepare;
    // Worked scrolls: partner 12 in a list of 7 rows gives first_visible 12 - 7 + 1 = 6, and going
    // back up to partner 3 gives 3, so the window moves just far enough. Enemy 302 with 294 on top
    // and entry 10 with 2 on top both fit 9 visible rows. Character n is entry n - 1 in book 4, so
    // bits 2 and 11 give entries 1 and 10.
    std::vector<Step> steps;
  } kCases[] = {
      {"book 0's rows", 0, 1, {},
       {{kDown, 1, 0, 0, 17, 0}, {kDown, 1, 0, 0, -1, 0}, {kUp, 0, 0, 0, 17, 0}, {kUp, 0, 0, 0, -1, 0}}},
      {"book 2 with nobody known", 2, 0, {},
       {{kDown, 1, 0, 0, 17, 0}, {kDown, 2, 0, 0, 17, 0}, {kDown, 2, 0, 0, 17, 0}, {kUp, 1, 0, 0, 17, 0}}},
      {"book 2 with partners 3 and 12 known", 2, 0, [](SaveData& s) { s.set_u32(8736, 1u << 4 | 1u << 13); },
       {{kDown, 1, 0, 0, 17, 0},
        {kDown, 2, 3, 0, 17, 0},
        {kDown, 2, 12, 6, 17, 0},
        {kConfirm, 2, 12, 6, 16, 1},
        {kCancel, 2, 12, 6, 19, 0},
        {kNone, 2, 12, 6, -1, 0},
        {kUp, 2, 3, 3, 17, 0},
        {kUp, 1, 0, 0, 17, 0}}},
      {"book 3 with only enemy 5 met", 3, 1, [](SaveData& s) { s.set_u8(26807 + 5, 1); },
       {{kDown, 1, 5, 0, 17, 0}, {kDown, 1, 5, 0, 17, 0}, {kUp, 0, 0, 0, 17, 0}, {kNone, 0, 0, 0, -1, 0}}},
      {"book 3 with only the last enemy met", 3, 1, [](SaveData& s) { s.set_u8(26807 + 302, 1); },
       {{kDown, 1, 302, 294, 17, 0}, {kDown, 1, 302, 294, 17, 0}, {kDown, 1, 302, 294, 17, 0}}},
      {"book 4 with no party character met", 4, 1, {},
       {{kDown, 0, 0, 0, 17, 0}, {kNone, 0, 0, 0, -1, 0}, {kNone, 0, 0, 0, -1, 0}, {kDown, 0, 0, 0, 17, 0}}},
      {"book 4 with characters 2 and 11 met", 4, 1, [](SaveData& s) { s.set_u32(8736, 1u << 2 | 1u << 11); },
       {{kDown, 1, 1, 0, 17, 0}, {kDown, 1, 10, 2, 17, 0}, {kUp, 1, 1, 1, 17, 0}, {kUp, 0, 0, 0, 17, 0}}},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.what);
    BookRig rig(k.book, k.volume_index);
    settle(rig, k.prepare);
    // Has to come between opening and the script: earlier there is no list to edit, later the
    // first presses would already have met the traders.
    if (k.book == 2) traders_unknown(rig);
    run_script(rig, k.steps);
  }
}

// Down and confirm arrive in one frame and both count, the move first: the confirm acts on the row
// just reached. The row selected after the cancel depends on the volume, although every case
// enters the list the same way.
TEST(BookInput, TheFoodListOpensWithItsWindowAndItsCancelReturnsByVolume) {
  struct Case {
    std::int32_t volume_index, menu_row;
  } kCases[] = {{2, 0}, {3, 1}, {0, 0}, {1, 1}};
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.volume_index);
    BookRig rig(7, k.volume_index);
    settle(rig);
    // Down onto the food list and confirm there in the same frame.
    rig.frame(kDown | kConfirm);
    book::BookContent& c = *rig.book().content;
    EXPECT_EQ(c.page_mode, 2);
    EXPECT_EQ(book::book_window(*rig.ui, 7), (std::array<std::int32_t, 3>{40, 17, 12}));
    // With 16 entries and 8 visible rows the list has to scroll.
    EXPECT_EQ(c.list_rows, 8);
    EXPECT_EQ(c.entry_count, 16);
    EXPECT_EQ(c.page_motion, 15);
    const auto sounds = rig.sounds();
    // Unlike the scripts, this compares the whole list, so the order, move before confirm, is part
    // of the check.
    EXPECT_EQ(sounds, (std::vector<std::int32_t>{17, 16}));
    // The motion takes its 15 frames; a cancel meanwhile does nothing.
    for (int f = 0; f < 15; ++f) rig.frame(f == 3 ? kCancel : 0);
    // Still mode 2 after the motion has ended, so the cancel of frame 3 was not kept for later
    // either.
    EXPECT_EQ(c.page_mode, 2);
    rig.frame(kCancel);
    EXPECT_EQ(c.page_mode, 0);
    EXPECT_EQ(c.selected_row, k.menu_row);
    EXPECT_EQ(c.wait_cancel, 1);
    EXPECT_EQ(book::book_window(*rig.ui, 7), (std::array<std::int32_t, 3>{80, 12, 4}));
    EXPECT_EQ(rig.book().step_state, 5) << "the same cancel leaves the book open";
  }
}

TEST(BookInput, TheFoodListMovesOverFoodsGivenOnly) {
  BookRig rig(7, 1);
  settle(rig, [](SaveData& s) {
    // Each food has a 16-bit count, so food 3 is at 29766 + 6 and food 15 at 29766 + 30. Any count
    // above zero makes the food selectable, here 1 and 2.
    s.set_u16(29766 + 2 * 3, 1);
    s.set_u16(29766 + 2 * 15, 2);
  });
  rig.frame(kDown | kConfirm);
  book::BookContent& c = *rig.book().content;
  c.page_motion = 0;
  // Down jumps over the foods with count zero. Food 15 in 8 rows gives 15 - 8 + 1 = 8 as the first
  // visible one, and up from food 3 leaves the list for row 0.
  run_script(rig, std::vector<Step>{{kDown, 1, 3, 0, 17, 2},
                                    {kDown, 1, 15, 8, 17, 2},
                                    {kDown, 1, 15, 8, 17, 2},
                                    {kUp, 1, 3, 3, 17, 2},
                                    {kUp, 0, 0, 0, 17, 2}});
}

TEST(BookInput, ACancelThatClosesASubViewDoesNotCloseTheBook) {
  for (const std::uint32_t number : {2u, 3u, 7u}) {
    SCOPED_TRACE(number);
    BookRig rig(number, 1);
    // Bit 1 is character 1, which is partner 0, so the entry selected on opening in book 2 is a
    // known partner.
    settle(rig, [](SaveData& s) { s.set_u32(8736, 1u << 1); });
    book::BookContent& c = *rig.book().content;
    if (number == 7) {
      rig.frame(kConfirm);
      // The sub-view of book 7 starts a motion of its own that would swallow the cancel below.
      c.page_motion = 0;
    } else {
      // list_kind doubles as the row number of the list, 2 in book 2, so this places the cursor on
      // the list without any presses.
      c.selected_row = c.list_kind;
      rig.frame(kConfirm);
    }
    // In mode 0 the next cancel would close the book itself, and the checks after it would say
    // nothing about sub-views.
    ASSERT_NE(c.page_mode, 0);
    rig.frame(kCancel);
    EXPECT_EQ(c.page_mode, 0);
    EXPECT_EQ(rig.book().step_state, 5);
    rig.frame(kCancel);  // still held: the wait goes on
    EXPECT_EQ(rig.book().step_state, 5);
    // A frame without buttons ends the wait; the next cancel is then a new press and moves
    // step_state from 5, open, to 6.
    rig.frame();
    EXPECT_EQ(c.wait_cancel, 0);
    rig.frame(kCancel);
    EXPECT_EQ(rig.book().step_state, 6);
    EXPECT_EQ(rig.sounds(), (std::vector<std::int32_t>{19}));
  }
}

TEST(BookInput, CancelClosesAListBookWhereverItsSelectionStands) {
  BookRig rig(3, 1);
  settle(rig, [](SaveData& s) { s.set_u8(26807 + 40, 1); });
  rig.frame(kDown);
  // Makes sure that the cursor has left row 0 for the list, otherwise the cancel would test the
  // wrong position.
  ASSERT_EQ(rig.book().content->selected_entry, 40);
  rig.frame(kCancel);
  EXPECT_EQ(rig.book().step_state, 6);
}

TEST(BookChecks, EachPageQueuesItsListsInOrderOnlyInItsOwnModes) {
  const book::BookCtx ctx = testing::small_book_ctx();
  struct Check {
    std::uint8_t list;
    std::int64_t level;
    // The value tells which element of c.shown was used, and the slot is independent of it: book 2
    // sends shown[0] = 11 to slot 1 and shown[1] = 22 to slot 0.
    std::int32_t value, slot;
  };
  struct Case {
    const char* what;
    std::uint32_t book;
    // A motion of 1 runs out during the update and lets the checks through; a motion of 2 is still
    // 1 afterwards and queues nothing.
    std::int32_t mode, motion;
    std::vector<Check> checks;
  } kCases[] = {
      {"book 5 with its three lists", 5, 0, 1,
       {{12, 0, 11, 0}, {12, 1, 11, 0}, {12, 2, 11, 0}, {13, 0, 22, 1}, {13, 1, 22, 1}, {13, 2, 22, 1},
        {14, 0, 33, 2}, {14, 1, 33, 2}, {14, 2, 33, 2}}},
      {"book 5 still moving", 5, 0, 2, {}},
      {"book 2's detail view", 2, 1, 1, {}},
      {"book 2's list", 2, 0, 1,
       {{5, 0, 11, 1}, {5, 1, 11, 1}, {5, 2, 11, 1}, {6, 0, 22, 0}, {6, 1, 22, 0}, {6, 2, 22, 0},
        {7, 0, 33, 2}, {7, 1, 33, 2}, {7, 2, 33, 2}, {8, 0, 44, 3}, {8, 1, 44, 3}, {8, 2, 44, 3}}},
      {"book 3's list", 3, 0, 1, {{9, 0, 11, 0}, {9, 1, 11, 0}, {10, 0, 22, 1}, {10, 1, 22, 1}}},
      {"book 4", 4, 0, 1, {{11, 0, 11, 0}}},
      {"book 7's menu", 7, 0, 1, {}},
      {"book 7's creatures", 7, 1, 1, {{18, 0, 11, 0}, {18, 1, 11, 0}, {18, 2, 11, 0}}},
      {"book 7's foods", 7, 2, 1,
       {{19, 0, 11, 1}, {19, 1, 11, 1}, {19, 2, 11, 1}, {20, 0, 22, 2}, {20, 1, 22, 2}, {20, 2, 22, 2}}},
      {"a book past 7", 8, 0, 1, {}},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.what);
    book::BookContent c;
    c.book = k.book;
    c.page_mode = k.mode;
    c.page_motion = k.motion;
    c.shown = {11, 22, 33, 44};
    book::book_page_update(c, ctx);
    // Stops on a wrong count, because the loop indexes c.actions by the expected checks.
    ASSERT_EQ(c.actions.size(), k.checks.size());
    for (std::size_t i = 0; i < k.checks.size(); ++i) {
      const Check& e = k.checks[i];
      EXPECT_EQ(c.actions[i], book::BookAction(book::action::RewardCheck{.list = e.list, .level = e.level,
                                                                           .value = e.value, .slot = e.slot}))
          << i;
    }
  }
  // A counter whose list is empty queues nothing for it.
  Book empty = testing::small_book();
  // Book 4 queued one check in the table above, so with this list emptied the expected result
  // drops from one to none.
  empty.items_50.clear();
  book::BookCtx emptied = ctx;
  emptied.book = &empty;
  book::BookContent c;
  c.book = 4;
  // The same motion as in the table, so the empty queue can be put down to the list and not to a
  // page still moving.
  c.page_motion = 1;
  book::book_page_update(c, emptied);
  EXPECT_TRUE(c.actions.empty());
}

}  // namespace
}  // namespace tovel::fieldui::book_input_tests
