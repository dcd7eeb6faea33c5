#pragma once
// A fighter's weapon in hand: the marker points of the weapon model hung at the body's
// hands, carried into world space every frame of an action, and the rings of recent
// points that leave a short coloured trail behind a swing. Weapon kinds 0 to 5 say
// which hand holds what: 0 a weapon in each, 3 the left only, the others the right.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "tovel/world/chara/body.h"

namespace tovel::chara {

using Point4 = std::array<float, 4>;

struct WeaponPoint {
  std::uint64_t found = 0;
  std::uint64_t reserved = 0;
  Point4 position{0, 0, 0, 1};
};

struct TrailVertex {
  Point4 position{};
  std::uint8_t red = 0, green = 0, blue = 0, alpha = 0;
  // Byte 0 is 1 for the two vertices of a strip's first row; the rest are 0.
  std::array<std::uint8_t, 4> start{};
};
using TrailStrip = std::vector<TrailVertex>;

inline constexpr std::size_t kTrailEntries = 16;
// Frames an entry of a trail lives.
inline constexpr std::int16_t kTrailLife = 6;
// A trail's state when nothing may start it afresh or recolour it.
inline constexpr std::uint8_t kHeldSide = 2;

// A ring of recent weapon points, newest at `head`, oldest live one at `tail`.
struct SwingTrail {
  std::array<std::array<Point4, 3>, kTrailEntries> entries{};
  std::array<std::int16_t, kTrailEntries> life{};
  std::uint64_t points_per_entry = 2;
  std::uint64_t head = 0, tail = 0;
  std::int32_t style = 0;
  std::uint16_t pushes = 0;
  std::uint8_t wrapped = 0;
  std::uint8_t full = 0;
  std::uint8_t state = 0;  // 0 active, 1 a fresh trail asked for, 2 held as it is

  // Records the listed world points as the newest entry.
  void push(std::span<const Point4, 4> points, std::span<const std::size_t> order);
  // A fresh trail: every entry dead, the tail at the head.
  void reset();
};

// The strip of a trail from its head to its tail through the trail lattice
// (sky/lattice.h), then ages its entries by one frame. Each band between two neighbouring
// points of an entry is a run of vertex pairs from the newest entry to the oldest,
// coloured by the style and fading in an entry's last five frames; a trail of fewer than
// two entries gives no vertices.
TrailStrip build_trail_strip(SwingTrail& trail);

struct Arms {
  std::array<WeaponPoint, 4> points{};
  std::array<Point4, 4> world_points{};
  std::vector<TrailStrip> strips;
  std::optional<SwingTrail> left_trail;
  std::optional<SwingTrail> right_trail;
  std::uint16_t kind = 0;

  // One frame of an action: the points carried by the hands' matrices and, when the
  // action records (`force`, or a `style` other than -1), pushed into the kind's trails.
  void update(const ps2f::Mat4& right, const ps2f::Mat4& left, std::int16_t style, bool force, std::int16_t phase);
  // An action's fresh trail, when any weapon point was found, and a new style: each on
  // the trails of the hands the kind holds a weapon in, a held one (state 2) kept as it is.
  void request_reset();
  void set_style(std::int32_t style);

 private:
  // Those hands' trails that exist and are not held; none for a hand out of the kind.
  std::array<SwingTrail*, 2> free_sides();
};

// Binds the arms to the body's hand weapon and a kind; trails the kind uses are made
// when missing and kept otherwise.
void attach_arms(Arms& arms, const Prop& body, std::uint16_t kind);

// (right, left): the hand nodes' matrices from the body's evaluated pose, `fallback` for
// a hand the body or the map lacks.
std::pair<ps2f::Mat4, ps2f::Mat4> hand_matrices(const Prop& body, const NodeWorld& nodes, const ps2f::Mat4& fallback);

}  // namespace tovel::chara
