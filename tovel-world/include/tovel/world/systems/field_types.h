#pragma once
// The eleven field types' records: the ambient systems a field of the type builds (list
// A, a variant list the generated field picks, then list B), its two schedules, and what
// the field area and the world read beside them: the colour word a story map and a
// dungeon tint themselves with, and the flag that says the type has its own layout (a
// dungeon of such a type never sends a re-entry back to its first floor).
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "tovel/world/systems/mod.h"

namespace tovel::systems {

struct FieldTypeInfo {
  std::uint32_t colour = 0;
  std::uint8_t flag = 0;
  // The effect the area fireflies draw their sparks with.
  std::string_view effect;
  std::span<const SystemDesc> list_a, list_b;
  std::array<std::span<const SystemDesc>, 2> variants;
  std::span<const ScheduleStep> full, draw_only;
  std::int32_t field_type = 0;
  std::uint8_t byte_49 = 49;
  // 0 for the one type that has no field at all (4).
  std::uint8_t has_field = 1;
  // Where the party stands when it comes out of the type's dungeon: offsets from the
  // entrance (none: the entrance's own x or y) and the facing in radians.
  std::optional<float> exit_x;
  std::optional<float> exit_y = -900.0f;
  float exit_facing = 0.0f;
  // The type's angle values are constants of the console program that only a disc could
  // tell; they are absent until then.
};

// Field types 0 to 10; any other has no record.
const FieldTypeInfo* field_type_info(std::uint32_t field_type);

}  // namespace tovel::systems
