#pragma once
// A headless walk across the synthetic random field: the party starts at the field's
// start and walks west, 160 units a frame, across the field's edge and on; every fourth
// frame the world only draws. Each frame leaves one line of what the field drew.
#include <cstdint>
#include <string>
#include <vector>

namespace tovel::field::testing {

struct FieldWalkFrame {
  std::uint32_t x = 0, y = 0;  // the focus, as console floats
  std::uint8_t step = 0;
  std::size_t draws = 0, models = 0, items = 0, meshes = 0;
  std::uint32_t list = 0, fades = 0;  // hashes of the draw list and of the objects' fades
  std::string line(std::uint32_t n) const;
};

// The walk's frames; an empty list when the field does not build (with the reason on
// standard error).
std::vector<FieldWalkFrame> walk_field(std::uint32_t frames);

}  // namespace tovel::field::testing
