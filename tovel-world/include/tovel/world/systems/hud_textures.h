#pragma once
// Pictures of the race's heads-up display, read by name from its text file: each with its
// palette and its size, so a sheet of cells knows how many cells a row holds.
#include <array>
#include <cstdint>
#include <string_view>

#include "tovel/data/archive.h"
#include "tovel/data/error.h"
#include "tovel/desktop/clut_texture.h"

namespace tovel::systems {

// The file the display's pictures are read from.
inline constexpr std::string_view kHudTextFile = "xp_text";

struct HudTexture {
  desktop::ClutTexture texture;
  // Texels.
  std::uint32_t width = 0;
};

// The four pictures of those names in kHudTextFile; the archive's or the readers' error,
// or NotFound with the first name the file does not hold.
DataResult<std::array<HudTexture, 4>> load_hud_textures(const std::array<std::string_view, 4>& names,
                                                        const Archive& assets);

}  // namespace tovel::systems
