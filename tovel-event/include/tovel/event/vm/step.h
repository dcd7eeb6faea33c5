#pragma once
// One frame of the event machine, and its restart. Each step either goes on with the
// running event or scans the volume's six event ranges for one whose start conditions
// hold, starts it and walks its blocks; a block that waits holds the machine until a
// later frame. Done blocks and ended events go into the save image's event words.
//
// A host is any type derived from EventHost with a `save` member (the save image the
// scripts change); the step, the conditions and the instructions are built once per host
// type, so nothing is called through a table per instruction.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "tovel/data/fatal.h"
#include "tovel/event/host.h"
#include "tovel/event/state.h"
#include "tovel/event/vm/conditions.h"
#include "tovel/event/vm/exec.h"
#include "tovel/event/vm/vm.h"
#include "tovel/event/vm/work.h"

namespace tovel::event {
namespace vm_detail {

// Ranges 0 to 4 are the volume's bands of event numbers; range 5 is 400 to 500 in every volume.
inline constexpr PointBand kCommon{400, 500};

inline constexpr std::uint64_t kEnded = std::uint64_t{1} << 63;
inline constexpr std::uint64_t kDone = std::uint64_t{1} << 62;
inline constexpr std::size_t kMaxBlocks = 62;
inline constexpr std::uint32_t kRestartEvents = 450;
inline constexpr std::uint32_t kTimeCap = 215999940;  // 999:59:59 at 60 ticks a second
inline constexpr std::uint32_t kFriendshipTicks = 7560;

inline bool done(const SaveData& save, std::uint32_t n) { return (state::event_word(save, n) & kDone) != 0; }

// The gate of the common events for this pass: 0 none, 1 all, 2 all but 407 to 410.
inline std::int32_t common_mode(const SaveData& save) {
  if (save.u8_at(kParodyFlag) != 0) return 0;
  const std::int32_t f = done(save, 100) && !done(save, 101) ? 0 : (!done(save, 200) || done(save, 203)) ? 1 : 0;
  return done(save, 203) && !done(save, 308) ? 2 : f;
}

inline std::optional<std::size_t> companion_time_offset(std::int32_t member) {
  if (member < 1 || member > state::kLastMember) return std::nullopt;
  return static_cast<std::size_t>(member < 18 ? 29620 + 4 * member : 35204 + 4 * member);
}

}  // namespace vm_detail

template <class Host>
void EventVm::restart(Host& host) {
  reset_state();
  host.clear_gate_murk();
  for (std::uint32_t n = 0; n < vm_detail::kRestartEvents; ++n) {
    const std::uint64_t word = state::event_word(host.save, n);
    if (word & vm_detail::kEnded) state::set_event_word(host.save, n, word | vm_detail::kDone);
  }
}

template <class Host>
void EventVm::count_companion_time(Host& host) {
  using namespace vm_detail;
  const PartyAnswer party = host.party();
  const std::int32_t rate = host.frame_rate();
  for (std::size_t slot = 1; slot < 3; ++slot) {
    const std::int32_t member = party.slots[slot];
    const auto at = companion_time_offset(member);
    if (!at) continue;
    const std::uint32_t before = host.save.u32_at(*at);
    const std::uint64_t sum = std::uint64_t{before} + static_cast<std::uint64_t>(std::max(rate, 0));
    const auto now = static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, kTimeCap));
    host.save.set_u32(*at, now);
    // Only time that passed reaches a friendship mark: a rate of 0 must not give a point
    // every frame to a member standing on a multiple.
    if (now != before && now % kFriendshipTicks == 0) {
      state::add_member_points(host.save, static_cast<std::uint32_t>(member), 1, scripts->volume() + 1u);
    }
  }
}

template <class Host>
void EventVm::step(Host& host) {
  ++frame;
  work_ = 0;
  for (;;) {
    switch (cursor.mode) {
      case VmMode::Idle:
        state.operated = 0;
        state.operate_now = -1;
        state.area_code_now = {-1, -1, -1};
        cursor.mode = VmMode::PassStart;
        return;
      case VmMode::PassStart:
        if (host.game_status() == 5 && state.phase >= 4) {
          if (host.game_over()) {
            cursor.mode = VmMode::Idle;
            continue;
          }
          if (state.phase >= 4 && !host.time_held()) count_companion_time(host);
        }
        if (state.phase < 0) {
          cursor.mode = VmMode::Idle;
          continue;
        }
        if (trace) trace->append({TraceRecord::Kind::PassBegun, state.phase, 0, 0, frame});
        cursor.range = 0;
        cursor.scan = -1;
        cursor.mode = VmMode::Scanning;
        continue;
      case VmMode::Scanning: scan(host); continue;
      case VmMode::PassDone:
        if (static_cast<std::uint64_t>(static_cast<std::int64_t>(state.phase)) == cursor.resume_block) return;
        cursor.mode = VmMode::Idle;
        continue;
      case VmMode::RunUnmarked:
      case VmMode::RunMarked:
      case VmMode::Searching:
        if (walk(host)) return;
        continue;
    }
  }
}

