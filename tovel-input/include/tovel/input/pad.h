#pragma once
// The console pad as the ported game reads it. A PadSample is the raw pad of one frame
// (what the console's pad would report); a PadFrame is what a mode's step reads, kept
// across frames: held buttons with the left stick folded in as eight directions,
// pressed and released edges, auto-repeat, and each stick as an angle and a magnitude.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

namespace tovel {

// The console pad's button bits.
namespace pad {
inline constexpr std::uint32_t kL2 = 0x0001, kR2 = 0x0002, kL1 = 0x0004, kR1 = 0x0008, kTriangle = 0x0010,
                               kCircle = 0x0020, kCross = 0x0040, kSquare = 0x0080, kSelect = 0x0100,
                               kL3 = 0x0200, kR3 = 0x0400, kStart = 0x0800, kUp = 0x1000, kRight = 0x2000,
                               kDown = 0x4000, kLeft = 0x8000;
inline constexpr std::uint32_t kDpad = kUp | kRight | kDown | kLeft;
}  // namespace pad

struct PadSample {
  std::uint32_t buttons = 0;  // bits 0 to 15
  // 0 to 255, 128 at rest; Y grows downward.
  std::uint8_t lx = 128, ly = 128, rx = 128, ry = 128;
  // Carried into the PadFrame unchanged; nothing fills it.
  std::optional<std::pair<std::int64_t, std::int32_t>> extra;
  // False: a digital pad, the stick bytes mean nothing.
  bool analog = true;

  // Buttons 0, sticks centred, no extra, analog.
  static PadSample neutral() { return {}; }
  bool operator==(const PadSample&) const = default;
};

struct PadFrame {
  std::uint32_t held = 0, pressed = 0, released = 0, repeat = 0;
  // Radians: 0 down, +pi/2 left, +-pi up, -pi/2 right.
  float left_angle = 0, right_angle = 0;
  std::int64_t extra64 = 0;
  std::int32_t extra32 = 0;
  // Updates since `held` last changed, stopping at 15.
  std::uint8_t repeat_count = 0;
  std::uint8_t left_magnitude = 0, right_magnitude = 0;
  // 1 while the gamepad in use is gone: the game's pause holds the picture.
  std::uint8_t no_controller = 0;
};

// Updates the frame in place from this frame's sample.
void stick_to_directions(PadFrame& frame, const PadSample& sample);

// "x", "cross", "o", "circle", "square", "triangle", "up", "down", "left", "right",
// "l1", "r1", "l2", "r2", "l3", "r3", "start", "select" (lower case only).
std::optional<std::uint16_t> button_by_name(std::string_view name);

// Physical key positions (US layout) that the keyboard's pad map knows.
enum class Key : std::uint8_t {
  Up, Down, Left, Right, Z, X, A, S, Q, W, Digit1, Digit2, Enter, Backspace, C, V, I, J, K, L,
};

// The keyboard's share of a sample: the fixed key-to-button map, and the right stick
// on I, J, K, L (none when none of the four is held).
std::uint32_t keyboard_buttons(std::span<const Key> held);
std::optional<std::pair<std::uint8_t, std::uint8_t>> keyboard_right_stick(std::span<const Key> held);

}  // namespace tovel
