// Sprite lists: the pen copied into each record, the pen's advance, and the banner's
// frames, alpha and spread.
#include "tovel/fieldui/spr.h"

#include <gtest/gtest.h>

#include <vector>

#include "tovel/desktop/ps2f32.h"

namespace tovel::fieldui {
namespace {

std::vector<ColourRow> colour_table() {
  std::vector<ColourRow> rows(24);
  for (std::size_t i = 0; i < rows.size(); ++i)
    rows[i] = {std::uint8_t(i), std::uint8_t(2 * i), std::uint8_t(3 * i), 0x80};
  return rows;
}

TEST(SprList, PushesCopyThePenAndMoveItByTheWidth) {
  SprList list;
  EXPECT_EQ(list.pen.setting, 20);
  EXPECT_EQ(list.pen.sheet, kDefaultSheet);
  EXPECT_EQ(list.pen.colour, (std::array<std::uint8_t, 3>{128, 128, 128}));
  list.pen.x = 10, list.pen.width = 7, list.pen.alpha = 0x1A0;
  list.push_sprite(255);
  EXPECT_TRUE(list.records.empty());
  EXPECT_EQ(list.pen.x, 10.0f);  // cell 255 leaves the pen too
  list.push_sprite(3);
  ASSERT_EQ(list.records.size(), 1u);
  EXPECT_EQ(list.records[0].cell, 3);
  EXPECT_EQ(list.records[0].x, 10.0f);
  EXPECT_EQ(list.records[0].alpha, 0xA0);  // the low byte
  EXPECT_EQ(list.records[0].corners[0], 0xA0000000u);
  EXPECT_FALSE(list.records[0].text);
  EXPECT_EQ(list.pen.x, 17.0f);
  struct Case {
    std::vector<std::uint8_t> text;
  } kCases[] = {{{}}, {{'A'}}, {{' ', 0x82, 0xA0, 'z'}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text.size());
    const float before = list.pen.x;
    list.push_text(c.text);
    EXPECT_EQ(*list.records.back().text, c.text);
    EXPECT_EQ(list.records.back().cell, 0);
    EXPECT_EQ(list.pen.x, before + 7.0f * float(c.text.size()));
  }
  // Gouraud records take the corner colours with the alpha.
  list.pen.gouraud = 1;
  list.pen.corners[2] = {1, 2, 3};
  list.push_sprite(0);
  EXPECT_EQ(list.records.back().corners[2], 0xA0030201u);
  // Taking the records leaves the pen.
  EXPECT_EQ(list.take().size(), 5u);
  EXPECT_TRUE(list.records.empty());
  EXPECT_EQ(list.pen.gouraud, 1);
}

TEST(SprListDeathTest, AColourPastTheTableStops) {
  const auto table = colour_table();
  SprList list;
  list.set_sprite(table, 23);
  EXPECT_EQ(list.pen.colour, (std::array<std::uint8_t, 3>{23, 46, 69}));
  EXPECT_DEATH(list.set_sprite(table, 24), "sprite colour 24 past the table's 24 entries");
}

TEST(Banner, DrawsEightyFiveFramesCountsFiveQuietOnesAndEnds) {
  const auto table = colour_table();
  Banner banner;
  banner.style_a = 2, banner.style_b = 5;
  std::vector<std::int32_t> drawn, alphas;
  std::vector<float> spreads;
  int quiet = 0, frames = 0;
  while (banner_step(banner, table)) {
    ++frames;
    auto records = banner.list.take();
    if (records.empty()) {
      ++quiet;
      continue;
    }
    ASSERT_EQ(records.size(), 2u);
    drawn.push_back(banner.counter + 1);
    alphas.push_back(records[0].alpha);
    // The left half is 252 - s + the second style word; the right one 260 + s.
    spreads.push_back(records[1].x - 260.0f);
    EXPECT_NEAR(records[0].x, 252.0f - spreads.back() + 5.0f, 1e-3);
    EXPECT_EQ(records[0].cell_v, 32);
    EXPECT_EQ(records[1].cell_v, 32 + 256);
    EXPECT_EQ(records[0].colour, (std::array<std::uint8_t, 3>{6, 12, 18}));
    ASSERT_LE(frames, 200);
  }
  EXPECT_EQ(drawn.size(), 85u);
  EXPECT_EQ(drawn.front(), 90);
  EXPECT_EQ(drawn.back(), 6);
  EXPECT_EQ(quiet, 5);
  // The first frame: alpha 0 and the sum of fifteen steps.
  EXPECT_EQ(alphas.front(), 0);
  float s = 0, d = 0.5f;
  for (int i = 0; i < 15; ++i) {
    d = desktop::Ps2F32::add(d, desktop::Ps2F32::div(d, 2.75f));
    s = desktop::Ps2F32::add(s, d);
  }
  EXPECT_EQ(spreads.front() + 260.0f, desktop::Ps2F32::add(260.0f, s));
  // Counters 75 down to 16: full alpha 96 and no spread.
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    if (drawn[i] > 75 || drawn[i] < 16) continue;
    SCOPED_TRACE(drawn[i]);
    EXPECT_EQ(alphas[i], 96);
    EXPECT_EQ(spreads[i], 0.0f);
  }
  // Ended: ready to start again.
  EXPECT_EQ(banner.counter, 90);
  EXPECT_EQ(banner.scale, 2.0f);
}

TEST(Banner, TheSecondStyleWordMovesOnlyTheLeftHalf) {
  const auto table = colour_table();
  Banner plain, moved;
  moved.style_b = 5;
  for (int frame = 0; frame < 20; ++frame) {
    SCOPED_TRACE(frame);
    ASSERT_TRUE(banner_step(plain, table));
    ASSERT_TRUE(banner_step(moved, table));
    const auto a = plain.list.take(), b = moved.list.take();
    ASSERT_EQ(a.size(), 2u);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_NEAR(b[0].x - a[0].x, 5.0f, 1e-3);
    EXPECT_EQ(b[1], a[1]);
  }
}

}  // namespace
}  // namespace tovel::fieldui
