/*
 * Drives a StaffRollPlayer through small made-up rolls and reads its public state after each step.
 * The constructor already lays the first page's credits into the rows and emits events; each
 * step() then plays one frame and leaves that frame's events. Phase 0 reveals the rows column by
 * column through noise, and phase 1 is the page standing still. The tests follow this order, from
 * placement through reveal and standing text to the end of the roll, with generators of known
 * state so that runs can be repeated.
 */
#include "tovel/desktop/staffroll.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "kanji_fixture.h"

namespace tovel::desktop {
namespace {

using testing::kNames;
using testing::text;

std::vector<StaffCredit> one_credit(std::int32_t column, std::int32_t row, std::string_view t) {
  return {StaffCredit{column, row, t}};
}

// Three pages of credits and a picture alone at the end, with short timings.
StaffRoll roll(std::int32_t fadein = 22) {
  StaffRoll r;
  r.pages = {StaffPage{one_credit(-1, -1, "FIRST PAGE"), "PIC_a"},
             StaffPage{std::vector<StaffCredit>{{-2, 0, "RIGHT SIDE"}, {3, 18, "#0 and #1"}}, std::nullopt},
             StaffPage{one_credit(1, 4, "THIRD"), "PIC_c"}, StaffPage{std::nullopt, "PIC_end"}};
  r.qrs = "XSTAFF";
  r.rnd_fadein = fadein, r.rnd_fadeout = 4, r.bg_fix = 3, r.bg_fadein = 4, r.bg_fadeout = 4;
  r.onlybg_fadein = 2, r.onlybg_fadeout = 2, r.onlybg_fix = 3;
  return r;
}

// The range from `from` to `from + n` must lie inside the row's kStaffCells cells, since nothing
// here checks it.
std::string row_text(const std::array<std::uint8_t, kStaffCells>& cells, std::size_t from, std::size_t n) {
  return std::string(cells.begin() + std::ptrdiff_t(from), cells.begin() + std::ptrdiff_t(from + n));
}

TEST(StaffRoll, CreditsTakeTheirColumnsAndRowsByTheirCodes) {
  // Codes -1 and -2 stand for a computed place: row -1 is 9, the middle of rows 0 to 18, and row
  // -2 is 18, the last. Ten right-aligned characters start at column 32 and so end in column 41.
  struct Case {
    const char* name;
    std::int32_t column, row;
    std::string_view text;
    std::size_t want_row;
    std::int32_t want_column;
    std::string want_text;
    bool placed;
  } kCases[] = {
      {"centred ten characters", -1, -1, "ABCDEFGHIJ", 9, 15, "ABCDEFGHIJ", true},
      {"right-aligned ten characters", -2, -2, "ABCDEFGHIJ", 18, 32, "ABCDEFGHIJ", true},
      {"a column below 1 becomes 1", -7, 3, "XY", 3, 1, "XY", true},
      {"the character name", 2, 5, "by #0!", 5, 2, "by Coryl!", true},
      {"the user name", 2, 5, "#1", 5, 2, "Player", true},
      {"another escape ends the text", 2, 5, "AB#xCD", 5, 2, "AB", true},
      {"a column above 41 places nothing", 43, 0, "Z", 0, 43, "Z", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    StaffRoll r = roll();
    r.pages = {StaffPage{one_credit(c.column, c.row, c.text), std::nullopt}};
    StaffRollPlayer p(r, 5, Mt19937{}, kNames);
    const StaffRow& row = p.rows[c.want_row];
    ASSERT_EQ(row.credits.size(), 1u);
    EXPECT_EQ(row.credits[0].column, c.want_column);
    EXPECT_EQ(row.credits[0].x, float(12 * c.want_column));
    // The text is read up to its first zero byte, so this also checks that it is terminated where
    // an escape cuts it short.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(row.credits[0].text.data())), c.want_text);
    // A credit too far right keeps its column and x in the list, but its row's cells all stay
    // zero.
    if (c.placed) {
      EXPECT_EQ(row_text(row.placed, std::size_t(c.want_column), c.want_text.size()), c.want_text);
      EXPECT_EQ(row.target, row.placed);
    } else {
      EXPECT_TRUE(std::all_of(row.placed.begin(), row.placed.end(), [](std::uint8_t b) { return b == 0; }));
    }
  }
  // A row code outside the grid skips the credit.
  StaffRoll r = roll();
  // Row 18 is the last one; for row 19 the credit is dropped altogether, not moved to a nearby
  // row.
  r.pages = {StaffPage{one_credit(1, 19, "gone"), std::nullopt}};
  StaffRollPlayer p(r, 5, Mt19937{}, kNames);
  for (const StaffRow& row : p.rows) EXPECT_TRUE(row.credits.empty());
}

// Counts the mask only over the first kStaffColumns cells, leaving out any cells a row has beyond
// them.
std::size_t revealed_columns(const StaffRow& row) {
  return std::size_t(std::count(row.mask.begin(), row.mask.begin() + kStaffColumns, std::uint8_t{1}));
}

TEST(StaffRoll, RevealsColumnsByTheFadeInTime) {
  struct Case {
    std::int32_t fadein, interval, count;
    std::vector<std::size_t> revealed;  // after each of the first frames
  } kCases[] = {
      // Every second frame from the third on, one column.
      {88, 2, 1, {0, 0, 1, 1, 2, 2, 3, 3}},
      // Two on the first frame, then nothing until the counter passes 22.
      {22, 0, 2, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 44}},
  };
  // The expected pairs fit 44 columns: a fade-in of 88 gives 88 / 44 = 2 frames a column, one at a
  // time, while 22 gives 22 / 44 = 0 and 44 / 22 = 2 columns together.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.fadein);
    StaffRollPlayer p(roll(c.fadein), 7, Mt19937{}, kNames);
    EXPECT_EQ(p.interval, c.interval);
    EXPECT_EQ(p.reveal_count, c.count);
    for (std::size_t f = 0; f < c.revealed.size(); ++f) {
      SCOPED_TRACE(f);
      p.step();
      for (const StaffRow& row : p.rows) ASSERT_EQ(revealed_columns(row), c.revealed[f]);
    }
  }
}

TEST(StaffRoll, TheMiddlePagesZoomInFromFiveTimesAndTheLastPictureIsAStrip) {
  StaffRollPlayer p(roll(), 3, Mt19937{}, kNames);
  std::vector<float> zooms;
  std::vector<std::string> pictures;
  std::vector<RollEvent> last_quads;
  auto note = [&](const std::vector<RollEvent>& events) {
    for (const RollEvent& e : events) {
      if (e.kind == RollEvent::PageStart) zooms.push_back(e.x);
      if (e.kind == RollEvent::PictureName) pictures.emplace_back(e.text.begin(), e.text.end());
      if (e.kind == RollEvent::PictureQuad && p.page == 3) last_quads.push_back(e);
    }
  };
  // The constructor emits the first page's start, so its events are taken before the first step
  // replaces them. Without this the first zoom of 1.0 and PIC_a would be missing.
  note(p.events);
  int frames = 0;
  // The frame limit turns a roll that never finishes into a failed assertion instead of a hang.
  while (!p.finished && frames < 5000) {
    p.step();
    note(p.events);
    ++frames;
  }
  ASSERT_TRUE(p.finished);
  // The fifth is the call past the last page that finishes the roll.
  EXPECT_EQ(zooms, (std::vector<float>{1.0f, 5.0f, 5.0f, 1.0f, 5.0f}));
  // The second page has no picture and reports an empty name, so the list still has one entry per
  // page.
  EXPECT_EQ(pictures, (std::vector<std::string>{"PIC_a", "", "PIC_c", "PIC_end"}));
  ASSERT_FALSE(last_quads.empty());
  for (const RollEvent& q : last_quads) {
    EXPECT_EQ(q.y, -7.0f);
    EXPECT_EQ(q.width, 512.0f);
    EXPECT_EQ(q.height, 20.0f);
    EXPECT_EQ(q.tex_height, 20);
  }
}

TEST(StaffRoll, TheNoiseHoldsNoEscapeAndTwoRunsFromOneContextAgree) {
  SaveContext context = SaveContext::make_default();
  context.rng.genrand();  // a generator already drawn from
  // Both players get the same seed and the same generator state, so building the first must not
  // advance the generator the second starts from.
  StaffRollPlayer a(roll(), 1234, context.rng, kNames), b(roll(), 1234, context.rng, kNames);
  std::size_t replaced = 0;
  int frames = 0;
  while (!a.finished && frames < 5000) {
    a.step();
    b.step();
    ++frames;
    ASSERT_EQ(a.events.size(), b.events.size());
    for (std::size_t i = 0; i < a.events.size(); ++i) ASSERT_EQ(a.events[i].text, b.events[i].text);
    // The check covers phase 0 only, while the noise is on show.
    if (a.phase == 0)
      for (const StaffRow& row : a.rows)
        for (std::size_t i = 0; i < kStaffColumns; ++i) {
          ASSERT_NE(row.shown[i], '#');
          ASSERT_NE(row.shown[i], '%');
          replaced += row.shown[i] == '$' || row.shown[i] == '&';
        }
  }
  EXPECT_TRUE(a.finished && b.finished);
  // '$' and '&' are the character codes next to '#' and '%'. Meeting them shows that the noise
  // reaches that range, so the checks above are not empty.
  EXPECT_GT(replaced, 0u);
  // Equal end states also catch a differing number of draws that changed no event text.
  EXPECT_EQ(a.lcg, b.lcg);
}

TEST(StaffRoll, TheGridKeepsOnlyTheNoiseAroundTheCreditsOnceItStands) {
  StaffRoll r = roll(22);
  r.pages = {StaffPage{one_credit(-1, -1, "FIRST PAGE"), std::nullopt}};
  StaffRollPlayer p(r, 9, Mt19937{}, kNames);
  int frames = 0;
  while (p.phase == 0 && frames < 100) p.step(), ++frames;
  ASSERT_EQ(p.phase, 1);
  // The reference stays bound to the player's row, so the reads after the next step() see that
  // step's result. Cell 20 is the blank of "FIRST PAGE": 15 plus the five letters before it.
  const StaffRow& row = p.rows[9];
  // "FIRST PAGE" at 15..24: its blank stays the noise it showed, the rest is cleared.
  EXPECT_EQ(row.shown[15], ' ');
  EXPECT_NE(row.shown[20], ' ');
  EXPECT_NE(row.shown[14], ' ');
  // Copied by value, because the step below may write the cell again.
  const std::uint8_t noise = row.shown[20];
  // The lines are drawn at full alpha, the shadows a design unit right and down.
  p.step();
  EXPECT_EQ(row.shown[20], noise);
  EXPECT_EQ(row.target[20], noise);
  std::vector<RollEvent> lines;
  for (const RollEvent& e : p.events)
    if (e.kind == RollEvent::Text && e.row == 9 && e.text == text("FIRST PAGE")) lines.push_back(e);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].alpha, 1.0f);
  // Column 15 gives 12 x 15 - 262 = -82.
  EXPECT_EQ(lines[0].x, 12.0f * 15 - 262.0f);
  EXPECT_EQ(lines[1].selector, 1);
  EXPECT_EQ(lines[1].x, lines[0].x + 1.0f);
  EXPECT_EQ(lines[1].y, lines[0].y + 1.0f);
}

TEST(StaffRoll, AnEmptyPageListFinishesAtOnce) {
  StaffRoll r = roll();
  r.pages.clear();
  StaffRollPlayer p(r, 0, Mt19937{}, kNames);
  EXPECT_TRUE(p.finished);
  // Stepping a finished roll must be harmless and leave no events.
  p.step();
  EXPECT_TRUE(p.events.empty());
}

}  // namespace
}  // namespace tovel::desktop
