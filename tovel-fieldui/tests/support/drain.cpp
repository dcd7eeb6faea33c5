/*
 * Plays the world's part for the field UI in tests: it sorts a frame's events into item uses and
 * the rest, records both, and resumes each use with the callback's commands, or with an empty list
 * when there are none.
 */
#include "drain.h"

#include <array>
#include <utility>

#include "tovel/data/fatal.h"

namespace tovel::fieldui::testing {

ControlCommand step_of_tag(std::size_t tag) {
  using Kind = ControlCommand::Kind;
  // One maker per variant alternative, indexed by tag, turns a runtime number into a compile-time
  // index; tag 0 makes the first alternative.
  static constexpr auto kMakers = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<Kind (*)(), sizeof...(I)>{+[]() { return Kind(std::in_place_index<I>); }...};
  }(std::make_index_sequence<std::variant_size_v<Kind>>{});
  if (tag >= kMakers.size()) fatal("an item step's tag is past 38");
  return {kMakers[tag]()};
}

int RecordingHost::drain(FieldUiState& state, const PadFrame& pad, desktop::SaveContext& context,
                         std::uint64_t& value, std::int32_t frame) {
  int resumed = 0;
  while (!state.events.empty()) {
    // The list is emptied before the walk because resuming a use can queue new events, which the
    // next round picks up.
    std::vector<FieldUiEvent> events = std::exchange(state.events, {});
    std::optional<ItemUse> use;
    std::size_t i = 0;
    for (; i < events.size(); ++i) {
      FieldUiEvent& e = events[i];
      if (is_item_use(e.kind) && std::holds_alternative<ItemUseMarker>(state.ctrl.queue)) {
        use = ItemUse{e.a, e.b, e.kind == event_kind::kKeyItemUse ? e.c : 0};
        continue;
      }
      passed.push_back(std::move(e));
    }
    if (!use) break;
    uses.push_back(*use);
    std::optional<ControlCommands> commands = carry_out ? carry_out(*use) : std::nullopt;
    state.resume_item_use(commands ? std::move(*commands) : ControlCommands{}, pad, context, value, frame, nullptr);
    if (++resumed == kUsesAFrame) break;
  }
  return resumed;
}

}  // namespace tovel::fieldui::testing
