#pragma once
// Shadows cast from the camera, as the world's frame and the stream scenes cast them: the
// view data laid out as a shadow light, the console matrices as the shadow set takes
// them, and the volume's Kanji alpha blend table that the shadow volumes count by.
#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "tovel/data/volume.h"
#include "tovel/desktop/layers.h"

namespace tovel::desktop {

// The view data field for field as a shadow light: its matrix the camera's, the
// projection for the light point, the screen rectangle around the origin, between the
// near and far planes.
ShadowLight view_shadow_light(const WorldViewData& data);

// A console matrix as the shadow set and the renderer take it: host floats, row after row.
std::array<float, 16> host_matrix(const ps2f::Mat4& m);

// The table as the volume's Kanji group keeps it (for the program's life), or why the
// group cannot be read.
std::expected<std::span<const std::uint64_t>, std::string> shadow_blend_table(Volume volume);

}  // namespace tovel::desktop
