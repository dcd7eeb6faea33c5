// The menu-id table: the module that owns each id's handlers and whether the id draws
// through the draw dispatch (a menu without a draw handler draws through the display
// pass's windows or the menu it is stacked on).
//
// The menus that open so far: the top menus, the drain, the scene step, the skill menu,
// the Moggle's menus, the breeder with its feeding screen and rankings, the lessons, the
// item menu, the chests, trapped chests, idols, reward queue and help chests, the
// gate-out, log-out and quiet leave, saving from the field, the two trade menus with
// their screens, the menus that examine boxes, traps, ground items, the time idol and
// foods, the Status page, the equipment menu, the party window, the talk menus, the
// merchants' menus, the buy and sell shops, the item storage, the party menus (calling,
// sending away and dismissing members), the chat menu with the party's orders and group
// tactics, the orders menus, the gate skill's screen, the present menu, the target menu,
// the key items and the discard menu, the warp gate's menus (its top menu, typed and
// random keywords, the Word List, the history and Root Towns, the tutorial), the Flag
// Race, the fountains, the option pages and the Item List; the others are not ported.
// What they still miss in play, and why:
// - No area host fills the field UI's host record, the target menu's area groups,
//   positions and gauge, or the flute's creature slots: the area values, where skills
//   may be used, a chest's and a field object's codes, value and number and the time out
//   of town reach the menus only in tests, so in play every skill is greyed. Saving needs
//   a memory card the area host installs; without one it reports no card. The drain's
//   message windows and chat lines work but no area host calls them, and the talk menus
//   read their partner's card only when the area host names the partner, so nobody
//   greets, counts a talk or makes an offer.
// - The gate skill's screen and the warp gate ask for nothing (the area rows' key-item
//   costs are not filled at set-up); the warp gate tells every story area's level by the
//   rank formula and chests in story areas draw their items at level 0 (the area rows
//   with their levels are not read yet).
// - Area skills ordered through the orders menu name only their target; skill help in the
//   status and equipment menus shows only the skill's name; a trap's message ends at the
//   skill's name (the closing words of its text are not ported).
// - The breeder's greeting and the Moggle's talks do not open (the characters' talk
//   numbers are not read yet), the Moggle's line after feeding is empty (the volume's
//   talk entries are not ported), and the breeder says no race line (nothing sets the
//   Flag Race's step word). The invitation and chat lessons draw no party window or chat
//   box yet.
// - Head, body, arm and leg pieces trade at the plain rate: their rows carry no class word.
// - The help chests open an empty help text (the help text sets are not ported). The
//   record books open without their cover animation (no cut-scene player), the enemy
//   book shows no enemy's level, skills, items or weaknesses (the battle group's enemy
//   rows do not hold them yet) and the books name no traders and no trader stock (the
//   world group's character and trader name rows and trader item list are not ported).
// - The drain never gives an item or shows a result (the battle's drain result is not
//   ported) and its gift line lacks the item's name; the murk animation draws nothing.
#include <array>

#include "tovel/fieldui/ctrl.h"

