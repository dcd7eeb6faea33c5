#pragma once
// The HUD scale applied to what the area's overlay pass has just drawn: the items
// pushed since the layer counts were taken are moved about the screen's centre line and
// scaled down from its top.
#include <cstdint>
#include <utility>
#include <vector>

namespace tovel::desktop {
class Layers;
}

namespace tovel::world {

// Layers::batch_counts() as taken before the pass.
using LayerCounts = std::vector<std::pair<std::int16_t, std::uint64_t>>;

// For every layer, the batches past its count (all of them for a layer the counts do
// not name): each drawn list of vertices becomes x' = (x - 512) * scale + 512,
// y' = y * scale. A two-vertex sprite, a rectangle by its corners, is first trimmed half
// a unit in from each end of a side longer than one unit when textured, so the scaled
// picture does not sample its neighbours, then its larger corner is pushed out by 1/16,
// so the scaled edge still covers the pixel it did.
void scale_new_layer_items(desktop::Layers& layers, const LayerCounts& counts, float scale);

}  // namespace tovel::world
