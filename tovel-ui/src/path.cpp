/*
 * Turns point lists into Dear ImGui geometry. Fills and strokes check their input before touching
 * the draw list, so a false result means nothing was added. A fill whose corners all turn the same
 * way goes to ImGui in one call; otherwise triangulate() cuts it up and the triangles are written
 * as raw vertices. The sign of the area gives the winding that both routes depend on.
 */
#include "path.h"

#include <algorithm>
#include <cmath>

namespace tovel::ui {
namespace {

// Positive when b lies counter-clockwise of a as seen from o, with y pointing up; zero when the
// three are in line.
double cross(Point o, Point a, Point b) {
  return double(a.x - o.x) * double(b.y - o.y) - double(a.y - o.y) * double(b.x - o.x);
}

bool finite(std::span<const Point> pts) {
  for (Point p : pts)
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  return true;
}

// Shoelace sum, positive for counter-clockwise with y up, which is clockwise on screen. The square
// (0,0), (1,0), (1,1), (0,1) sums to 2 and gives 1.
double signed_area(std::span<const Point> pts) {
  double a = 0;
  for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++)
    a += double(pts[j].x) * pts[i].y - double(pts[i].x) * pts[j].y;
  return a / 2;
}

bool convex(std::span<const Point> pts) {
  int sign = 0;
  std::size_t n = pts.size();
  for (std::size_t i = 0; i < n; ++i) {
    double c = cross(pts[i], pts[(i + 1) % n], pts[(i + 2) % n]);
    if (c == 0) continue;
    int s = c > 0 ? 1 : -1;
    if (sign && s != sign) return false;
    sign = s;
  }
  return sign != 0;
}

// Works for either winding. A point on an edge counts as inside, so a corner that touches a
// candidate ear blocks it.
bool inside_triangle(Point p, Point a, Point b, Point c) {
  double d1 = cross(a, b, p), d2 = cross(b, c, p), d3 = cross(c, a, p);
  bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
  return !(neg && pos);
}

}  // namespace

std::vector<int> triangulate(std::span<const Point> pts) {
  std::vector<int> out;
  if (pts.size() < 3 || !finite(pts)) return out;
  double area = signed_area(pts);
  if (area == 0) return out;
  std::vector<int> ring(pts.size());
  // Only the order of indices is flipped: four points with a negative area start as 3, 2, 1, 0.
  for (std::size_t i = 0; i < pts.size(); ++i) ring[i] = static_cast<int>(area > 0 ? i : pts.size() - 1 - i);
  // With the ring counter-clockwise in maths terms, an ear is a convex corner with no
  // other corner inside its triangle. A ring that runs out of ears crosses itself.
  std::size_t guard = 0;
  while (ring.size() > 3) {
    bool cut = false;
    for (std::size_t i = 0; i < ring.size(); ++i) {
      int a = ring[(i + ring.size() - 1) % ring.size()], b = ring[i], c = ring[(i + 1) % ring.size()];
      if (cross(pts[a], pts[b], pts[c]) <= 0) continue;
      bool empty = true;
      for (int k : ring) {
        if (k == a || k == b || k == c) continue;
        if (inside_triangle(pts[k], pts[a], pts[b], pts[c])) { empty = false; break; }
      }
      if (!empty) continue;
      out.insert(out.end(), {a, b, c});
      ring.erase(ring.begin() + static_cast<long>(i));
      cut = true;
      break;
    }
    // The empty result drops triangles already cut, so callers get all or nothing.
    if (!cut || ++guard > pts.size() * pts.size()) return {};
  }
  out.insert(out.end(), {ring[0], ring[1], ring[2]});
  return out;
}

bool fill_polygon(ImDrawList* dl, std::span<const Point> pts, ImU32 color) {
  if (pts.size() < 3 || !finite(pts) || signed_area(pts) == 0) return false;
  std::vector<ImVec2> v(pts.size());
  for (std::size_t i = 0; i < pts.size(); ++i) v[i] = {pts[i].x, pts[i].y};
  if (convex(pts)) {
    // Dear ImGui's anti-aliased fill wants the points clockwise on screen.
    if (signed_area(pts) < 0) std::reverse(v.begin(), v.end());
    dl->AddConvexPolyFilled(v.data(), static_cast<int>(v.size()), color);
    return true;
  }
  std::vector<int> tris = triangulate(pts);
  if (tris.empty()) return false;
  // Triangles share no vertices, so both counts are equal: five corners make three triangles, nine
  // of each.
  dl->PrimReserve(static_cast<int>(tris.size()), static_cast<int>(tris.size()));
  ImVec2 uv = ImGui::GetFontTexUvWhitePixel();
  for (int idx : tris) {
    // The index goes first, because PrimWriteVtx moves _VtxCurrentIdx on.
    dl->PrimWriteIdx(static_cast<ImDrawIdx>(dl->_VtxCurrentIdx));
    dl->PrimWriteVtx(v[idx], uv, color);
  }
  return true;
}

bool stroke_polyline(ImDrawList* dl, std::span<const Point> pts, bool closed, ImU32 color, float width) {
  if (pts.size() < 2 || !finite(pts) || !(width > 0) || !std::isfinite(width)) return false;
  std::vector<ImVec2> v(pts.size());
  for (std::size_t i = 0; i < pts.size(); ++i) v[i] = {pts[i].x, pts[i].y};
  dl->AddPolyline(v.data(), static_cast<int>(v.size()), color, closed ? ImDrawFlags_Closed : 0, width);
  return true;
}

}  // namespace tovel::ui
