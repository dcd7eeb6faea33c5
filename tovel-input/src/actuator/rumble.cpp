// The timed rumble stack. Time runs in 60ths of a second whatever the game's step rate,
// as the console's pad driver counted it.
#include "tovel/input/rumble.h"

#include <algorithm>

namespace tovel {

void Rumble::remove(std::uint8_t i) {
  for (std::uint8_t j = i; j < count_; ++j) entries_[j] = entries_[j + 1];
  entries_[count_] = RumbleEntry{};
  --count_;
}

void Rumble::actuate(bool small, std::uint8_t power, std::int32_t ms) {
  if (!enabled_) return;
  // Milliseconds to 60ths, rounded to nearest for positive lengths; wraps like the
  // console's 32-bit arithmetic for absurd lengths.
  const auto frames = std::int32_t(std::uint32_t((std::int64_t(ms) * 3 + 25) / 50));
  for (std::uint8_t i = count_; i >= 1; --i) {
    RumbleEntry& e = entries_[i];
    if (std::int64_t(e.frames_left) > frames)
      e.frames_left = std::uint16_t(std::clamp<std::int64_t>(std::int64_t(e.frames_left) - frames, 0, 65535));
    else
      remove(i);
  }
  if (count_ >= 3) return;
  // The entry it covers must be applied again once it is uncovered.
  entries_[count_].pending = true;
  ++count_;
  entries_[count_] = RumbleEntry{std::uint16_t(std::clamp<std::int32_t>(frames, 0, 65535)), power, true, small};
}

void Rumble::tick(std::uint32_t divisor) {
  while (count_ > 0 && entries_[count_].frames_left == 0) {
    entries_[count_] = RumbleEntry{};
    --count_;
  }
  if (count_ > 0) {
    RumbleEntry& top = entries_[count_];
    top.frames_left = divisor >= top.frames_left ? 0 : std::uint16_t(top.frames_left - divisor);
  }
}

std::optional<MotorSetting> Rumble::take_change() {
  if (applied_last_step_) {
    applied_last_step_ = false;
    return std::nullopt;
  }
  RumbleEntry& top = entries_[count_];
  if (count_ > 0) {
    // A rumble too short to feel is never started; the motors keep what they do.
    if (top.frames_left < 6 || !top.pending) return std::nullopt;
    top.pending = false;
    applied_last_step_ = true;
    return MotorSetting{top.small, top.power};
  }
  if (!top.pending) return std::nullopt;
  top.pending = false;
  applied_last_step_ = true;
  return MotorSetting{false, 0};
}

}  // namespace tovel
