/*
 * Plays scripted frames of gamepad events and held keys through poll_input and checks when it
 * reports the controller as gone. The pad in use and the gone flag belong to the caller and are
 * passed in again on each poll, so the outcome of a frame depends on the frames before it. A final
 * test covers polls without gamepads and without a flag.
 */
#include <gtest/gtest.h>

#include "tovel/game/gamepad.h"

namespace tovel {
namespace {

// Gamepads whose events and connected list a test script sets frame by frame.
struct ScriptedPads final : Gamepads {
  std::vector<GamepadEvent> pending;
  std::vector<GamepadId> plugged;
  // Hands the events over and leaves the list empty, so an event is seen by one poll and has to be
  // set again for the next.
  std::vector<GamepadEvent> drain() override { return std::exchange(pending, {}); }
  std::vector<GamepadId> connected() const override { return plugged; }
  GamepadState state(GamepadId) const override { return {}; }
  std::string report() const override { return "scripted"; }
  std::unique_ptr<RumbleMotors> open_motors() override { return nullptr; }
};

using Kind = GamepadEvent::Kind;

TEST(PadInput, TheControllerIsGoneFromTheActivePadsRemovalUntilAPadOrAKeyComesBack) {
  struct Frame {
    std::vector<GamepadEvent> events;
    std::vector<GamepadId> plugged;
    std::set<KeyCode> keys;
    // The flag expected after this frame's poll. It has to last through frames without events, as
    // in the third frame of the first case.
    bool gone;
  };
  // The stick cases fix two points: a deflection of 0.9 makes pad 3 the one in use, so its removal
  // counts, while 0.2 does not.
  struct Case {
    const char* name;
    std::vector<Frame> frames;
  } kCases[] = {
      {"the pad in use pulled out, then plugged in again",
       {{{{Kind::ButtonPressed, 3, 1}}, {3}, {}, false},
        {{{Kind::Disconnected, 3, 0}}, {}, {}, true},
        {{}, {}, {}, true},
        {{{Kind::Connected, 3, 0}}, {3}, {}, false}}},
      {"a key of the pad map brings the player back",
       {{{{Kind::AxisChanged, 3, 0.9f}}, {3}, {}, false},
        {{{Kind::Disconnected, 3, 0}}, {}, {}, true},
        {{}, {}, {keycode::kE}, true},  // not a pad key
        {{}, {}, {keycode::kZ}, false},
        {{}, {}, {}, false}}},
      {"another pad plugged in ends it too",
       {{{{Kind::ButtonPressed, 3, 1}}, {3}, {}, false},
        {{{Kind::Disconnected, 3, 0}}, {}, {}, true},
        {{{Kind::Connected, 5, 0}}, {5}, {}, false}}},
      {"pulled out and back within one frame",
       {{{{Kind::ButtonPressed, 3, 1}}, {3}, {}, false},
        {{{Kind::Disconnected, 3, 0}, {Kind::Connected, 3, 0}}, {3}, {}, false}}},
      {"a pad never touched goes without a pause",
       {{{}, {3}, {keycode::kZ}, false},
        {{{Kind::Disconnected, 3, 0}}, {}, {}, false}}},
      {"a second pad pulled out while the first is in use",
       {{{{Kind::ButtonPressed, 3, 1}}, {3, 4}, {}, false},
        {{{Kind::Disconnected, 4, 0}}, {3}, {}, false}}},
      {"a small stick drift does not make a pad the one in use",
       {{{{Kind::AxisChanged, 3, 0.2f}}, {3}, {}, false},
        {{{Kind::Disconnected, 3, 0}}, {}, {}, false}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ScriptedPads pads;
    // Both outlive the frame loop because poll_input reads and updates them. Declared inside it,
    // they would forget the pad in use before its removal arrives.
    std::optional<GamepadId> active;
    bool gone = false;
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
      SCOPED_TRACE(i);
      pads.pending = c.frames[i].events;
      pads.plugged = c.frames[i].plugged;
      poll_input(c.frames[i].keys, &pads, active, nullptr, &gone);
      EXPECT_EQ(gone, c.frames[i].gone);
    }
  }
}

TEST(PadInput, WithoutGamepadsOrAFlagTheKeyboardAloneIsRead) {
  std::optional<GamepadId> active;
  bool gone = false;
  const PadSample s = poll_input({keycode::kZ}, nullptr, active, nullptr, &gone);
  EXPECT_FALSE(gone);
  EXPECT_NE(s.buttons, 0u);
  ScriptedPads pads;
  // Both events arrive in one poll: the press makes pad 3 the active one and the removal must then
  // clear it again.
  pads.pending = {{Kind::ButtonPressed, 3, 1}, {Kind::Disconnected, 3, 0}};
  poll_input({}, &pads, active, nullptr);  // no flag kept: the removal only drops the pad
  EXPECT_FALSE(active);
}

}  // namespace
}  // namespace tovel
