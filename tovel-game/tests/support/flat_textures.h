#pragma once
// A shorthand over the data library's QRS builder for the game's tests: files of
// flat-coloured textures.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "qrs_builder.h"

namespace tovel::test {

struct QrsTexture {
  std::string name;
  std::uint8_t log2_width = 4, log2_height = 4;
  QrsColour colour{0x80, 0x80, 0x80, 0x80};  // R, G, B, GS alpha
};

// One PSMT8 texture per entry, every pixel palette entry 0 of its own one-colour palette.
// Texture k has the object id 2k and its palette 2k + 1.
std::vector<std::uint8_t> qrs_texture_file(std::string_view file_name, const std::vector<QrsTexture>& textures,
                                           std::uint16_t version = 0x92);

// The game font file "xasc00": one 8 x 8 texture of palette index 1, whose palette is
// `ink` at every index but the clear first.
std::vector<std::uint8_t> game_font_file(QrsColour ink);

}  // namespace tovel::test
