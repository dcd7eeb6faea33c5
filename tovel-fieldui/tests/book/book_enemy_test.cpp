// The enemy book: its list of the enemy table with the counter of those met, the detail
// view of one enemy by volume, and the list helpers every list book moves with.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <string>

#include "book_fixture.h"
#include "tovel/fieldui/book/pages.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui::book_enemy_tests {
namespace {

using testing::BookRig;
using testing::laid_text;
using testing::laid_texts;

// Text colours the tests compare with: kHidden for the rows of unmet enemies, kPlain for met rows
// and the running counter, kStopped for a counter at its limit and for the weakness line.
constexpr std::array<std::uint8_t, 3> kPlain{7, 14, 21}, kHidden{16, 32, 48}, kStopped{18, 36, 54};

// The book open on its page, the opening motion run down and nothing queued.
DrawList settled(BookRig& rig) {
  // open() has to come first, since the content is dereferenced right after it. Save bytes a test
  // wants shown are written before this call.
  rig.open();
  rig.book().content->page_motion = 0;
  return rig.frame();
}

// Pads expected strings to the exact laid text, where the counter's number is right-aligned in
// four columns: "   0", "  12", " 100".
std::string blanks(std::size_t n) { return std::string(n, ' '); }

TEST(EnemyBook, WithNoEnemyMetEveryRowIsHiddenAndTheCounterIsZero) {
  BookRig rig(3);
  const auto all = laid_texts(settled(rig));
  const book::BookContent& c = *rig.book().content;
  // A visible row r uses two cells, r and r + 9, and rows stand 20 apart from y 130.
  for (std::size_t r = 1; r <= 9; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(c.cells[r].colour, kHidden);
    EXPECT_EQ(c.cells[r + 9].colour, kHidden);
    EXPECT_FLOAT_EQ(c.cells[r].y, float(40 + 90 + 20 * (r - 1)));
  }
  EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const auto& t) { return t.text == "      ???"; }), 9);
  const auto* counter = laid_text(all, "Foes" + blanks(7) + "   0/303");
  ASSERT_NE(counter, nullptr);
  EXPECT_EQ(counter->colour, kPlain);
  EXPECT_EQ(c.shown[0], 0);
  EXPECT_EQ(c.shown[1], 0);
  EXPECT_EQ(testing::box_text(*rig.ui, 1), "Met 0 foes");
  EXPECT_EQ(testing::box_text(*rig.ui, 2), "Look");
}

TEST(EnemyBook, RowsShowTheirNumberAndTimesMetAndTheCounterItsCount) {
  BookRig rig(3);
  // Entry 6 (numbered 7) met twice, then eleven more once each.
  rig.save().set_u8(26807 + 6, 2);
  // These entries lie below the nine visible rows, so the 12 below proves that the counter covers
  // the whole table. It counts enemies, not meetings: entry 6, met twice, adds one.
  for (std::size_t e = 20; e < 31; ++e) rig.save().set_u8(26807 + e, 1);
  const auto all = laid_texts(settled(rig));
  const auto* row = laid_text(all, "007:" + blanks(22) + " 2");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->colour, kPlain);
  EXPECT_FLOAT_EQ(row->y, float(40 + 90 + 20 * 6));
  EXPECT_NE(laid_text(all, "Foes" + blanks(7) + "  12/303"), nullptr);
  EXPECT_EQ(rig.book().content->shown[0], 12);
}

TEST(EnemyBook, EveryEnemyMetMarksTheListDoneAndTheCounterStopsAtTheVolumesLimit) {
  BookRig rig(3, 0);
  // All 303 are met, yet shown[0] and the laid counter hold the capped 100.
  for (std::size_t e = 0; e < 303; ++e) rig.save().set_u8(26807 + e, 1);
  const auto all = laid_texts(settled(rig));
  const book::BookContent& c = *rig.book().content;
  EXPECT_EQ(c.shown[0], 100) << "the first volume's limit";
  EXPECT_EQ(c.shown[1], book::kNoFurtherLevel);
  const auto* counter = laid_text(all, "Foes" + blanks(7) + " 100/303");
  ASSERT_NE(counter, nullptr);
  EXPECT_EQ(counter->colour, kStopped);
  EXPECT_EQ(testing::box_text(*rig.ui, 3), "stops on 1");
}

