// The status, equipment and party-window menus' slots in the handler table.
#include "tovel/fieldui/menus/equip.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui {

void install_status_menus(MenuHandlers& h) { h.slot(63) = {&equip_update, &equip_draw}; }

}  // namespace tovel::fieldui
