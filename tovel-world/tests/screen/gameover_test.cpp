/*
 * Steps the game-over noise frame by frame with repeatable random numbers and checks the order of
 * its stages: the noise phases, the fall to a line, a pause, the shrink to a point and the stop.
 * The mask that blacks out the rest of the screen is checked on its own.
 */
#include "tovel/world/screen/gameover.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace tovel::world {
namespace {

// Draws from a fixed-seed linear congruential sequence, signed values included.
class ScriptedRand final : public Rand {
 public:
  std::uint32_t next_u32() override {
    state_ = state_ * 1103515245u + 12345u;
    return state_;
  }

 private:
  std::uint32_t state_ = 7;
};

bool asked(const GameOverFrame& f, std::int32_t sound) { return std::ranges::find(f.sounds, sound) != f.sounds.end(); }

TEST(GameOverNoise, PhasesLastFiftyOneAndFortyOneFrames) {
  ScriptedRand rand;
  GameOverNoise g = GameOverNoise::make(rand);
  int in_one = 0, in_two = 0;
  for (int frame = 0; frame < 200 && g.collapse == GameOverNoise::kNone; ++frame) {
    // The phase is read before the step, so the frame that changes phase still counts toward the
    // old one. The cap of 200 frames ends the loop if the collapse never starts.
    const std::int32_t phase = g.phase;
    const GameOverFrame f = g.step(rand);
    if (phase == 1) ++in_one;
    if (phase == 2) ++in_two;
    EXPECT_FALSE(asked(f, GameOverNoise::kCollapseSound));
  }
  EXPECT_EQ(in_one, 51);
  EXPECT_EQ(in_two, 41);
  EXPECT_EQ(g.collapse, GameOverNoise::kVertical);
  EXPECT_GE(g.burst, 29) << "the long burst of phase 3";
}

TEST(GameOverNoise, CollapsesToALineThenToAPoint) {
  ScriptedRand rand;
  GameOverNoise g = GameOverNoise::make(rand);
  while (g.phase != 3) g.step(rand);
  std::vector<std::int32_t> heights, widths;
  int half_signals = 0;
  GameOverFrame f;
  // The frame of phase 3 begins the collapse and takes its first step.
  while (g.collapse == GameOverNoise::kNone || g.collapse == GameOverNoise::kVertical) {
    f = g.step(rand);
    heights.push_back(g.height);
    EXPECT_TRUE(f.collapsing);
    half_signals += f.half_collapsed;
    // The state is read after the step, so the frame that leaves the vertical stage skips this
    // check and may ask for the sound.
    if (g.collapse == GameOverNoise::kVertical) {
      EXPECT_FALSE(asked(f, GameOverNoise::kCollapseSound));
    }
  }
  EXPECT_TRUE(asked(f, GameOverNoise::kCollapseSound)) << "sound 90 on the last frame";
  // From 192 on, a step takes off half the height, truncated, but at least 1: 3 - 1 = 2, then 2 -
  // 1 = 1.
  EXPECT_EQ(heights, (std::vector<std::int32_t>{192, 96, 48, 24, 12, 6, 3, 2, 1}));
  EXPECT_EQ(half_signals, 2) << "below half, and at the line";
  EXPECT_EQ(g.rect.height, 1.0f);
  EXPECT_EQ(g.rect.y, 191.0f);
  for (int pause = 0; pause < 3; ++pause) {
    g.step(rand);
  }
  EXPECT_EQ(g.collapse, GameOverNoise::kHorizontal);
  while (g.collapse == GameOverNoise::kHorizontal) {
    f = g.step(rand);
    widths.push_back(g.width);
    EXPECT_FALSE(f.collapsing);
  }
  // A step takes off a quarter of the width, truncated, but at least 1: 162 - 40 = 122, 39 - 9 =
  // 30, 3 - 1 = 2. Starting at 384 also shows that the pause did not narrow the line.
  EXPECT_EQ(widths, (std::vector<std::int32_t>{384, 288, 216, 162, 122, 92, 69, 52, 39, 30, 23, 18, 14, 11, 9, 7, 6,
                                               5, 4, 3, 2, 1}));
  EXPECT_TRUE(f.running);
  // The step that reaches width 1 still reports running; it takes one more to stop and enter phase
  // 4.
  f = g.step(rand);
  EXPECT_FALSE(f.running);
  EXPECT_EQ(g.phase, 4);
  EXPECT_EQ(g.rect.x, 255.0f);
}

TEST(GameOverNoise, MaskLeavesOnlyTheRectangle) {
  EXPECT_TRUE(collapse_mask({}).empty()) << "nothing before the collapse";
  const CollapseRect line{1.0f, 0.0f, 191.0f, 512.0f, 1.0f, 256.0f, 0.5f, 1.0f, 1.0f / 384.0f};
  EXPECT_EQ(collapse_mask(line).size(), 2u) << "above and below the line";
  // A point is narrower than the screen, so pieces to its left and right join those above and
  // below.
  const CollapseRect point{1.0f, 255.0f, 191.0f, 1.0f, 1.0f, 0.5f, 0.5f, 1.0f, 1.0f / 512.0f};
  EXPECT_EQ(collapse_mask(point).size(), 4u);
}

}  // namespace
}  // namespace tovel::world