TEST(ListHelpers, MoveTheCursorWithinTheWindowThenScrollAndFindTheLastKnownEntry) {
  book::BookContent c;
  c.list_rows = 9, c.entry_count = 303;
  // The calls build on one another through c. With nine rows, target 20 puts the cursor on the
  // bottom row 8 and scrolls the window to 20 - 8 = 12. Target 10 then lies above the window, so
  // it becomes the top row. The selection stays equal to first_visible + cursor_row, which at the
  // list's end gives 294 + 8 = 302.
  EXPECT_EQ(book::move_list_cursor(c, 20), 8);
  EXPECT_EQ(c.selected_entry, 20);
  EXPECT_EQ(c.cursor_row, 8);
  EXPECT_EQ(c.first_visible, 12);
  book::move_list_cursor(c, 10);
  EXPECT_EQ(c.cursor_row, 0);
  EXPECT_EQ(c.first_visible, 10);
  // The list's ends hold the selection, whatever the target.
  book::move_list_cursor(c, 400);
  EXPECT_EQ(c.selected_entry, 302);
  EXPECT_EQ(c.first_visible, 294);
  book::move_list_cursor(c, -5);
  EXPECT_EQ(c.selected_entry, 0);
  EXPECT_EQ(c.first_visible, 0);

  // The search runs down from the index, which is included, and takes an entry above zero as
  // known: from 4 it passes 0, -1 and 0 and stops at 1. An index past the end starts at the last
  // entry, and -1 means that none was found.
  const std::vector<std::int32_t> none(5, 0), some{0, 3, 0, -1, 0};
  struct Case {
    std::span<const std::int32_t> known;
    std::int32_t index, expected;
  } kCases[] = {{some, -1, -1}, {none, 4, -1}, {some, 4, 1}, {some, 1, 1}, {some, 0, -1}, {some, 99, 1}};
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.index);
    EXPECT_EQ(book::last_known_entry(k.known, k.index), k.expected);
  }
}

// Lays out the detail view of enemy 2 once, during construction. The facts list repeats one record
// five times, so that index 2 exists and holds the case's values.
struct DetailRig {
  explicit DetailRig(std::int32_t volume_index, book::EnemyFacts f) : rig(3, volume_index), facts(5, f) {
    rig.book().ctx.enemy_facts = facts;
    keywords = {{.name = {'H', 'i', 'l', 'l'}, .id = 4}, {.name = {'C', 'a', 'v', 'e'}, .id = 9}};
    rig.book().ctx.keywords = keywords;
    PersonalData& p = rig.ui->personal;
    p.hp_digits = {'a', 'b', 'c', 'd', 'e', 'f'};
    p.item_records.assign(16, {});
    // An item code holds the list in its upper half and the entry in its lower: 0x000A0001 is
    // item_records[10][1], "Stone", and 0x000A0000 is "Herb". A code of 0 is no item.
    p.item_records[10] = {{.name = {'H', 'e', 'r', 'b'}}, {.name = {'S', 't', 'o', 'n', 'e'}}};
    // The skills are added to a copy of the tables, which then replaces the fixture's pointer.
    auto tables = std::make_shared<battle::Tables>(*p.menus.tables);
    tables->skills.resize(8);
    tables->skills[3].name = {'B', 'i', 't', 'e'};
    tables->skills[5].name = {'R', 'o', 'a', 'r'};
    p.menus.tables = tables;
    rig.save().set_u8(26807 + 2, 1);
    // Met on server 2 in the words 4, 7 and 9.
    rig.save().set_u16(27120 + 16, 2);
    rig.save().set_u16(27120 + 18, 4);
    rig.save().set_u16(27120 + 20, 7);
    rig.save().set_u16(27120 + 22, 9);
    rig.open();
    book::BookContent& c = *rig.book().content;
    c.page_motion = 0;
    // The mode and row are set directly instead of being reached by the pad, and must be in place
    // before the frame that lays the texts. The row matches the enemy whose save bytes were
    // written above.
    c.page_mode = 1;
    c.row_shown = 2;
    all = laid_texts(rig.frame());
  }
  const book::BookContent& content() const { return *rig.book().content; }
  BookRig rig;
  std::vector<book::EnemyFacts> facts;
  std::vector<AreaKeywordRow> keywords;
  // Texts of the constructor's frame; a test that changes the rig afterwards has to run and lay
  // out a new one.
  std::vector<testing::LaidText> all;
};

