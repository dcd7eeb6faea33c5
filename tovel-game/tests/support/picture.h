#pragma once
// PNG pictures the game wrote, decoded with libpng for the tests to look at.
#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace tovel::test {

struct Picture {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  std::array<std::uint8_t, 3> at(std::uint32_t x, std::uint32_t y) const {
    const std::size_t i = (std::size_t(y) * width + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
  }
};

// An empty picture when the file is missing or does not decode.
Picture read_png(const std::filesystem::path& path);

}  // namespace tovel::test
