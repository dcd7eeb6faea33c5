// The title desktop's icon menu over a synthetic desktop file: the cursor and its
// repeat, the idle timeout, new game after back3's end, the settings screen's round trip
// and a desktop file that lacks an animation a state waits for.
#include <gtest/gtest.h>

#include <algorithm>

#include "title_kit.h"
#include "tovel/data/log.h"
#include "tovel/input/pad.h"

namespace tovel::demo {
namespace {

using testing::kCancel;
using testing::kConfirm;
using testing::TitleRig;

// Steps until the desktop returns a result; none within the limit gives 0.
std::int32_t run_until_result(TitleRig& rig, int limit, int* steps = nullptr) {
  // The count includes the tick that returned the result. When the limit is reached, *steps keeps
  // the caller's value.
  for (int i = 1; i <= limit; ++i)
    if (const std::int32_t r = rig.step(); r != 0) {
      if (steps) *steps = i;
      return r;
    }
  return 0;
}

TEST(TitleDesktop, TheCursorStaysWithinTheIconsInUse) {
  struct Case {
    const char* name;
    std::uint16_t volume;
    std::uint8_t extra;
    std::vector<std::uint32_t> presses;
    std::int32_t selected;
    std::vector<std::uint32_t> last_sounds;
  } cases[] = {
      {"volume 1: Down from icon 2 stays", 1, 0, {pad::kDown, pad::kDown}, 2, {}},
      {"volume 1 with the extra icon reaches icon 3", 1, 1, {pad::kDown, pad::kDown}, 3, {2}},
      {"volume 2 has the import icon", 2, 0, {pad::kDown, pad::kDown, pad::kDown}, 3, {}},
      {"Up from icon 0 stays", 2, 1, {pad::kUp, pad::kUp}, 0, {}},
      {"Up and Down on one frame move up, then down", 2, 0, {pad::kUp | pad::kDown}, 1, {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TitleRig rig(c.volume, testing::desktop_file(), false, c.extra);
    // The first tick sets the desktop up and lands in the menu on icon 1, where every row's
    // presses begin.
    rig.step();
    ASSERT_EQ(rig.desktop.state, TitleDesktop::kMenu);
    ASSERT_EQ(rig.desktop.selected, 1);
    for (std::size_t i = 0; i < c.presses.size(); ++i) {
      // Releases the button between presses so that each counts as new. None follows the last
      // press, which leaves its sounds and idle count to be checked below.
      if (i > 0) rig.step();
      rig.step(c.presses[i]);
    }
    EXPECT_EQ(rig.desktop.selected, c.selected);
    EXPECT_EQ(rig.sounds(), c.last_sounds);
    // Holds also for the rows whose last press is stopped at an end and moves nothing.
    EXPECT_EQ(rig.desktop.idle, 1) << "a move restarts the idle count";
  }
}

TEST(TitleDesktop, TheExtraIconOfVolumeOneLeadsToItsOwnState) {
  TitleRig rig(1, testing::desktop_file(), false, 1);
  rig.step();
  rig.press(pad::kDown);
  rig.press(pad::kDown);
  // Two presses went from icon 1 to icon 3. This one uses step() because press() would run a
  // release tick and clear the sound checked next.
  rig.step(kConfirm);
  EXPECT_EQ(rig.sounds(), std::vector<std::uint32_t>{4});
  rig.step();
  EXPECT_EQ(rig.desktop.state, 12u);
  rig.step();
  EXPECT_EQ(rig.desktop.state, 13u);
  // Entering state 13 does not set the flag yet; the first tick that starts in that state does.
  EXPECT_EQ(rig.parody, 0);
  rig.step();
  EXPECT_EQ(rig.parody, 1) << "every frame of the extra icon's state sets Parody Mode";
}

TEST(TitleDesktop, HoldingDownMovesOnceThenAtThirtyThenEverySeventhFrame) {
  // The frame on which the pad first reports Down in its repeat word.
  PadFrame probe;
  int first_repeat = 0;
  for (int f = 1; f < 40 && !first_repeat; ++f) {
    PadSample s;
    s.buttons = pad::kDown, s.analog = false;
    stick_to_directions(probe, s);
    // Frame 1 is the press itself, so the search for a repeat starts at frame 2. The variable
    // stays 0 if none comes within 39 frames, and the assertion below then stops the test.
    if (f > 1 && (probe.repeat & pad::kDown)) first_repeat = f;
  }
  ASSERT_GT(first_repeat, 0);

  TitleRig rig(2, testing::desktop_file(), false, 1);
  // Starting on icon 0 leaves room for four moves over the five icons of volume 2 with the extra
  // one.
  rig.desktop.selected = 0;
  rig.step();
  std::vector<int> moves;
  std::int32_t at = rig.desktop.selected;
  for (int f = 1; f <= first_repeat + 60; ++f) {
    rig.step(pad::kDown);
    if (rig.desktop.selected != at) moves.push_back(f), at = rig.desktop.selected;
  }
  // The first repeat frame counts as 1, so the thirtieth comes 29 frames later; a first repeat on
  // frame 20 would give moves on 1, 49, 56 and 63. The loop runs past the time of one more move,
  // so the list also shows that the cursor stops at icon 4.
  const int thirtieth = first_repeat + 29;
  EXPECT_EQ(moves, (std::vector<int>{1, thirtieth, thirtieth + 7, thirtieth + 14}));
  EXPECT_EQ(rig.desktop.selected, 4);
  // A release keeps the counter and puts the threshold back at 30.
  rig.step();
  EXPECT_EQ(rig.desktop.repeat_threshold, 30);
}

TEST(TitleDesktop, UntouchedItFadesOutAndLeavesWithTheIdleResult) {
  TitleRig rig(1, testing::desktop_file(), false);
  // The set-up tick is counted too: this loop ends one tick before the fade starts.
  for (int f = 1; f < TitleDesktop::kIdleFadeFrame; ++f) ASSERT_EQ(rig.step(), 0) << f;
  EXPECT_TRUE(rig.fade.idle());
  EXPECT_EQ(rig.step(), 0);
  EXPECT_EQ(rig.desktop.state, TitleDesktop::kIdleFade);
  EXPECT_FALSE(rig.fade.idle()) << "the fade starts on the 2380th counted frame";
  for (int f = TitleDesktop::kIdleFadeFrame + 1; f <= TitleDesktop::kIdleLeaveFrame; ++f) ASSERT_EQ(rig.step(), 0);
  EXPECT_EQ(rig.desktop.state, TitleDesktop::kLeave) << "the 2400th counted frame leaves";
  // The tick that reaches kLeave still returns 0; the result comes one tick later, together with
  // the return to the menu on icon 1.
  EXPECT_EQ(rig.step(), TitleDesktop::kIdle);
  EXPECT_EQ(rig.desktop.state, TitleDesktop::kMenu);
  EXPECT_EQ(rig.desktop.selected, 1);
}

TEST(TitleDesktop, ANewGameWaitsForBack3ToPlayToItsEnd) {
  TitleRig rig(1, testing::desktop_file(), false);
  rig.step();
  // Up moves from icon 1 to icon 0, the new game.
  rig.press(pad::kUp);
  for (int i = 0; i < 5; ++i) rig.step();
  EXPECT_EQ(rig.desktop.back[3].time, 0u) << "back3 stands on its first frame while the menu shows";
  rig.step(kConfirm);
  int steps = 0;
  EXPECT_EQ(run_until_result(rig, 200, &steps), TitleDesktop::kNewGame);
  // Only a lower bound, as the states around the wait add ticks of their own. With 40 frames, at
  // least 39 ticks must pass after the confirm.
  EXPECT_GE(steps, testing::kBack3Frames - 1);
  EXPECT_EQ(rig.desktop.state, TitleDesktop::kMenu);
  EXPECT_EQ(rig.desktop.selected, 1) << "a later visit resumes on the load icon";
}

TEST(TitleDesktop, TheSettingsScreenComesBackThroughTheSetUpKeepingTheIcon) {
  TitleRig rig(2, testing::desktop_file(), false);
  rig.step();
  rig.press(pad::kDown);
  ASSERT_EQ(rig.desktop.selected, 2);
  rig.step(kConfirm);
  std::vector<std::uint32_t> states;
  const auto seen = [&] {
    // Records a state only when it differs from the last one, so the list shows the order of
    // states and not how long each lasted.
    if (states.empty() || states.back() != rig.desktop.state) states.push_back(rig.desktop.state);
  };
  // ScriptedMenu needs two updates to open and accepts cancel only in state 1, so these ticks must
  // pass before the cancel.
  for (int i = 0; i < 30; ++i) rig.step(), seen();
  EXPECT_EQ(rig.menu.state, 1) << "the menu was opened with mode 1";
  EXPECT_EQ(rig.desktop.settings_state, 2u);
  rig.step(kCancel), seen();
  // The limit of 60 ends the test with a failed comparison, not an endless loop, if the menu never
  // returns.
  for (int i = 0; i < 60 && rig.desktop.state != TitleDesktop::kMenu; ++i) rig.step(), seen();
  EXPECT_EQ(states, (std::vector<std::uint32_t>{8, 9, 2, 3}));
  EXPECT_EQ(rig.desktop.selected, 2);
  EXPECT_EQ(rig.desktop.fade_a, 1.0f);
  EXPECT_EQ(rig.desktop.fade_b, 1.0f);
}

TEST(TitleDesktop, AWaitForAnAnimationTheFileLacksEndsAtOnceWithOneLogLine) {
  log::install(*log::Filter::parse("warn"));
  (void)log::ConsoleLog::take();
  // Leaves out only "ou00", so any line about a missing animation must concern back3.
  TitleRig rig(1, testing::desktop_file({"ou00"}), false);
  rig.step();
  rig.press(pad::kUp);
  rig.step(kConfirm);
  int steps = 0;
  EXPECT_EQ(run_until_result(rig, 10, &steps), TitleDesktop::kNewGame);
  EXPECT_LE(steps, 4) << "the icon's state, new game's two states and the leave";
  const std::vector<std::string> lines = log::ConsoleLog::take();
  // The count matches the general phrase, to catch a repeated message or one about another
  // animation; the search after it checks the full text. The name "xdesktop" in it is the one
  // desktop_file parses under.
  ASSERT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("no animation") != std::string::npos; }),
            1);
  EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                         [](const std::string& l) {
                           return l.find("title: no animation ANM_xdt_ou00 in xdesktop; not waiting for it") !=
                                  std::string::npos;
                         }),
            lines.end());
}

TEST(TitleDesktop, TheIconsSpinAndFollowTheirPathObjects) {
  struct Case {
    // Each call turns by -0.03 and wraps by a full turn past either end: -3.13 - 0.03 = -3.16, and
    // adding 6.2831855 gives about 3.1232.
    float in, out;
  } cases[] = {{0.0f, -0.03f}, {-3.13f, 3.1231854f}, {3.2f, 3.17f - 6.2831855f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_NEAR(spin_angle(c.in), c.out, 1e-6f);
  }
  TitleRig rig(1, testing::desktop_file(), false, 1);
  rig.step();
  // Volume 1's extra icon (icon 3) follows the fifth icon object.
  EXPECT_EQ(std::bit_cast<float>(rig.desktop.icons[3].base[3].x), 400.0f);
  EXPECT_EQ(std::bit_cast<float>(rig.desktop.icons[1].base[3].x), 100.0f);
  EXPECT_EQ(std::bit_cast<float>(rig.desktop.icons[1].base[3].y), 10.0f);
}

}  // namespace
}  // namespace tovel::demo
