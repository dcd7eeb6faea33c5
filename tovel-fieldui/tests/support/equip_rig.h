#pragma once
// Equipment to wear in the tests: rows whose numbers say where they stand, a save image
// with empty bags, and a frame that carries a party over it.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "tovel/battle/tables.h"
#include "tovel/data/savedata.h"
#include "tovel/desktop/save_context.h"
#include "tovel/fieldui/frame.h"
#include "tovel/fieldui/menus/equip.h"
#include "tovel/fieldui/menus/personal.h"

namespace tovel::fieldui::testing {

// 70 rows in each category. Row i of category k has parameter j worth 10 k + j + i and
// weight class i mod 4, and teaches nothing unless `teach` gives it skills; the before-rows
// teach nothing and add 1 to every parameter.
EquipTables small_equip_tables();
void teach(EquipTables& tables, std::int32_t category, std::int32_t index, std::array<std::int16_t, 3> skills);

// Every bag of members 0 to 17 empty, every slot and skill empty, job 0.
SaveData equip_save();
void set_block(SaveData& save, std::int32_t member, const EquipBlock& block);
void set_skills(SaveData& save, std::int32_t member, const SkillList& list);

// The battle tables that rebuild a record: the same numbers as the equipment rows.
battle::Tables battle_tables_of(const EquipTables& tables);

// A frame over its own save, personal data and event list.
struct EquipFrame {
  desktop::SaveContext context;
  PersonalData personal;
  std::vector<FieldUiEvent> events;
  FieldUiFrame frame;

  explicit EquipFrame(EquipTables tables);
  SaveData& save() { return *context.save; }
};

}  // namespace tovel::fieldui::testing
