#pragma once
// The instructions that fill and empty the event state's lists: entries, targets, area
// codes, operate numbers, positions and set points. Each is done at once; an event
// applied at once passes over all of them.
#include <algorithm>
#include <array>
#include <cstdint>

#include "tovel/data/ps2f.h"
#include "tovel/event/state.h"
#include "tovel/event/vm/vm.h"
#include "tovel/event/vm/work.h"

namespace tovel::event {

inline constexpr const char* kEntryFullProblem = "entry list full: the game stores to address 0";
inline constexpr const char* kNoMarkerProblem = "marker_pos without a marker in the loaded area";

namespace lists {

template <class Slots, class Slot>
bool holds(const Slots& slots, const Slot& s) {
  return std::ranges::find(slots, s) != std::ranges::end(slots);
}

// Where a position word stands in the area: ten times the word, as a float.
inline std::uint32_t position_word(std::int16_t v) { return ps2f::from_i32(10 * std::int32_t{v}); }

}  // namespace lists

// Every one of them is done at once.
template <class Host>
void lists_family(EventVm& vm, Host& host, std::uint32_t event, std::uint64_t block, const ScriptInstruction& ins) {
  const auto w = [&](std::size_t j) { return static_cast<std::int16_t>(ins.words[j]); };
  EventState& st = vm.state;
  switch (ins.type) {
    case 10:    // entry
    case 11: {  // entry_mc
      auto& list = ins.type == 10 ? st.entries : st.mc_entries;
      for (EntrySlot& e : list) {
        if (e.type != -1) continue;
        e = EntrySlot{w(0), w(1), w(2), w(3)};
        return;
      }
      vm.push_problem(event, static_cast<std::uint32_t>(block), kEntryFullProblem);
      return;
    }
    case 13: set_flags(st, w(0), w(1) != 0, false); return;     // add_operate
    case 14: clear_flags(st, w(0), w(1) != 0, false); return;   // del_operate
    case 164: set_flags(st, w(0), w(1) != 0, true); return;     // add_operate_sf
    case 165: clear_flags(st, w(0), w(1) != 0, true); return;   // del_operate_sf
    case 15: {  // add_target
      const TargetSlot t{w(0), w(1)};
      if (lists::holds(st.targets, t)) return;
      for (TargetSlot& s : st.targets) {
        if (s.type == -1) {
          s = t;
          break;
        }
      }
      return;
    }
    case 16:  // del_target
      for (TargetSlot& s : st.targets) {
        if (s == TargetSlot{w(0), w(1)}) {
          s = TargetSlot{};
          break;
        }
      }
      return;
    case 19: {  // add_area_code
      const AreaCodeSlot a{w(0), w(1)};
      if (lists::holds(st.area_codes, a)) return;
      for (AreaCodeSlot& s : st.area_codes) {
        if (s.code < 0) {
          s = a;
          break;
        }
      }
      return;
    }
    case 20:  // del_area_code
      for (AreaCodeSlot& s : st.area_codes) {
        if (s == AreaCodeSlot{w(0), w(1)}) s = AreaCodeSlot{};
      }
      return;
    case 119:  // clear_operate
      st.operated = 0, st.operate_now = -1;
      return;
    case 120:  // clear_area_code
      st.area_code_now = {-1, -1, -1};
      return;
    case 117:  // set_pos
      add_place(st, {lists::position_word(w(4)), lists::position_word(w(5)), lists::position_word(w(6))}, w(2),
                half_turns_to_radians(w(3)), ins.words[0], ins.words[1]);
      host.set_positions(st.positions);
      return;
    case 143: {  // marker_pos
      const auto m = host.marker(w(0));
      if (!m) {
        vm.push_problem(event, static_cast<std::uint32_t>(block), kNoMarkerProblem);
        return;
      }
      add_place(st, {m->x, m->y, m->z}, w(1), m->direction, m->floor, m->block);
      host.set_positions(st.positions);
      return;
    }
    case 116: add_point(st, w(2), ins.words[0], ins.words[1]); return;  // set_point
    case 131:  // room_point
      if (const auto p = find_point(st, w(0))) {
        host.room(static_cast<std::int16_t>(p->floor), static_cast<std::int16_t>(p->block));
        st.phase = -1;
      }
      return;
    case 73: {  // enemy_put
      const PositionSlot* p = st.position(w(1));
      host.enemy_put(w(0), p ? EnemyPlace{std::array<std::uint32_t, 4>{p->x, p->y, p->z, p->w}} : EnemyPlace{});
      return;
    }
    case 142: st.npc_registration = 16; return;  // regist_npc16
    default: return;
  }
}

}  // namespace tovel::event
