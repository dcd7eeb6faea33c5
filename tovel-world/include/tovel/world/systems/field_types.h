#pragma once
// What the world reads of the eleven field types' records: the colour word a story map
// and a dungeon tint themselves with, and the flag that says the type has its own
// layout (a dungeon of such a type never sends a re-entry back to its first floor).
#include <cstdint>
#include <optional>

namespace tovel::systems {

struct FieldTypeInfo {
  std::uint32_t colour = 0;
  std::uint8_t flag = 0;
};

// Field types 0 to 10; any other has no record.
std::optional<FieldTypeInfo> field_type_info(std::uint32_t field_type);

}  // namespace tovel::systems
