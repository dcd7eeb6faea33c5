#pragma once
// What a town's wandering people share (their speech lines, the stall rows, the town's
// markers and route graph, the five stall points of the town model and the counters they
// keep between them), and where an event-controlled townsperson stands for the story's
// current column.
#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/data/ps2f.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/data/world_tables.h"
#include "tovel/world/chara/navi.h"

namespace tovel::desktop {
class QrsFile;
}

namespace tovel::town {

struct TownMarker {
  ps2f::Vec4 point;
  ps2f::Vec4 second;
  std::int32_t value = 0;
};

// A town's markers for one row and its route graph.
struct TownMarkerGraph {
  std::vector<TownMarker> markers;
  // Marker n is used only when 0 < n <= highest, n read as a signed byte.
  std::int32_t highest = 0;
  chara::Navi graph;
};

// Gives the marker set and route graph of a row, or the sentence of its failure.
using MarkerGraphSource = std::function<std::expected<TownMarkerGraph, std::string>(std::uint32_t row)>;

// The markers and graph of a row from the volume's route tables and the town model's
// marker dummies; a marker's second vector is {0, 0, 0, 1.0} and its word the landmark's
// goal value.
MarkerGraphSource navi_marker_graph(const World& tables, const desktop::QrsFile& town, std::uint8_t precision);

struct StallPoint {
  std::int32_t found = 0;
  ps2f::Vec4 point{0, 0, 0, ps2f::kOne};
};

struct TownNpcData {
  static constexpr std::size_t kStalls = 6, kStallPoints = 5, kStallRows = 5, kTalkTables = 4, kTalkLines = 13;
  static constexpr std::uint8_t kNoStall = 255;

  std::array<std::string, 4> general_lines;
  std::array<std::array<std::string, 4>, kStalls> stall_lines;
  std::array<std::array<std::string, kTalkLines>, kTalkTables> talk_tables;
  std::array<std::array<std::uint8_t, kStallPoints>, kStallRows> stall_rows{};
  std::uint8_t announce = 0;

  std::vector<TownMarker> markers;
  std::int32_t highest_marker = 0;
  chara::Navi graph;

  std::uint64_t talk_table = 0;
  std::array<StallPoint, kStallPoints> stall_points{};
  std::int32_t reserved = 0;
  std::uint32_t row = 0;
  std::int32_t active_count = 0, talk_line = 0;
  std::array<std::int32_t, 3> talk_frames{};
  std::int32_t reserved_after = 0;
  std::uint8_t speech_off = 0, stall_talk_off = 0, race_running = 0;

  // What building the walking PCs reads and keeps: the column of the placement table
  // (0 to 4), the packed word of kind K at K * 5 + column (byte 0 the first candidate
  // marker, byte 1 0xFF for a PC standing at a stall, then its talk slot and phase), the
  // clip-name lists, the PCs made so far (their body ids count from 256) and the flag
  // byte the kind byte is cut from.
  static constexpr std::size_t kKinds = 16, kTowns = 5;
  std::uint32_t town_index = 0;
  std::array<std::uint32_t, kKinds * kTowns> placement{};
  std::vector<std::vector<std::string>> name_lists;
  std::uint32_t pc_counter = 0;
  std::uint8_t flag_byte = 0;

  // The tables of the volume's world group, the row's markers and graph (their failure is
  // answered as it is) and the stall points "DMY_merchant1" to "DMY_merchant5" of the town.
  static std::expected<TownNpcData, std::string> make(const World& tables, std::uint32_t volume_index,
                                                      std::uint32_t row, const MarkerGraphSource& graph,
                                                      const desktop::QrsFile& town);

  // The same over the town's route planner (`Navi::load` of the row): marker n is
  // landmark n, the highest marker the last of the town's own landmarks.
  static std::expected<TownNpcData, std::string> make(const World& tables, std::uint32_t volume_index,
                                                      std::uint32_t row, const desktop::QrsFile& town);

  // Stall marker i (0..4) of the current row; 255 on a row above 4.
  std::uint8_t stall_marker(std::size_t i) const;
  // Whether 0 < n <= the highest marker number, n read as a signed byte.
  bool marker_valid(std::uint8_t n) const;
  // The point of a valid marker; {0, 0, 0, 0} past the list, {0, 0, 0, 1.0} when invalid.
  ps2f::Vec4 marker_point(std::uint8_t n) const;
};

// The five stall points of a town model; all not found for a model without dummies.
std::array<StallPoint, TownNpcData::kStallPoints> find_stall_points(const desktop::QrsFile& town);

struct PlacementItem {
  std::uint8_t marker = 0;
  std::int16_t facing = 0;
  std::uint8_t flags = 0;
};

// For each NPC number from 159 on, its items one per progress column (absent where the
// NPC has none), and the named points columns 5 on refer to.
struct PlacementTable {
  static constexpr std::uint16_t kFirst = 159;
  std::vector<std::optional<std::vector<PlacementItem>>> entries;
  std::vector<std::string> names;
};

// A named point of the area model with its second vector.
struct AreaPoint {
  std::string name;
  ps2f::Vec4 point;
  ps2f::Vec4 second;
};

struct NpcPlacement {
  std::int32_t found = 0;
  ps2f::Vec4 point;
  ps2f::Vec4 second;
  std::uint8_t marker = 0;
  std::int16_t facing = 0;
  std::uint8_t flags = 0;
  std::uint16_t column = 0;
  friend bool operator==(const NpcPlacement&, const NpcPlacement&) = default;
};

// The first area point of that name, or none.
const AreaPoint* named_point(std::span<const AreaPoint> area, std::string_view name);

NpcPlacement npc_placement(const PlacementTable& table, const TownNpcData& data, std::span<const AreaPoint> area,
                           std::uint16_t npc, std::uint16_t column);

}  // namespace tovel::town
