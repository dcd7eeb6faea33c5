#include "tovel/battle/nav.h"

#include <algorithm>
#include <bit>

#include "tovel/battle/battle_world.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/libm.h"

namespace tovel::battle {
namespace {

constexpr std::int64_t kSide = NavGrid::kSide;
constexpr std::uint32_t kHeightWindow = 0x43968000u;  // 301.0
constexpr std::uint32_t kFarAway = 0x461C4000u;       // 10000.0
constexpr std::uint32_t kPi = 0x40490FDBu;
constexpr std::uint32_t kSpinStep = 0x3E75C28Fu;  // 0.24

// A map cell is open when any bit but the one of value 4 is set.
constexpr bool open_cell(std::uint8_t b) { return (b & ~0x04u) != 0; }

// One map row as 0 or 1 a cell, with a closed cell either side: the neighbour tests then
// need no edge cases and the row's loop no branches. A row outside the grid is all
// closed, and so is a map cell past the map.
using OpenRow = std::array<std::uint8_t, NavGrid::kSide + 2>;
void open_row(OpenRow& out, std::span<const std::uint8_t> map, std::int64_t r) {
  out.fill(0);
  if (r < 0 || r >= kSide) return;
  const auto base = static_cast<std::size_t>(r) * NavGrid::kSide;
  const std::size_t end = std::min(NavGrid::kSide, map.size() > base ? map.size() - base : 0);
  for (std::size_t c = 0; c < end; ++c) out[c + 1] = open_cell(map[base + c]) ? 1 : 0;
}

}  // namespace

namespace nav_grid {

void refresh(NavGrid& grid, std::int32_t mode, const NavWorld& world) {
  if (mode != 2) return;
  // 1.-2. The square, and nothing for an empty one.
  const NavSquare square = world.nav_square();
  const std::span<const std::uint8_t> map = world.walk_map();
  if (square.size <= 0) return;
  if (grid.walk.size() < NavGrid::kCells) grid.walk.resize(NavGrid::kCells, 0);
  // 3.-4. Only the square's part inside the 256 x 256 grid is visited. A column past 255
  // would otherwise name a cell of the next row, which would then hear of a left
  // neighbour it does not have; and a huge square costs what the grid holds, not what it
  // claims. Every visited cell is cleared and, when open, given its open neighbours.
  const std::int64_t r0 = std::max<std::int64_t>(square.row, 0), c0 = std::max<std::int64_t>(square.column, 0);
  const std::int64_t r1 = std::min<std::int64_t>(std::int64_t{square.row} + square.size - 1, kSide - 1);
  const std::int64_t c1 = std::min<std::int64_t>(std::int64_t{square.column} + square.size - 1, kSide - 1);
  if (r0 <= r1 && c0 <= c1) {
    std::array<OpenRow, 3> rows;
    open_row(rows[0], map, r0 - 1);
    open_row(rows[1], map, r0);
    for (std::int64_t r = r0; r <= r1; ++r) {
      const OpenRow& above = rows[static_cast<std::size_t>(r - r0) % 3];
      const OpenRow& here = rows[static_cast<std::size_t>(r - r0 + 1) % 3];
      OpenRow& below = rows[static_cast<std::size_t>(r - r0 + 2) % 3];
      open_row(below, map, r + 1);
      std::uint8_t* out = grid.walk.data() + static_cast<std::size_t>(r) * NavGrid::kSide;
      for (auto c = static_cast<std::size_t>(c0); c <= static_cast<std::size_t>(c1); ++c) {
        const auto bits = static_cast<std::uint8_t>(here[c] | below[c + 1] << 1 | here[c + 2] << 2 | above[c + 1] << 3);
        out[c] = here[c + 1] ? bits : 0;
      }
    }
  }
  // 5.
  grid.available = 1;
}

}  // namespace nav_grid

namespace waypoint_route {

std::int32_t nearest(const WaypointRoute& route, std::uint8_t precision, const ps2f::Vec4& point) {
  if (route.count < 2) return -1;
  // Every waypoint past the list reads the origin, so only the first of them can win.
  const std::int64_t end = std::min<std::int64_t>(route.count, static_cast<std::int64_t>(route.waypoints.size()) + 1);
  std::int32_t best = -1;
  std::uint32_t best_distance = kFarAway;
  for (std::int64_t i = 1; i < end; ++i) {
    const auto at = static_cast<std::size_t>(i);
    const ps2f::Vec4 p = at < route.waypoints.size() ? route.waypoints[at].point : ps2f::Vec4{};
    const std::uint32_t dz = ps2f::sub(p.z, point.z);
    if (ps2f::lt(kHeightWindow, dz) || ps2f::lt(dz, ps2f::neg(kHeightWindow))) continue;
    const std::uint32_t dx = ps2f::sub(p.x, point.x), dy = ps2f::sub(p.y, point.y);
    const std::uint32_t d = libm::sqrtf_sel(precision, ps2f::add(ps2f::mul(dx, dx), ps2f::mul(dy, dy)));
    if (ps2f::lt(d, best_distance)) {
      best_distance = d;
      best = static_cast<std::int32_t>(i);
    }
  }
  return best;
}

}  // namespace waypoint_route

namespace pulse_object {

void step(PulseObject& object, void* context, PulseTransform transform, std::vector<PulseDraw>& draws) {
  // 1. The spin, kept within a turn.
  object.spin = normalize_angle(ps2f::add(object.spin, kSpinStep));
  // 2. The pulse.
  object.pulse = libm::sinf(object.phase);
  object.scaled_pulse = ps2f::mul(0x3FC00000u /* 1.5 */, object.pulse);
  // 3. The owner's placement.
  object.position = transform ? transform(context, object.position) : object.position;
  object.matrix = ps2f::Mat4::translate(ps2f::Mat4::identity(), object.position);
  object.drawn = 1;
  // 4. The draw.
  draws.push_back({object.matrix, object.vector, object.word});
  object.pushed = 1;
  // 5. The sizes.
  object.sizes = {ps2f::mul(0x42200000u /* 40.0 */, object.pulse), ps2f::mul(0x41A00000u /* 20.0 */, object.pulse),
                  ps2f::mul(0x41200000u /* 10.0 */, object.pulse)};
  // 6. Half a turn of the phase per period; a period of 0 gives the largest step.
  object.phase = ps2f::add(object.phase, ps2f::div(kPi, ps2f::from_i32(object.period)));
  // 7. The cycle count.
  const std::int16_t old = object.frame;
  object.frame = static_cast<std::int16_t>(old + 1);
  if (object.period < old) {
    object.cycle = static_cast<std::int16_t>(object.cycle + 1);
    object.frame = 0;
  }
}

}  // namespace pulse_object

ps2f::Vec4 BattleGimmickHost::near_point(const ps2f::Vec4& point) const { return world_.near_point(point); }
ps2f::Vec4 BattleGimmickHost::wrap_point(const ps2f::Vec4& offset) const { return world_.wrap_point(offset); }

}  // namespace tovel::battle
