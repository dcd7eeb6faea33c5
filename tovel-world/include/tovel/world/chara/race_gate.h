#pragma once
// The race gate's opening and closing: the event commands that open and close it and the
// per-frame steps through its circle clips, with the two sound cues they raise. The
// posed parts, their lights and drawing sit on top of this.
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

namespace tovel::desktop {
class QrsFile;
}  // namespace tovel::desktop

namespace tovel::chara {

inline constexpr std::string_view kGateOpening = "ANM_xmgtcir2";
inline constexpr std::string_view kGateOpenLoop = "ANM_xmgtcir3";
inline constexpr std::string_view kGateClosing = "ANM_xmgtcir4";
inline constexpr std::int32_t kGateOpenCue = 71;
inline constexpr std::int32_t kGateCloseCue = 72;

// 0 closed, 1 open asked, 2 opening, 3 open loop asked, 4 open, 5 close asked, 6 closing.
struct RaceGateState {
  std::int32_t state = 0;
  std::int32_t counter = 0;
  // Set by the frame whose circle step ended a clip.
  std::uint8_t circle_ended = 0;
};

struct GateCue {
  std::int32_t fired = 0;
  std::int32_t code = 0;
  friend bool operator==(const GateCue&, const GateCue&) = default;
};

// Command 11 opens a closed gate and sends any other back into the open loop; command 0
// closes it. Other commands leave it.
void race_gate_command(RaceGateState& gate, std::int32_t command);

// Switches the circle to the named clip; false when the switch failed.
using GateClipSwitch = std::function<bool(std::string_view clip)>;

// The frame's state step, before the player's distance is looked at: a failed clip
// switch leaves the state to try again next frame.
GateCue race_gate_state_step(RaceGateState& gate, const GateClipSwitch& set_circle_clip);

// The gate file holds the opening, open-loop and closing clips; the first it lacks is
// the error, so no later switch can fail on a gate that was built.
std::expected<void, std::string> gate_clips_present(const desktop::QrsFile& gate_file);

}  // namespace tovel::chara
