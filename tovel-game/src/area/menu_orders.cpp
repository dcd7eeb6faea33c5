// The world's menu orders: what the talk lookup decided a press or a target asks of the
// field UI, handed over in the field UI's own request records.
#include <algorithm>

#include "tovel/fieldui/state.h"
#include "tovel/game/area_cards.h"
#include "tovel/world/talk_host.h"
#include "tovel/world/world.h"

namespace tovel {

namespace {

bool is_menu_order(const world::HostRequest& r) {
  if (r.camera || r.cast) return false;
  return r.kind <= world::talk_request::kNpcService || r.kind == world::talk_request::kFieldMenu ||
         r.kind == world::talk_request::kPromptGone;
}

// A townsperson's talk carries the id in the upper half of its first word; a service
// carries its entry, the row of the five services, in the second.
fieldui::WorldMenuRequest menu_order(const world::HostRequest& r) {
  fieldui::WorldMenuRequest m;
  m.kind = r.kind;
  m.menu_or_arg = r.kind == world::talk_request::kNpcService ? static_cast<std::uint16_t>(r.second) : r.half;
  m.first_id = static_cast<std::int32_t>(r.word);
  m.second_id = static_cast<std::int32_t>(static_cast<std::uint32_t>(r.first >> 32));
  m.menu = static_cast<std::uint16_t>(r.second);
  return m;
}

}  // namespace

std::vector<fieldui::WorldMenuRequest> take_menu_orders(world::WorldState& world) {
  std::vector<fieldui::WorldMenuRequest> orders;
  for (const world::HostRequest& r : world.host_requests)
    if (is_menu_order(r)) orders.push_back(menu_order(r));
  std::erase_if(world.host_requests, is_menu_order);
  return orders;
}

}  // namespace tovel
