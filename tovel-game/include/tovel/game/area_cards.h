#pragma once
// The character cards the field UI shows: the party, the character in focus and the last
// talker. The field UI draws them; the area builds them from the world every frame,
// since only the world knows the characters.
#include <cstdint>
#include <optional>
#include <vector>

#include "tovel/fieldui/frame.h"

namespace tovel {
class SaveData;
}
namespace tovel::world {
class CharRef;
class WorldState;
}  // namespace tovel::world
namespace tovel::fieldui {
struct WorldMenuRequest;
}

namespace tovel {

struct AreaScene;

// The field UI's frame input of the area's frame: the place, the party's cards, the area
// record's kind, whether skills may be used, the battle and break-off flags and the area
// skills' groups of cards.
fieldui::HostInput field_ui_input(const AreaScene& scene);

// The world's menu orders of the frame, taken out of its host requests: a talk target's
// menu (kinds 0 to 4), a townsperson's talk or service (5, 6), a menu the player's pad
// opened (9) and the end of a lock (10). Camera shots, cast outputs and blocked targets
// stay in the list for their own readers.
std::vector<fieldui::WorldMenuRequest> take_menu_orders(world::WorldState& world);

// A name id's name: a non-zero id is that entry of the world's text list (empty past
// it), 0 the player character's name from the save image.
fieldui::Bytes card_name(const world::WorldState& world, const SaveData& save, std::uint32_t name_id);

// The card of battle-scene slot `slot`; none past the slot list. A named record (its
// low three flag bits set) gives code 1 with its id and the name by `card_name`; any
// other gives code 2 with the slot and the record's own name bytes, or none. The card
// carries the record's flags, the slot's state as its first condition word, where the
// slot stands, its HP and SP, its dominant element (-1 below record kind 32) and the
// action it carries out.
std::optional<fieldui::CharaView> build_slot_card(const world::WorldState& world, std::uint64_t slot);
// The card of a reference: its slot's card when the world resolves it to one; the ride
// (code 3, id 0, where it shows on the picture) while the companion is present; none
// for the rest.
std::optional<fieldui::CharaView> build_ref_card(world::WorldState& world, const world::CharRef& ref);

// The running action of the player's battle slot, 0 without one.
std::int32_t player_action(const world::WorldState& world);

// The party's three cards (a negative party word or one naming no slot gives none), the
// focus and talker cards, and the player's running action beside them.
void fill_cards(world::WorldState& world, fieldui::HostInput& input);
// The cards of the scene's listed characters (party, foes, the rest, in list order),
// grouped as an area skill reaches around its target: party members (flags 0x6), foes
// (0xE0), everyone else.
void fill_area_groups(const world::WorldState& world, fieldui::HostInput& input);

}  // namespace tovel
