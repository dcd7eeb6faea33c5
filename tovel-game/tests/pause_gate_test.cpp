#include <gtest/gtest.h>

#include <algorithm>

#include "support/recording_scene.h"
#include "tovel/demo/pause.h"
#include "tovel/desktop/layers.h"
#include "tovel/game/session.h"

namespace tovel {
namespace {

using testing::RecordedSession;
using testing::RecordingScene;

PadFrame gone() {
  PadFrame p;
  p.no_controller = 1;
  return p;
}

// A session whose pause has its texts already (no font: only the fades are drawn).
struct PausingSession : RecordedSession {
  PausingSession() {
    session->state().pause_texts = std::array{std::vector<std::uint8_t>{'P'}, std::vector<std::uint8_t>{'S'}};
  }
};

TEST(PauseGate, AGoneControllerHoldsThePreviousPictureUntilStartIsPressed) {
  PausingSession r;
  RecordingScene& desk = r.put(SceneKind::Desktop);
  desk.can_pause = true;
  Session& s = *r.session;
  const gs::GsFrame before = s.step({});
  ASSERT_EQ(desk.steps, 1u);
  ASSERT_FALSE(before.items.empty());

  // The pause opens in the frame the controller goes, over the frame before.
  const gs::GsFrame paused = s.step(gone());
  EXPECT_EQ(desk.steps, 1u);
  ASSERT_NE(s.state().pause, nullptr);
  ASSERT_GT(paused.items.size(), before.items.size());
  for (int i = 0; i < 5; ++i) s.step(gone());
  EXPECT_EQ(desk.steps, 1u);

  // Back, with Start: that frame still shows the pause; the scene steps again after it.
  PadFrame start;
  start.pressed = demo::Pause::kStart;
  int paused_frames = 0;
  for (int i = 0; i < 60 && s.state().pause; ++i) {
    s.step(i == 0 ? start : PadFrame{});
    if (s.state().pause || desk.steps == 1) ++paused_frames;
  }
  EXPECT_EQ(s.state().pause, nullptr);
  EXPECT_GE(paused_frames, 1);
  EXPECT_GT(desk.steps, 1u);
}

// The colour of the first vertex of each flat batch the frame adds after `skip` items.
std::vector<std::array<std::uint8_t, 4>> batch_colours(const gs::GsFrame& frame, std::size_t skip) {
  std::vector<std::array<std::uint8_t, 4>> out;
  for (std::size_t i = skip; i < frame.items.size(); ++i)
    if (const auto* b = std::get_if<gs::GsBatch>(&frame.items[i]); b && !b->vertices.empty())
      out.push_back(b->vertices.front().rgba);
  return out;
}

TEST(PauseGate, AFadeLentToThePauseBeforeItsStartDrawsItsFirstColour) {
  // A layer that starts in three frames (counter -3 of 10) still shows its first colour:
  // read as unsigned, the counter would be far past the end and draw the last one.
  constexpr std::uint32_t kFrom = 0x40102030, kTo = 0x80F0E0D0;
  PausingSession r;
  RecordingScene& desk = r.put(SceneKind::Desktop);
  desk.can_pause = true;
  Session& s = *r.session;
  const gs::GsFrame before = s.step({});
  s.state().fade.layers[0] = {kFrom, kTo, demo::FadeLayer::kActive, -3, 10, 0, 0};
  const gs::GsFrame paused = s.step(gone());
  ASSERT_NE(s.state().pause, nullptr);

  desktop::Layers expected;
  expected.fade_screen_sorted(254, kFrom, kTo, 0, 10);
  const auto want = batch_colours(std::move(expected).into_frame(), 0);
  ASSERT_EQ(want.size(), 1u);
  const auto got = batch_colours(paused, before.items.size());
  ASSERT_EQ(got.size(), 2u);  // the lent layer and the pause's own dimming
  EXPECT_NE(std::find(got.begin(), got.end(), want.front()), got.end());
  desktop::Layers last;
  last.fade_screen_sorted(254, kFrom, kTo, 10, 10);
  const auto unclamped = batch_colours(std::move(last).into_frame(), 0).front();
  EXPECT_EQ(std::find(got.begin(), got.end(), unclamped), got.end());

  // Start gives the lent layer back to the session, advanced by the frames it was held.
  PadFrame start;
  start.pressed = demo::Pause::kStart;
  s.step(start);
  for (int i = 0; i < 4 && s.state().pause; ++i) s.step({});
  ASSERT_EQ(s.state().pause, nullptr);
  EXPECT_EQ(s.state().fade.layers[0].from, kFrom);
  EXPECT_GT(s.state().fade.layers[0].counter, -3);
}

TEST(PauseGate, NoPauseOpensWhereTheSceneOrTheSessionForbidsIt) {
  struct Case {
    const char* name;
    bool can_pause, blocked, place_change, pending;
  } kCases[] = {
      {"a scene that is not pausable", false, false, false, false},
      {"pause blocked", true, true, false, false},
      {"a change of place", true, false, true, false},
      {"a switch pending", true, false, false, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PausingSession r;
    RecordingScene& desk = r.put(SceneKind::Desktop);
    desk.can_pause = c.can_pause;
    SessionState& st = r.session->state();
    st.pause_blocked = c.blocked;
    if (c.place_change) st.place_change = {true, 0};
    if (c.pending) st.pending_switch = PendingSwitch{3, 100};
    r.session->step(gone());
    EXPECT_EQ(st.pause, nullptr);
  }
}

TEST(PauseGate, AnOpenPauseKeepsBeingSteppedWhenBlocked) {
  PausingSession r;
  RecordingScene& desk = r.put(SceneKind::Desktop);
  desk.can_pause = true;
  r.session->step({});
  r.session->step(gone());
  ASSERT_NE(r.session->state().pause, nullptr);
  r.session->state().pause_blocked = true;
  r.session->step(gone());
  EXPECT_NE(r.session->state().pause, nullptr);
  EXPECT_EQ(desk.steps, 1u);
}

}  // namespace
}  // namespace tovel
