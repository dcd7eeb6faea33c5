/*
 * Drives the news screen frame by frame and checks the list's cursor and window, both scrollbar
 * thumbs, the opening and closing of a page, and which items end up marked read. news_tables
 * builds the rows, and NewsRun writes a state byte per item into the save before it fills the
 * list, because fill_list chooses and counts the items from those bytes. Presses last one frame
 * and are mostly followed by idle frames, since the screen needs several frames to change state.
 */
#include "tovel/desktop/news.h"

#include <gtest/gtest.h>

#include <string>

#include "app_kit.h"
#include "kanji_fixture.h"

namespace tovel::desktop {
namespace {

using namespace testing;

// n items numbered by row, every one delivered unread, pages in "xnews01".
DesktopTables news_tables(std::size_t n, std::int32_t height = 206, std::string_view file = "XNEWS01") {
  DesktopTables t;
  static std::vector<std::string> titles;
  titles.resize(std::max(titles.size(), n));
  for (std::size_t i = 0; i < n; ++i) {
    titles[i] = "Item " + std::to_string(i);
    t.news.push_back(NewsRow{std::int32_t(i), 0, titles[i], file, "TEX_npage", height});
  }
  return t;
}

struct NewsRun {
  // The picture is stored as "xnews01" while the rows name "XNEWS01", so a page that opens also
  // shows that the case of the file name does not matter.
  AppRig rig{{{"xnews01", picture_file_bytes("npage", 9, 9)}}};
  // Has to stay declared after rig: members are built in order of declaration, and make is given
  // rig.files.
  NewsScreen screen;
  explicit NewsRun(const DesktopTables& t, std::uint8_t state = 1) : screen(NewsScreen::make(t, rig.files)) {
    for (std::size_t i = 0; i < t.news.size() && i < kNewsItems; ++i) rig.ctx.save->set_u8(kNewsStates + i, state);
    screen.fill_list(*rig.ctx.save);
  }
  std::int32_t frame(const PadState& pad = {}) {
    return rig.frame_of(screen, pad);
  }
};

TEST(NewsScreen, TheCursorMovesWrapsAndCarriesTheWindow) {
  struct Case {
    const char* name;
    std::size_t items;
    std::uint32_t button;
    int presses;
    std::int32_t cursor, top;
  } kCases[] = {
      {"nine downs of thirteen", 13, kPadDown, 9, 9, 1},
      {"up from the first of thirteen", 13, kPadUp, 1, 12, 1},
      {"down from the last of five", 5, kPadDown, 5, 0, 0},
      {"up from the first of five", 5, kPadUp, 1, 4, 0},
  };
  // With thirteen items the window has already moved by one when the cursor is on 9, and wrapping
  // up to 12 gives the same top. Five items fit, so top stays 0 when the cursor wraps either way.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    NewsRun run(news_tables(c.items));
    EXPECT_EQ(run.frame(), 1);
    for (int i = 0; i < c.presses; ++i) {
      run.frame(pressed(c.button));
      run.frame();
    }
    EXPECT_EQ(run.screen.cursor, c.cursor);
    EXPECT_EQ(run.screen.top, c.top);
    EXPECT_EQ(run.rig.sounds(), std::vector<std::uint32_t>(std::size_t(c.presses), kSoundStep));
  }
}

TEST(NewsScreen, TheListThumbFollowsTheItemCount) {
  NewsRun five(news_tables(5));
  five.frame();
  EXPECT_EQ(five.screen.list_thumb(), (std::pair<float, float>{12.0f, 181.0f}));
  NewsRun many(news_tables(24));
  many.frame();
  // For 24 items this is 181 * 192 / 384 = 90.5, half the bar; five items fill its whole length of
  // 181.
  const float length = 181.0f * 192.0f / (16.0f * 24.0f);
  EXPECT_FLOAT_EQ(many.screen.list_thumb().second, length);
  EXPECT_EQ(many.screen.list_thumb().first, 12.0f);
}

TEST(NewsScreen, ReadingAnItemMarksItReadOnce) {
  NewsRun run(news_tables(3));
  EXPECT_EQ(run.screen.unread, 3);
  run.frame();
  run.frame(pressed(kPadDown));
  run.frame(pressed(kAppConfirm));
  EXPECT_EQ(run.screen.state, 2);
  EXPECT_EQ(run.screen.selected, 1u);
  run.frame();  // loads the page
  EXPECT_EQ(run.frame(), 3);
  EXPECT_TRUE(run.screen.page_picture.has_value());
  EXPECT_EQ(run.rig.permissions(), (std::vector<std::uint8_t>{0, 1}));
  run.frame(pressed(kAppCancel));
  EXPECT_EQ(run.screen.state, 3);  // a frame's wait
  EXPECT_EQ(run.frame(), 1);
  // The save's byte goes from 1, delivered, to 3, while read_values holds 1 for an item read
  // during this run.
  EXPECT_EQ(run.rig.ctx.save->u8_at(kNewsStates + 1), 3);
  EXPECT_EQ(run.screen.unread, 2);
  EXPECT_EQ(run.screen.read_values[1], 1);
  EXPECT_EQ(run.rig.sounds(), (std::vector<std::uint32_t>{kSoundStep, kSoundConfirm, kSoundBack}));
  // Reading it again lowers nothing.
  run.frame(pressed(kAppConfirm));
  run.frame(), run.frame();
  run.frame(pressed(kAppCancel)), run.frame();
  EXPECT_EQ(run.screen.unread, 2);
}

TEST(NewsScreen, APageScrollsInStepsOfSixWithinItsHeight) {
  struct Case {
    std::int32_t height, last;
  } kCases[] = {{206, 0}, {100, 0}, {500, 294}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.height);
    NewsRun run(news_tables(1, c.height));
    run.frame();
    run.frame(pressed(kAppConfirm));
    run.frame(), run.frame();
    ASSERT_EQ(run.screen.state, 3);
    std::vector<std::int32_t> seen;
    for (int i = 0; i < 200; ++i) {
      run.frame(held(kPadDown));
      if (seen.empty() || seen.back() != run.screen.scroll) seen.push_back(run.screen.scroll);
    }
    EXPECT_EQ(seen.back(), c.last);
    // Height 500 scrolls to 500 - 206 = 294, which is 49 steps of 6. The first sample is taken
    // after the first move, so entry i is 6 * (i + 1). Heights 206 and 100 stay at 0.
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], c.last == 0 ? 0 : std::int32_t(6 * (i + 1)));
    // The thumb reaches the bar's end at the last row.
    EXPECT_EQ(run.screen.page_thumb().first, c.last == 0 ? 12.0f : 12.0f + (180.0f - run.screen.page_thumb().second));
    for (int i = 0; i < 200; ++i) run.frame(held(kPadUp));
    EXPECT_EQ(run.screen.scroll, 0);
  }
}

