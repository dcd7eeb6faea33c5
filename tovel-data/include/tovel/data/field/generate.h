#pragma once
// The random field generator: an area's keyword values and the volume's field table in,
// the field out, draw for draw as the console laid it out. Nothing is stored on a disc;
// the same parameters always give the same field. Floats are ps2f bit patterns.
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "tovel/data/field.h"
#include "tovel/data/field/mod.h"
#include "tovel/data/rng.h"

namespace tovel {

struct Params {
  std::uint32_t seed = 0;
  std::uint32_t field_type = 0;  // 0 to 10
  std::uint32_t weather = 0;     // min(weather, 9) picks the initial draw count
  std::uint32_t ground = 0;      // 0 to 2: the hill counts
  std::uint32_t object = 0;      // min(object, 2) picks the object count scale
  std::int32_t event = 0;        // non-zero: an event field with its fixed site in the middle
  bool protect = false;          // with an event, keeps the start away from the dungeon
  bool skip_init = false;
  bool operator==(const Params&) const = default;
};

// A hill's corner and edge in height points, as drawn.
struct Hill {
  std::uint32_t x = 0, y = 0, size = 0;
  bool operator==(const Hill&) const = default;
};

enum class ObjectKind : std::uint32_t { Entrance = 0, Key = 1, Sub = 2, Base = 3, Tree = 4, Lake = 7 };

struct Object {
  ObjectKind kind = ObjectKind::Entrance;
  std::size_t index = 0;                 // in the list it was drawn from
  const FieldObject* info = nullptr;     // a row of the field table
  std::uint32_t x = 0, y = 0;            // site cell of its corner
  std::uint32_t w = 0, h = 0;            // its extents
  std::array<std::uint32_t, 2> pos{};    // its centre in world units
  std::array<std::int32_t, 2> cell{};    // the height point of its centre
  bool level = false;                    // stands on levelled ground
  std::uint32_t z = 0;                   // ground height at pos; 0.0 when levelled
};

struct Cover {
  std::uint32_t x = 0, y = 0;
  std::uint32_t quadrant = 0;  // 0 to 3
  std::string_view mesh;
  bool operator==(const Cover&) const = default;
};

// A generated field. `check` has two 40 x 40 layers: layer 0 is set under objects,
// lakes and the event block; the cover and start steps read layer 1, which only an
// object reaching past the grid's edge writes.
struct Field {
  Params params;
  std::uint32_t init_draws = 0;
  std::vector<std::uint32_t> map;     // 80 x 80 heights, index x * 80 + y
  std::vector<std::uint8_t> check;    // 2 x 1600, index x * 40 + y
  std::vector<std::uint8_t> check3;   // 1600: levelled for an object
  std::vector<std::uint8_t> mnt;      // 1600: under hills and the event block
  std::vector<Hill> hills;
  std::vector<Object> objects;
  std::vector<Cover> covers;          // x major
  std::optional<std::array<std::uint32_t, 2>> entrance;
  std::optional<std::array<std::uint32_t, 3>> dungeon_pos;
  std::array<std::uint32_t, 2> start{};
  std::array<std::uint32_t, 3> start_pos{};
  Rng rng;  // after the last draw

  // The field a table and parameters make, or the first error; the table must outlive
  // the field, whose objects point at its rows.
  static std::expected<Field, FieldError> generate(const FieldTable& table, const Params& params);
};

struct FieldMap {
  // The ground height at (x, y); none when the vertical segment missed the ground.
  static std::optional<std::uint32_t> height_at(const Field& field, std::uint32_t x, std::uint32_t y);
};

// Layer 0 of the field's occupancy, which the battle code reads.
std::span<const std::uint8_t> occupancy(const Field& field);

}  // namespace tovel
