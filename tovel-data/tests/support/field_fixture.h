#pragma once
// A field table built in code with the constants the console's generator was made for:
// the initial draw counts, the entrance, lake and tree-row values, the object counts,
// divisors and scales, and the hill counts and sizes. The object lists are small
// synthetic ones, the same for every field type, which tests replace where they need to.
//
//   FieldTable t = tovel::test::expected_field_table();
//   t.object_tables[kKey] = {{.name = "OBJ_big", .extent_a = 39, .extent_b = 39}};
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "qrs_builder.h"
#include "tovel/data/field.h"
#include "tovel/data/qrs.h"

namespace tovel::test {

// The object_tables index of each set's list.
enum FieldList : std::size_t { kEnter, kLake, kKey, kSub, kBase, kTree };

FieldTable expected_field_table();

// Points every set's eleven entries at its list again, after object_tables changed size.
void link_object_sets(FieldTable& t);

// expected_field_table with a background row per field type lit by "LGT_sun" (type 1
// has a second, lit by "LGT_moon") and two short ground-patch template lists.
FieldTable render_field_table();

// A field's QRS file: the light object with its animation chunk (an ambient colour and
// one directional light of the given controllers) and the ground mesh object.
struct FieldScene {
  std::string light = "LGT_sun";
  std::uint32_t kinds = 1 << 3 | 1 << 6;  // constant rotation and colour
  std::vector<ctl::Bytes> controllers{ctl::vec3({0, 0, 0}), ctl::colour(0x00FFFFFF)};
  std::optional<std::uint32_t> words;  // the animation's length word, when cut
  bool ground = true;

  qrs::QrsIndex file() const;
};

}  // namespace tovel::test
