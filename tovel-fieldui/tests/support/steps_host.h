#pragma once
// A test host that runs the area host's frame order on a field UI: slot mode, the event
// host's calls, the flags handed to the world, the world's menu requests, the reset on
// entering the field state, the frame, the drain of the event list with an item use
// resumed and drained again, and the event message frame. Its pads, requests and event
// calls are scripted by frame number.
#include <cstdint>
#include <string>
#include <vector>

#include "tovel/desktop/save_context.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui::testing {

struct StepsHost {
  std::unique_ptr<FieldUiState> state;
  desktop::SaveContext context = desktop::SaveContext::make_default();
  std::uint64_t value = 0x1234;
  PadFrame pad;
  HostInput input;
  std::int32_t frame = 0;
  std::vector<std::string> calls;   // this frame's, in order
  std::vector<FieldUiEvent> drained;  // every event the host drained, in order

  StepsHost();
  // One frame of the order; the calls made are in `calls`.
  void step();
};

// The lines the steps program prints: frame, calls and the controller hash.
std::vector<std::string> run_steps(int frames);

}  // namespace tovel::fieldui::testing
