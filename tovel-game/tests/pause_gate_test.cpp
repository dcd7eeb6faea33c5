#include <gtest/gtest.h>

#include "support/recording_scene.h"
#include "tovel/demo/pause.h"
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
