// The game-over noise drawn headless: the collapsing picture ends as a single lit line.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "picture.h"
#include "tovel/desktop/layers.h"
#include "tovel/world/screen/gameover.h"

namespace tovel::world {
namespace {

class FrameRand final : public Rand {
 public:
  std::uint32_t next_u32() override {
    state_ = state_ * 1664525u + 1013904223u;
    return state_;
  }

 private:
  std::uint32_t state_ = 11;
};

// A white picture, the frame's noise over it, then the collapse's black around it.
gs::GsFrame collapse_frame(GameOverFrame f, const GameOverNoise& g) {
  desktop::Layers layers;
  layers.fade_screen(0, 0x80FFFFFFu, 0x80FFFFFFu, 0, 0);
  layers.push(100, std::move(f.items));
  layers.push(241, collapse_mask(g.rect));
  return std::move(layers).into_frame();
}

// The frame rows that hold any lit pixel.
std::set<std::uint32_t> lit_rows(const desktop::testing::Picture& p) {
  std::set<std::uint32_t> rows;
  for (std::uint32_t y = 0; y < p.height; ++y) {
    for (std::uint32_t x = 0; x < p.width; ++x) {
      if (p.at(x, y)[0] > 128) {
        rows.insert(y);
        break;
      }
    }
  }
  return rows;
}

TEST(GameOverFrame, TheCollapseShowsASingleLitLine) {
  FrameRand rand;
  GameOverNoise g = GameOverNoise::make(rand);
  bool drawn = false;
  for (int frame = 0; frame < 200; ++frame) {
    GameOverFrame f = g.step(rand);
    if (g.collapse != 2 || drawn) continue;
    drawn = true;
    auto picture = desktop::testing::draw_headless(collapse_frame(std::move(f), g));
    if (!picture) return;
    const std::set<std::uint32_t> rows = lit_rows(*picture);
    ASSERT_FALSE(rows.empty());
    EXPECT_LE(rows.size(), 2u) << "one design row of the 384";
    EXPECT_EQ(*rows.rbegin() - *rows.begin() + 1, rows.size()) << "one line, not scattered rows";
    const std::uint32_t y = *rows.begin();
    EXPECT_GT(picture->at(10, y)[0], 128) << "the line runs across the screen";
    EXPECT_GT(picture->at(500, y)[0], 128);
    desktop::testing::keep_if_failed(*picture, "gameover_collapse_line");
  }
  EXPECT_TRUE(drawn) << "the collapse reached its line within 200 frames";
}

}  // namespace
}  // namespace tovel::world
