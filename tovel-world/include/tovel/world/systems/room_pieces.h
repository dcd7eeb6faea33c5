#pragma once
// The dungeon room's furnishings among the ambient systems: the pieces (kind 24: statues,
// flowers and posed set pieces), the sparks over magma (kind 22) and the room lights
// (kind 23). All three find their places by matching the room object's node names.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "tovel/world/systems/items.h"
#include "tovel/world/systems/mod.h"

namespace tovel::systems {

// ---- Node matching --------------------------------------------------------------------

// A pattern ending in "*" matches every name at least as long that begins with the text
// before it; any other pattern only the identical name.
bool node_name_matches(std::string_view pattern, std::string_view name);
// Copies of the room's nodes whose names match, in node order; a node whose name index is
// 0 or past the name table of the file it was posed from is skipped.
std::vector<area::ObjectNode> match_nodes(const DungeonModelSet& set, const area::PosedObject& room,
                                          std::string_view pattern);

// ---- Pieces (kind 24) -----------------------------------------------------------------

// The dungeon types' descriptors 1 to 7; none for any other number.
const PiecesDesc* pieces_descriptor(std::uint32_t number);
Pieces pieces_build(const PiecesDesc* descriptor, std::shared_ptr<const DungeonModelSet> dungeon);
// Phase 0 clears, 4 places the statues and the first pass, 5 the second pass.
void pieces_room_link(Pieces& pieces, std::uint8_t phase, RoomEventContext& room, Rng& rng);
void pieces_update(Pieces& pieces, std::uint8_t operation, FrameContext& frame);
std::optional<DrawEntry> pieces_item(const DrawCommand& command, const Pieces& pieces);
// The placed hit meshes of item `item`'s part or node `part`, tagged 0x10, 0x20 or 0x30
// with the entry's index.
std::vector<hit::HitMesh> pieces_hits(const Pieces& pieces, std::uint64_t item, std::uint64_t part);

// ---- Sparks (kind 22) -----------------------------------------------------------------

// The dungeon types' descriptors 1 to 3; none for any other number.
const SparksDesc* sparks_descriptor(std::uint32_t number);
Sparks sparks_build(const SparksDesc* descriptor, std::shared_ptr<const DungeonModelSet> dungeon);
// Phase 0 empties the sparks, phase 2 puts one on each magma node of the room.
void sparks_room_link(Sparks& sparks, std::uint8_t phase, const RoomEventContext& room, Rng& rng);
void sparks_update(Sparks& sparks, std::uint8_t operation, FrameContext& frame);
std::optional<DrawEntry> sparks_item(const DrawCommand& command, const Sparks& sparks);

// ---- Room lights (kind 23) ------------------------------------------------------------

inline constexpr std::size_t kMaxFlames = 32;
// The dungeon types' descriptors 1 to 4; none for any other number.
const RoomLightsDesc* room_lights_descriptor(std::uint32_t number);
RoomLights room_lights_build(const RoomLightsDesc* descriptor, std::shared_ptr<const DungeonModelSet> dungeon);
// Phase 0 empties the flames (the dungeon clears its lights), phase 3 places them and
// their lights.
void room_lights_room_link(RoomLights& lights, std::uint8_t phase, RoomEventContext& room, Rng& rng);
void room_lights_update(RoomLights& lights, std::uint8_t operation, FrameContext& frame);
std::optional<DrawEntry> room_lights_item(const DrawCommand& command, const RoomLights& lights);

}  // namespace tovel::systems
