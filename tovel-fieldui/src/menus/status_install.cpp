// The status, equipment and party-window menus' slots in the handler table.
#include "tovel/fieldui/menus/equip.h"
#include "tovel/fieldui/menus/item.h"
#include "tovel/fieldui/menus/status.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui {

void install_status_menus(MenuHandlers& h) {
  h.slot(8) = {&status_update, &status_draw};
  h.slot(31) = {&member_items_update, &member_items_draw};
  h.slot(63) = {&equip_update, &equip_draw};
  h.slot(64) = {&item_detail_update, &item_detail_draw};
  h.slot(68).draw = &party_window_draw;
  h.slot(77).draw = &party_window_draw;
}

}  // namespace tovel::fieldui
