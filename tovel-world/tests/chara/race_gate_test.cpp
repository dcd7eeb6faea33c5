/*
 * Drives the gate's state machine alone, with no pose, player or drawing. A command only asks for
 * a change by setting state 1, 3 or 5; the next step then switches the circle's clip and moves on
 * to 2, 4 or 6. States 2 and 6 wait for circle_ended, which the tests set by hand, and go on to 3
 * and 0. The last test checks that a gate file names the clips these switches ask for.
 */
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tovel/desktop/qrs_file.h"
#include "tovel/world/chara/race_gate.h"

namespace tovel::chara {
namespace {

// Stands in for the circle's clip switch, recording each name asked for, even when it answers with
// failure.
struct ClipLog {
  std::vector<std::string> clips;
  bool succeed = true;
  // The returned function holds a pointer to this log, so the log must outlive it, and a later
  // change of succeed affects it too.
  GateClipSwitch switcher() {
    return [this](std::string_view clip) {
      clips.emplace_back(clip);
      return succeed;
    };
  }
};

TEST(RaceGate, OpensFromClosedWithOneCueOnTheThirtyFirstFrame) {
  RaceGateState gate;
  ClipLog log;
  race_gate_command(gate, 11);
  EXPECT_EQ(gate.state, 1);
  EXPECT_EQ(race_gate_state_step(gate, log.switcher()), GateCue{});
  EXPECT_EQ(gate.state, 2);
  EXPECT_EQ(log.clips, std::vector<std::string>{std::string(kGateOpening)});

  // Frames are counted from after the switching step, which does not add to the opening count.
  std::vector<int> cue_frames;
  for (int frame = 1; frame <= 60; ++frame) {
    const GateCue cue = race_gate_state_step(gate, log.switcher());
    if (cue.fired) {
      EXPECT_EQ(cue.code, kGateOpenCue);
      cue_frames.push_back(frame);
    }
  }
  EXPECT_EQ(cue_frames, std::vector<int>{31});
  EXPECT_EQ(gate.state, 2);  // the clip has not ended yet

  // One step consumes the flag and asks for the loop; the loop's clip is switched on the step
  // after.
  gate.circle_ended = 1;
  EXPECT_EQ(race_gate_state_step(gate, log.switcher()), GateCue{});
  EXPECT_EQ(gate.state, 3);
  EXPECT_EQ(gate.circle_ended, 0);
  race_gate_state_step(gate, log.switcher());
  EXPECT_EQ(gate.state, 4);
  EXPECT_EQ(log.clips.back(), kGateOpenLoop);
  EXPECT_EQ(log.clips.size(), 2u);
}

TEST(RaceGate, CommandsWhileOpen) {
  struct Case {
    const char* name;
    std::int32_t command;
    std::int32_t asked;
    std::int32_t after;
    std::string_view clip;
    GateCue cue;
  } kCases[] = {
      {"open again re-enters the loop", 11, 3, 4, kGateOpenLoop, {}},
      {"close raises its cue on the switching frame", 0, 5, 6, kGateClosing, {1, kGateCloseCue}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The fields are state, counter and circle_ended.
    RaceGateState gate{4, 200, 0};
    ClipLog log;
    race_gate_command(gate, c.command);
    EXPECT_EQ(gate.state, c.asked);
    EXPECT_EQ(race_gate_state_step(gate, log.switcher()), c.cue);
    EXPECT_EQ(gate.state, c.after);
    EXPECT_EQ(log.clips, std::vector<std::string>{std::string(c.clip)});
  }
}

TEST(RaceGate, ClosesWhenTheClosingClipEnds) {
  RaceGateState gate{6, 0, 0};
  ClipLog log;
  EXPECT_EQ(race_gate_state_step(gate, log.switcher()), GateCue{});
  EXPECT_EQ(gate.state, 6);
  gate.circle_ended = 1;
  EXPECT_EQ(race_gate_state_step(gate, log.switcher()), GateCue{});
  EXPECT_EQ(gate.state, 0);
  EXPECT_EQ(gate.circle_ended, 0);
  EXPECT_TRUE(log.clips.empty());
}

// A refused switch leaves both state and counter as they were, so the same request is made on the
// next step. From state 1, the first step stays at 1 and the second reaches 2, with two names
// logged.
TEST(RaceGate, FailedClipSwitchTriesAgainNextFrame) {
  for (std::int32_t state : {1, 3, 5}) {
    SCOPED_TRACE(state);
    RaceGateState gate{state, 7, 0};
    ClipLog log;
    log.succeed = false;
    EXPECT_EQ(race_gate_state_step(gate, log.switcher()), GateCue{});
    EXPECT_EQ(gate.state, state);
    EXPECT_EQ(gate.counter, 7);
    log.succeed = true;
    race_gate_state_step(gate, log.switcher());
    EXPECT_EQ(gate.state, state + 1);
    EXPECT_EQ(log.clips.size(), 2u);
  }
}

TEST(RaceGate, OtherCommandsAndStatesLeaveIt) {
  RaceGateState gate{4, 3, 1};
  race_gate_command(gate, 7);
  EXPECT_EQ(gate.state, 4);
  ClipLog log;
  // 0 and 4 are the resting states, 9 and -1 lie outside the machine. None of them uses up
  // circle_ended, which is still 1 at the end.
  for (std::int32_t state : {0, 4, 9, -1}) {
    gate.state = state;
    EXPECT_EQ(race_gate_state_step(gate, log.switcher()), GateCue{});
    EXPECT_EQ(gate.state, state);
  }
  EXPECT_TRUE(log.clips.empty());
  EXPECT_EQ(gate.circle_ended, 1);
}

// The count stays at INT32_MAX because one more would overflow a signed integer, and no second cue
// comes from it.
TEST(RaceGate, OpeningCountStopsAtItsTop) {
  RaceGateState gate{2, INT32_MAX, 0};
  ClipLog log;
  EXPECT_EQ(race_gate_state_step(gate, log.switcher()), GateCue{});
  EXPECT_EQ(gate.counter, INT32_MAX);
}

// Names are looked for in the order opening, loop, closing, and the first absent one is the error.
// With ANM_xmgtcir2 and ANM_xmgtcir1 present, ANM_xmgtcir3 is named although ANM_xmgtcir4 is
// absent too. ANM_xmgtcir1 is not required here.
TEST(RaceGate, NeedsAllThreeCircleClips) {
  struct Case {
    const char* name;
    std::vector<std::string> clips;
    std::string missing;
  } kCases[] = {
      {"all three", {"ANM_xmgtcir2", "ANM_xmgtcir3", "ANM_xmgtcir4"}, ""},
      {"no clips names the opening", {}, "ANM_xmgtcir2"},
      {"the first missing is named", {"ANM_xmgtcir2", "ANM_xmgtcir1"}, "ANM_xmgtcir3"},
      {"closing missing", {"ANM_xmgtcir3", "ANM_xmgtcir2"}, "ANM_xmgtcir4"},
      {"names are exact", {"anm_xmgtcir2", "ANM_xmgtcir3", "ANM_xmgtcir4"}, "ANM_xmgtcir2"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    desktop::QrsFile file;
    for (std::size_t i = 0; i < c.clips.size(); ++i) file.anim_by_name[c.clips[i]] = i;
    const auto present = gate_clips_present(file);
    if (c.missing.empty()) {
      EXPECT_TRUE(present);
    } else {
      ASSERT_FALSE(present);
      EXPECT_EQ(present.error(), c.missing);
    }
  }
}

}  // namespace
}  // namespace tovel::chara
