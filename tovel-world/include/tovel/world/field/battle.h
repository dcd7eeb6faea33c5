#pragma once
// What a battle in a field is set up from, besides the field itself: shared copies of its
// plain objects, the objects of its cells with the food and symbol points of their
// models, where the first lake stands in the plain list, and the entrance's entry point.
#include <cstdint>
#include <memory>
#include <vector>

#include "tovel/battle/battle_setup.h"

namespace tovel::world {
struct EncounterLayout;
struct LayoutContext;
}  // namespace tovel::world

namespace tovel::field {

struct FieldState;

// The record's parts are the battle's own types.
using battle::BattleCell;
using battle::FieldBattleObject;
using battle::FieldBattleObjects;
using battle::FieldBattleSetup;

// The combat's copies of the plain list's objects, in its order.
std::vector<std::shared_ptr<const FieldBattleObject>> battle_object_list(const FieldState& field);
FieldBattleObjects field_battle_objects(const FieldState& field, std::int32_t value);
// The field's answer to the world's battle set-up query: its objects for the entry's
// value, the generated field, its generator, its start and the caller's value. A field
// always has its generator; one without stops the process.
world::EncounterLayout field_encounter_layout(const FieldState& field, const world::LayoutContext& context);

}  // namespace tovel::field
