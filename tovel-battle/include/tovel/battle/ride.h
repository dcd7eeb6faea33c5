#pragma once
// The tables riding the Moggle reads, collected once from the volume's `combat` group
// when an area with riding is set up: the rider's and the Moggle's clips, its model files
// by kind, its five angles and, from the second volume on, its search for foods, the
// dungeon and portals. Entries are the store's, copied unchanged.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "tovel/data/combat_tables.h"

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

// The party set-up slot of set-up `set` (1 to 4) and position `position` (0 to 2) in the
// save image: -1 for no slot, -146 for a set above 4 (a negative set, taken as unsigned,
// is one). The town's Moggle pens and the field menus ask it.
std::int32_t save_party_slot(const SaveData& save, std::uint32_t set, std::int32_t position);

}  // namespace tovel::battle
