#pragma once
// A swinging blade's fading ribbon and its tip glow: each trail keeps a ring of segments
// (the blade's points at one moment), ages them every frame, spawns one a frame while the
// swing's slot is on, fills the gaps with curve points, and leaves its ribbons and the
// glow's commands as draw items for the renderer.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "tovel/battle/prim.h"
#include "tovel/data/combat_tables.h"

namespace tovel::battle {

struct WeaponTrailRow {
  std::optional<std::vector<std::uint8_t>> sub_node;
  std::vector<std::uint8_t> node;
  std::array<ps2f::Vec4, 4> points{};
  std::uint32_t flags = 0;
  std::uint32_t glow_size = 0, tension = 0;
  std::uint16_t subdivisions = 0, life = 0;
  std::int16_t point_count = 0;
};

struct TrailPoint {
  std::uint32_t colour = 0;
  ps2f::Vec4 pos;
  std::uint8_t projected = 0;
};

struct TrailSegment {
  std::optional<std::uint16_t> newer, older;
  std::array<TrailPoint, 4> points{};
  std::uint32_t fade = 0;
  std::int16_t life = 0;
  std::uint8_t inserted = 0;
};

struct Swing {
  std::int32_t colour = 0;
  std::int16_t kind = 0;  // 6: a weapon swing
  std::int16_t frame = 0;
  std::uint16_t slot = 0;
  std::uint8_t on = 0;
};

// One strip entry: two positions in the view, their colours, 0 starting a ribbon.
struct RibbonEntry {
  ps2f::Vec4 a, b;
  std::uint32_t colour_a = 0, colour_b = 0;
  std::uint8_t cont = 0;
  friend bool operator==(const RibbonEntry&, const RibbonEntry&) = default;
};

struct TrailDrawItem {
  std::vector<RibbonEntry> list_a, list_b;
  std::uint32_t index = 0;
  std::uint8_t tag = 255;
};
// The ribbons of every trail, then the tip glows' commands in the order they were made.
struct TrailDrawList {
  std::vector<TrailDrawItem> items;
  std::vector<PrimCommand> glow;
};

struct WeaponTrail {
  std::optional<std::uint16_t> newest, oldest;
  Prim glow;
  std::vector<TrailSegment> segments;
  WeaponTrailRow row;
  std::array<std::uint32_t, 4> params{};
  std::int32_t phase_a = 0, phase_b = 0;
  std::uint32_t flags = 0;
  std::int32_t colour = 0;
  std::int32_t live = 0;
  std::int32_t glow_timer = 0;
  std::uint16_t point_count = 0;
  std::uint8_t ext = 0;
  std::uint8_t glow_start = 0, glow_follow = 0;

  static WeaponTrail make(const WeaponTrailRow& row);
  static std::vector<WeaponTrail> from_rows(const std::vector<WeaponTrailRow>& rows);
  static void reset_segment(WeaponTrail& t, std::size_t index);
  static void step(std::vector<WeaponTrail>& trails, const Swing& swing, TrailCallbacks& cb, TrailDrawList& out);
  static void key_event(std::vector<WeaponTrail>& trails, const Swing& swing, std::uint32_t code,
                        std::int32_t argument);
};

// The trail row of a combat-group weapon row. The group keeps its rows as 24 floats, without
// the node names a trail follows, so none converts yet.
std::expected<WeaponTrailRow, std::string> weapon_trail_row(const qrEnemyWpInfo& row);

// The four segments' positions of one blade point, in the order given; a point past 3
// stops with the bounds message.
std::array<ps2f::Vec4, 4> trail_points(const std::vector<TrailSegment>& segments,
                                       const std::array<std::uint16_t, 4>& index, std::size_t point);

}  // namespace tovel::battle
