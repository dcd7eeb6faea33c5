// The leave menus through the update driver: the question's default answer, its sounds,
// the refusal in battle, the fade, the leave code handed to the host and back with what
// each way pushes, and the quiet leave's frame count and busy test.
#include <gtest/gtest.h>

#include "item_rig.h"
#include "tovel/fieldui/menus/leave.h"

namespace tovel::fieldui {
namespace leave_test {

using testing::ItemRig;

constexpr std::uint32_t kUp = 0x1000;

// Opens a leave menu with menu 1 as its parent and runs its first frame, so a test begins with
// phase 0 already done. The hold is set before that frame because phase 0 may act on it.
struct Leave : ItemRig {
  explicit Leave(MenuId id, std::int16_t hold = 0) : ItemRig(id) {
    list(id).parent = 1;
    state->ctrl.hold = hold;
    run();  // phase 0
  }
  // The events of the kinds a leave ends with, over every frame so far.
  std::vector<FieldUiEvent> finish_events() const {
    // The list of events grows over all frames; a test that wants only the last frame's clears it
    // first.
    std::vector<FieldUiEvent> out;
    for (const FieldUiEvent& e : all)
      if (e.kind == 8 || e.kind == 26 || e.kind == 29 || e.kind == 60 || e.kind == 61) out.push_back(e);
    return out;
  }
};

TEST(LeaveMenus, TheQuestionOpensOnStayAndEitherButtonGoesBack) {
  struct Case {
    MenuId id;
    bool cancel;
    std::int32_t sound;
  } kCases[] = {{10, false, 18}, {10, true, 19}, {11, false, 18}, {11, true, 19}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.id * 10 + c.cancel);
    Leave m(c.id);
    EXPECT_EQ(m.state->ctrl.step, 1);
    // Row 1 is the answer that stays, so a confirm without moving the cursor goes back just as a
    // cancel does, and only the sound differs.
    EXPECT_EQ(m.list(c.id).cursor_row, 1);
    EXPECT_EQ(m.list(c.id).display, 11);
    EXPECT_EQ(m.box_line(), c.id == 10 ? "Leave by the gate?" : "Log out?");
    m.run(c.cancel ? m.cancel() : m.confirm());
    EXPECT_EQ(m.sounds(), std::vector<std::int32_t>{c.sound});
    // Menu 1 is the parent the rig wrote into the list.
    EXPECT_EQ(m.state->ctrl.requested, 1);
    EXPECT_EQ(m.state->ctrl.step, 0);
  }
}

TEST(LeaveMenus, TheGateOutIsRefusedInBattleAndTheLogOutIsNot) {
  Leave gate(10);
  gate.input.in_battle = 1;
  // The constructor ran phase 0 outside battle, so the phase is set back for it to run again and
  // see the new input.
  gate.state->ctrl.step = 0;
  gate.run();
  EXPECT_EQ(gate.state->ctrl.step, 10);
  EXPECT_EQ(gate.box_line(), "Not in battle");
  // Alternating frames give the refusal box fresh presses; it ends by asking for the parent menu.
  for (int i = 0; i < 60 && gate.state->ctrl.requested != 1; ++i) gate.run(i % 2 ? gate.confirm() : 0);
  EXPECT_EQ(gate.state->ctrl.requested, 1);
  Leave logout(11);
  logout.input.in_battle = 1;
  logout.state->ctrl.step = 0;
  logout.run();
  EXPECT_EQ(logout.state->ctrl.step, 1);
  EXPECT_EQ(logout.box_line(), "Log out?");
}

TEST(LeaveMenus, TheFirstAnswerFadesLeavesAndFinishesWhenTheHostHandsTheCodeBack) {
  struct Case {
    const char* name;
    MenuId id;
    std::int32_t returned;
    bool layers_busy;
    std::vector<std::pair<std::uint64_t, std::int32_t>> pushed;  // (kind, second number)
    // The fade takes at least 20 frames before the code is handed over; with no layer to fade on
    // there is no such wait.
    int min_frames;
  } kCases[] = {
      {"gate out", 10, 5, false, {{29, 5}}, 20},
      {"gate out, a negative return", 10, -3, false, {{29, 0}}, 20},
      {"log out", 11, 0, false, {{60, 7}}, 20},
      {"no free fade layer", 11, 0, true, {{60, 7}}, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Leave m(c.id);
    // Set after the opening frame, so the release of the hold can be seen among the finishing
    // events.
    m.state->ctrl.hold = 1;
    // The gate's last event carries this value with negatives raised to 0, so -3 arrives as 0. The
    // log out sends 7 whatever stands here.
    m.input.return_value = c.returned;
    // Every layer is made active with a length far beyond the test's frames, so none comes free
    // and leave_fade stays at -1.
    if (c.layers_busy)
      for (demo::FadeLayer& l : m.state->ctrl.fade.layers) l.flags = demo::FadeLayer::kActive, l.length = 1000;
    // The question opens on row 1, so the cursor has to go up before the confirm means leaving.
    m.run(0, kUp);
    m.run(m.confirm());
    EXPECT_EQ(m.state->ctrl.step, 2);
    EXPECT_EQ(m.state->ctrl.item_words.leave_fade, c.layers_busy ? -1 : 0);
    int frames = 0;
    while (!m.state->ctrl.pending && frames < 100) {
      m.run();
      ++frames;
    }
    ASSERT_TRUE(m.state->ctrl.pending);
    EXPECT_GE(frames, c.min_frames);
    // Copied out because the next run takes the pending code up again.
    const MenuStep code = *m.state->ctrl.pending;
    EXPECT_EQ(code.kind(), MenuStep::kFade);
    EXPECT_EQ(code.word() & 0xFF, kLeaveCode);
    // The second byte tells the host which way out was taken: 0 for the gate, 1 for the log out.
    EXPECT_EQ(code.word() >> 8 & 0xFF, c.id == 10 ? 0u : 1u);
    EXPECT_EQ(code.complete, 1);
    EXPECT_EQ(m.state->ctrl.requested, kNoMenu);
    m.all.clear();
    m.run();  // the host hands the code back
    const std::vector<FieldUiEvent> got = m.finish_events();
    // Both ways release the hold with kind 8 and end with their own kind; the gate puts a kind 26
    // between the two.
    ASSERT_EQ(got.size(), c.id == 10 ? 3u : 2u);
    EXPECT_EQ(got[0].kind, 8u);
    EXPECT_EQ(got[0].a, 0);
    if (c.id == 10) {
      EXPECT_EQ(got[1].kind, 26u);
    }
    EXPECT_EQ(got.back().kind, c.pushed[0].first);
    EXPECT_EQ(got.back().b, c.pushed[0].second);
    EXPECT_EQ(m.state->ctrl.hold, 0);
  }
}

TEST(LeaveMenus, TheQuietLeaveTestsOnTheHundredAndTwentySecondFrameAndEverySecondWhileBusy) {
  Leave free(86);
  // These 121 frames follow the one the constructor ran and only count up; the frame after them
  // makes the first busy test.
  for (int i = 0; i < 121; ++i) free.run();
  EXPECT_FALSE(free.state->ctrl.pending);
  free.run();
  ASSERT_TRUE(free.state->ctrl.pending);
  EXPECT_EQ(free.state->ctrl.pending->word() & 0xFFFF, 0x0304u);
  free.all.clear();
  free.run();
  const std::vector<FieldUiEvent> got = free.finish_events();
  // With nothing held there is no release event, so kind 61 stands alone.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].kind, 61u);

  Leave m(86);
  m.input.busy = {0, 1};
  for (int i = 0; i < 121; ++i) m.run();
  EXPECT_EQ(m.state->ctrl.sub_counter, 121);
  // A test that finds the host busy sets the counter back to 120. The next frame counts to 121 and
  // the one after tests again, which makes it every second frame.
  for (std::int16_t after : {120, 121, 120}) {
    m.run();
    EXPECT_EQ(m.state->ctrl.sub_counter, after);
  }
  m.input.busy = {0, 0};
  // The counter stands at 120 here, so this frame only counts; the test that finds the host free
  // comes on the next.
  m.run();
  EXPECT_FALSE(m.state->ctrl.pending);
  m.run();
  EXPECT_TRUE(m.state->ctrl.pending);
}

TEST(LeaveMenus, AHeldQuietLeaveHandsTheFirstWayToTheHostAndGoesOnWhenItComesBack) {
  Leave m(86, 1);
  ASSERT_TRUE(m.state->ctrl.pending);
  // The low byte is the same 4 as in the unheld case, but the way is 2 and not 3.
  EXPECT_EQ(m.state->ctrl.pending->word() & 0xFFFF, 0x0204u);
  m.all.clear();
  // A value other than 0, so the check below shows that the counter is started afresh.
  m.state->ctrl.sub_counter = 9;
  m.run();
  EXPECT_EQ(m.state->ctrl.step, 1);
  EXPECT_EQ(m.state->ctrl.sub_counter, 0);
  ASSERT_EQ(m.finish_events().size(), 1u);  // the hold's release only
  EXPECT_EQ(m.finish_events()[0].kind, 8u);
}

TEST(LeaveMenus, TheWaitingScreenGoesBackOnCancel) {
  Leave m(87);
  EXPECT_EQ(m.state->ctrl.levels.menu_shown, 4);
  m.run(m.confirm());
  // Confirm does nothing on this screen: the requested menu is still 87 itself.
  EXPECT_EQ(m.state->ctrl.requested, 87);
  m.run(m.cancel());
  EXPECT_EQ(m.sounds(), std::vector<std::int32_t>{19});
  EXPECT_EQ(m.state->ctrl.requested, 1);
}

}  // namespace leave_test
}  // namespace tovel::fieldui
