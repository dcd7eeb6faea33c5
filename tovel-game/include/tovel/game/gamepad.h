#pragma once
// Pad input's outside half: the gamepads of the gamepad library and the held keys turned
// into the console pad's raw sample, the gamepad report, and the rumble motors. The
// library sits behind Gamepads so the rules can be checked without one.
#include <array>
#include <expected>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tovel/game/keys.h"
#include "tovel/input/pad.h"
#include "tovel/input/rumble.h"

namespace tovel {

using GamepadId = std::int32_t;

// The library's standard layout.
enum class PadButton : std::uint8_t {
  DpadUp, DpadDown, DpadLeft, DpadRight, South, East, West, North, LeftShoulder, RightShoulder, LeftTrigger,
  RightTrigger, Start, Select, LeftStick, RightStick, Count,
};

struct GamepadEvent {
  enum class Kind : std::uint8_t { ButtonPressed, ButtonChanged, AxisChanged, Connected, Disconnected, Other };
  Kind kind = Kind::Other;
  GamepadId id = 0;
  float value = 0;
};

// Axes from -1 to 1, Y pointing up as the library reports them.
struct GamepadState {
  std::array<bool, std::size_t(PadButton::Count)> buttons{};
  float lx = 0, ly = 0, rx = 0, ry = 0, lz = 0, rz = 0, dpad_x = 0, dpad_y = 0;
};

class RumbleMotors {
 public:
  virtual ~RumbleMotors() = default;
  virtual void set(bool small, std::uint8_t power) = 0;
  // False once the pad they drive is gone; such motors do nothing.
  virtual bool live() const { return true; }
  // Once a frame: a held rumble is sent again before the library lets it run out.
  virtual void renew() {}
};

class Gamepads {
 public:
  virtual ~Gamepads() = default;
  // Every pending event since the last call.
  virtual std::vector<GamepadEvent> drain() = 0;
  // Connected gamepads in the library's order.
  virtual std::vector<GamepadId> connected() const = 0;
  virtual GamepadState state(GamepadId id) const = 0;
  // One line per known gamepad, joined by "\n".
  virtual std::string report() const = 0;
  // The first connected gamepad that can rumble, with its two motors; none otherwise.
  virtual std::unique_ptr<RumbleMotors> open_motors() = 0;
  // Opens pads plugged in since, and lets go of those pulled out, for a reader that does
  // not see the window's device events itself.
  virtual void rescan() {}
};

// A frame's rumble change sent to the motors, which are opened on the first pad that can
// rumble when there are none or the pad they drove was removed; then kept running.
void drive_motors(const std::optional<MotorSetting>& change, Gamepads* pads, std::unique_ptr<RumbleMotors>& motors);

// The frame's raw pad from the held keys and the gamepads (none: keyboard only). The
// active pad is read and updated; `diagnostic`, when given, gets the raw axes.
// `controller_gone`, when given, is kept across frames for the game's pause: it is set in
// the frame the active gamepad (the last one the player touched) is pulled out, and
// cleared when a gamepad is plugged in or a key of the pad map is held. A player who
// never touched a gamepad is never held in the pause.
PadSample poll_input(const std::set<KeyCode>& held, Gamepads* pads, std::optional<GamepadId>& active,
                     std::string* diagnostic, bool* controller_gone = nullptr);

// The library's stick (Y up) as the console's two bytes, the round range stretched onto
// the square one.
std::pair<std::uint8_t, std::uint8_t> stick_bytes(float x, float y);

// The SDL game-controller library, started with its own mapping database and, when the
// file exists, the gamecontrollerdb.txt of the data folder; or the reason it cannot be.
std::expected<std::unique_ptr<Gamepads>, std::string> start_gamepads();

}  // namespace tovel
