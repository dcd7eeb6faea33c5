/*
 * Steps the letterbox through its states, from a requested opening to open and from a requested
 * close to hidden, and checks where the two bars stand and when the banner shows. A step changes
 * the box and answers a frame, which the draw call turns into items together with the box's
 * picture.
 */
#include "tovel/world/screen/letterbox.h"

#include <gtest/gtest.h>

#include <bit>

namespace tovel::world {
namespace {

// Positions and alpha are held as float bit patterns, so the tests compare them exactly, without a
// tolerance.
constexpr std::uint32_t box_bits(float v) { return std::bit_cast<std::uint32_t>(v); }

BannerPicture banner_picture() { return {gs::texref::Named{"banner"}, 0, 64}; }

TEST(Letterbox, OpensInOneRequestedFrameThenTenSliding) {
  Letterbox box;
  box.picture = banner_picture();
  box.show = 1;
  box.row = 2;
  box.state = Letterbox::kOpenRequested;
  LetterboxFrame f = letterbox_step(box);
  EXPECT_EQ(box.state, Letterbox::kOpening);
  EXPECT_EQ(f.bars_shown, 1u);
  EXPECT_EQ(f.top_y, box_bits(-30.0f)) << "the stored positions";
  EXPECT_EQ(f.banner_texel_row, 640);
  int sliding = 0;
  std::uint32_t last_top = f.top_y;
  while (box.state == Letterbox::kOpening && sliding < 50) {
    f = letterbox_step(box);
    ++sliding;
    // Written as not less than, so a frame in which the bar stands still would pass too.
    EXPECT_FALSE(std::bit_cast<float>(f.top_y) < std::bit_cast<float>(last_top)) << "the top bar only comes down";
    last_top = f.top_y;
  }
  EXPECT_EQ(sliding, 10);
  EXPECT_EQ(box.state, Letterbox::kOpen);
  EXPECT_EQ(f.top_y, 0u);
  EXPECT_EQ(f.bottom_y, box_bits(354.0f));
  // The offsets are measured from the hidden positions: -30 + 30 = 0 for the top bar and 384 - 30
  // = 354 for the bottom one.
  EXPECT_EQ(box.top_offset, box_bits(30.0f));
  EXPECT_EQ(box.bottom_offset, box_bits(-30.0f));
  for (int i = 0; i < 20; ++i) f = letterbox_step(box);
  EXPECT_EQ(box.alpha, box_bits(1.0f)) << "the banner fades in to full";
  EXPECT_EQ(f.banner_shown, 1u);
}

TEST(Letterbox, ClosesSlowlyOrFadesTheBannerFirst) {
  struct Case {
    const char* name;
    std::uint8_t fast;
    int frames_before_bars_move;
  } kCases[] = {{"plain close", 0, 0}, {"fast close", 1, 10}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Letterbox box;
    box.picture = banner_picture();
    box.show = 1;
    box.state = Letterbox::kOpen;
    // Twenty steps are enough for the banner to reach full alpha, so the fast close has something
    // to fade.
    for (int i = 0; i < 20; ++i) letterbox_step(box);
    box.fast_close = c.fast;
    box.state = Letterbox::kCloseRequested;
    // This step takes up the close request and is not counted in the wait.
    letterbox_step(box);
    int waited = 0;
    LetterboxFrame f;
    while (true) {
      f = letterbox_step(box);
      // An open top bar rests at bits 0, so the first other value marks the frame in which it
      // starts to move.
      if (f.top_y != 0) break;
      ++waited;
      ASSERT_LT(waited, 40);
    }
    EXPECT_EQ(waited, c.frames_before_bars_move);
    if (c.fast) {
      EXPECT_EQ(box.alpha, 0u) << "the bars wait for the banner to go";
    }
    int frames = 0;
    while (box.state != Letterbox::kHidden && frames < 50) {
      f = letterbox_step(box);
      ++frames;
    }
    EXPECT_EQ(box.state, Letterbox::kHidden);
    EXPECT_EQ(f.top_y, box_bits(-30.0f));
    EXPECT_EQ(f.bottom_y, box_bits(384.0f));
    // The show flag outlasts the arrival in the hidden state; it takes one further step to clear
    // it.
    letterbox_step(box);
    EXPECT_EQ(box.show, 0) << "hidden, the show flag clears";
  }
}

TEST(Letterbox, DrawsTheBannerOnlyWithAPicture) {
  struct Case {
    const char* name;
    bool picture;
    std::size_t items;
  } kCases[] = {{"with a picture", true, 3}, {"without a picture", false, 2}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Letterbox box;
    if (c.picture) box.picture = banner_picture();
    box.show = 1;
    box.state = Letterbox::kOpen;
    box.alpha = box_bits(0.5f);
    // Two of the items are the bars and the third is the banner. The alpha is above zero in both
    // cases, so the picture alone decides.
    const LetterboxFrame f = letterbox_step(box);
    EXPECT_EQ(f.banner_shown, c.picture ? 1u : 0u);
    EXPECT_EQ(letterbox_draw(f, box.picture).size(), c.items);
  }
  Letterbox idle;
  EXPECT_TRUE(letterbox_draw(letterbox_step(idle), idle.picture).empty()) << "an idle letterbox draws nothing";
}

}  // namespace
}  // namespace tovel::world
