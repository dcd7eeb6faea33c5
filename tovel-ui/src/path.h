#pragma once
// Building paths from point lists into a draw list: fills (convex directly, concave
// outlines cut into triangles) and strokes. A path that cannot be built adds nothing.
#include <span>
#include <vector>

#include <imgui.h>

#include "tovel/ui/geometry.h"

namespace tovel::ui {

// Triangles of a simple polygon as index triples, by ear clipping; empty when the points
// do not make one (fewer than three, a zero area, crossing edges).
std::vector<int> triangulate(std::span<const Point> points);

bool fill_polygon(ImDrawList* dl, std::span<const Point> points, ImU32 color);
bool stroke_polyline(ImDrawList* dl, std::span<const Point> points, bool closed, ImU32 color, float width);

}  // namespace tovel::ui
