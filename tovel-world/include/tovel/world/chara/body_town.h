#pragma once
// The towns' standing people: the town-PC tables of a volume's world group copied into
// one record, the weapons such a person holds, and the standing cast of one town built
// from its rows of the people table, each body file loaded once.
#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/data/volume.h"
#include "tovel/world/npc.h"

namespace tovel {
struct World;
struct qrNpcTable;
class Archive;
}

namespace tovel::chara {

struct Prop;

struct TownPcTables {
  // Body files by body type, then the weapons of people-table rows 30 to 127, 159 on and
  // (from the second volume) 180 on; a missing entry is an empty name.
  std::vector<std::string> rtpc_qrs_names, rtpc_weapon_names, tvpc_weapon_names, sign_weapon_names;
  std::vector<std::optional<std::vector<std::array<std::int8_t, 4>>>> search_marks;
  std::vector<std::string> search_dummies;
  std::vector<std::int16_t> walk_extra_rows;
  // The volume index is not 0.
  bool from_volume_2 = false;

  static TownPcTables make(Volume volume);
  static TownPcTables make(const World& group, std::uint8_t volume_index);
};

struct WeaponModel {
  std::string file, node, object;
  friend bool operator==(const WeaponModel&, const WeaponModel&) = default;
};

// The weapons a person of body type `body_type` on people-table row `row` holds.
std::vector<WeaponModel> weapon_models(const TownPcTables& tables, std::int32_t body_type, std::int32_t row);

// Which town's standing cast, and whether the town's extra row (175 + town, never on the
// first volume) joins it.
struct TownSelection {
  std::int32_t town = 0;
  bool extra_row = false;
};

// What the standing-person builder needs besides the row and its body.
struct TownCastContext {
  world::DummyLookup dummies;
  std::vector<world::NamedPlacement>& placements;
  world::MerchantSite site;
};

// A prop of a body file (file name, object name), or the loader's error.
using PropSource = std::function<std::expected<Prop, std::string>(std::string_view file, std::string_view object)>;

// The town's standing people in row order; the first failure ends the call and nothing
// made so far is kept. A town outside 0 to 4 fails with "town {}" before anything loads.
world::Made<std::vector<world::NpcWalker>> load_town_cast_bodies(const PropSource& files,
                                                                 std::span<const qrNpcTable> rows,
                                                                 std::uint8_t volume_index, TownCastContext& context,
                                                                 const TownSelection& selection);
// The same over the volume's people table and its archive.
world::Made<std::vector<world::NpcWalker>> load_town_cast_bodies(const Archive& files, Volume volume,
                                                                 TownCastContext& context,
                                                                 const TownSelection& selection);

}  // namespace tovel::chara
