#pragma once
// The colour program of the event command that makes Hodrin glow: the picture flashes and
// the character's body colour is set, or pulses, frame by frame. The event host builds it
// from the command's value, a kind byte of the save image and whether Hodrin is in the
// area, and takes the commands that are due once a frame until it runs out.
#include <cstdint>
#include <deque>
#include <vector>

namespace tovel {

struct ColourCommand {
  enum Kind : std::uint16_t { kFlash = 0, kPaint = 1, kStop = 2 };
  Kind kind = kStop;
  // A flash's length in frames.
  std::uint16_t frames = 0;
  // ABGR; alpha 0x80 is opaque.
  std::uint32_t colour = 0;
  // A paint's colour mode (0 only for the resets) and its strength, 0 to 65.
  std::uint16_t mode = 0, amount = 0;
  bool operator==(const ColourCommand&) const = default;
};

// Commands due `wait` takes after the step before (0: in the same take).
struct ColourStep {
  std::uint32_t wait = 0;
  std::vector<ColourCommand> commands;
  bool operator==(const ColourStep&) const = default;
};

struct ColourTake {
  std::vector<ColourCommand> commands;
  bool more = false;
};

class ColourTask {
 public:
  // The save image's kind byte, the command's value and whether character 8 is listed.
  static ColourTask make(std::uint8_t kind, std::uint16_t value, bool present);
  // The commands due this frame, and whether any are left.
  ColourTake step();

  // The byte the command answers the script.
  std::uint8_t result() const { return result_; }
  const std::deque<ColourStep>& steps() const { return steps_; }

 private:
  std::deque<ColourStep> steps_;
  std::uint32_t wait_ = 0;
  bool first_ = true;
  std::uint8_t result_ = 0;
};

// The pulse's 104 amounts: for M from 1 to 13, x falling from M to 0 (odd M) or rising
// from 0 to M (even M), each 65 * x / M cut toward zero in the console's float steps.
std::vector<std::uint16_t> pulse_amounts();

}  // namespace tovel
