/*
 * Looks up the fixed pair of values for a field type number, and gives nullopt for a number past
 * the table.
 */
#include "tovel/world/systems/field_types.h"

#include <array>

namespace tovel::systems {
namespace {

// The row's position is the field type, so order matters.
constexpr std::array<FieldTypeInfo, 11> kFieldTypes = {{
    {0x20F0, 1},
    {0x20F0, 1},
    {0x90B0C0, 1},
    {0x90B0C0, 1},
    {0xC000, 0},
    {0xE0E0E0, 1},
    {0xD0D0D0, 1},
    {0x405060, 1},
    {0x6040, 1},
    {0x6040, 1},
    {0xC000, 1},
}};

}  // namespace

std::optional<FieldTypeInfo> field_type_info(std::uint32_t field_type) {
  if (field_type >= kFieldTypes.size()) return std::nullopt;
  return kFieldTypes[field_type];
}

}  // namespace tovel::systems
