#pragma once
// The lens flare (kind 6): six elements strung along a line from a light source of the
// area's scene through the view, shown while the source lies ahead of the camera. In a
// field the source can be one marker per weather index, hidden in bad weather, at night
// and on the digital ground.
#include <cstdint>
#include <string>

#include "tovel/world/systems/mod.h"

namespace tovel::systems {

// The kind-6 descriptor. Variant 0 names one marker of the scene; any other variant names
// a marker per weather index, "DMY_{marker}_{weather + 1}point", for the first `markers`
// indexes. The source mode: 0 a point of the world, 1 always in view, 2 a point that
// travels with the view.
struct FlareParams {
  std::uint8_t variant = 0;
  std::uint32_t markers = 0;
  std::string marker;
  std::string effect_file;
  std::uint8_t source_mode = 0;
};

// Fails with "{file}: {object}" for the first element the effect file lacks (checked from
// the second to the sixth, then the first), or with the name of a marker the scene lacks;
// the per-weather variant outside a field is "a field's lens flare".
Built<LensFlare> flare_build(const FlareParams& params, const BuildContext& c);
// A step of a shown flare: whether the source is ahead, and then the six element points,
// each appended as a draw command of code 8.
void flare_update(LensFlare& s, std::uint8_t operation, FrameContext& frame);

}  // namespace tovel::systems
