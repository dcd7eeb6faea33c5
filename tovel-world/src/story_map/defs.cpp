// The twenty story maps as the console program held them, beside the systems' own
// records of the same maps (same order).
#include <algorithm>
#include <bit>

#include "tovel/world/story_map.h"
#include "tovel/world/systems/tables.h"

namespace tovel::world {
namespace {

// Coordinates are held as the raw bits of a float; bit_cast lets the tables below be built as
// constants.
constexpr std::uint32_t map_f(float v) { return std::bit_cast<std::uint32_t>(v); }

constexpr StoryCamera map_offset(float dx, float dy) { return {false, map_f(dx), map_f(dy)}; }
constexpr StoryCamera kMapNear = map_offset(300.0f, 150.0f);
constexpr StoryCamera kMapLow = map_offset(200.0f, -150.0f);
// The two offsets stay 0 because entry_place reads only the eye and target of a fixed camera.
constexpr StoryCamera kMapFixed{true, 0, 0, map_f(-54.0f), map_f(-11525.0f), map_f(910.0f), map_f(256.0f), map_f(-11519.0f)};

constexpr std::array<std::uint8_t, 3> kMapDim = {30, 30, 30};
constexpr std::array<std::uint8_t, 3> kMapBlack = {0, 0, 0};

// The defaults let a row name just its model: {"se1_6"} gets the near camera, black, no keeping
// and no battle origin.
struct MapRow {
  std::string_view model;
  StoryCamera camera = kMapNear;
  std::uint8_t keep = 0, origin = 0;
  std::array<std::uint8_t, 3> colour = kMapBlack;
  std::array<TownRule, 2> rules{};
};

// A row's position ties it to the record of the same index, and make_defs also picks rows out by
// number, so a row can't be moved alone. Of the two rules, town_request takes the first for a
// value of 0 or -1 and the second for others: row 8 loads set 1 for 0 and set 0 for 5.
constexpr std::array<MapRow, 20> kMapRows = {{
    {"se1_5", kMapNear, 0, 1, kMapDim},
    {"se2_3", kMapNear, 0, 1, kMapDim},
    {"se2_4", kMapNear, 0, 1, kMapDim},
    {"se3_2", kMapNear, 0, 1, kMapDim},
    {"se3_4", kMapNear, 0, 1, kMapDim},
    {"se4_3", kMapNear, 0, 1, kMapDim},
    {"se4_5", kMapNear, 0, 1, kMapDim},
    {"se4_7", kMapNear, 0, 1, kMapDim},
    {"se1_2", kMapNear, 1, 0, kMapDim, {TownRule{2, 1}, TownRule{2, 0}}},
    {"se1_7_1", kMapLow, 0, 0, {230, 250, 220}, {TownRule{1, 0}, TownRule{2, 0}}},
    {"se2_1", kMapNear, 0, 0, kMapDim},
    {"se1_1", kMapNear, 0, 0, kMapDim},
    {"", kMapNear, 0, 0, kMapBlack},
    {"se1_6"},
    {"se1_6"},
    {"se1_6"},
    {"se1_6", kMapFixed},
    {"se2_6", kMapLow, 0, 0, {189, 185, 200}, {TownRule{1, 0}, TownRule{1, 0}}},
    {"se2_6", kMapNear, 0, 0, {189, 185, 200}},
    {"se3_5_1", kMapNear, 0, 0, {109, 122, 167}, {TownRule{1, 0}, TownRule{0, 0}}},
}};

std::array<StoryMapDef, 20> make_defs() {
  std::array<StoryMapDef, 20> out{};
  const auto records = systems::story_map_records();
  for (std::size_t i = 0; i < out.size(); ++i) {
    const MapRow& r = kMapRows[i];
    StoryMapDef& d = out[i];
    d.systems = &records[i];
    d.model = r.model;
    d.camera = r.camera;
    d.rules = r.rules;
    d.keep = r.keep;
    d.battle_origin = r.origin;
    d.colour = r.colour;
    d.second_name = i <= 7 ? "se1_5" : "";
    // 255 stands for the volume the map is built with; load_story_map swaps it in.
    d.systems_volume = i <= 9 ? 0 : 255;
  }
  out[8].point_object = "DMY_marker01";
  // load_story_map loads this set over set 0 when the volume matches and the save byte isn't zero.
  out[7].extra = {0x652F, 1, 3};
  return out;
}

// Built once, so the addresses story_map_def gives out stay the same; build_story_map compares
// them to tell whether a kept area is the same map.
const std::array<StoryMapDef, 20> kDefs = make_defs();

}  // namespace

std::span<const StoryMapDef> story_map_defs() { return kDefs; }

// The code and the volume must both be in the record's lists, and the first such row wins. On
// null, build_story_map answers an empty area.
const StoryMapDef* story_map_def(std::int32_t code, std::uint8_t volume) {
  for (const StoryMapDef& d : kDefs) {
    const bool serves = std::ranges::find(d.systems->codes, code) != d.systems->codes.end();
    if (serves && std::ranges::find(d.systems->volumes, volume) != d.systems->volumes.end()) return &d;
  }
  return nullptr;
}

// Searched from the back, so the last sky wins; without one the answer is a default arena.
BossArena story_map_sky(std::span<const StoryMapSystem> systems) {
  for (auto it = systems.rbegin(); it != systems.rend(); ++it) {
    if (it->kind == StoryMapSystem::kSky) return it->sky;
  }
  return {};
}

}  // namespace tovel::world
