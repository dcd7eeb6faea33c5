#pragma once
// What the hosts read of a character on screen and in the party: where it stands and how
// tall it is, its point on the picture, the placement of its target marker, its name
// label, the pending arrival as the host names it, and the members' model and display
// records the field UI shows. The operations are the world's (world.h,
// host_views.cpp and host_members.cpp).
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "tovel/data/ps2f_vec.h"
#include "tovel/world/area_objects.h"
#include "tovel/world/records.h"
#include "tovel/world/support.h"
#include "tovel/world/systems/geometry.h"

namespace tovel::chara {
struct Prop;
}

namespace tovel::world {

// A character's position and height (console floats). Members, slots and the ride come
// wrapped next to the player; the cast gives its people's positions as they are.
struct CharView {
  ps2f::Vec4 position;
  std::uint32_t height = 0;
  friend bool operator==(const CharView&, const CharView&) = default;
};

// A character's point on the picture for its label: whether it is there, whether the
// point lies in front of the camera, and the pixel.
struct ScreenPoint {
  bool present = false;
  bool visible = false;
  std::int32_t x = 0, y = 0;
  friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

// Where the target display draws a character's marker: the point at half its height
// (x, whether it is on the picture), the window class of a point 160 above its feet, the
// y of its head, the arrow's place around the picture's centre (saturated to i32), two
// screen angles (16-bit) of the lines from the marker point to the head point and to the
// point above, and the number of its party marker.
struct HudPlacement {
  bool on_screen = false;
  std::int32_t x = 0;
  std::uint8_t window_class = 0;
  std::int32_t y = 0;
  std::int32_t marker_x = 0, marker_y = 0;
  std::uint16_t head_angle = 0, top_angle = 0;
  std::optional<std::uint32_t> marker;
  friend bool operator==(const HudPlacement&, const HudPlacement&) = default;
};

// A character's label: its name as Shift-JIS bytes, its parameter flags, where a member's
// record lies in the save image, the value the cast gives its people, and always the
// reference and the height.
struct NameLabel {
  CharRef ref;
  std::string name;
  std::uint32_t flags = 0;
  std::optional<std::uint32_t> save_offset;
  std::int32_t value = 0;
  std::uint32_t height = 0;
};

// The pending arrival as the host names it: its event code, its label (none when it has
// no view) and its character number.
struct ArrivalInfo {
  std::uint32_t code = 0;
  std::optional<NameLabel> label;
  std::optional<std::uint16_t> number;
};

// A party member's shared model record with its character id.
struct MemberModel {
  std::int32_t chara_id = 0;
  std::shared_ptr<const chara::Prop> model;
};

// The world's display record of a character: its model parts and pose (the body's clip
// players) and two values; the field UI gets a copy playing its seventh clip.
struct MemberDisplay {
  std::int16_t chara_id = 0;
  ClippedBody body;
  std::array<std::uint32_t, 2> values{};
};

}  // namespace tovel::world
