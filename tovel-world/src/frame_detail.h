#pragma once
// What the frame's step, update and drawing share: the player's records, the input's
// bytes as world combat reads them and the boss draws' colour arithmetic.
#include <array>
#include <cstdint>
#include <optional>

#include "tovel/gs/frame.h"
#include "tovel/world/world.h"

namespace tovel::world::frame_detail {

// The input record's 32 bytes as world combat reads them: the held buttons first.
std::array<std::uint8_t, 32> caller_bytes(const FrameInput& input);

// The player slot is set, inside the scene and has its follow record.
bool player_has_records(const WorldState& world);
// The player character's position, else the entry place's player point.
ps2f::Vec4 player_position(const WorldState& world);

// (100 - percent) x 2.55 in console floats, truncated and kept to 0 to 255.
std::uint8_t transparency_alpha(std::uint32_t percent);
// A boss model's colour override: none for the colour -1 or a transparency of zero.
std::optional<std::uint32_t> colour_override(std::uint32_t colour, std::uint32_t percent);
// The view projection with the screen origin (1792, 1824) taken out: what model and
// object draws and the area's frame are handed.
ps2f::Mat4 screen_matrix(const ps2f::Mat4& view_projection);
// What the effect layer and the particles are drawn with.
FxDraw effect_draw(const WorldState& world, desktop::Layers& layers);
// The screen polygon's triangles through its camera as one untextured list.
gs::GsItem polygon_gs_item(const PolygonItem& item);

}  // namespace tovel::world::frame_detail
