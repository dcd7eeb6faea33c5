#pragma once
// A headless walk across the synthetic random field: the party starts at the field's
// start and walks west, 160 units a frame, across the field's edge and on; every fourth
// frame the world only draws. Each frame leaves one line of what the field drew.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tovel/data/archive.h"

namespace tovel::desktop {
class Layers;
}

namespace tovel::field::testing {

struct FieldWalkFrame {
  std::uint32_t x = 0, y = 0;  // the focus, as console floats
  std::uint8_t step = 0;
  std::size_t draws = 0, models = 0, items = 0, meshes = 0;
  std::uint32_t list = 0, fades = 0;  // hashes of the draw list and of the objects' fades
  std::string line(std::uint32_t n) const;
};

// A frame's collector handed out to be drawn, with the archive its files come from.
using KeepFrame = std::function<void(std::uint32_t n, desktop::Layers& layers, const ArchiveRef& archive)>;

// The walk's frames; an empty list when the field does not build (with the reason on
// standard error). With `keep`, every frame is seen by a camera behind and above the
// party, and frames 1 and the last go to `keep`.
std::vector<FieldWalkFrame> walk_field(std::uint32_t frames, const KeepFrame& keep = {});

}  // namespace tovel::field::testing
