// Pad input: the keyboard's map and the gamepads folded into one PadSample per frame.
#include <algorithm>
#include <cmath>
#include <vector>

#include <fmt/format.h>

#include "tovel/game/gamepad.h"

namespace tovel {
namespace {

// Maps -1..1 to 0..255 with rest at exactly 128: 0 gives 128, 0.5 gives 191 (191.75 floored), -1
// gives 0 (0.5 floored) and 1 gives 255.
std::uint8_t axis_byte(float v) {
  v = std::clamp(v, -1.0f, 1.0f);
  return std::uint8_t(std::clamp(std::floor(double(v) * 127.5 + 128.0), 0.0, 255.0));
}

constexpr std::pair<PadButton, std::uint32_t> kButtonMap[] = {
    {PadButton::DpadUp, pad::kUp},          {PadButton::DpadDown, pad::kDown},
    {PadButton::DpadLeft, pad::kLeft},      {PadButton::DpadRight, pad::kRight},
    {PadButton::South, pad::kCross},        {PadButton::East, pad::kCircle},
    {PadButton::West, pad::kSquare},        {PadButton::North, pad::kTriangle},
    {PadButton::LeftShoulder, pad::kL1},    {PadButton::RightShoulder, pad::kR1},
    {PadButton::LeftTrigger, pad::kL2},     {PadButton::RightTrigger, pad::kR2},
    {PadButton::Start, pad::kStart},        {PadButton::Select, pad::kSelect},
    {PadButton::LeftStick, pad::kL3},       {PadButton::RightStick, pad::kR3},
};

}  // namespace

// Stretches the round range of a stick to a square one, keeping its direction. The longer axis
// becomes the distance from the centre, capped at 1: (0.6, 0.8) has length 1, so it scales by 1 /
// 0.8 to (0.75, 1). y is negated because up is positive on the gamepad but 0 in the byte.
std::pair<std::uint8_t, std::uint8_t> stick_bytes(float x, float y) {
  const float m = std::max(std::fabs(x), std::fabs(y));
  // At rest there is no longer axis to divide by, so the centre is returned directly.
  if (!(m > 0)) return {128, 128};
  const float r = std::min(std::sqrt(x * x + y * y), 1.0f);
  return {axis_byte(x * r / m), axis_byte(-(y * r / m))};
}

// Drains the gamepad events first, since they decide which pad is active, then reads that pad's
// current state and merges it with the keyboard. Buttons from both are ORed together. pads,
// diagnostic and controller_gone may each be null.
PadSample poll_input(const std::set<KeyCode>& held, Gamepads* pads, std::optional<GamepadId>& active,
                     std::string* diagnostic, bool* controller_gone) {
  std::vector<Key> keys;
  for (KeyCode k : held)
    if (auto p = pad_key(k)) keys.push_back(*p);
  PadSample s;
  s.buttons = keyboard_buttons(keys);

  if (pads) {
    const std::vector<GamepadEvent> events = pads->drain();
    for (const GamepadEvent& e : events) {
      switch (e.kind) {
        case GamepadEvent::Kind::ButtonPressed: active = e.id; break;
        case GamepadEvent::Kind::ButtonChanged:
        case GamepadEvent::Kind::AxisChanged:
          // A pad takes over only when a value passes half way, so small stick drift on an idle
          // pad does not steal control from the one in use.
          if (std::fabs(e.value) > 0.5f) active = e.id;
          break;
        case GamepadEvent::Kind::Connected:
          if (controller_gone) *controller_gone = false;
          break;
        case GamepadEvent::Kind::Disconnected:
          // Only the loss of the active pad raises controller_gone. It stays raised across calls
          // until a pad connects or a mapped key is held.
          if (active == e.id) {
            active.reset();
            if (controller_gone) *controller_gone = true;
          }
          break;
        case GamepadEvent::Kind::Other: break;
      }
    }
    const std::vector<GamepadId> connected = pads->connected();
    std::optional<GamepadId> chosen;
    if (active && std::find(connected.begin(), connected.end(), *active) != connected.end()) chosen = active;
    else if (!connected.empty()) chosen = connected.front();
    if (chosen) {
      const GamepadState g = pads->state(*chosen);
      if (diagnostic)
        *diagnostic = fmt::format("pad {} events {} ls {:+.3f} {:+.3f} rs {:+.3f} {:+.3f} lz {:+.3f} rz {:+.3f} dpad {:+.3f} {:+.3f}",
                                  *chosen, events.size(), g.lx, g.ly, g.rx, g.ry, g.lz, g.rz, g.dpad_x, g.dpad_y);
      for (auto [button, bit] : kButtonMap)
        if (g.buttons[std::size_t(button)]) s.buttons |= bit;
      if (g.dpad_x > 0.5f) s.buttons |= pad::kRight;
      if (g.dpad_x < -0.5f) s.buttons |= pad::kLeft;
      if (g.dpad_y > 0.5f) s.buttons |= pad::kUp;
      if (g.dpad_y < -0.5f) s.buttons |= pad::kDown;
      std::tie(s.lx, s.ly) = stick_bytes(g.lx, g.ly);
      std::tie(s.rx, s.ry) = stick_bytes(g.rx, g.ry);
    }
  }
  if (controller_gone && !keys.empty()) *controller_gone = false;
  // Done after the gamepad, so a right stick held on the keyboard replaces the gamepad's position
  // instead of mixing with it.
  if (auto right = keyboard_right_stick(keys)) std::tie(s.rx, s.ry) = *right;
  s.extra.reset();
  s.analog = true;
  return s;
}

void drive_motors(const std::optional<MotorSetting>& change, Gamepads* pads, std::unique_ptr<RumbleMotors>& motors) {
  // Dead motors go first, so that a change in this same call can open new ones. Without a change
  // none are opened, and live ones are still renewed on each call.
  if (motors && !motors->live()) motors.reset();
  if (change) {
    if (!motors && pads) motors = pads->open_motors();
    if (motors) motors->set(change->small, change->power);
  }
  if (motors) motors->renew();
}

}  // namespace tovel
