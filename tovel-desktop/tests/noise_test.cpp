/*
 * Checks the noise effect by its data alone, with no renderer. Random sources feed the making and
 * placing of the blocks and the start of an effect; a call of draw then gives a list of items,
 * whose vertices, blend and texture the tests read. ListRandom makes the values and the count of
 * draws known, while LcgRandom gives a repeatable run. Since draw also steps the timers, the
 * number of draw calls before a check decides what it sees.
 */
#include "tovel/desktop/noise.h"

#include <gtest/gtest.h>

#include <deque>

namespace tovel::desktop {
namespace {

// Hands out the given values, then 0.
class ListRandom : public RandomSource {
 public:
  explicit ListRandom(std::deque<std::int32_t> values) : values_(std::move(values)) {}
  std::int32_t next() override {
    // Calls made after the list has run out count too, so a test can check a total with an empty
    // list.
    ++draws;
    if (values_.empty()) return 0;
    const std::int32_t v = values_.front();
    values_.pop_front();
    return v;
  }
  int draws = 0;

 private:
  std::deque<std::int32_t> values_;
};

// The reference points into the item, so the item must be a named variable that outlives it, not a
// temporary.
const gs::GsBatch& batch(const gs::GsItem& item) { return std::get<gs::GsBatch>(item); }

TEST(Noise, TheLinearCongruentialSourceGivesBits32To62) {
  LcgRandom r;
  EXPECT_EQ(r.next(), 0);  // state 1
  EXPECT_EQ(r.next(), 0x5851F42D);
  // The state advances before it is read: after the second draw it is 0x5851F42D4C957F2E, whose
  // upper half is the value just returned.
  EXPECT_EQ(r.state(), 6364136223846793006ull);
  LcgRandom high(0xFFFFFFFFFFFFFFFFull);
  // Bit 63 is dropped, so a state with its top bit set still gives no negative number.
  for (int i = 0; i < 100; ++i) EXPECT_GE(high.next(), 0);
}

TEST(Noise, ANewBlockHas27LinesAndPlacedHeightsGiveTheirLines) {
  LcgRandom r(7);
  const auto screen = ClippedViewport::noise_screen();
  NoiseBlock block = NoiseBlock::make(screen.viewport, r);
  EXPECT_EQ(block.line_count, 27);
  for (std::int16_t o : block.offsets) {
    EXPECT_GE(o, -512);
    EXPECT_LT(o, 512);
  }
  // Indexed by height - 2. The counts are height * 7/6 cut down, but an exact product lands one
  // lower: 7 gives 8 (8.17), while 6 gives 6 and 12 gives 13.
  const std::int16_t lines[] = {2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13};
  for (std::int32_t height = 2; height <= 12; ++height) {
    block.place(screen, 0, height);
    EXPECT_EQ(block.line_count, lines[height - 2]) << height;
  }
  block.place(screen, 0, 1000);
  EXPECT_EQ(block.line_count, 32);  // never more than the offsets it holds
  block.place(screen, 385, 2);
  EXPECT_EQ(block.first_row, 449);  // below the last frame row: the scissor cuts it
}

TEST(Noise, AnAmplitudeBelowOneUnitLeavesEveryRowInPlace) {
  ListRandom r({7, 9, 11});
  NoiseBlock block;
  block.line_count = 3;
  block.offsets.fill(5);
  block.randomize(ClippedViewport::noise_screen().viewport, 0, r);
  EXPECT_EQ(block.offsets[0], 0);
  EXPECT_EQ(block.offsets[2], 0);
  // One draw a line is taken even when the amplitude leaves no shift, so the random sequence moves
  // on all the same.
  EXPECT_EQ(r.draws, 3);
  block.randomize(ClippedViewport::noise_screen().viewport, 1, r);  // f = 16: r mod 32 - 16
  // The list is used up, so r is 0 and 0 mod 32 - 16 is -16.
  EXPECT_EQ(block.offsets[0], -16);
}

TEST(Noise, StartsAndReportsWhatWasAskedFor) {
  struct Case {
    const char* name;
    // A positive count sets its timer, 0 clears it and a negative one leaves it. The result is
    // true if a count is not 0: tiles -3 keeps the timer at 2 and still reports true.
    std::int32_t strips, tiles, inverts;
    bool result;
    std::int32_t strip_timer, tile_timer, fade, invert_timer;
  } cases[] = {
      {"echo only", 0, 5, -1, true, 0, 5, 6, 9},
      {"nothing", 0, 0, 0, false, 0, 0, 6, 0},
      {"negative echo", 0, -3, 0, true, 0, 2, 6, 0},
      {"all", 4, 1, 2, true, 4, 1, 6, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LcgRandom r;
    Noise n = Noise::make(r);
    n.tile_timer = 2, n.fade = 6, n.invert_timer = 9;
    EXPECT_EQ(n.start_all(c.strips, c.tiles, c.inverts, r), c.result);
    EXPECT_EQ(n.strip_timer, c.strip_timer);
    EXPECT_EQ(n.tile_timer, c.tile_timer);
    EXPECT_EQ(n.fade, c.fade);
    EXPECT_EQ(n.invert_timer, c.invert_timer);
  }
  LcgRandom r;
  Noise n = Noise::make(r);
  n.start(5, r);
  n.start(-1, r);
  EXPECT_EQ(n.strip_timer, 5);
  n.start(0, r);
  EXPECT_EQ(n.strip_timer, 0);
}

TEST(Noise, TheEchoFadesOutOverSixFrames) {
  LcgRandom r;
  Noise n = Noise::make(r);
  n.start_all(0, 5, -1, r);
  std::vector<int> alphas;
  for (int frame = 0; frame < 13; ++frame) {
    const auto items = n.draw();
    if (items.empty()) alphas.push_back(-1);
    for (const auto& item : items) alphas.push_back(batch(item).vertices[0].rgba[3]);
  }
  // Five frames at full alpha while the timer runs, then 80 * k / 6 cut down for k from 6 to 1,
  // such as 80 * 5 / 6 = 66. The -1 entries are frames without items.
  EXPECT_EQ(alphas, (std::vector<int>{0x50, 0x50, 0x50, 0x50, 0x50, 80, 66, 53, 40, 26, 13, -1, -1}));
}

TEST(Noise, ANegativeStripTimerEndsAtZero) {
  LcgRandom r;
  Noise n = Noise::make(r);
  n.strip_timer = -4;
  EXPECT_EQ(n.draw().size(), 8u);
  EXPECT_EQ(n.strip_timer, 0);
  EXPECT_TRUE(n.draw().empty());
}

TEST(Noise, ComesOutAsFlashEchoThenTheBlocksFromTheLast) {
  ListRandom r({});
  Noise n = Noise::make(r);
  n.start_all(3, 3, 3, r);
  EXPECT_EQ(r.draws, 8 * 27 + 8 * 3);  // the offsets when made, three draws a placement
  const auto items = n.draw();
  ASSERT_EQ(items.size(), 10u);
  EXPECT_EQ(batch(items[0]).blend->fix, 128);  // the flash
  EXPECT_EQ(batch(items[0]).vertices[1].x, 512.0f);
  EXPECT_EQ(batch(items[0]).vertices[1].y, 448.0f);
  EXPECT_EQ(batch(items[1]).prim, 2);  // the echo
  for (int i = 0; i < 8; ++i) {
    const auto& b = batch(items[std::size_t(2 + i)]);
    const auto& rect = std::get<gs::texref::FrameRect>(*b.texture);
    EXPECT_EQ(rect.y, n.blocks[std::size_t(7 - i)].first_row) << i;
  }
}

TEST(Noise, ABlocksLinesAreOneRowSpritesShiftedByTheirOffsets) {
  NoiseBlock block;
  block.first_row = 10, block.line_count = 2;
  // Offsets are sixteenths of a pixel: 16 moves a row right by 1, -32 left by 2. The texture
  // coordinates don't move with them.
  block.offsets[0] = 16, block.offsets[1] = -32;
  const gs::GsItem item = block.item(ClippedViewport::noise_screen());
  const auto& b = batch(item);
  ASSERT_EQ(b.vertices.size(), 4u);
  EXPECT_EQ(b.vertices[0].x, 1.0f);
  EXPECT_EQ(b.vertices[0].y, 10.0f);
  EXPECT_EQ(b.vertices[1].x, 513.0f);
  EXPECT_EQ(b.vertices[1].y, 11.0f);
  EXPECT_EQ(b.vertices[1].u, 512.0f);
  EXPECT_EQ(b.vertices[2].x, -2.0f);
  EXPECT_EQ(b.vertices[3].v, 12.0f);
  EXPECT_EQ(b.wrap.kind, gs::Wrap::Repeat);
  block.line_count = -1;
  EXPECT_TRUE(batch(block.item(ClippedViewport::noise_screen())).vertices.empty());
}

TEST(Noise, TheEchoCoversTheScreenEnlargedWithTheNearestDepth) {
  NoiseTile plain;
  const gs::GsItem flat_item = Noise::tile_item_full(plain);
  const auto& flat = batch(flat_item);
  ASSERT_EQ(flat.vertices.size(), 4u);
  EXPECT_EQ(flat.vertices[0].z, 0x7FFFFFFFu);  // depth 0
  EXPECT_EQ(flat.vertices[0].x, -0.5f);
  EXPECT_EQ(flat.vertices[3].x, 511.5f);
  EXPECT_EQ(flat.vertices[3].y, 447.5f);
  EXPECT_EQ(flat.vertices[3].u, 512.0f);
  EXPECT_TRUE(std::holds_alternative<gs::texref::PreviousFrame>(*flat.texture));
  const gs::GsItem echo_item = Noise::tile_item_full(NoiseTile::echo());
  const auto& echo = batch(echo_item);
  EXPECT_LT(echo.vertices[0].x, -7.0f);
  EXPECT_GT(echo.vertices[3].x, 518.0f);
  EXPECT_EQ(echo.vertices[0].rgba[3], 0x50);
}

}  // namespace
}  // namespace tovel::desktop
