// The game-over screen as frame scripts with seeded random sources: the overlay while the
// field still runs, then the frames it gives alone until it asks to leave; and the area
// frame that carries it.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "../../tovel-desktop/tests/support/picture.h"
#include "app_kit.h"
#include "area_fixture.h"
#include "recording_scene.h"
#include "tovel/data/lcg64.h"
#include "tovel/data/mt19937.h"
#include "tovel/desktop/layers.h"
#include "tovel/game/area_scene.h"
#include "tovel/game/game_over.h"
#include "tovel/game/session.h"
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

// A maker whose title is a recorded scene, so the run can see the record it was handed.
class TitleNotingMaker final : public testing::FakeAreaMaker {
 public:
  using FakeAreaMaker::FakeAreaMaker;
  SetupResult title(Session&, bool) override {
    auto scene = std::make_unique<testing::RecordingScene>(SceneKind::Title, std::make_shared<testing::CallLog>(),
                                                           testing::marked_save(1000), nullptr);
    title_scene = scene.get();
    return SceneBox(std::move(scene));
  }
  testing::RecordingScene* title_scene = nullptr;
};

constexpr std::uint8_t kAreaMark = 0xA5;

// What a run through the session saw: a line a frame, the frame the party fell, and the
// title's record.
struct SessionRun {
  std::vector<std::string> lines;
  std::optional<std::size_t> fell_at;
  std::optional<std::uint8_t> title_mark;
  std::size_t squeezed = 0;
  bool reached_title = false;
};

// The session in the town; at its 20th area frame the party falls. Each frame's line holds
// the scene kind, the screen's state and counter, the place word and a hash of the picture;
// the pictures of frames 0, 200 and 240 of the game over and of its last area frame are
// kept when `keep` is set.
SessionRun run_game_over(bool keep) {
  SessionRun out;
  auto seen = std::make_shared<AreaScene*>(nullptr);
  testing::TestParts parts;
  parts.hosts = [seen](testing::StageLog& log) {
    log.on_stage = [seen](AreaStage stage, AreaScene& scene) {
      if (stage != AreaStage::Count) return;
      *seen = &scene;
      if (scene.frame_count != 19) return;
      // The party falls, and the area's record is marked so the title shows whose it holds.
      scene.world->link.game_over = 1;
      scene.world->save_record.story_block[0] = kAreaMark;
    };
  };
  auto maker = std::make_unique<TitleNotingMaker>(parts);
  TitleNotingMaker* noted = maker.get();
  auto session = Session::start_in_area(testing::area_inputs(), testing::marked_save(5), nullptr, std::nullopt,
                                        world::TownState{}, std::move(maker));
  EXPECT_TRUE(session) << session.error();
  if (!session) return out;
  const auto keep_frame = [&](gs::GsFrame frame, std::string name) {
    if (!keep) return;
    if (auto picture = desktop::testing::draw_headless(std::move(frame), testing::area_archive()))
      desktop::testing::keep_png(picture->width, picture->height, picture->rgba, TOVEL_TEST_TMP "/game_over",
                                 std::move(name));
  };
  std::optional<gs::GsFrame> last_area;
  for (std::size_t i = 0; i < 3000 && !out.reached_title; ++i) {
    *seen = nullptr;
    gs::GsFrame frame = (*session)->step(PadFrame{});
    out.reached_title = (*session)->scene_kind() == SceneKind::Title;
    // The frame that leaves the area may have dropped it already.
    AreaScene* scene = (*session)->scene_kind() == SceneKind::Area ? *seen : nullptr;
    const GameOverScreen* over = scene && scene->game_over ? &*scene->game_over : nullptr;
    if (over && !out.fell_at) out.fell_at = i;
    // The squeezed picture lies inside the rectangle the screen's noise gives this frame.
    if (over && over->state < GameOverScreen::kBlank && over->noise && over->noise->rect.flag != 0) {
      const SqueezeRect r = squeeze_of(over->noise->rect);
      for (const gs::GsItem& item : frame.items) {
        const auto* batch = std::get_if<gs::GsBatch>(&item);
        if (!batch) continue;
        EXPECT_GE(batch->scissor[0], static_cast<std::uint16_t>(r.x)) << i;
        EXPECT_LE(batch->scissor[1], static_cast<std::uint16_t>(r.x + r.width)) << i;
      }
      ++out.squeezed;
    }
    out.lines.push_back(fmt::format("{} kind {} state {} counter {} place {:08x} items {}", i,
                                    static_cast<int>((*session)->scene_kind()), over ? over->state : 99u,
                                    over ? over->counter : 0u, scene ? scene->place_word : 0u, frame.items.size()));
    if (out.fell_at) {
      const std::size_t since = i - *out.fell_at;
      if (since == 0 || since == 200 || since == 240) keep_frame(std::move(frame), fmt::format("frame_{:03}", since));
      else if (!out.reached_title) last_area = std::move(frame);
    }
  }
  if (last_area) keep_frame(std::move(*last_area), "last");
  if (noted->title_scene && noted->title_scene->save) out.title_mark = noted->title_scene->save->block_a[0];
  return out;
}

// Through the session: the fall plays the whole screen, the leave ends on the title with
// the area's save record, and a second run sees the same frames.
TEST_F(GameOverAreaTest, TheSessionEndsAFallenPartysAreaOnTheTitleWithItsRecord) {
  const SessionRun run = run_game_over(true);
  ASSERT_TRUE(run.reached_title) << (run.lines.empty() ? "" : run.lines.back());
  ASSERT_TRUE(run.fell_at);
  EXPECT_GT(run.squeezed, 10u);
  // The area's record goes on to the title, not the title's own.
  EXPECT_EQ(run.title_mark, kAreaMark);
  // The screen reached every stretch before the title took over, in the frame it was done.
  for (const char* state : {"state 2 ", "state 3 ", "state 4 ", "state 5 "}) {
    EXPECT_TRUE(std::any_of(run.lines.begin(), run.lines.end(),
                            [&](const std::string& l) { return l.find(state) != std::string::npos; }))
        << state;
  }
  EXPECT_EQ(run_game_over(false).lines, run.lines);
}

}  // namespace
}  // namespace tovel
