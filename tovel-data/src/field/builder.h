#pragma once
// The state of one Field::generate call, shared by the height, hill and placement steps.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "tovel/data/field/generate.h"

namespace tovel::field {

template <class T = void>
using Step = std::expected<T, FieldError>;

struct Builder {
  const FieldTable& table;
  Field& f;
  std::vector<std::uint32_t> work;  // the heights the flatness test reads
  std::optional<std::array<std::uint32_t, 3>> preset;  // the event field's dungeon site

  std::uint32_t draw() { return f.rng.next(); }
  std::uint32_t field_type() const { return f.params.field_type; }

  // Occupancy and levelling over a footprint or a block of site cells.
  bool clear(std::span<const std::uint8_t> grid, std::uint32_t x, std::uint32_t y, std::uint32_t w,
             std::uint32_t h) const;
  void set(std::span<std::uint8_t> grid, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h);
  // Height points [x0, x0 + nx) x [y0, y0 + ny), modulo 80, to 0.0.
  void flatten(std::uint32_t x0, std::uint32_t y0, std::uint32_t nx, std::uint32_t ny);
  void level_region(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
    flatten(2 * x, 2 * y, 3 * w, 3 * h);
  }

  Step<> hills();
  Step<> place_entrance(const FieldObject& info);
  Step<> place_lake(const ObjectList& list, std::string_view list_name);
  Step<> place_objects(ObjectKind kind, const ObjectList& list, std::string_view list_name, std::uint32_t count);
  Step<> place_tree_rows(const ObjectList& list, std::uint32_t count);
  Step<> place_covers();
  Step<> place_start();
  const Object& place_object(ObjectKind kind, std::size_t index, const FieldObject& info, std::uint32_t x,
                             std::uint32_t y, bool level);
};

// The placement distance's square root: the FPU's when the volume's distance routine
// took one with its own instruction, the library's otherwise.
std::uint32_t placement_sqrt(const FieldTable& table, std::uint32_t x);

// An object row's extents, or the table error for one of 40 or more (negative included).
Step<std::array<std::uint32_t, 2>> extents(const FieldObject& info, std::string_view list_name,
                                           std::uint32_t field_type, std::size_t index);

// x * 1200 + (extent * 1200) / 2: the centre of a footprint along one axis.
std::uint32_t centre(std::uint32_t x, std::uint32_t extent);

}  // namespace tovel::field
