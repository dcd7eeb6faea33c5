// The zoom of a finished area map: whatever the map slot added to the frame's layers is
// scaled about the screen's top-right corner, where the map window sits.
#include <algorithm>
#include <cmath>

#include "tovel/desktop/layers.h"
#include "tovel/desktop/sprite.h"
#include "tovel/world/area.h"
#include "tovel/world/map/draw.h"

namespace tovel::map {
namespace {

constexpr float kEdge = 0.0625f;

// The larger of two coordinates (the second on a tie) pushed out by 1/16, so the scaled
// edge still covers the pixel it covered.
void widen(float& a, float& b) {
  if (a > b) a += kEdge;
  else b += kEdge;
}

std::uint16_t clip(float v) { return static_cast<std::uint16_t>(std::clamp(v, 0.0f, 4095.0f)); }

// Items in each of a layer's three lists before the slot ran.
struct Counts {
  std::size_t batches = 0, depth = 0, over = 0;
};

}  // namespace

void zoom_item(gs::GsItem& item, std::array<float, 2> centre, float factor) {
  auto* batch = std::get_if<gs::GsBatch>(&item);
  if (batch == nullptr) return;
  const auto [cx, cy] = centre;
  if (batch->prim == 0 && batch->vertices.size() == 2) {
    if (batch->texture) desktop::inset_half_texel(item);
    widen(batch->vertices[0].x, batch->vertices[1].x);
    widen(batch->vertices[0].y, batch->vertices[1].y);
  }
  for (gs::GsVertex& v : batch->vertices) {
    v.x = (v.x - cx) * factor + cx;
    v.y = (v.y - cy) * factor + cy;
  }
  auto& [x0, x1, y0, y1] = batch->scissor;
  const float fx0 = std::floor((static_cast<float>(x0) - cx) * factor + cx);
  const float fx1 = std::ceil((static_cast<float>(x1) + 1.0f - cx) * factor + cx) - 1.0f;
  const float fy0 = std::floor((static_cast<float>(y0) - cy) * factor + cy);
  const float fy1 = std::ceil((static_cast<float>(y1) + 1.0f - cy) * factor + cy) - 1.0f;
  x0 = clip(fx0);
  x1 = clip(fx1);
  y0 = clip(fy0);
  y1 = clip(fy1);
}

std::uint32_t draw_area_map(world::Area& area, world::MapFrame& frame, float zoom) {
  // 1. What every layer held before.
  std::map<std::int16_t, Counts> before;
  if (frame.layers != nullptr)
    for (const auto& [number, layer] : frame.layers->layers)
      before[number] = {layer.batches.size(), layer.depth_items.size(), layer.over.size()};
  // 2. The area's own map.
  const std::uint32_t result = area.draw_map(frame);
  // 3. What it added, zoomed; a zoom of exactly 1 touches nothing.
  if (zoom == 1.0f || frame.layers == nullptr) return result;
  constexpr std::array<float, 2> kCorner{512.0f, 0.0f};
  for (auto& [number, layer] : frame.layers->layers) {
    const auto it = before.find(number);
    const Counts skip = it != before.end() ? it->second : Counts{};
    for (std::size_t i = skip.batches; i < layer.batches.size(); ++i)
      for (gs::GsItem& item : layer.batches[i]) zoom_item(item, kCorner, zoom);
    for (std::size_t i = skip.depth; i < layer.depth_items.size(); ++i)
      zoom_item(layer.depth_items[i].second, kCorner, zoom);
    for (std::size_t i = skip.over; i < layer.over.size(); ++i)
      for (gs::GsItem& item : layer.over[i]) zoom_item(item, kCorner, zoom);
  }
  return result;
}

}  // namespace tovel::map
