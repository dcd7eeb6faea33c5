// The book's content built from the save block, its window and the counter pages: cells,
// colours, limits by volume, the play time and the help lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "book_fixture.h"
#include "tovel/data/sjis.h"
#include "tovel/fieldui/items.h"

namespace tovel::fieldui {
namespace {

using testing::BookRig;

struct Text {
  std::string text;
  float x, y;
  std::array<std::uint8_t, 3> colour;
};

// Flattens the draw list into one entry per text record, in drawing order, which lets the tests
// look a text up by its exact bytes, padding included.
std::vector<Text> texts(const DrawList& items) {
  std::vector<Text> out;
  for (const DrawEntry& e : items)
    if (e.kind == DrawKind::LaidText)
      for (const SprRecord& r : e.records) out.push_back({std::string(r.text->begin(), r.text->end()), r.x, r.y, r.colour});
  return out;
}

// Returns the first exact match as a reference into the given vector, so with a temporary vector
// the result may only be used within the same expression. A missing text fails the test but does
// not stop it: the caller gets an empty Text at 0, 0, and further checks on it may fail as well.
const Text& find(const std::vector<Text>& all, const std::string& text) {
  const auto it = std::find_if(all.begin(), all.end(), [&](const Text& t) { return t.text == text; });
  if (it == all.end()) ADD_FAILURE() << "no text " << text;
  // Static, so that the reference returned for a missing text stays valid after the call.
  static const Text kNone{};
  return it == all.end() ? kNone : *it;
}

// The three channels differ in each colour, so swapped channels would not compare equal.
constexpr std::array<std::uint8_t, 3> kPlain{7, 14, 21}, kStopped{18, 36, 54};

// The book open on its page, the opening motion run down and nothing queued.
DrawList settled(BookRig& rig) {
  // Partner and enemy data in the save must be written before this call, since open() builds those
  // lists. The draw list returned is that of the first frame after the motion.
  rig.open();
  rig.book().content->page_motion = 0;
  return rig.frame();
}

std::string box_line(const FieldUiState& ui, std::size_t k) {
  const auto& l = ui.ctrl.box.lines[k];
  return l ? std::string(l->begin(), l->end()) : std::string("<none>");
}

// The partner list has 67 entries in the first volume and 76 in the others tested, while the enemy
// list stays at 303.
TEST(BookContent, HoldsThePartnersOfTheVolumeAndHidesTheUnknownOnes) {
  struct Case {
    std::int32_t volume_index;
    std::size_t partners;
  } kCases[] = {{0, 67}, {1, 76}, {3, 76}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.volume_index);
    BookRig rig(2, c.volume_index);
    SaveData& save = rig.save();
    // Character 2 is known with 4 trades; character 3 has a count but is not known.
    save.set_u32(8736, 1u << 2);
    save.set_u8(26729 + 2, 4);
    // Stored although character 3 is not known, so the 0 expected for its count below can only
    // come from hiding it.
    save.set_u8(26729 + 3, 5);
    // Enemy 7 met, enemy 8 not.
    save.set_u8(26807 + 7, 2);
    rig.open();
    const book::BookContent& content = *rig.book().content;
    EXPECT_EQ(content.partners.size(), c.partners);
    EXPECT_EQ(content.entry_count, std::int32_t(c.partners));
    EXPECT_EQ(content.list_rows, 7);
    EXPECT_EQ(content.list_kind, 2);
    const Bytes hidden = sjis::encode("???");
    // The partner list starts at character 1, so character 2 is at index 1. Enemies are indexed by
    // their own number without such a shift.
    EXPECT_EQ(content.partners[1].count, 4);
    // The mark is kept as the masked bit, 4 here, and not reduced to 1.
    EXPECT_EQ(content.partners[1].known, 1 << 2);
    EXPECT_EQ(content.partners[2].name, hidden);
    EXPECT_EQ(content.partners[2].count, 0);
    EXPECT_EQ(content.partners[2].known, -1);
    // Has to stop the test on a wrong size, because fixed indexes are read next.
    ASSERT_EQ(content.enemies.size(), 303u);
    EXPECT_EQ(content.enemies[7].met, 2);
    EXPECT_NE(content.enemies[7].name, hidden);
    EXPECT_EQ(content.enemies[8].name, hidden);
    EXPECT_EQ(content.enemies[8].met, 0);
    EXPECT_EQ(content.cells.size(), 140u);
    EXPECT_EQ(content.page_motion, 15);
    // The book opens with its checks counted as done, which is what allows the row help to appear.
    EXPECT_EQ(content.checks_done, 1);
  }
}

// A trader's three flags choose items from a list passed in by the context. The items of set flags
// are packed from the front of the record, and the unused places stay at -1, which is FF in every
// byte.
TEST(BookContent, AFixedStockTraderListsTheItemsOfItsSetFlagsFromTheStart) {
  BookRig rig(2, 0);
  // Trader 66 + 2 has only its second flag set; the item list gives 3j + m + 100.
  std::vector<std::int32_t> items(42);
  // Each value is its index plus 100, so the item found in the record tells which index was read:
  // 3 x 2 + 1 = 7 gives 107.
  for (std::size_t i = 0; i < items.size(); ++i) items[i] = std::int32_t(i) + 100;
  // Has to be set before open(), which fills the records.
  rig.book().ctx.trader_items = items;
  rig.save().set_u8(7804 + 3 * 2 + 1, 1);
  rig.open();
  // Traders follow two groups of 17 and 36 entries, so trader 2 is at 17 + 36 + 2 = 55, the index
  // used again for the second rig.
  const book::PartnerEntry& trader = rig.book().content->partners[17 + 36 + 2];
  // Puts the first four bytes together with the lowest first: 107 is stored as 107, 0, 0, 0.
  const std::uint32_t first = std::uint32_t(trader.record[0]) | std::uint32_t(trader.record[1]) << 8 |
                              std::uint32_t(trader.record[2]) << 16 | std::uint32_t(trader.record[3]) << 24;
  EXPECT_EQ(first, 3u * 2 + 1 + 100);
  EXPECT_TRUE(std::all_of(trader.record.begin() + 4, trader.record.end(), [](std::uint8_t b) { return b == 0xFF; }));
  // Without a list (no group holds it yet) the flag's item reads -1.
  BookRig bare(2, 0);
  bare.save().set_u8(7804 + 3 * 2 + 1, 1);
  bare.open();
  EXPECT_TRUE(std::all_of(bare.book().content->partners[55].record.begin(),
                          bare.book().content->partners[55].record.end(), [](std::uint8_t b) { return b == 0xFF; }));
}

TEST(BookFrame, AWindowTwentyCellsWideStartsAt102) {
  // A cell is 14 wide and the window stays centred, so each cell more moves x by 7 to the left: 20
  // cells give 102, 19 give 109, and 35 give 102 - 15 x 7 = -3. A wide window may start left of
  // the screen.
  EXPECT_EQ(book::window_x(20), 102);
  EXPECT_EQ(book::window_x(19), 109);
  EXPECT_EQ(book::window_x(35), -3) << "the halving rounds toward minus infinity";
  BookRig rig(0);
  const DrawList items = settled(rig);
  const auto frame = std::find_if(items.begin(), items.end(), [](const DrawEntry& e) {
    return e.kind == DrawKind::Sprites && e.sheet != 25;
  });
  // The iterator is dereferenced below, so a missing frame has to end the test here.
  ASSERT_NE(frame, items.end());
  EXPECT_FLOAT_EQ(frame->records.front().x, 102.0f);
  EXPECT_FLOAT_EQ(frame->records.front().y, 40.0f);
  // The title is centred over the window: (14 x 20 + 28 - 20 x (5 / 2)) / 2 past its x.
  EXPECT_FLOAT_EQ(find(texts(items), "AREAS").x, 102.0f + (280 + 28 - 40) / 2);
  EXPECT_FLOAT_EQ(find(texts(items), "AREAS").y, 50.0f);
}

TEST(CounterPages, TheFirstVolumeStopsAreasAtTheirLimitAndShowsTheStopHelp) {
  BookRig rig(0, 0);
  rig.save().set_u16(26722, 40);
  const auto t = texts(settled(rig));
  const book::BookContent& c = *rig.book().content;
  EXPECT_EQ(find(t, "   40").colour, kStopped) << "the count itself is shown";
  EXPECT_EQ(find(t, "Areas").colour, kStopped);
  // The drawn number and the shown value part here: the page writes 40, but the value handed on is
  // cut to 30. Reward checks take their value from shown, so a count past the limit cannot reach a
  // higher level.
  EXPECT_EQ(c.shown[0], 30);
  // The selected row's help is the stop help with the first volume's text.
  EXPECT_EQ(box_line(*rig.ui, 0), "Stop");
  // The text names the volume counted from 1, so index 0 reads 1.
  EXPECT_EQ(box_line(*rig.ui, 3), "stops on 1");
}

// The limit is 10 in the first volume and 40 in the second. A count equal to it is still plain;
// one more changes the colour and holds shown at the limit, so 11 gives 10. The fourth volume lets
// 30000 through uncut.
TEST(CounterPages, TheRowsCountersStopOnlyAboveTheirLimitAndNeverOnTheFourthVolume) {
  struct Case {
    const char* name;
    std::int32_t volume_index;
    std::int16_t boxes;
    bool stopped;
    std::int32_t shown;
  } kCases[] = {{"below", 0, 9, false, 9},
                {"equal to the limit", 0, 10, false, 10},
                {"above", 0, 11, true, 10},
                {"the second volume's limit", 1, 41, true, 40},
                {"the fourth volume", 3, 30000, false, 30000}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BookRig rig(5, c.volume_index);
    rig.save().set_u16(29760, std::uint16_t(c.boxes));
    const auto t = texts(settled(rig));
    // Counts are right-aligned in five places, so 9 is looked up with four spaces before it, while
    // 30000 fills the field.
    const std::string digits = fmt::format("{:>5}", c.boxes);
    EXPECT_EQ(find(t, digits).colour, c.stopped ? kStopped : kPlain);
    EXPECT_EQ(rig.book().content->shown[0], c.shown);
    // Its cells: the label at the content's x, the value at the window's x + 278.
    EXPECT_FLOAT_EQ(find(t, "Boxes").x, 102.0f + 28);
    EXPECT_FLOAT_EQ(find(t, "Boxes").y, 90.0f);
    EXPECT_FLOAT_EQ(find(t, digits).x, 102.0f + 278);
  }
}

// The save counts 60 frames to the second. 2:01:05 is 7265 seconds or 435900 frames, and is coded
// as 2 x 10000 + 1 x 100 + 5 = 20105. One frame short of 2:01:21 still reads 2:01:20, as the part
// of a second is dropped.
TEST(CounterPages, ThePlayTimeShowsItsSecondsCutAndCodesItForTheLimit) {
  struct Case {
    const char* name;
    std::uint32_t frames;
    std::string shown;
    std::int32_t coded;
    std::string help;
  } kCases[] = {{"2:01:05", (2 * 3600 + 65) * 60, "  2:01:05", 20105, "Played 2:01:05."},
                {"just short of 2:01:21", (2 * 3600 + 81) * 60 - 1, "  2:01:20", 20120, "Played 2:01:20."},
                {"no time", 0, "  0:00:00", 0, "Played 0:00:00."}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BookRig rig(0, 3);  // the fourth volume: nothing stops
    rig.save().set_u32(33792, c.frames);
    rig.open();
    rig.book().content->page_motion = 0;
    // The help belongs to the selected row, so the time row has to be selected before the frame
    // that is examined.
    rig.book().content->selected_row = 1;
    const auto t = texts(rig.frame());
    EXPECT_EQ(find(t, c.shown).colour, kPlain);
    EXPECT_EQ(rig.book().content->shown[1], c.coded);
    // The time row's value ends where the areas' does.
    FieldUiFrame frame = FieldUiFrame::build(rig.input);
    // Measuring text needs a frame with its context filled in, so this has to come before the
    // width is taken.
    rig.ui->fill_context(frame, rig.pad, rig.context, 0);
    const auto w = float(text_width_with_names(frame, sjis::encode("Areas")));
    EXPECT_FLOAT_EQ(find(t, c.shown).x, 130.0f + w - 18);
    // Its help puts the time in line 2.
    EXPECT_EQ(box_line(*rig.ui, 2), c.help);
    EXPECT_EQ(box_line(*rig.ui, 1), "time a");
  }
}

TEST(CounterPages, HelpFollowsTheSelectedRowOnlyWhileNoAnnouncementRuns) {
  BookRig rig(1, 1);
  rig.save().set_u16(26726, 3);
  rig.open();
  book::BookContent& c = *rig.book().content;
  c.page_motion = 0;
  c.selected_row = 1;
  rig.frame();
  EXPECT_EQ(box_line(*rig.ui, 3), "Count 3  now");
  // Rows start 50 below the window's top at 40 and are 20 apart, so row 1 is at 40 + 50 + 20 =
  // 110.
  EXPECT_EQ(c.selected_position[1], 40 + 70);

  // A second rig, because the first already has help in its box and could not show that none was
  // opened.
  BookRig quiet(1, 1);
  quiet.open();
  quiet.book().content->page_motion = 0;
  quiet.book().content->checks_done = 0;
  // The queued wait outlasts the two frames below, so the announcement stays in progress while the
  // box is checked.
  quiet.book().content->actions = {book::action::Wait{100}};
  quiet.frame();
  quiet.frame();
  EXPECT_EQ(quiet.ui->ctrl.box.window_state, 0) << "no help while checks are not done";
}

TEST(CounterPages, BookSixHeadsItsRowsAndSetsItsThirdRowLower) {
  BookRig rig(6);
  const auto t = texts(settled(rig));
  EXPECT_FLOAT_EQ(find(t, "Fountains").y, 90.0f);
  EXPECT_FLOAT_EQ(find(t, "Mush").y, 110.0f);
  // The first two texts are one step of 20 apart, but this one is 60 further down, where even
  // spacing would put it at 130.
  EXPECT_FLOAT_EQ(find(t, "Symbols").y, 170.0f);
  // Book 6 has its values 210 from the window's left edge, while book 5 has them at 278.
  EXPECT_FLOAT_EQ(find(t, "    0").x, 102.0f + 210);
}

TEST(CounterPages, TheCursorMovesOverTheRowsOnceTheMotionHasRunDown) {
  BookRig rig(5);
  rig.open();
  book::BookContent& c = *rig.book().content;
  c.page_motion = 1;
  rig.frame(0x4000);
  EXPECT_EQ(c.selected_row, 0) << "the motion's last frame takes no input";
  // The moves lead through rows 1, 2, 2 and 1: the third press down finds the last row and does
  // not wrap around.
  const std::uint32_t moves[] = {0x4000, 0x4000, 0x4000, 0x1000};
  for (std::uint32_t m : moves) rig.frame(m);
  EXPECT_EQ(c.selected_row, 1);
  EXPECT_EQ(c.move_delay, 2);
}

}  // namespace
}  // namespace tovel::fieldui
