#pragma once
// An area's ambient systems as its builder makes them, for the tests and benchmarks: a
// field builds list A, a variant, then list B, with its record and parameters.
#include <cstdint>

#include "tovel/world/systems/tables.h"

namespace tovel::systems::testing {

inline BuildContext field_context(const FieldTypeInfo* type) {
  BuildContext c;
  c.field_type = type;
  c.field = FieldValues{};
  return c;
}

inline Built<Systems> field_systems(std::uint32_t type, BuildContext& c, std::size_t variant = 0) {
  const FieldTypeInfo* info = field_type_info(type);
  auto s = Systems::from_descs(info->list_a, c);
  if (!s) return s;
  if (auto b = s->build(info->variants[variant], c); !b) return std::unexpected(b.error());
  if (auto b = s->build(info->list_b, c); !b) return std::unexpected(b.error());
  return s;
}

}  // namespace tovel::systems::testing
