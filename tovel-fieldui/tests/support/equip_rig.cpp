/*
 * Makes small equipment tables, a save in which nobody carries, wears or knows anything, and a
 * frame that joins the two. The battle tables are derived from the equipment tables when
 * EquipFrame is constructed, so teach has to change the tables before they are handed over.
 */
#include "equip_rig.h"

#include "tovel/battle/param.h"
#include "tovel/fieldui/items.h"

namespace tovel::fieldui::testing {

EquipTables small_equip_tables() {
  EquipTables t;
  for (std::int32_t k = 0; k < kEquipCategories; ++k) {
    auto& rows = t.rows[std::size_t(k)];
    for (std::int32_t i = 0; i < 70; ++i) {
      EquipPiece p;
      // Each value tells its place: category 2, row 5, parameter 3 gives 20 + 3 + 5 = 28. The
      // weight cycles through 0 to 3 by row.
      for (std::size_t j = 0; j < 16; ++j) p.params[j] = std::int16_t(10 * k + std::int32_t(j) + i);
      p.weight = std::int16_t(i % 4);
      rows.push_back(p);
    }
    EquipPiece none;
    none.params.fill(1);
    t.before[std::size_t(k)] = none;
  }
  return t;
}

void teach(EquipTables& tables, std::int32_t category, std::int32_t index, std::array<std::int16_t, 3> skills) {
  tables.rows[std::size_t(category)][std::size_t(index)].skills = skills;
}

SaveData equip_save() {
  SaveData save = SaveData::zeroed();
  for (std::int32_t m = 0; m < 18; ++m) {
    for (std::size_t j = 0; j < kInventorySlots; ++j) {
      // An empty slot is item 0xFFFF, page 0xFF and count 0; zeroed bytes alone would read as item
      // 0 of page 0.
      save.set_u16(inventory_offset(m) + 4 * j, 0xFFFF);
      save.set_u8(inventory_offset(m) + 4 * j + 2, 0xFF);
      save.set_u8(inventory_offset(m) + 4 * j + 3, 0);
    }
    set_block(save, m, {-1, -1, -1, -1, -1});
    SkillList none;
    none.fill(0xFFFF);
    set_skills(save, m, none);
  }
  return save;
}

void set_block(SaveData& save, std::int32_t member, const EquipBlock& block) {
  const std::size_t r = battle::Param::save_offset(std::size_t(member));
  for (std::size_t i = 0; i < block.size(); ++i) save.set_u16(r + 200 + 2 * i, std::uint16_t(block[i]));
}

void set_skills(SaveData& save, std::int32_t member, const SkillList& list) {
  for (std::size_t j = 0; j < list.size(); ++j) save.set_u16(skill_slots_offset(member) + 2 * j, list[j]);
}

battle::Tables battle_tables_of(const EquipTables& tables) {
  battle::TableSources s = battle::TableSources::blank();
  const auto rows = [&](std::int32_t k) {
    std::vector<battle::EquipRow> out;
    for (const EquipPiece& p : tables.rows[std::size_t(k)]) {
      battle::EquipRow r;
      r.bonus.v = p.params;
      r.guard = p.effects;
      r.level = p.weight;
      r.skill_id = p.skills;
      out.push_back(r);
    }
    return out;
  };
  // Categories 0 to 5 are the weapons and 6 to 9 head, body, arm and leg, the same numbering the
  // rows were filled with.
  for (std::int32_t k = 0; k < 6; ++k) s.weapons[std::size_t(k)] = rows(k);
  s.head = rows(6), s.body = rows(7), s.arm = rows(8), s.leg = rows(9);
  return battle::Tables::build(std::move(s), 1);
}

EquipFrame::EquipFrame(EquipTables tables)
    : context(desktop::SaveContext::from_data(std::make_unique<SaveData>(equip_save()))) {
  // This must come before the move below, which would leave no rows to build from.
  personal.menus.tables = std::make_shared<const battle::Tables>(battle_tables_of(tables));
  personal.menus.equipment = std::move(tables);
  personal.menus.category_order = battle::items::CategoryOrder{{{0, 99}, {6, 99}, {7, 99}, {8, 99}, {9, 99}}};
  // The frame points at this object's own members, so they must outlive every use of it.
  frame.context = &context;
  frame.personal = &personal;
  frame.events = &events;
}

}  // namespace tovel::fieldui::testing
