#pragma once
// The instructions that ask the host for a change the machine does not follow: another
// scene, area or room, fades, noise, sound, the menu ban, held and transparent characters,
// party members and battle readiness. Each is done at once; the ones that leave the scene,
// the room or the mode stop the machine until the scene begins a new pass.
#include <cstdint>

#include "tovel/event/host.h"
#include "tovel/event/vm/vm.h"
#include "tovel/event/vm/work.h"

namespace tovel::event {
namespace scene {

inline constexpr std::size_t kLastTown = 33830;
inline constexpr std::int16_t kBattleReadyOperate = 14;

}  // namespace scene

template <class Host>
void scene_family(EventVm& vm, Host& host, const ScriptInstruction& ins) {
  const auto w = [&](std::size_t j) { return static_cast<std::int16_t>(ins.words[j]); };
  const std::uint8_t volume = vm.scripts ? vm.scripts->volume() : 0;
  EventState& st = vm.state;
  switch (ins.type) {
    case 12: host.remove(w(0), w(1)); return;
    case 17: host.menu_ban(true); return;   // menu_ban
    case 18: host.menu_ban(false); return;  // menu_clear
    case 74: host.affect(w(0), w(1), w(2), true); return;
    case 75: host.affect(w(0), w(1), w(2), false); return;
    case 76: host.party_add(w(0)); return;
    case 77: host.party_remove(w(0)); return;
    case 97: host.noise(1); return;  // noise1
    case 96: host.noise(2); return;  // noise2
    case 98: host.noise(3); return;  // noise3
    case 99: host.noise(w(0) >= 1 && w(0) <= 3 ? w(0) + 2 : 0); return;
    case 100:  // scene
      host.change_scene(w(0), w(1), w(2), w(3), w(4), w(5));
      st.phase = -1;
      return;
    case 101:  // mode
      if (volume == 0 && w(0) == 5) {
        host.change_request(5, 8);
        host.change_area(0, host.save.i8_at(scene::kLastTown));
      } else {
        host.change_request(w(0), 7);
      }
      st.phase = -1;
      return;
    case 113: host.set_frame_rate(w(0)); return;
    case 118: host.area(w(0)); return;
    case 121: host.map_on(); return;
    case 127:
      host.prev_room();
      st.phase = -1;
      return;
    case 130:
      host.room(w(0), w(1));
      st.phase = -1;
      return;
    case 132: host.hold(HoldTarget{std::pair{w(0), w(1)}}); return;
    case 133: host.hold(HoldTarget{}); return;  // hold_end
    case 144: host.fade(w(0), w(1), false, volume != 0); return;
    case 145: host.fade(w(0), w(1), true, volume != 0); return;  // fade_more
    case 150: host.condition_effect(true); return;
    case 151: host.condition_effect(false); return;
    case 153: host.target_forbid(w(0) != 0); return;
    case 159: host.sound(w(0), w(1), w(2), w(3)); return;
    case 160: host.trans(w(0), w(1), false); return;
    case 161: host.trans(w(0), w(1), true); return;
    case 162:
      host.battle_ready();
      set_flags(st, scene::kBattleReadyOperate, false, false);
      return;
    default: return;
  }
}

}  // namespace tovel::event