// From 10000 up, hp is written with its last four digits taken from hp_digits, where 'a' stands
// for 0: 12345 becomes "cdef" and 10000 becomes "aaaa".
TEST(EnemyBook, TheDetailViewShowsTheRecordByVolume) {
  struct Case {
    const char* what;
    std::int32_t volume_index;
    book::EnemyFacts facts;
    std::string hp, skill, first_item, weakness;
    bool second_item;
    std::string back;
    float pointer_x;
  } kCases[] = {
      {"a final foe on the first volume", 0,
       {.kind = 204, .level = 31, .hp = 9999, .sp = 12, .skills = {3, 5}, .items = {0x000A0001, 0, 0}, .weakness = {-1, 0, 0}},
       "9999", "Bite", "Stone", "weak none", false, "Back", 71.0f},
      {"a final foe later", 1,
       {.kind = 203, .level = 31, .hp = 12345, .sp = 12, .skills = {3, 0}, .items = {0, 0x000A0000, 0}, .weakness = {0, 1, 2}},
       "cdef", "unknown", "nothing", "weak one", true, " Back", 55.0f},
      {"another foe later", 3,
       {.kind = 207, .level = 5, .hp = 10000, .sp = 0, .skills = {0, 0}, .items = {0, 0, 0}, .weakness = {0, 2, 2}},
       "aaaa", "nothing", "nothing", "weak two", false, " Back", 55.0f},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.what);
    DetailRig d(k.volume_index, k.facts);
    const book::BookContent& c = d.content();
    const auto at = [&](std::size_t cell) { return std::pair{c.cells[cell].x, c.cells[cell].y}; };
    EXPECT_EQ(at(4), (std::pair{float(102 + 84), float(40 + 110)}));
    EXPECT_EQ(at(6), (std::pair{float(102 + 84), float(40 + 130)}));
    EXPECT_NE(laid_text(d.all, fmt::format("{:>4}", k.facts.level)), nullptr);
    EXPECT_NE(laid_text(d.all, k.hp), nullptr) << k.hp;
    EXPECT_NE(laid_text(d.all, k.skill), nullptr) << k.skill;
    EXPECT_NE(laid_text(d.all, k.first_item), nullptr) << k.first_item;
    EXPECT_EQ(laid_text(d.all, "Herb") != nullptr, k.second_item);
    const auto* weak = laid_text(d.all, k.weakness);
    ASSERT_NE(weak, nullptr) << k.weakness;
    EXPECT_EQ(weak->colour, kStopped);
    EXPECT_EQ(laid_text(d.all, "Roar") != nullptr, k.facts.skills[1] != 0);
    EXPECT_EQ(testing::box_text(*d.rig.ui, 1), "Met at");
    // Word 7 has no keyword row and leaves its place empty, hence the two spaces between "Hill"
    // and "Cave".
    EXPECT_EQ(testing::box_text(*d.rig.ui, 2), "#BEast Hill  Cave#W");
    EXPECT_EQ(testing::box_text(*d.rig.ui, 3), k.back);
    EXPECT_FLOAT_EQ(c.top.pen.x, k.pointer_x);
  }
}

TEST(EnemyBook, ARecordPastTheEnemyTableShowsNothing) {
  DetailRig d(1, {});
  d.facts.clear();
  // The context is given the emptied list again before the next frame. Row 2 is still selected and
  // now lies past the table's end, so the view has to fall back to zero values instead of reading
  // a record.
  d.rig.book().ctx.enemy_facts = d.facts;
  const auto all = laid_texts(d.rig.frame());
  EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const auto& t) { return t.text == "nothing"; }), 2);
  EXPECT_NE(laid_text(all, "weak two"), nullptr);
  EXPECT_NE(laid_text(all, "   0"), nullptr);
}

TEST(EnemyBook, TheListPointerStandsByVolume) {
  for (const auto& [volume_index, x] : {std::pair{0, 61.0f}, std::pair{1, 71.0f}}) {
    SCOPED_TRACE(volume_index);
    BookRig rig(3, volume_index);
    rig.open();
    book::BookContent& c = *rig.book().content;
    // Both fields are set between open() and the frame, because it is the frame that places the
    // pointer.
    c.page_motion = 0;
    c.selected_row = 1;
    rig.frame();
    EXPECT_FLOAT_EQ(c.top.pen.x, x);
    EXPECT_FLOAT_EQ(c.top.pen.y, 396.0f);
    // No met byte was written, so the selected enemy's name stays hidden and its count is 0.
    EXPECT_EQ(testing::box_text(*rig.ui, 1), "Slain ??? 0 times");
  }
}

}  // namespace
}  // namespace tovel::fieldui::book_enemy_tests
