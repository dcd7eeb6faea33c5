#pragma once
// The timed rumble stack: the game asks for rumbles of a motor setting and a length; a
// newer rumble hides the older ones for its whole length and shortens them by it, and
// the frame loop asks once per step which motor setting to apply, if any.
#include <array>
#include <cstdint>
#include <optional>

namespace tovel {

struct RumbleEntry {
  std::uint16_t frames_left = 0;  // 60ths of a second
  std::uint8_t power = 0;         // large motor
  bool pending = false;           // its setting has still to be applied
  bool small = false;             // small motor on
};

struct MotorSetting {
  bool small = false;
  std::uint8_t power = 0;
  bool operator==(const MotorSetting&) const = default;
};

class Rumble {
 public:
  // One Actuate request; ignored while disabled.
  void actuate(bool small, std::uint8_t power, std::int32_t ms);
  // Once per game step with the mode's frame divisor.
  void tick(std::uint32_t divisor);
  // Once per step after tick: the setting the motors should take now, if any.
  std::optional<MotorSetting> take_change();

  void set_enabled(bool on) { enabled_ = on; }
  bool enabled() const { return enabled_; }
  std::uint8_t count() const { return count_; }
  // Entry 0 is the idle entry; 1 to count() the timed ones, the top last.
  const RumbleEntry& entry(std::uint8_t i) const { return entries_.at(i); }

 private:
  void remove(std::uint8_t i);

  std::array<RumbleEntry, 4> entries_{};
  std::uint8_t count_ = 0;
  bool enabled_ = true;
  bool applied_last_step_ = false;
};

}  // namespace tovel
