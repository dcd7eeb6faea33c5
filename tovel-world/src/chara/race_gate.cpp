#include "tovel/world/chara/race_gate.h"

#include <climits>

#include "tovel/desktop/qrs_file.h"

namespace tovel::chara {
namespace {

// Half a second into the opening the bars are seen to part, and the sound follows.
constexpr std::int32_t kOpenCueFrame = 30;

}  // namespace

void race_gate_command(RaceGateState& gate, std::int32_t command) {
  if (command == 11) {
    gate.state = gate.state == 0 ? 1 : 3;
  } else if (command == 0) {
    gate.state = 5;
  }
}

GateCue race_gate_state_step(RaceGateState& gate, const GateClipSwitch& set_circle_clip) {
  GateCue cue;
  switch (gate.state) {
    case 1:
      if (set_circle_clip(kGateOpening)) {
        gate.state = 2;
        gate.counter = 0;
      }
      break;
    case 2:
      if (gate.circle_ended) {
        gate.circle_ended = 0;
        gate.state = 3;
      }
      // The count stops at its top rather than wrapping into another cue.
      if (gate.counter == kOpenCueFrame) cue = {1, kGateOpenCue};
      if (gate.counter < INT32_MAX) ++gate.counter;
      break;
    case 3:
      if (set_circle_clip(kGateOpenLoop)) gate.state = 4;
      break;
    case 5:
      if (set_circle_clip(kGateClosing)) {
        gate.state = 6;
        cue = {1, kGateCloseCue};
      }
      break;
    case 6:
      if (gate.circle_ended) {
        gate.circle_ended = 0;
        gate.state = 0;
      }
      break;
    default:
      break;
  }
  return cue;
}

std::expected<void, std::string> gate_clips_present(const desktop::QrsFile& gate_file) {
  for (std::string_view clip : {kGateOpening, kGateOpenLoop, kGateClosing}) {
    if (!gate_file.find(clip)) return std::unexpected(std::string(clip));
  }
  return {};
}

}  // namespace tovel::chara
