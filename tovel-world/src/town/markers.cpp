// A town's markers in compact form and its eight named points.
#include "tovel/world/town/markers.h"

#include <algorithm>
#include <bit>

#include "tovel/desktop/qrs_file.h"

namespace tovel::town {

std::optional<TownMarkerPoints> town_markers(const std::expected<TownMarkerGraph, std::string>& read,
                                             std::span<const std::string_view> names, const desktop::QrsFile& town,
                                             const std::map<std::int32_t, qrs::DummyPoint>* positions) {
  // 1. The reader's list, or nothing.
  if (!read) return std::nullopt;
  // 2. Each marker's point and value; its second vector is left behind.
  TownMarkerPoints out;
  out.markers.reserve(read->markers.size());
  for (const TownMarker& m : read->markers) out.markers.push_back({m.point, m.value});
  out.highest = read->highest;
  // 3. The eight named points, where the position map places their objects.
  out.points.fill(ps2f::Vec4{0, 0, 0, ps2f::kOne});
  const std::size_t n = std::min<std::size_t>(names.size(), out.points.size());
  for (std::size_t i = 0; i < n; ++i) {
    const std::optional<std::int32_t> object = town.object_index(names[i]);
    if (!object || !positions) continue;
    const auto at = positions->find(*object);
    if (at == positions->end()) continue;
    const std::array<float, 3>& p = at->second.position;
    out.points[i] = {std::bit_cast<std::uint32_t>(p[0]), std::bit_cast<std::uint32_t>(p[1]),
                     std::bit_cast<std::uint32_t>(p[2]), ps2f::kOne};
  }
  return out;
}

}  // namespace tovel::town
