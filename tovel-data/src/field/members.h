#pragma once
// Where the field generator and the render builder find what they read in FieldTable.
// The table keeps the names its reader gives the console's constants; this is the one
// place that says which member holds which of the builder's values:
//   initial draw counts        field_words[type][min(weather, 9)]
//   hill counts of a ground    large_hill[2g], large_hill[2g + 1]: the second MakeHill
//                              loop's count, then the first's
//   hill size rules            small_hill: (range, base) of the first call, then the second
//   object counts              divide (base counts), percent (divisors), hills (scales)
//   no entrance / lake / rows  no_entrance, lake_fields, tree_rows
//   placement square root      dist_sqrt
//   the field's QRS names      fieldqrs, fieldqrs2 (numbered with the variant)
//   ground mesh object         base_mesh_names[type][0]
//   cover meshes               small_mesh_names[type]
//   ground patch templates     mesh_offsets[0], mesh_offsets[1]
//   cover patch templates      mesh_offsets[2], mesh_offsets[3]
//   backgrounds                back.bgtbl, back.bgtbl2 (the second where backqrs2 is set)
#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>

#include "tovel/data/field.h"

namespace tovel::field {

struct HillClass {
  std::int32_t count = 0;
  std::int32_t range = 0, base = 0;
  std::size_t count_member = 0, range_member = 0;  // indexes into large_hill, small_hill
};

inline std::uint16_t init_draw_count(const FieldTable& t, std::uint32_t type, std::uint32_t weather) {
  return t.field_words[type][std::min<std::uint32_t>(weather, 9)];
}

// Class 0 makes the first loop's hills with the first size rule, class 1 the second's.
inline HillClass hill_class(const FieldTable& t, std::uint32_t ground, int which) {
  const std::size_t count = 2 * ground + (which == 0 ? 1 : 0), rule = 2 * std::size_t(which);
  return {t.large_hill[count], t.small_hill[rule], t.small_hill[rule + 1], count, rule};
}

inline bool listed(std::span<const std::int32_t> list, std::int64_t value) {
  return std::ranges::find(list, value) != list.end();
}

inline std::span<const std::string_view> cover_meshes(const FieldTable& t, std::uint32_t type) {
  return t.small_mesh_names[type];
}

}  // namespace tovel::field
