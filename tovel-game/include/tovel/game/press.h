#pragma once
// The press schedule of a headless capture: "F[-G]:NAME,..." scripts the pad and the
// mode's named actions frame by frame.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace tovel {

struct ScheduledPress {
  enum class Kind : std::uint8_t { LeftStick = 0, RightStick = 1, Button = 2 };
  std::uint32_t first = 0, last = 0;
  Kind kind = Kind::Button;
  // Sticks: the position, 128 the centre, y growing downward.
  std::uint8_t x = 128, y = 128;
  // Buttons: the console pad's bits; zero for a hook.
  std::uint32_t mask = 0;
  // A hook: the name of a mode action; empty for a button.
  std::string hook;
  bool operator==(const ScheduledPress&) const = default;
};

// The schedule, or the message of the first bad item.
std::expected<std::vector<ScheduledPress>, std::string> parse_press_schedule(std::string_view desc);

}  // namespace tovel
