#pragma once
// The world's own steps that the frame calls but that are built beside it: the talk
// lookup, the area entry step and the frame snapshot. Each is reached through one
// function here, so the frame's order stays in one place while they grow.
#include <cstdint>
#include <optional>

#include "tovel/gs/frame.h"
#include "tovel/world/world.h"

namespace tovel::world::frame_seam {

void talk_lookup(WorldState& world, std::uint32_t buttons, std::uint8_t cycle, Cast& cast);
void area_entry_step(WorldState& world, const FrameInput& input, Cast& cast);
FxSnapshotPart effect_snapshot(const WorldState& world);

}  // namespace tovel::world::frame_seam

namespace tovel::world::frame_detail {

// The player slot is set, inside the scene and has its follow record.
bool player_has_records(const WorldState& world);
// The player character's position, else the entry place's player point.
ps2f::Vec4 player_position(const WorldState& world);

// (100 - percent) x 2.55 in console floats, truncated and kept to 0 to 255.
std::uint8_t transparency_alpha(std::uint32_t percent);
// A boss model's colour override: none for the colour -1 or a transparency of zero.
std::optional<std::uint32_t> colour_override(std::uint32_t colour, std::uint32_t percent);
// The screen polygon's triangles through its camera as one untextured list.
gs::GsItem polygon_gs_item(const PolygonItem& item);

}  // namespace tovel::world::frame_detail
