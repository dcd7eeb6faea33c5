#pragma once
// QRS texture files for tests: one flat-coloured PSMT8 texture per entry, each with its
// palette, named TEX_ and CLT_ in the name table.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tovel::test {

struct QrsTexture {
  std::string name;
  std::uint8_t log2_width = 4, log2_height = 4;
  std::array<std::uint8_t, 4> colour{0x80, 0x80, 0x80, 0x80};  // R, G, B, GS alpha
};

// Texture k has the object id 2k and its palette 2k + 1.
std::vector<std::uint8_t> qrs_texture_file(std::string_view file_name, const std::vector<QrsTexture>& textures,
                                           std::uint16_t version = 0x92);

}  // namespace tovel::test
