#pragma once
// The area frame's drain as a test host does it: the events of the frame in order, an
// item use taken while the queue waits for one (else passed on like any event), the use
// carried out by the host's callback and resumed, and the list drained again, at most 16
// uses a frame; the rest stay in the list for the next frame.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "tovel/desktop/save_context.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui::testing {

// A use's step of that tag with every field at its default.
ControlCommand step_of_tag(std::size_t tag);

struct ItemUse {
  std::int32_t user = 0, item = 0, third = 0;
  bool operator==(const ItemUse&) const = default;
};

struct RecordingHost {
  static constexpr int kUsesAFrame = 16;
  std::vector<FieldUiEvent> passed;  // every event the world's handler got
  std::vector<ItemUse> uses;
  // The world's side of a use: its commands, or none when the user does not resolve.
  std::function<std::optional<ControlCommands>(const ItemUse&)> carry_out;

  // One frame's drain; the uses resumed.
  int drain(FieldUiState& state, const PadFrame& pad, desktop::SaveContext& context, std::uint64_t& value,
            std::int32_t frame);
};

}  // namespace tovel::fieldui::testing
