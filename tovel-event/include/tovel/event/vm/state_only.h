#pragma once
// Events applied to the save image without being played: every block once, at once, with
// no conditions, waits or presentation. A new game of a later volume carries the story of
// the earlier ones this way, and a game started at a story event applies the events
// before it.
#include <cstdint>
#include <map>
#include <optional>

#include "tovel/data/savedata.h"
#include "tovel/event/state.h"
#include "tovel/event/vm/exec.h"
#include "tovel/event/vm/vm.h"

namespace tovel::event {

// A story area as the volume's table holds it; records of kind 2 stand for no area.
struct StoryAreaRecord {
  std::int32_t kind = 0;
  StoryAreaEntry entry{};
  bool operator==(const StoryAreaRecord&) const = default;
};
using StoryAreaTable = std::map<std::int16_t, StoryAreaRecord>;

// What a story start applies its events to: the save image and the volume's story areas.
struct StoryContext {
  SaveData& save;
  const StoryAreaTable& areas;
};

namespace state_only {

inline constexpr std::uint32_t kMaxBlocks = 62;
inline constexpr std::uint64_t kEndedBits = std::uint64_t{3} << 62;
inline constexpr std::uint64_t kDoneBit = std::uint64_t{1} << 62;
inline constexpr std::size_t kClearCount = 33834, kCrisis = 26482;

// The earlier volumes a new game carries: the volume that needs the row, its events and
// the event marked done after them.
struct CarryRow {
  std::uint8_t volume;
  std::uint32_t first, last;
  std::uint32_t done;
};
inline constexpr CarryRow kCarryRows[] = {{2, 0, 49, 62}, {3, 100, 149, 163}, {4, 200, 249, 263}};

}  // namespace state_only

template <class Host>
void EventVm::state_only_blocks(Host& host, std::uint32_t event) {
  using namespace state_only;
  const ScriptEvent* e = scripts ? scripts->event(static_cast<std::int32_t>(event)) : nullptr;
  if (!e || (state::event_word(host.save, event) & kEndedBits) != 0) return;
  const std::size_t blocks = std::min<std::size_t>(e->blocks.size(), kMaxBlocks);
  for (std::size_t i = 0; i < blocks; ++i) {
    const ScriptBlock& block = e->blocks[i];
    for (const ScriptSetting& s : block.settings) apply_setting(s);
    state.block_running = 1;
    std::uint8_t mark = 1;
    for (const ScriptInstruction& instruction : block.instructions) {
      InstructionRun run{};
      execute(host, 1, event, i, instruction, run, mark);
    }
    if (mark) state::set_event_word(host.save, event, state::event_word(host.save, event) | std::uint64_t{1} << (i % 64));
    state.block_running = 0;
  }
}

template <class Host>
void EventVm::run_state_only(Host& host, std::uint32_t event) {
  state_only_blocks(host, event);
}

template <class Host>
void EventVm::carry_earlier_volumes(std::uint8_t volume, Host& host) {
  using namespace state_only;
  if (volume < 1 || volume > 4) return;
  SaveData& save = host.save;
  save.set_u8(kClearCount, static_cast<std::uint8_t>(save.u8_at(kClearCount) + volume - 1));
  for (const CarryRow& row : kCarryRows) {
    if (row.volume > volume) break;
    if (row.volume == 3) save.set_u8(kCrisis, 1);
    for (std::uint32_t n = row.first; n <= row.last; ++n) run_state_only(host, n);
    state::set_event_word(save, row.done, state::event_word(save, row.done) | kDoneBit);
  }
  const std::uint32_t start = 100u * (volume - 1u);
  state::set_event_word(save, start, state::event_word(save, start) | kDoneBit);
}

}  // namespace tovel::event