TEST(NewsScreen, AMissingPageOpensEmptyAndStillMarksTheItem) {
  struct Case {
    const char* name;
    std::int32_t number;
    bool saved;
  } kCases[] = {{"numbered in the table", 0, true}, {"numbered past it", 130, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DesktopTables t = news_tables(1, 206, "NOSUCH");
    t.news[0].id = c.number;
    NewsRun run(t);
    run.frame();
    run.frame(pressed(kAppConfirm));
    run.frame(), run.frame();
    EXPECT_EQ(run.screen.state, 3);
    EXPECT_FALSE(run.screen.page_picture.has_value());
    run.frame(pressed(kAppCancel)), run.frame();
    EXPECT_EQ(run.screen.state, 1);
    EXPECT_EQ(run.screen.unread, 0);
    // Number 130 has no state byte to mark: the unread count still goes down, but the byte of row
    // 0 stays 1.
    EXPECT_EQ(run.rig.ctx.save->u8_at(kNewsStates), c.saved ? 3 : 1);
  }
}

TEST(NewsScreen, AnEmptyListClosesOnlyOnCancelInTwoFrames) {
  NewsRun run(news_tables(2), 0);
  EXPECT_TRUE(run.screen.shown.empty());
  // Confirm has nothing to open and changes nothing. Cancel shows its effect a frame later as 4,
  // and the frame after that returns -1.
  EXPECT_EQ(run.frame(pressed(kAppConfirm)), 0);
  EXPECT_EQ(run.frame(pressed(kAppCancel)), 0);
  EXPECT_EQ(run.frame(), 4);
  EXPECT_EQ(run.frame(), -1);
  EXPECT_EQ(run.screen.state, 0);
}

TEST(NewsScreen, TheListReadsTheSaveByRow) {
  DesktopTables t = news_tables(4);
  NewsRun run(t, 0);
  SaveData& save = *run.rig.ctx.save;
  const std::uint8_t states[] = {0, 3, 1, 2};
  for (std::size_t i = 0; i < 4; ++i) save.set_u8(kNewsStates + i, states[i]);
  NewsScreen screen = NewsScreen::make(t, run.rig.files);
  screen.fill_list(save);
  // State 0 keeps an item off the list, 1 and 2 count as unread and 3 as read. read_values goes by
  // table row, not by place in the list, so its 3 stands at index 1.
  EXPECT_EQ(screen.shown, (std::vector<std::uint64_t>{1, 2, 3}));
  EXPECT_EQ(screen.unread, 2);
  EXPECT_EQ(screen.read_values, (std::vector<std::int32_t>{0, 3, 0, 0}));
}

}  // namespace
}  // namespace tovel::desktop
