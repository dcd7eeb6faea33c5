// The field smoke: its build's draws, the wait, the smoking frames and the last one at
// level 0, the puffs that come back past the view's edges, and frames that change nothing.
#include "tovel/world/systems/field_smoke.h"

#include <gtest/gtest.h>

#include <bit>

#include "tovel/data/ps2f.h"
#include "tovel/desktop/sprite.h"

namespace tovel::systems::field_smoke_tests {
namespace {

constexpr std::uint32_t f32(float v) { return std::bit_cast<std::uint32_t>(v); }

// The build draws from a generator of its own, so the count in `rng` covers only what the updates
// draw. The frame points at this object's own members, so a copied Smoke would still write to the
// first one's commands.
struct Smoke {
  FieldSmoke smoke;
  std::vector<DrawCommand> commands;
  Rng rng{31, 0};
  FrameContext frame;

  Smoke() {
    Rng built{9, 0};
    smoke = field_smoke_build(built, nullptr);
    frame.commands = &commands;
    frame.rng = &rng;
  }
  void step(std::uint8_t operation = UpdateMessage::kStep) {
    // The list is emptied first so that it shows what this one update added.
    commands.clear();
    field_smoke_update(smoke, operation, frame);
  }
};

TEST(FieldSmoke, TheBuildTakesTwentyOneSteps) {
  Rng rng{9, 0};
  const FieldSmoke s = field_smoke_build(rng, nullptr);
  EXPECT_EQ(rng.count, 21u);
  // A second generator with the same seed replays the build's draws: one for the wait, then x, y,
  // dx and dy for each puff. The order matters, as swapping two draws changes the values they
  // give.
  Rng again{9, 0};
  EXPECT_EQ(s.wait, static_cast<std::int32_t>(again.next() % 300 + 150));
  for (const SmokePuff& p : s.puffs) {
    // The draw is made signed before it is negated, giving -511 to 0, so a puff starts at or left
    // of the view's left edge. The steps give dx 20 to 39 and dy -10 to 9.
    EXPECT_EQ(p.x, -static_cast<std::int32_t>(again.next() & 0x1FF));
    EXPECT_EQ(p.y, static_cast<std::int32_t>(again.next() % 384));
    EXPECT_EQ(p.dx, static_cast<std::int32_t>(again.next() % 20 + 20));
    EXPECT_EQ(p.dy, static_cast<std::int32_t>(again.next() % 20) - 10);
  }
  EXPECT_EQ(s.count, 0u);
  EXPECT_EQ(s.active, 0);
  EXPECT_EQ(s.level, 0);
  EXPECT_TRUE(s.sprites.empty());
  EXPECT_FALSE(s.texture);
}

TEST(FieldSmoke, WaitsSmokesAndFadesFrameByFrame) {
  Smoke s;
  s.smoke.wait = 2;
  struct Frame {
    const char* name;
    // Negative values are marks and not expected numbers. An active of -1 means a length just
    // drawn, a wait of -1 a wait just drawn, and a wait of -2 one less than that drawn wait.
    std::int32_t wait, active, level;
    std::size_t sprites;
    // Starting the smoke draws its length and its puff count, and ending it draws the next wait.
    // The frames between draw nothing as long as no puff leaves the view.
    std::uint32_t draws;
  } kFrames[] = {
      {"waiting", 1, 0, 0, 0, 0},
      {"the wait reaches 0: the smoke starts, nothing drawn", 0, -1, 1, 0, 2},
      {"smoking", 0, 2, 1, 4, 0},
      {"smoking, one frame left", 0, 1, 1, 4, 0},
      {"the last frame: level 0 and the next wait", -1, 0, 0, 4, 1},
      {"waiting again", -2, 0, 0, 0, 0},
  };
  std::int32_t next_wait = 0;
  for (const Frame& f : kFrames) {
    SCOPED_TRACE(f.name);
    const std::uint32_t before = s.rng.count;
    s.step();
    if (f.active == -1) {
      // Four puffs for the checks that follow, and three frames of smoke.
      EXPECT_GE(s.smoke.active, 150);
      EXPECT_LT(s.smoke.active, 450);
      EXPECT_GE(s.smoke.count, 1u);
      EXPECT_LE(s.smoke.count, 4u);
      s.smoke.active = 3;
      s.smoke.count = 4;
      // From x 0 with steps of 20 and 1, three frames take a puff to 60, 103, well inside the
      // view, so no renewal adds to the draws counted.
      for (SmokePuff& p : s.smoke.puffs) p = {0, 100, 20, 1};
    } else {
      EXPECT_EQ(s.smoke.active, f.active);
    }
    if (f.wait == -1) {
      next_wait = s.smoke.wait;
      EXPECT_GE(next_wait, 150);
      EXPECT_LT(next_wait, 450);
    } else if (f.wait == -2) {
      EXPECT_EQ(s.smoke.wait, next_wait - 1);
    } else {
      EXPECT_EQ(s.smoke.wait, f.wait);
    }
    EXPECT_EQ(s.smoke.level, f.level);
    EXPECT_EQ(s.rng.count - before, f.draws);
    ASSERT_EQ(s.smoke.sprites.size(), f.sprites);
    EXPECT_EQ(s.commands.size(), f.sprites ? 1u : 0u);
    if (f.sprites) {
      // One command stands for all the sprites of the frame, and the last frame still sends it
      // although its sprites are at level 0.
      EXPECT_EQ(s.commands[0], (DrawCommand{9, 0, 0, {}, 12}));
      const std::uint32_t level = f.wait == -1 ? 0u : ps2f::kOne;
      for (const SmokeSprite& sprite : s.smoke.sprites) EXPECT_EQ(sprite.level, level);
    }
  }
}

TEST(FieldSmoke, APuffPastTheViewComesBack) {
  struct Case {
    const char* name;
    SmokePuff puff;
    // A puff is renewed only once it is past x 512, past y 384 or below y -512. Reaching the limit
    // itself isn't enough: 492 + 20 is 512 and stays.
    bool renewed;
  } kCases[] = {
      {"x 500 reaches 520", {500, 100, 20, 0}, true},
      {"x 492 reaches 512, not past it", {492, 100, 20, 0}, false},
      {"y 380 reaches 389", {0, 380, 20, 9}, true},
      {"y 375 reaches 384, not past it", {0, 375, 20, 9}, false},
      {"y -505 reaches -515", {0, -505, 20, -10}, true},
      {"y -502 reaches -512, not past it", {0, -502, 20, -10}, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Smoke s;
    s.smoke.wait = 0;
    s.smoke.active = 10;
    s.smoke.level = 1;
    s.smoke.count = 1;
    s.smoke.puffs[0] = c.puff;
    s.step();
    ASSERT_EQ(s.smoke.sprites.size(), 1u);
    // The sprite shows where the puff was before this frame's move, even when the move then sends
    // it back.
    EXPECT_EQ(s.smoke.sprites[0].x, ps2f::from_i32(c.puff.x));
    EXPECT_EQ(s.smoke.sprites[0].y, ps2f::from_i32(c.puff.y));
    // A renewal takes four draws, one for each value of the puff, as in the build.
    EXPECT_EQ(s.rng.count, c.renewed ? 4u : 0u);
    if (c.renewed) {
      EXPECT_LE(s.smoke.puffs[0].x, 0);
      EXPECT_GE(s.smoke.puffs[0].x, -511);
    } else {
      EXPECT_EQ(s.smoke.puffs[0].x, c.puff.x + c.puff.dx);
      EXPECT_EQ(s.smoke.puffs[0].y, c.puff.y + c.puff.dy);
    }
  }
}

TEST(FieldSmoke, ADrawOnlyFrameOrNoGeneratorChangesNothing) {
  struct Case {
    const char* name;
    std::uint8_t operation;
    bool rng;
  } kCases[] = {{"message 7", 7, true}, {"no generator", 0, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Smoke s;
    s.smoke.wait = 0;
    s.smoke.active = 10;
    s.smoke.level = 1;
    s.smoke.count = 2;
    // One normal step fills the sprites and takes the active count from 10 to 9, which gives the
    // later frames something to change by mistake.
    s.step();
    const FieldSmoke before = s.smoke;
    const Rng rng = s.rng;
    if (!c.rng) s.frame.rng = nullptr;
    // 600 frames are more than the 9 left and more than the longest wait of 449, so any counting
    // would show in the result.
    for (int frame = 0; frame < 600; ++frame) s.step(c.operation);
    EXPECT_EQ(s.rng, rng);
    EXPECT_EQ(s.smoke.puffs, before.puffs);
    EXPECT_EQ(s.smoke.sprites, before.sprites);
    EXPECT_EQ(s.smoke.active, 9);
    EXPECT_TRUE(s.commands.empty());
  }
}

TEST(FieldSmoke, DrawsItsSpritesOnlyWithItsTexture) {
  Smoke s;
  s.smoke.wait = 0;
  s.smoke.active = 10;
  s.smoke.level = 1;
  s.smoke.count = 3;
  s.step();
  ASSERT_EQ(s.commands.size(), 1u);
  const SystemState state;
  // Without a sprite there is no item, although the command and the puffs' sprites are there.
  EXPECT_FALSE(field_smoke_item(s.commands[0], s.smoke, &state));
  s.smoke.sprite = std::make_shared<desktop::Sprite>();
  const auto item = field_smoke_item(s.commands[0], s.smoke, &state);
  ASSERT_TRUE(item);
  const auto* sprite = std::get_if<SpriteItem>(&*item);
  ASSERT_TRUE(sprite);
  EXPECT_EQ(sprite->value, 20u);
  EXPECT_EQ(sprite->sprite, s.smoke.sprite);
  ASSERT_EQ(sprite->cells.size(), 3u);
  // The item's cells hold plain floats while the smoke keeps their bit patterns, so the cell is
  // turned into bits to compare.
  EXPECT_EQ(f32(sprite->cells[1].x), s.smoke.sprites[1].x);
  // Index 0 already covers all the sprites, so index 1 gives nothing.
  EXPECT_FALSE(field_smoke_item({9, 0, 1, {}, 12}, s.smoke, &state));
}

}  // namespace
}  // namespace tovel::systems::field_smoke_tests
