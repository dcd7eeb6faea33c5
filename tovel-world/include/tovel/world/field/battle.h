#pragma once
// What a battle in a field is set up from, besides the field itself: the objects of its
// cells with the food and symbol points of their models, where the first lake stands in
// the plain list, and the entrance's entry point.
#include <cstdint>
#include <vector>

#include "tovel/data/ps2f_vec.h"

namespace tovel::field {

struct FieldState;

struct BattleCell {
  ps2f::Vec4 position;
  bool animated = false;
  // Points of the model's nodes, relative to the object: those named "OBJ_xgfood0a..."
  // and those named "OBJ_xgsymb...".
  std::vector<ps2f::Vec4> food, symbols;
  friend bool operator==(const BattleCell&, const BattleCell&) = default;
};

struct FieldBattleObjects {
  std::vector<BattleCell> cells;  // rows (y) outer, columns (x) inner
  std::size_t first_lake = 0;     // in the plain list; 0 without one
  ps2f::Vec4 entry;               // the last entrance's "DMY_inpoint0" over its position
  std::int32_t value = 0;
  std::uint32_t field_type = 0;
};

FieldBattleObjects field_battle_objects(const FieldState& field, std::int32_t value);

}  // namespace tovel::field
