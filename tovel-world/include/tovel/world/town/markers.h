#pragma once
// What a town's load keeps of its markers: the marker reader's list in compact form, with
// the reader's highest usable marker, and the eight points of the volume's first eight
// town marker names where the town's model file places them.
#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/data/qrs_objects.h"
#include "tovel/world/town/npc.h"

namespace tovel::town {

// A marker as the town keeps it: its point (f32 lanes) and its value.
struct CompactMarker {
  ps2f::Vec4 point;
  std::int32_t value = 0;
  friend bool operator==(const CompactMarker&, const CompactMarker&) = default;
};
struct TownMarkerPoints {
  std::vector<CompactMarker> markers;
  std::int32_t highest = 0;
  std::array<ps2f::Vec4, 8> points{};
};

// None when the reader failed. Each of the first eight names is looked up in the model
// file; with a position map, a name whose object the map holds gives that object's point
// (w 1.0); any other point stays (0, 0, 0, 1.0).
std::optional<TownMarkerPoints> town_markers(const std::expected<TownMarkerGraph, std::string>& read,
                                             std::span<const std::string_view> names, const desktop::QrsFile& town,
                                             const std::map<std::int32_t, qrs::DummyPoint>* positions);

}  // namespace tovel::town
