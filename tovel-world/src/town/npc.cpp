/*
 * Gathers what a town's walking PCs share and answers where a character stands. TownNpcData::make
 * copies texts and stall rows from the tables, takes markers and graph from a MarkerGraphSource,
 * and finds the stall points in the town file. npc_placement then turns a character number and a
 * story column into a point, using those markers or the area's named points.
 */
#include "tovel/world/town/npc.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <utility>

#include "tovel/desktop/qrs_file.h"

namespace tovel::town {

namespace {

// A missing text leaves its slot as it was, and texts beyond N are dropped. A null list copies
// nothing, so npc_list_at can return null for a list the tables lack.
template <std::size_t N>
void copy_npc_texts(const OptTexts* from, std::array<std::string, N>& to) {
  if (from == nullptr) return;
  for (std::size_t i = 0; i < N && i < from->size(); ++i)
    if (const OptText& text = (*from)[i]) to[i] = std::string(*text);
}

const OptTexts* npc_list_at(const std::vector<OptTexts>& lists, std::size_t i) {
  return i < lists.size() ? &lists[i] : nullptr;
}

ps2f::Vec4 dummy_position(const std::array<float, 3>& p) {
  return {std::bit_cast<std::uint32_t>(p[0]), std::bit_cast<std::uint32_t>(p[1]), std::bit_cast<std::uint32_t>(p[2]),
          ps2f::kOne};
}

constexpr ps2f::Vec4 kUnitPoint{0, 0, 0, ps2f::kOne};

}  // namespace

// Slot n belongs to dummy n + 1, so DMY_merchant3 fills out[2]. A missing dummy leaves its own
// slot zeroed and does not shift the later ones.
std::array<StallPoint, TownNpcData::kStallPoints> find_stall_points(const desktop::QrsFile& town) {
  std::array<StallPoint, TownNpcData::kStallPoints> out{};
  if (town.objects.dummies.empty()) return out;
  for (std::size_t n = 0; n < out.size(); ++n) {
    const std::optional<std::int32_t> id = town.object_index(fmt::format("DMY_merchant{}", n + 1));
    if (!id) continue;
    const auto dummy = town.objects.dummies.find(*id);
    if (dummy == town.objects.dummies.end()) continue;
    out[n] = {1, dummy_position(dummy->second.position)};
  }
  return out;
}

std::expected<TownNpcData, std::string> TownNpcData::make(const World& tables, std::uint32_t volume_index,
                                                          std::uint32_t row, const MarkerGraphSource& graph,
                                                          const desktop::QrsFile& town) {
  TownNpcData data;
  copy_npc_texts(&tables.rtpc_chat, data.general_lines);
  for (std::size_t s = 0; s < kStalls; ++s) copy_npc_texts(npc_list_at(tables.rtpc_chat_shop, s), data.stall_lines[s]);
  for (std::size_t t = 0; t < kTalkTables; ++t)
    copy_npc_texts(npc_list_at(tables.rtpc_chat_mes, t), data.talk_tables[t]);
  for (std::size_t r = 0; r < kStallRows; ++r)
    for (std::size_t i = 0; i < kStallPoints; ++i)
      data.stall_rows[r][i] = static_cast<std::uint8_t>(tables.merchan_num[r][i]);
  data.announce = volume_index != 0 ? 1 : 0;

  // The marker source is a callable, so the markers can come from somewhere other than
  // navi_marker_graph.
  auto markers = graph(row);
  if (!markers) return std::unexpected(std::move(markers.error()));
  data.markers = std::move(markers->markers);
  data.highest_marker = markers->highest;
  data.graph = std::move(markers->graph);

  data.stall_points = find_stall_points(town);
  data.row = row;
  return data;
}

MarkerGraphSource navi_marker_graph(const World& tables, const desktop::QrsFile& town, std::uint8_t precision) {
  // The tables and the town file are captured by reference, so both must outlive the returned
  // callable.
  return [&tables, &town, precision](std::uint32_t row) -> std::expected<TownMarkerGraph, std::string> {
    TownMarkerGraph out;
    out.graph = chara::Navi::load(tables, row, town, precision);
    out.markers.reserve(out.graph.landmarks.size());
    for (const chara::Landmark& l : out.graph.landmarks) out.markers.push_back({l.position, kUnitPoint, l.goal_value});
    // Landmarks 1 to limit - 1 are the town's own; a town without any has no marker.
    out.highest = std::max(out.graph.limit - 1, 0);
    return out;
  };
}

std::expected<TownNpcData, std::string> TownNpcData::make(const World& tables, std::uint32_t volume_index,
                                                          std::uint32_t row, const desktop::QrsFile& town) {
  return make(tables, volume_index, row, navi_marker_graph(tables, town, static_cast<std::uint8_t>(volume_index)),
              town);
}

// A town row or stall number outside the table gives kNoStall instead of reading past it.
std::uint8_t TownNpcData::stall_marker(std::size_t i) const {
  if (row >= kStallRows || i >= kStallPoints) return kNoStall;
  return stall_rows[row][i];
}

// The byte is read as signed: 200 becomes -56 and is refused, as is 0, so valid numbers run from 1
// to highest_marker and never pass 127.
bool TownNpcData::marker_valid(std::uint8_t n) const {
  const std::int32_t signed_n = static_cast<std::int8_t>(n);
  return signed_n > 0 && signed_n <= highest_marker;
}

// An invalid number gives the origin with w at one. The size test guards the list separately,
// because highest_marker is a stored value and not the list's length.
ps2f::Vec4 TownNpcData::marker_point(std::uint8_t n) const {
  if (!marker_valid(n)) return kUnitPoint;
  if (n >= markers.size()) return {};
  return markers[n].point;
}

// The first match wins. The pointer leads into the caller's span and is good only as long as that
// is.
const AreaPoint* named_point(std::span<const AreaPoint> area, std::string_view name) {
  for (const AreaPoint& p : area)
    if (p.name == name) return &p;
  return nullptr;
}

// An empty result means the character stands nowhere: the number is below kFirst, it has no table
// entry, the column is past its items, or its named point is missing.
NpcPlacement npc_placement(const PlacementTable& table, const TownNpcData& data, std::span<const AreaPoint> area,
                           std::uint16_t npc, std::uint16_t column) {
  if (npc < PlacementTable::kFirst) return {};
  const std::size_t slot = npc - PlacementTable::kFirst;
  if (slot >= table.entries.size() || !table.entries[slot]) return {};
  const std::vector<PlacementItem>& items = *table.entries[slot];
  if (column >= items.size()) return {};
  const PlacementItem& item = items[column];

  NpcPlacement out{1, {}, kUnitPoint, item.marker, item.facing, item.flags, column};
  // Columns 0 to 4 treat the marker as a number among the town's markers; from column 5 on it
  // indexes the table's names, which are looked up in the area.
  if (column <= 4) {
    out.point = data.marker_point(item.marker);
    return out;
  }
  if (item.marker >= 128 || item.marker >= table.names.size()) return {};
  const AreaPoint* named = named_point(area, table.names[item.marker]);
  if (named == nullptr) return {};
  out.point = named->point;
  // Only names 0 to 2 pass on their second vector; the others keep the unit point set above.
  if (item.marker < 3) out.second = named->second;
  return out;
}

}  // namespace tovel::town
