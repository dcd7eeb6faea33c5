// The item, get-item and leave menus' slots in the handler table.
#include "tovel/fieldui/menus/getitem.h"
#include "tovel/fieldui/menus/item.h"
#include "tovel/fieldui/menus/leave.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui {

// Binds the item, get-item and leave menus to their slot numbers. Slots 5 and 30 share one draw
// function, slots 84 and 85 one update; most slots set only update and leave draw as it stands,
// and the get-item reply hangs on a continuation.
void install_item_menus(MenuHandlers& h) {
  h.slot(5) = {&item_menu_update, &item_menu_draw};
  h.slot(10).update = &gate_out_update;
  h.slot(11).update = &logout_update;
  h.slot(29).update = &getitem_update;
  h.slot(30) = {&discard_menu_update, &item_menu_draw};
  h.slot(32).update = &chest_update;
  h.slot(33).update = &trap_chest_update;
  h.slot(38).update = &idol_update;
  h.slot(67).update = &reward_queue_update;
  h.slot(84).update = &help_chest_update;
  h.slot(85).update = &help_chest_update;
  h.slot(86).update = &quiet_leave_update;
  h.slot(87).update = &wait_cancel_update;
  h.at(Continuation::GetItem) = &getitem_reply;
}

}  // namespace tovel::fieldui
