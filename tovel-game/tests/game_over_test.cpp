// The game-over screen as frame scripts with seeded random sources: the overlay while the
// field still runs, then the frames it gives alone until it asks to leave; and the area
// frame that carries it.
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "area_fixture.h"
#include "tovel/data/lcg64.h"
#include "tovel/data/mt19937.h"
#include "tovel/desktop/layers.h"
#include "tovel/game/area_scene.h"
#include "tovel/game/game_over.h"
#include "tovel/world/world.h"

namespace tovel {
namespace {

std::size_t count_of(const std::vector<ModeRequest>& list, std::uint8_t tag) {
  std::size_t n = 0;
  for (const ModeRequest& r : list) n += request_tag(r) == tag ? 1 : 0;
  return n;
}
constexpr std::uint8_t kSeTag = 0, kGameOverSoundTag = 6, kChangeModeTag = 44;

struct Script {
  // An unseeded generator seeds itself with the game's seed on its first draw.
  Mt19937 first;
  Lcg64 second{190};
  GameOverScreen screen;
  std::vector<ModeRequest> requests;
  // Overlay calls made, and the results seen.
  std::vector<GameOverOverlay> results;

  GameOverOverlay call() {
    desktop::Layers layers;
    results.push_back(screen.overlay(first, second, layers, requests));
    return results.back();
  }
  // Overlay calls until the screen takes over; none past a bound.
  void to_take_over() {
    for (int i = 0; i < 2000 && screen.state < GameOverScreen::kBlank; ++i) (void)call();
  }
};

TEST(GameOverScreen, TheSoundComesOnceThenTheWaitThenTheSwitchOff) {
  Script s;
  (void)s.call();
  EXPECT_EQ(s.screen.state, GameOverScreen::kStart);
  EXPECT_TRUE(s.requests.empty());
  (void)s.call();
  EXPECT_EQ(s.requests, std::vector<ModeRequest>{request::SoundGameOver{}});
  ASSERT_TRUE(s.screen.noise);
  // 180 frames of waiting: nothing asked, nothing squeezed.
  for (int i = 0; i < 180; ++i) EXPECT_FALSE(s.call().squeeze_active);
  EXPECT_EQ(s.screen.state, GameOverScreen::kWait);
  EXPECT_EQ(s.requests.size(), 1u);
  (void)s.call();
  EXPECT_EQ(s.screen.state, GameOverScreen::kSwitchOff);
  s.to_take_over();
  ASSERT_EQ(s.screen.state, GameOverScreen::kBlank);
  EXPECT_EQ(count_of(s.requests, kGameOverSoundTag), 1u);
  // The collapse's sound comes among the noise's.
  EXPECT_GE(count_of(s.requests, kSeTag), 1u);
  EXPECT_EQ(s.requests.size(), 1u + count_of(s.requests, kSeTag));
  // The dark flag, once raised, stays; the squeeze lies inside the design space.
  bool dark = false, squeezed = false;
  for (const GameOverOverlay& r : s.results) {
    if (dark) {
      EXPECT_EQ(r.dark, 1u);
    }
    dark = dark || r.dark != 0;
    if (r.squeeze_active) {
      squeezed = true;
      EXPECT_GE(r.squeeze.x, 0.0f);
      EXPECT_GE(r.squeeze.y, 0.0f);
      EXPECT_LE(r.squeeze.x + r.squeeze.width, 512.0f);
      EXPECT_LE(r.squeeze.y + r.squeeze.height, 384.0f);
    }
  }
  EXPECT_TRUE(dark);
  EXPECT_TRUE(squeezed);
  // Later overlay calls keep the flag and ask nothing.
  const std::size_t asked = s.requests.size();
  EXPECT_EQ(s.call().dark, 1u);
  EXPECT_EQ(s.requests.size(), asked);
}

TEST(GameOverScreen, AFlashWithEveryLayerBusyIsDropped) {
  for (const bool busy : {false, true}) {
    Script s;
    if (busy) {
      for (int i = 0; i < 4; ++i) ASSERT_GE(s.screen.flash.fade.flash(30000, 0x80101010u), 0);
    }
    bool white = false;
    for (int i = 0; i < 2000 && s.screen.state < GameOverScreen::kBlank; ++i) {
      (void)s.call();
      for (const demo::FadeLayer& l : s.screen.flash.fade.layers)
        white = white || (l.flags != 0 && l.from == 0x80FFFFFFu);
    }
    EXPECT_EQ(white, !busy);
  }
}

TEST(GameOverScreen, TheLeaveFollowsTheBlankFramesAndThePause) {
  GameOverScreen screen{.state = GameOverScreen::kBlank};
  std::vector<ModeRequest> requests;
  int frames = 0;
  while (requests.empty() && frames < 100) {
    const gs::GsFrame f = screen.step(requests);
    EXPECT_TRUE(f.items.empty());
    ++frames;
  }
  // Two blank frames, forty of pause (the last finds no "over" to load), and the frame
  // that finds no animation asks to leave.
  EXPECT_EQ(frames, 2 + 40 + 1);
  EXPECT_EQ(requests, std::vector<ModeRequest>{(request::ChangeMode{.num = 1, .sf = 7})});
  EXPECT_EQ(screen.state, GameOverScreen::kDone);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(screen.step(requests).items.empty());
  EXPECT_EQ(requests.size(), 1u);
}

// Every squeezed frame of the switch-off, a full-screen picture pressed into the noise's
// rectangle: each item's scissor lies inside it (the frame is 448 lines to the design
// space's 384).
TEST(GameOverScreen, TheSqueezedPictureLiesInsideTheRectangle) {
  Script s;
  s.to_take_over();
  std::size_t checked = 0;
  for (const GameOverOverlay& r : s.results) {
    if (!r.squeeze_active) continue;
    desktop::Layers layers;
    layers.fade_screen(0, 0x80404040u, 0x80404040u, 0, 1);
    const gs::GsFrame f = flatten_squeezed(std::move(layers), r.squeeze);
    ASSERT_FALSE(f.items.empty());
    for (const gs::GsItem& item : f.items) {
      const auto* batch = std::get_if<gs::GsBatch>(&item);
      ASSERT_NE(batch, nullptr);
      EXPECT_GE(batch->scissor[0], static_cast<std::uint16_t>(r.squeeze.x));
      EXPECT_LE(batch->scissor[1], static_cast<std::uint16_t>(r.squeeze.x + r.squeeze.width));
      EXPECT_GE(batch->scissor[2] + 1.0f, r.squeeze.y * 7.0f / 6.0f);
      EXPECT_LE(batch->scissor[3], (r.squeeze.y + r.squeeze.height) * 7.0f / 6.0f + 1.0f);
    }
    ++checked;
  }
  EXPECT_GT(checked, 10u);
}

TEST(GameOverScreen, TwoRunsWithTheSameSeedsMatchFrameForFrame) {
  Script a, b;
  a.to_take_over();
  b.to_take_over();
  ASSERT_EQ(a.results.size(), b.results.size());
  for (std::size_t i = 0; i < a.results.size(); ++i) {
    EXPECT_EQ(a.results[i].squeeze_active, b.results[i].squeeze_active);
    EXPECT_EQ(a.results[i].squeeze.width, b.results[i].squeeze.width);
    EXPECT_EQ(a.results[i].squeeze.height, b.results[i].squeeze.height);
  }
  EXPECT_EQ(a.requests, b.requests);
}

class GameOverAreaTest : public testing::AreaTest {};


// The party's fall in an area frame: the overlay runs with the field, the screen takes
// the frame over with the dark place word, and the leave reaches the requests.
TEST_F(GameOverAreaTest, AFallenPartyEndsInTheLeaveRequest) {
  auto scene = testing::quiet_town();
  scene->requests.clear();
  scene->world->link.game_over = 1;
  std::size_t sounds = 0, leaves = 0, frames = 0;
  bool dark_seen = false;
  for (; frames < 2000 && leaves == 0; ++frames) {
    (void)scene->step(PadFrame{});
    const std::vector<ModeRequest> taken = std::exchange(scene->requests, {});
    sounds += count_of(taken, kGameOverSoundTag);
    leaves += count_of(taken, kChangeModeTag);
    if (scene->game_over && scene->game_over->state >= GameOverScreen::kBlank) {
      EXPECT_EQ(scene->place_word, kDarkPlaceWord);
      dark_seen = true;
    }
  }
  ASSERT_TRUE(scene->game_over);
  EXPECT_EQ(scene->game_over->state, GameOverScreen::kDone) << frames;
  EXPECT_EQ(sounds, 1u);
  EXPECT_EQ(leaves, 1u);
  EXPECT_TRUE(dark_seen);
  EXPECT_EQ(scene->host.game_over_started, 1u);
}

}  // namespace
}  // namespace tovel
