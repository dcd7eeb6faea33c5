#pragma once
// Event scripts' orders to the party during cut-in scenes: walk a member to a point, a
// marker or another character, put it somewhere, turn it, take it in or out of the
// battle scene. The orders move nobody themselves: they put the member under event
// control and write the move or turn into its AI record, which the party AI and the
// member's motion carry out over the next frames; only the puts set positions at once.
//
// Party references: a value of 0 or more is a character id looked up among the five
// characters the world resolved; the orders marked "with companions" also take -1 and
// -2 for the fighting party's second and third member. Anything else, or a character
// without a slot, leaves everything as it was and answers false.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "tovel/battle/entry_cx.h"
#include "tovel/battle/party.h"
#include "tovel/battle/spawn.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::battle {

class BattleWorld;
struct PartyAi;

namespace evparty {

// The world's own markers by number (a town's), and the position of a character the
// world keeps (kinds 3 and 4: its people and objects) by kind and code.
using MarkerSource = std::function<std::optional<MarkerPlace>(std::int32_t marker)>;
using CharacterSource = std::function<std::optional<ps2f::Vec4>(std::int32_t kind, std::int32_t code)>;

// What one order sees. Marker mode 0 asks the world's marker source; 1 and 2 look in
// the area's marker table, whose relative markers count from `origin`.
struct PartyEventCx {
  Scene& scene;
  PartyAi& party_ai;
  const PartySlots& slots;
  const EntryChains& chains;
  BattleWorld& world;
  std::span<const Marker> markers;
  std::int32_t marker_mode = 0;
  ps2f::Vec4 origin{0, 0, 0, ps2f::kOne};
  MarkerSource marker_source;
  CharacterSource character_source;
  // Kind 6 for a member the scene no longer lists.
  std::vector<EntryEvent>& events;
};

// Puts the member under event control: a downed party brings it back on its feet first.
void take_control(PartyEventCx& cx, Slot slot);
// A character by kind and id: kinds 2 to 6 as `resolve_member`, others the scene's
// first slot on the side 1 << kind with that id.
std::optional<Slot> resolve(const PartyEventCx& cx, std::int32_t kind, std::int16_t id);
// Kind 2 a party character (-1, -2 and -3 the ids the fighting party keeps for its second
// and third member and the word after them), 5 and 6 a foe of chain 0 on that side with
// the id; none for the rest (the world's own characters are asked of the world).
std::optional<Slot> resolve_member(const PartyEventCx& cx, std::int32_t kind, std::int16_t id);
// The slots a reference names: -3 the fighting party's, -1 and -2 its second and third
// member, other negatives none, else the character with that id.
std::vector<Slot> member_slots(const PartyEventCx& cx, std::int16_t reference);
// The slot's position, and with an AI record its heading aimed and its facing turned at
// once to the angle (radians, kept to the 16-bit angle).
void set_place(PartyEventCx& cx, Slot slot, const ps2f::Vec4& position, std::uint32_t angle);
// The member with the character id placed after an event: at the table marker (mode 1
// or 2), the world's marker (mode 0, else where it stands), or the origin for a marker
// of 0x8000 up; mode 5 also lists it in the scene. Whether the member was found.
bool place_member(PartyEventCx& cx, std::int32_t id, std::int32_t marker, std::int32_t mode,
                  const ps2f::Vec4& origin);

// The `pc` orders, their fields in the script's order; whether each acted. Coordinates
// and distances count in tens of world units, angles in 16-bit units.
bool walk_pos(PartyEventCx& cx, std::int16_t pc, std::int16_t x, std::int16_t y, std::int16_t z, std::uint8_t run);
bool walk_dir(PartyEventCx& cx, std::int16_t pc, std::int16_t rot, std::int16_t dist);
bool walk_marker(PartyEventCx& cx, std::int16_t pc, std::int16_t marker);
bool walk_char(PartyEventCx& cx, std::int16_t pc, std::int16_t ty, std::int16_t code, std::int16_t rot,
               std::int16_t dist);
bool command(PartyEventCx& cx, std::int16_t pc, std::int16_t on);
bool put_marker(PartyEventCx& cx, std::int16_t pc, std::int16_t marker);
bool party_put_marker(PartyEventCx& cx, std::int16_t pc, std::int16_t marker);
bool party_put(PartyEventCx& cx, std::int16_t pc, std::int16_t x, std::int16_t y, std::int16_t z);
bool set_position(PartyEventCx& cx, std::int16_t pc, std::int16_t x, std::int16_t y, std::int16_t z);
bool turn(PartyEventCx& cx, std::int16_t pc, std::int16_t dirc, std::int16_t chg);
bool face(PartyEventCx& cx, std::int16_t pc, std::int16_t ty, std::int16_t code, std::int16_t chg);

}  // namespace evparty
}  // namespace tovel::battle
