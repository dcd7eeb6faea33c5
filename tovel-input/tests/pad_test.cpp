/*
 * Runs pad samples through stick_to_directions and compares the direction bits, angles, magnitudes
 * and repeats left in a PadFrame. The frame is both output and memory: pressed, released and
 * repeat depend on what the same frame held before, so checks of single samples start from a new
 * frame and checks of sequences reuse one. The last two tests cover the button name lookup and the
 * keyboard mapping, which need no frame.
 */
#include "tovel/input/pad.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace tovel {
namespace {

constexpr float kPi = 3.14159265358979f;

// Both axes run from 0 to 255 with 128 as the centre, and ly grows downward, so 0 is full up.
PadSample stick(std::uint8_t lx, std::uint8_t ly, std::uint32_t buttons = 0) {
  PadSample s;
  s.lx = lx, s.ly = ly, s.buttons = buttons;
  return s;
}

TEST(Pad, LeftStickAndDpadGiveDirectionsAnglesAndMagnitudes) {
  struct Case {
    const char* name;
    PadSample sample;
    // D-pad bits win over the stick's here, yet the last row still takes its angle from the stick:
    // both offsets are -128, which gives atan2(128, -128).
    std::uint32_t held;
    // Equals atan2(-dx, dy) for offsets from 128: down is 0, left pi/2, up pi and right -pi/2.
    float angle;
    // Full right is only 127 from the centre and gives 251, while full left is 128 away and
    // reaches 255.
    std::uint8_t magnitude;
  } kCases[] = {
      {"rest", PadSample::neutral(), 0, 0, 0},
      {"full right", stick(255, 128), pad::kRight, -kPi / 2, 251},
      {"up right corner", stick(255, 0), pad::kRight | pad::kUp, atan2f(-127, -128), 255},
      {"full up", stick(128, 0), pad::kUp, kPi, 255},
      {"full down", stick(128, 255), pad::kDown, 0, 251},
      {"full left", stick(0, 128), pad::kLeft, kPi / 2, 255},
      {"inside the dead zone uses the d-pad table", stick(100, 150), 0, 0, 0},
      {"d-pad right", stick(128, 128, pad::kRight), pad::kRight, -kPi / 2, 255},
      {"d-pad up left", stick(128, 128, pad::kUp | pad::kLeft), pad::kUp | pad::kLeft, 3 * kPi / 4, 255},
      {"d-pad down left", stick(128, 128, pad::kDown | pad::kLeft), pad::kDown | pad::kLeft, kPi / 4, 255},
      {"d-pad up and down cancel", stick(128, 128, pad::kUp | pad::kDown), pad::kUp | pad::kDown, 0, 0},
      {"stick diagonal while d-pad down keeps only down", stick(0, 0, pad::kDown), pad::kDown, atan2f(128, -128),
       255},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PadFrame f;
    stick_to_directions(f, c.sample);
    EXPECT_EQ(f.held, c.held);
    EXPECT_FLOAT_EQ(f.left_angle, c.angle);
    EXPECT_EQ(f.left_magnitude, c.magnitude);
  }
}

TEST(Pad, DigitalSampleIgnoresSticks) {
  PadSample s = stick(255, 255);
  s.rx = 0;
  s.analog = false;
  PadFrame f;
  stick_to_directions(f, s);
  EXPECT_EQ(f.held, 0u);
  EXPECT_EQ(f.left_magnitude, 0);
  EXPECT_EQ(f.right_magnitude, 0);
}

TEST(Pad, RightStickNeverAddsBits) {
  PadSample s;
  s.rx = 255;
  PadFrame f;
  stick_to_directions(f, s);
  EXPECT_EQ(f.held, 0u);
  EXPECT_EQ(f.right_magnitude, 251);
  EXPECT_FLOAT_EQ(f.right_angle, -kPi / 2);
}

TEST(Pad, HeldButtonRepeatsOnPressThenAfterSixteenFramesThenEveryFrame) {
  PadFrame f;
  PadSample cross;
  cross.buttons = pad::kCross;
  for (int frame = 1; frame <= 20; ++frame) {
    stick_to_directions(f, cross);
    SCOPED_TRACE(frame);
    // The press itself is frame 1, so the wait of sixteen frames ends at frame 17.
    EXPECT_EQ(f.repeat, frame == 1 || frame >= 17 ? pad::kCross : 0u);
    EXPECT_EQ(f.pressed, frame == 1 ? pad::kCross : 0u);
  }
  // Letting go of one of two buttons repeats the other at once.
  PadSample both;
  both.buttons = pad::kCross | pad::kCircle;
  stick_to_directions(f, both);
  // Six frames with both held are fewer than the sixteen of the wait, so the repeat expected next
  // comes from the release.
  for (int i = 0; i < 5; ++i) stick_to_directions(f, both);
  stick_to_directions(f, cross);
  EXPECT_EQ(f.repeat, pad::kCross);
  EXPECT_EQ(f.released, pad::kCircle);
  EXPECT_EQ(f.repeat_count, 0);
  stick_to_directions(f, PadSample::neutral());
  EXPECT_EQ(f.released, pad::kCross);
  EXPECT_EQ(f.repeat, 0u);
}

TEST(Pad, ExtraPairIsCarried) {
  PadSample s;
  s.extra = std::pair<std::int64_t, std::int32_t>{-5, 7};
  PadFrame f;
  stick_to_directions(f, s);
  EXPECT_EQ(f.extra64, -5);
  EXPECT_EQ(f.extra32, 7);
  // The frame is reused on purpose: a 0 shows that the -5 does not outlive its sample.
  stick_to_directions(f, PadSample::neutral());
  EXPECT_EQ(f.extra64, 0);
}

TEST(Pad, ButtonNames) {
  struct Case {
    const char* name;
    std::optional<std::uint16_t> bit;
  } kCases[] = {
      {"x", pad::kCross}, {"cross", pad::kCross}, {"o", pad::kCircle}, {"triangle", pad::kTriangle},
      {"l2", pad::kL2},   {"r3", pad::kR3},       {"select", pad::kSelect}, {"left", pad::kLeft},
      {"X", std::nullopt}, {"jump", std::nullopt}, {"", std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(button_by_name(c.name), c.bit);
  }
}

TEST(Pad, KeyboardMapAndRightStick) {
  std::vector<Key> keys{Key::Z, Key::Enter, Key::Right, Key::Digit1};
  EXPECT_EQ(keyboard_buttons(keys), pad::kCross | pad::kStart | pad::kRight | pad::kL2);
  // Without a stick key the result is nullopt, whereas J and L together give {128, 128}: an unused
  // stick differs from a centred one.
  EXPECT_EQ(keyboard_right_stick(keys), std::nullopt);

  using Stick = std::optional<std::pair<std::uint8_t, std::uint8_t>>;
  struct Case {
    const char* name;
    std::vector<Key> keys;
    Stick stick;
  } kCases[] = {
      {"J and L cancel", {Key::J, Key::L}, Stick{{128, 128}}},
      {"J, L and I", {Key::J, Key::L, Key::I}, Stick{{128, 0}}},
      {"K alone", {Key::K}, Stick{{128, 255}}},
      {"L alone", {Key::L}, Stick{{255, 128}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(keyboard_right_stick(c.keys), c.stick);
    EXPECT_EQ(keyboard_buttons(c.keys), 0u);
  }
}

}  // namespace
}  // namespace tovel
