#pragma once
// Battle helpers that sit among the boss modules: the refresh of a square of the battle's
// connectivity grid from the world's walkability map, the nearest waypoint of a route,
// the pulsing object of the weapon-model path and the battle's gimmick host. Floats are
// console float bit patterns.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "tovel/data/ps2f_vec.h"

namespace tovel::battle {

class BattleWorld;

// A route's waypoints; `count` may claim more than the list holds, and those past it
// read as the origin.
struct Waypoint {
  ps2f::Vec4 point;
  std::uint32_t id = 0;
};
struct WaypointRoute {
  std::vector<Waypoint> waypoints;
  std::int32_t count = 0;
};

// The battle's 256 × 256 connectivity grid, index row · 256 + column (the route search's
// cell x · 256 + cell y). A cell's low four bits hold which neighbours are open: 1 left
// (column - 1), 2 below (row + 1), 4 right (column + 1), 8 above (row - 1); any of them
// makes it walkable. The route search marks bit 0x80 on its last traced path and 0x20 on
// its corners, and keeps its wave numbers in `dist` (-1 unvisited, -2 the goal, 0 the
// start). `available` is set once a refresh has filled it. The area's navigation points
// follow, which node routes walk and the members' world answers points of, and last two
// words a follow step is handed in place of the grid.
struct NavGrid {
  static constexpr std::size_t kSide = 256;
  static constexpr std::size_t kCells = kSide * kSide;
  std::vector<std::uint8_t> walk = std::vector<std::uint8_t>(kCells, 0);
  std::vector<std::int16_t> dist = std::vector<std::int16_t>(kCells, 0);
  std::uint32_t available = 0;
  WaypointRoute nodes;
  std::array<std::uint32_t, 2> words{};
};

// The square to refresh: its first row and column and its size in cells.
struct NavSquare {
  std::int32_t row = 0, column = 0, size = 0;
};

// The world's two navigation operations.
class NavWorld {
 public:
  virtual NavSquare nav_square() const = 0;
  // Rows of 256 bytes; a cell is open when any bit but 4 is set.
  virtual std::span<const std::uint8_t> walk_map() const = 0;

 protected:
  ~NavWorld() = default;
};

namespace nav_grid {
// Rebuilds the square's cells from the map (mode 2 only). Only the square's part inside
// the grid's rows and columns 0 to 255 is written; map cells past the map count as
// closed.
void refresh(NavGrid& grid, std::int32_t mode, const NavWorld& world);
}  // namespace nav_grid

namespace waypoint_route {
// The waypoint (1 to count - 1) nearest the point in x and y among those within 301.0 of
// its height, the lower index on a tie; -1 when none is nearer than 10000.0.
std::int32_t nearest(const WaypointRoute& route, std::uint8_t precision, const ps2f::Vec4& point);
}  // namespace waypoint_route

// What a pulsing object hands its owner's draw list.
struct PulseDraw {
  ps2f::Mat4 matrix;
  ps2f::Vec4 vector;
  std::uint64_t word = 0;
  friend bool operator==(const PulseDraw&, const PulseDraw&) = default;
};

// The weapon-model path's spinning, pulsing object.
struct PulseObject {
  std::uint32_t spin = 0;
  std::uint32_t phase = 0;
  std::uint32_t pulse = 0;
  std::uint32_t scaled_pulse = 0;
  std::array<std::uint32_t, 3> sizes{};
  ps2f::Vec4 position;
  ps2f::Mat4 matrix;
  std::uint8_t drawn = 0;
  std::uint64_t word = 0;
  ps2f::Vec4 vector;
  // Frames per half turn of the phase.
  std::int16_t period = 0;
  std::int16_t frame = 0;
  std::int16_t cycle = 0;
  std::uint8_t pushed = 0;
  friend bool operator==(const PulseObject&, const PulseObject&) = default;
};

// Where the owner places the object this frame.
using PulseTransform = ps2f::Vec4 (*)(void* context, const ps2f::Vec4& point);

namespace pulse_object {
// One running frame: spin, pulse, place, draw, count.
void step(PulseObject& object, void* context, PulseTransform transform, std::vector<PulseDraw>& draws);
}  // namespace pulse_object

// What a gimmick's drawing asks of its surroundings.
class GimmickHost {
 public:
  virtual ps2f::Vec4 near_point(const ps2f::Vec4& point) const = 0;
  virtual ps2f::Vec4 wrap_point(const ps2f::Vec4& offset) const = 0;
  // The angles (radians) a camera-facing gimmick turns by.
  virtual ps2f::Vec4 facing_angles() const = 0;

 protected:
  ~GimmickHost() = default;
};

// The battle's host: points through the battle world; a fight's gimmicks face nothing in
// particular, so the angles are all 0.
class BattleGimmickHost final : public GimmickHost {
 public:
  explicit BattleGimmickHost(const BattleWorld& world) : world_(world) {}
  ps2f::Vec4 near_point(const ps2f::Vec4& point) const override;
  ps2f::Vec4 wrap_point(const ps2f::Vec4& offset) const override;
  ps2f::Vec4 facing_angles() const override { return {}; }

 private:
  const BattleWorld& world_;
};

}  // namespace tovel::battle
