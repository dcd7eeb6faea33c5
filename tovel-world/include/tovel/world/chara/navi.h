#pragma once
// A town's route planner: its landmarks (placed at the town file's marker dummies) and
// its main lines, and the plan from a start to a goal as the short list of landmarks a
// walking character heads for one after the other. Console floats throughout, so a
// character sent across town takes the turns it took on the console.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/data/volume.h"
#include "tovel/data/world_tables.h"
#include "tovel/world/chara/hits.h"

namespace tovel::desktop {
class QrsFile;
}

namespace tovel::chara {

// Route bytes: 254 starts a route, 255 ends it and ends a neighbour list.
inline constexpr std::uint8_t kRouteStart = 254, kRouteEnd = 255;
inline constexpr std::size_t kRouteBytes = 48;

struct Landmark {
  ps2f::Vec4 position;
  std::array<std::uint8_t, 8> neighbours{};
  // Handed to the route of a goal landmark.
  std::uint16_t goal_value = 0;
  // The landmark (as its absolute value) through which this one joins the lines.
  std::int8_t head = 0;
  // A byte with its top bit set ends the list early.
  std::array<std::uint8_t, 4> lines{};
  friend bool operator==(const Landmark&, const Landmark&) = default;
};

// The 36 bytes of a table record: the position, then the neighbours, the goal value and
// two spare bytes, the head and three spare bytes, the lines.
Landmark landmark_from_row(const qrLandmark& row);

struct NaviRoute {
  ps2f::Vec4 goal;
  std::array<std::uint8_t, kRouteBytes> route{};
  // From the start point to the start landmark: its length and its heading, atan2(x, -y).
  std::uint32_t distance = 0, heading = 0;
  std::uint16_t goal_value = 0;
  std::uint16_t cursor = 0;
  // Where the first 255 after the first byte lies; 48 without one.
  std::uint16_t length = 0;
  std::uint8_t active = 0;
};

// The bytes a plan appends, kept as the route keeps them: one leading 254, no byte twice
// in a row, nothing after the first 255, at most 48; `appended` counts every byte given.
struct NaviList {
  std::array<std::uint8_t, kRouteBytes> bytes{};
  std::size_t size = 0;
  std::size_t appended = 0;
  bool ended = false;
  void push(std::uint8_t b);
};

// A search's path: up to 15 landmarks, further ones counted but read as 0.
struct NaviPath {
  std::uint32_t count = 0;
  std::array<std::uint8_t, 15> marks{};
  void push(std::uint8_t b);
  std::uint8_t at(std::uint32_t i) const { return i < marks.size() ? marks[i] : 0; }
};

// The depth of the line search and the lines it has been on (one bit per number mod 32).
struct NaviSearch {
  std::int32_t depth = 0;
  std::uint32_t visited = 0;
};

class Navi {
 public:
  std::vector<Landmark> landmarks;
  std::vector<std::vector<std::uint8_t>> lines;
  // Landmarks 1 to limit - 1 are the town's own.
  std::int32_t limit = 0;
  std::uint8_t precision = 0;

  // The town's row of the volume's world tables, each landmark i put at the town file's
  // dummy "DMY_marker" + i in two digits (the table's position where it has none).
  static Navi load(Volume volume, std::size_t town_row, const desktop::QrsFile& town);
  static Navi load(const World& tables, std::size_t town_row, const desktop::QrsFile& town, std::uint8_t precision);

  // Plans the route; 1 when it goes through landmarks or the straight line is blocked,
  // 0 when start and goal share their landmark and the line between them is clear.
  std::uint32_t step(NaviRoute& route, const ps2f::Vec4& start, const ps2f::Vec4& goal, HitSet& hits) const;

  // The nearest landmark within 301.0 in height, by ground distance; -1 without one.
  std::int32_t nearest_landmark(const ps2f::Vec4& point) const;
  // The length along the line between two of its landmarks.
  std::uint32_t line_length(std::uint32_t line, std::uint8_t a, std::uint8_t b) const;
  // The line's landmarks from a towards b, b last.
  void append_line(std::uint32_t line, std::uint8_t a, std::uint8_t b, NaviList& out) const;
  // a, and b when it is one of a's neighbours.
  void append_link(std::uint8_t a, std::uint8_t b, NaviList& out) const;
  // The cheapest chain of crossings from `line` to `target` (at most four lines deep):
  // the path's landmarks from the goal end back to `from`, and its length.
  std::uint32_t search_lines(NaviSearch& state, std::uint32_t line, std::uint32_t target, std::uint8_t from,
                             std::uint8_t to, NaviPath& path) const;

  // The landmark's record; a number past the list reads as an empty one at the origin.
  const Landmark& landmark(std::uint32_t n) const;
};

}  // namespace tovel::chara
