#pragma once
// The tables riding the Moggle reads, collected once from the volume's `combat` group
// when an area with riding is set up: the rider's and the Moggle's clips, its model files
// by kind, its five angles and, from the second volume on, its search for foods, the
// dungeon and portals. Entries are the store's, copied unchanged.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/data/combat_tables.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel {
class SaveData;
}

namespace tovel::battle {

// The Moggle's search: what each kind looks for (0 foods, 1 the dungeon, 2 portals), how
// far, and its four line lists.
struct RideSeek {
  std::vector<std::int32_t> types;
  std::vector<float> ranges;
  std::vector<std::string_view> found, none, cancel, near;
};

struct RideTables {
  std::vector<std::string_view> anims, anims_pg, files;
  // None in the first volume.
  std::optional<RideSeek> seek;
  std::array<std::int16_t, 5> angles{};
  std::uint8_t volume = 0;

  // A group whose angles list has fewer than five entries stops the program.
  static RideTables from(const Combat& combat, std::uint8_t volume);
  static RideTables load(std::uint8_t volume);
};

struct Party;
struct Tables;

// The Moggle's constant record is the ride tables: `anims` its clips by motion state,
// `anims_pg` the clips whose names take the Moggle's digit, `files` its models, the
// search's four line lists its message rows, the search's types and ranges its charge
// ranges by number, and `volume` the version byte (0 the plain ride, else the full one,
// and every square root's precision).
namespace ride {

// The state's clip; empty for a negative or unlisted state.
std::string_view anim_name(const RideTables& kind, std::int16_t state);
// The number's model file; empty for a negative or unlisted number.
std::string_view model_name(const RideTables& kind, std::int32_t number);
// The state's digit clip with its eighth character the number's digit ('0' for 0, else
// the byte '0' + number + 1), read as UTF-8; empty when the state's top bit is set or
// the state is unlisted. Names of seven characters or fewer stay as they are.
std::string layer_name(const RideTables& kind, std::uint16_t state, std::int32_t number);
// The point 150.0 from the centre at the heading (radians) turned by offset `index`
// (none above 4).
ps2f::Vec4 side_point(const ps2f::Vec4& centre, const std::array<std::int16_t, 5>& offsets, std::uint32_t heading,
                      std::uint32_t index);
// How near a charge counts as arrived for Moggle `number`: 0 without a search, the first
// range for a number the search does not map, 0 for a type without a range.
std::uint32_t charge_range(const RideTables& kind, std::int32_t number);
// The line tests' lift: 125.0 for the full ride, 100.0 for the plain one.
std::uint32_t line_height(const RideTables& kind);

}  // namespace ride

// The party set-up slot of set-up `set` (1 to 4) and position `position` (0 to 2) in the
// save image: -1 for no slot, -146 for a set above 4 (a negative set, taken as unsigned,
// is one). The town's Moggle pens and the field menus ask it.
std::int32_t save_party_slot(const SaveData& save, std::uint32_t set, std::int32_t position);

// The field battle's party-call tracker, one a battle: the save's mode (1 to 3, else 0),
// the last frame's type, the countdown in frames and the transition code.
struct PartyCall {
  std::uint32_t mode = 0;
  std::uint16_t last_type = 0;
  std::int16_t countdown = 0;
  std::uint16_t transition = 0;
  friend bool operator==(const PartyCall&, const PartyCall&) = default;
};

struct PartyCallAnswer {
  bool fired = false;
  std::uint8_t mode_byte = 0;
  friend bool operator==(const PartyCallAnswer&, const PartyCallAnswer&) = default;
};

// One frame of the tracker. While active, the reserve characters' records catch up on
// their experience first; with more than one member, type 1 frames (not held) count the
// countdown down and the call fires once, on the frame that reads 20.
PartyCallAnswer party_call_step(PartyCall& call, const Tables& tables, SaveData& save, const Party& party,
                                std::int32_t active, std::int32_t type, std::uint8_t hold);

}  // namespace tovel::battle
