// The stick's eight directions, edges and auto-repeat: the raw pad of a frame becomes
// the state the ported game reads.
#include <cmath>

#include "tovel/input/pad.h"

namespace tovel {
namespace {

constexpr float kPi = 3.14159265358979f;

// 48 either side of the centre counts as rest.
int dead_zone(std::uint8_t v) {
  // Distance is counted from the edge of the rest zone, so it starts gently: 79 gives -1 and 177
  // gives 1. The ends are uneven, -80 at 0 but 79 at 255.
  if (v < 80) return int(v) - 80;
  if (v <= 176) return 0;
  return int(v) - 176;
}

// Scales an offset of 80 to 255; full right, at 79, reaches 251. Diagonals go beyond and are
// capped before the cast, which would be undefined above 255. The smallest offset, 1, still gives
// 3, so 0 means exactly that the stick rests.
std::uint8_t stick_magnitude(std::uint8_t x, std::uint8_t y) {
  const float dx = float(dead_zone(x)), dy = float(dead_zone(y));
  const float m = std::sqrt(dx * dx + dy * dy) * 255.0f / 80.0f;
  return m >= 255.0f ? 255 : std::uint8_t(m);
}

// Uses the raw bytes, not the dead-zone offsets, so the direction is not bent near the axes.
// Swapping the usual arguments puts 0 at down and +pi/2 at left.
float stick_angle(std::uint8_t x, std::uint8_t y) { return atan2f(float(128 - int(x)), float(int(y) - 128)); }

// Eight sectors of pi/4, each centred on its direction and tested from +pi downward. Top left,
// bytes 0 and 0, is 6 pi/8 and falls in up and left. Up lies across the jump from +pi to -pi, so
// it is both the first and the last answer.
std::uint32_t sector_bits(float angle) {
  using namespace pad;
  if (angle > 7 * kPi / 8) return kUp;
  if (angle > 5 * kPi / 8) return kUp | kLeft;
  if (angle > 3 * kPi / 8) return kLeft;
  if (angle > kPi / 8) return kLeft | kDown;
  if (angle > -kPi / 8) return kDown;
  if (angle > -3 * kPi / 8) return kDown | kRight;
  if (angle > -5 * kPi / 8) return kRight;
  if (angle > -7 * kPi / 8) return kRight | kUp;
  return kUp;
}

// The D-pad alone steers the left stick's angle when the stick rests.
void dpad_angle(PadFrame& f, std::uint32_t b) {
  float angle = 0;
  // The four D-pad bits, moved down, read up 1, right 2, down 4, left 8.
  switch ((b >> 12) & 0xF) {
    case 1: angle = kPi; break;              // up
    case 2: angle = -kPi / 2; break;         // right
    case 3: angle = -3 * kPi / 4; break;     // up right
    case 4: angle = 0; break;                // down
    case 6: angle = -kPi / 4; break;         // down right
    case 8: angle = kPi / 2; break;          // left
    case 9: angle = 3 * kPi / 4; break;      // up left
    case 12: angle = kPi / 4; break;         // down left
    // No direction held, or a combination with opposites such as up and down (5): the stick counts
    // as resting.
    default:
      f.left_angle = 0;
      f.left_magnitude = 0;
      return;
  }
  f.left_angle = angle;
  f.left_magnitude = 255;
}

}  // namespace

// On entry the frame must still hold the previous update's buttons, as the edges and the repeat
// are worked out against them.
void stick_to_directions(PadFrame& f, const PadSample& s) {
  std::uint32_t b = s.buttons & 0xFFFF;

  const std::uint8_t left = s.analog ? stick_magnitude(s.lx, s.ly) : 0;
  if (left != 0) {
    f.left_magnitude = left;
    f.left_angle = stick_angle(s.lx, s.ly);
    // A held D-pad keeps its own direction bits even with the stick tilted, though the angle and
    // magnitude still follow the stick.
    if ((b & pad::kDpad) == 0) b |= sector_bits(f.left_angle);
  } else {
    dpad_angle(f, b);
  }

  const std::uint8_t right = s.analog ? stick_magnitude(s.rx, s.ry) : 0;
  f.right_magnitude = right;
  f.right_angle = right != 0 ? stick_angle(s.rx, s.ry) : 0.0f;

  f.extra64 = s.extra ? s.extra->first : 0;
  f.extra32 = s.extra ? s.extra->second : 0;

  const std::uint32_t old = f.held;
  f.pressed = b & ~old & 0xFFFF;
  f.released = old & ~b & 0xFFFF;
  // A change reports the held buttons in repeat at once. The next 15 unchanged updates report
  // none, and from the 16th they are reported on each update.
  if (b != 0 && b == old) {
    if (f.repeat_count < 15) {
      ++f.repeat_count;
      f.repeat = 0;
    } else {
      f.repeat = b;
    }
  } else {
    // Letting go of one button also restarts the count and reports those still held, though they
    // are not in pressed.
    f.repeat = b;
    f.repeat_count = 0;
  }
  f.held = b;
}

std::optional<std::uint16_t> button_by_name(std::string_view name) {
  struct Name {
    std::string_view name;
    std::uint32_t bit;
  };
  static constexpr Name kNames[] = {
      {"x", pad::kCross},     {"cross", pad::kCross}, {"o", pad::kCircle},  {"circle", pad::kCircle},
      {"square", pad::kSquare}, {"triangle", pad::kTriangle}, {"up", pad::kUp}, {"down", pad::kDown},
      {"left", pad::kLeft},   {"right", pad::kRight}, {"l1", pad::kL1},     {"r1", pad::kR1},
      {"l2", pad::kL2},       {"r2", pad::kR2},       {"l3", pad::kL3},     {"r3", pad::kR3},
      {"start", pad::kStart}, {"select", pad::kSelect},
  };
  for (const Name& n : kNames)
    if (n.name == name) return std::uint16_t(n.bit);
  return std::nullopt;
}

std::uint32_t keyboard_buttons(std::span<const Key> held) {
  std::uint32_t b = 0;
  for (Key k : held) {
    switch (k) {
      case Key::Up: b |= pad::kUp; break;
      case Key::Down: b |= pad::kDown; break;
      case Key::Left: b |= pad::kLeft; break;
      case Key::Right: b |= pad::kRight; break;
      case Key::Z: b |= pad::kCross; break;
      case Key::X: b |= pad::kCircle; break;
      case Key::A: b |= pad::kSquare; break;
      case Key::S: b |= pad::kTriangle; break;
      case Key::Q: b |= pad::kL1; break;
      case Key::W: b |= pad::kR1; break;
      case Key::Digit1: b |= pad::kL2; break;
      case Key::Digit2: b |= pad::kR2; break;
      case Key::Enter: b |= pad::kStart; break;
      case Key::Backspace: b |= pad::kSelect; break;
      case Key::C: b |= pad::kL3; break;
      case Key::V: b |= pad::kR3; break;
      // I, J, K and L press no button; they belong to the right stick.
      default: break;
    }
  }
  return b;
}

std::optional<std::pair<std::uint8_t, std::uint8_t>> keyboard_right_stick(std::span<const Key> held) {
  bool i = false, j = false, k = false, l = false;
  for (Key key : held) {
    i |= key == Key::I;
    j |= key == Key::J;
    k |= key == Key::K;
    l |= key == Key::L;
  }
  if (!i && !j && !k && !l) return std::nullopt;
  // Opposite keys cancel to the centre, but the result is still a stick position, not nullopt.
  auto axis = [](bool low, bool high) -> std::uint8_t { return low && !high ? 0 : high && !low ? 255 : 128; };
  return std::pair{axis(j, l), axis(i, k)};
}

}  // namespace tovel