namespace tovel::fieldui {

namespace {

struct Row {
  const char* module;
  bool draws;
};

constexpr std::array<Row, kMenuIds> kRows{{
    {"ctrl", false},                // 0 top field menu
    {"ctrl", false},                // 1
    {"ctrl", false},                // 2
    {"menus/chat", true},           // 3 chat
    {"menus/skill", true},          // 4 skills
    {"menus/item", true},           // 5 items
    {"menus/keyitem", true},        // 6 key items
    {"menus/keyitem", true},        // 7 key item detail
    {"menus/status", true},         // 8 status
    {"menus/party_menus", false},   // 9 party
    {"menus/leave", false},         // 10 leaving the party
    {"menus/leave", false},         // 11 leaving, second step
    {"ctrl", false},                // 12 the option pages' top list
    {"menus/option", true},         // 13 options
    {"menus/option", true},         // 14 option page
    {"menus/option", true},         // 15
    {"menus/option", true},         // 16
    {"menus/option", false},        // 17 option step
    {"menus/option", true},         // 18 option pages as 14
    {"menus/option", true},         // 19
    {"menus/option", true},         // 20
    {"menus/talk", false},          // 21 talk step
    {"menus/merchant", false},      // 22 merchant
    {"menus/talk", false},          // 23 talk step
    {"menus/merchant", false},      // 24 merchant list (flag set)
    {"menus/merchant", false},      // 25 as 24 (flag clear)
    {"menus/merchant", false},      // 26
    {"menus/breeder", false},       // 27 the creature's breeder
    {"menus/gate", false},          // 28 the gate
    {"menus/getitem", false},       // 29 an item is got
    {"menus/getitem", true},        // 30 its list, drawn as 5
    {"menus/status", true},         // 31 status page
    {"menus/getitem", false},       // 32 get-item steps
    {"menus/getitem", false},       // 33
    {"menus/objects", false},       // 34 boxes, traps, statues
    {"menus/objects", false},       // 35
    {"menus/objects", false},       // 36
    {"menus/objects", false},       // 37
    {"menus/getitem", false},       // 38 get-item step
    {"menus/objects", false},       // 39 field object
    {"menus/fountain", false},      // 40 fountain
    {"menus/fountain", true},       // 41 fountain page
    {"menus/fountain", true},       // 42
    {"menus/objects", false},       // 43 field object
    {"menus/inu", false},           // 44 the rideable creature
    {"menus/inu", false},           // 45
    {"menus/inu", true},            // 46
    {"menus/talk", false},          // 47 talk step
    {"menus/trade", true},          // 48 trading, first side
    {"menus/trade", true},          // 49 second side, drawn as 48
    {"menus/talk", true},           // 50 talk
    {"menus/shop", true},           // 51 shop
    {"menus/shop", true},           // 52
    {"menus/record", true},         // 53 saving
    {"menus/shop", true},           // 54 shop list (flag clear)
    {"menus/shop", true},           // 55 as 54 (flag set)
    {"menus/breeder", true},        // 56 breeder page
    {"menus/gate", true},           // 57 gate page
    {"menus/gate", true},           // 58 drawn as 57
    {"menus/gate", true},           // 59 gate page
    {"menus/gate", true},           // 60
    {"menus/gate", true},           // 61
    {"menus/murk", true},           // 62 the murk screen
    {"menus/equip", true},          // 63 equipment
    {"menus/status", true},         // 64 status page
    {"menus/target", false},        // 65 choosing a target
    {"ctrl", false},                // 66 the drain
    {"menus/getitem", false},       // 67 get-item step
    {"menus/party_menus", true},    // 68 party
    {"menus/party_menus", false},   // 69
    {"menus/party_menus", false},   // 70
    {"menus/chat_member", false},   // 71 orders
    {"menus/chat_member", true},    // 72 orders: skills, drawn as 4
    {"menus/chat_member", false},   // 73 orders
    {"ctrl", false},                // 74 a fade and a scene
    {"menus/tutorial", false},      // 75 tutorials
    {"menus/tutorial", false},      // 76
    {"menus/tutorial", true},       // 77 drawn as 68
    {"menus/gate", false},          // 78 gate step
    {"menus/gate", true},           // 79 drawn as 57
    {"menus/tutorial", false},      // 80
    {"menus/tutorial", true},       // 81 drawn as 4
    {"menus/tutorial", false},      // 82
    {"menus/tutorial", true},       // 83 drawn as 3
    {"menus/getitem", false},       // 84 get-item step, twice a frame
    {"menus/getitem", false},       // 85 once a frame
    {"menus/leave", false},         // 86 leaving
    {"menus/leave", true},          // 87 drawn as 57
    {"menus/flag_race", true},      // 88 the flag race
    {"menus/breeder", true},        // 89 breeder stats
    {"menus/registry", false},      // 90 member registry
    {"menus/registry", true},       // 91
}};

}  // namespace

const char* menu_module(MenuId id) { return id < kRows.size() ? kRows[id].module : nullptr; }
bool menu_draws(MenuId id) { return id < kRows.size() && kRows[id].draws; }

}  // namespace tovel::fieldui