// Looks for the next event to start; leaves the cursor walking it, or at the pass's end.
template <class Host>
void EventVm::scan(Host& host) {
  using namespace vm_detail;
  const std::uint8_t volume = scripts->volume() < 4 ? scripts->volume() : 3;
  const std::array<PointBand, 5> bands = point_bands(volume + 1);
  for (;;) {
    if (cursor.range < 5 && volume != 0 && state.phase < 0) cursor.range = 5, cursor.scan = -1;
    PointBand range = kCommon;
    if (cursor.range < 5) {
      range = bands[cursor.range];
    } else if (cursor.scan == -1) {
      cursor.common_mode = common_mode(host.save);
      if (cursor.common_mode == 0) break;
    }
    std::int32_t n = cursor.scan == -1 ? static_cast<std::int32_t>(range.first) : cursor.scan;
    if (cursor.range == 5 && cursor.common_mode == 2 && n >= 407 && n <= 410) n = 411;
    if (n >= static_cast<std::int32_t>(range.second)) {
      if (cursor.range == 5) break;
      ++cursor.range;
      cursor.scan = -1;
      continue;
    }
    cursor.scan = n + 1;
    if (++work_ > budget_) fatal("an event step went past its work budget");
    const auto number = static_cast<std::uint32_t>(n);
    if (state::event_word(host.save, number) & (kDone | kEnded)) continue;
    const ScriptEvent* event = scripts->event(n);
    if (!event || !conditions_hold(host, number, -1, event->conditions)) continue;
    state.current_settings = BlockSettings{};
    cursor.event = number;
    cursor.resume_block = 0;
    cursor.mode = VmMode::Searching;
    return;
  }
  pass_end(host);
}

template <class Host>
void EventVm::pass_end(Host& host) {
  switch (state.phase) {
    case 0:
    case 2:
      state.phase += 1;
      cursor.resume_block = static_cast<std::uint64_t>(state.phase);
      cursor.mode = VmMode::PassDone;
      return;
    case 4:
      host.play_pass_done();
      state.phase = 5;
      cursor.mode = VmMode::Idle;
      return;
    default: cursor.mode = VmMode::Idle; return;
  }
}

// Runs the current block and finds the next until one waits (true) or the event's walk
// is over and the scan goes on (false).
template <class Host>
bool EventVm::walk(Host& host) {
  using namespace vm_detail;
  const ScriptEvent* event = scripts->event(static_cast<std::int32_t>(cursor.event));
  if (!event) fatal("walked event has a script");
  const std::uint32_t number = cursor.event;
  const std::size_t blocks = std::min(event->blocks.size(), kMaxBlocks);
  for (;;) {
    if (cursor.mode == VmMode::RunUnmarked || cursor.mode == VmMode::RunMarked) {
      if (cursor.block >= event->blocks.size()) fatal("a running block past its event's blocks");
      const ScriptBlock& block = event->blocks[cursor.block];
      auto mark = static_cast<std::uint8_t>(cursor.mode);
      while (cursor.instruction < block.instructions.size()) {
        if (++work_ > budget_) fatal("an event step went past its work budget");
        if (execute(host, 2, number, cursor.block, block.instructions[cursor.instruction], cursor.run, mark)) {
          cursor.mode = static_cast<VmMode>(mark);
          cursor.resume_block = cursor.block + 1;
          return true;
        }
        ++cursor.instruction;
        cursor.run = InstructionRun{};
      }
      if (mark == 1) {
        state::set_event_word(host.save, number,
                              state::event_word(host.save, number) | (std::uint64_t{1} << (cursor.block % 64)));
      }
      state.block_running = 0;
      cursor.mode = VmMode::Searching;
    }
    bool found = false;
    while (cursor.resume_block < blocks) {
      const std::uint64_t b = cursor.resume_block++;
      if (++work_ > budget_) fatal("an event step went past its work budget");
      const ScriptBlock& block = event->blocks[b];
      for (const ScriptSetting& s : block.settings) apply_setting(s);
      if ((state::event_word(host.save, number) >> (b % 64)) & 1) continue;
      if (!conditions_hold(host, number, static_cast<std::int32_t>(b), block.conditions)) continue;
      if (trace) trace->append({TraceRecord::Kind::BlockBegun, 0, number, static_cast<std::uint32_t>(b), frame});
      state.block_running = 1;
      cursor.block = b;
      cursor.instruction = 0;
      cursor.run = InstructionRun{};
      cursor.mode = VmMode::RunMarked;
      found = true;
      break;
    }
    if (!found) {
      cursor.mode = VmMode::Scanning;
      return false;
    }
  }
}

}  // namespace tovel::event
