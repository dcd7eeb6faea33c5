// The battle group: the battle's and the menus' parameter tables of gcmn, with the item
// icons of main's `qrGetItemIcon`.
#include <utility>

#include <fmt/format.h>

#include "manifest_groups.h"
#include "tovel/gen/battle_rows.h"
#include "tovel/gen/readers.h"

namespace tovel::manifest {

namespace {



// n rows on Saltwhirl, m from Gleamrot on.
Layout rows_by_volume(Layout row, std::uint32_t n, std::uint32_t m) {
  // The count is a Computed form, so one field covers a table whose length changes between
  // volumes: `boss_skills` passes 61 and 79. Tables of equal length everywhere use rows_fixed
  // instead.
  return form::Rows{std::move(row), std::nullopt, form::Computed{count_by_volume(n, m)}, std::nullopt, 4096, false};
}

GroupField gcmn_at(std::string name, Layout layout, std::uint32_t address, std::string doc) {
  return GroupField{.layout = std::move(layout), .module = kGcmn, .name = std::move(name), .doc = std::move(doc),
                    .address = address};
}

// The field is placed by name, not by address: `table` must equal the name of a field in the
// group. The offset is in bytes and equals the size of equip_before_row, so the row ends exactly
// where the table starts; for `weapon1` at 0x0063f560 it begins at 0x0063f518. Change the row's
// size and -72 has to change with it.
GroupField before(std::string table) {
  return GroupField{.layout = equip_before_row(),
                    .module = kGcmn,
                    .name = table + "_before",
                    .doc = fmt::format("The 0x48 bytes before `{}`, as a row.", table),
                    .anchor = table,
                    .anchor_offset = -72};
}

}  // namespace

Layout skill_row() { return dwarf_row("qrSkillParam", {{"str", packed_texts_ptr()}}); }

Layout equipment_row() { return dwarf_row("qrEquipmentParam", {{"str", packed_texts_ptr()}}); }

// Fields are pushed in the order the group keeps them. Names do double duty as anchors, for the
// `_before` rows and the two player item lists, so a renamed field needs its anchors renamed too.
Group battle_group() {
  std::vector<GroupField> f;
  f.push_back(gcmn_at("skills", Layout::rows_fixed(skill_row(), 304), 0x0061f4a0, "`skillTbl`: `qrGetSkillParam(i)`."));
  f.push_back(gcmn_at("boss_skills", rows_by_volume(skill_row(), 61, 79), 0x00696ce0, "`BossSkillTbl`: 79 from Gleamrot on."));
  // An enemy row nests four skills, each with a `str` of its own. Override paths count from the
  // top of the row, so the one in skill_row does not reach them and each dotted path is added
  // here. The gimmick and npc rows take a fresh, unextended list.
  std::vector<dtype::Override> enemy = entry_overrides();
  for (const char* s : {"skill.atc0.str", "skill.atc1.str", "skill.ski0.str", "skill.ski1.str"})
    enemy.push_back({s, packed_texts_ptr()});
  f.push_back(gcmn_at("enemies", Layout::rows_fixed(dwarf_row("qrEnemyTable", enemy), 303), 0x005f1e70, "`enemyTbl`"));
  f.push_back(gcmn_at("gimmicks", rows_by_volume(dwarf_row("qrGimmickTable", entry_overrides()), 45, 46), 0x0061e0f0,
                 "`gimmickTbl`: 46 from Gleamrot on."));
  f.push_back(gcmn_at("npcs", rows_by_volume(dwarf_row("qrNpcTable", entry_overrides()), 175, 184), 0x00619460,
                 "`npcTbl`: the towns' people (`param.base.msg` is where their lines are); 184 from Gleamrot on."));
  // Five rows of seven lists make 35. `num` is dropped as a member of its own because `list` is
  // read as counted rows.
  const Layout list = dwarf_row("qrEnemyList", {{"list", form::CountedRows{i32(), 4}}, {"num", form::Omit{}}});
  f.push_back(gcmn_at("enemy_lists", Layout::rows_fixed(Layout::array(7, list), 5), 0x005da200,
                 "`qrEnemyListInfo`: by server and type, the `enemyTbl` rows an area spawns."));
  // The values come from a reader, so there is no address. The 5 by 7 shape repeats that of
  // `enemy_lists`, so an entry here describes the list at the same position there.
  f.push_back(GroupField{
      .layout = form::Custom{read_enemy_list_ends(), Layout::rows_fixed(Layout::array(7, enemy_list_end_row()), 5)},
      .module = kGcmn,
      .name = "enemy_list_ends",
      .doc = "Where each `qrEnemyListInfo` list is, and the words after it up to the next list (the last's: up to "
             "`qrEnemyListInfo`), which Saltwhirl's `qrRegisterEnemyList` reads on into past a list's end."});
  f.push_back(gcmn_at("bosses", Layout::rows_fixed(dwarf_row("qrBossParamData"), 49), 0x006130b0, "`bossTbl`"));
  // The item loop reads `rows` alone, so a different `later_rows` in kItems would have no effect;
  // the equipment loop compares the two.
  struct Table {
    const char* name;
    std::uint32_t rows, later_rows, address;
    const char* doc;
  };
  // Neighbouring addresses check the counts: `item_r` spans 0x00623900 - 0x00623720 = 480 bytes,
  // which is 20 for each of its 24 rows, and 72 such rows of `item_d` end exactly at `item_u`.
  static constexpr Table kItems[] = {
      {"item_r", 24, 24, 0x00623720, "`itemTblR`: category 10."},  {"item_d", 72, 72, 0x00623900, "`itemTblD`: category 11."},
      {"item_u", 34, 34, 0x00623ea0, "`itemTblU`: category 12."},  {"item_x", 3, 3, 0x00624150, "`itemTblX`: category 13."},
      {"item_t", 22, 22, 0x00624190, "`itemTblT`: category 14."},  {"item_e", 291, 291, 0x00624350, "`itemTblE`: category 15."}};
  for (const Table& t : kItems) f.push_back(gcmn_at(t.name, Layout::rows_fixed(item_row(), t.rows), t.address, t.doc));
  // The addresses fit the first count: 82 rows of 72 bytes from `weapon1` end at 0x00640c70, where
  // `weapon2` starts.
  static constexpr Table kEquipment[] = {
      {"head", 69, 69, 0x0063a8d0, "`equipmentHeadTbl`: category 6."},
      {"body", 68, 68, 0x0063bc40, "`equipmentBodyTbl`: category 7."},
      {"arm", 67, 67, 0x0063cf60, "`equipmentArmTbl`: category 8."},
      {"leg", 68, 68, 0x0063e240, "`equipmentLegTbl`: category 9."},
      {"weapon1", 82, 83, 0x0063f560, "`equipmentWeapon1Tbl`: job 0's, category 0 (a row more from Gleamrot on)."},
      {"weapon2", 77, 77, 0x00640c70, "`equipmentWeapon2Tbl`"},
      {"weapon3", 97, 97, 0x00642220, "`equipmentWeapon3Tbl`"},
      {"weapon4", 75, 76, 0x00643d70, "`equipmentWeapon4Tbl` (a row more from Gleamrot on)"},
      {"weapon5", 74, 74, 0x00645290, "`equipmentWeapon5Tbl`"},
      {"weapon6", 76, 77, 0x00646760, "`equipmentWeapon6Tbl` (a row more from Gleamrot on)"}};
  // Three tables, `weapon1`, `weapon4` and `weapon6`, have differing counts and take the computed
  // form.
  for (const Table& t : kEquipment)
    f.push_back(gcmn_at(t.name,
                   t.rows == t.later_rows ? Layout::rows_fixed(equipment_row(), t.rows)
                                          : rows_by_volume(equipment_row(), t.rows, t.later_rows),
                   t.address, t.doc));
  // A loop of its own keeps the ten `_before` rows together after the ten tables; merging it into
  // the loop above would interleave them and change the group's field order.
  for (const Table& t : kEquipment) f.push_back(before(t.name));
  f.push_back(gcmn_at("level_up", rows_by_volume(dwarf_row("qrLevelUpTbl"), 18, 21), 0x005d1800,
                 "`LevelUpParamTbl`, by character (21 from Gleamrot on)."));
  // The 21 entries cover differences from -10 to 10: entry 0 is -10, entry 10 is equal levels,
  // entry 20 is 10.
  f.push_back(gcmn_at("exp_calc", Layout::rows_fixed(i16(), 21), 0x006518f0, "`expCalcTbl`, by level difference + 10."));
  f.push_back(gcmn_at("races", Layout::rows_fixed(dwarf_row("qrEnemyRace", {{"func", form::Omit{}}}), 22), 0x005f1d60,
                 "`qrEntryRaceTbl`: `enemyTbl` in groups of `raceNum` rows."));
  // Levels 0 to 24 use row 0, and level 100 uses row 4, the last.
  f.push_back(gcmn_at("drain_erosion", Layout::rows_fixed(Layout::array(16, i32()), 5), 0x00651430,
                 "`quellDrainErosionTbl`: a Quell Drain's side effect on its user, by the virus level / 25."));
  // This address lies far below the other tables. The gcmn program is the main executable with the
  // module loaded, so a field of gcmn can reach main's addresses as well.
  f.push_back(gcmn_at("erosion", Layout::rows_fixed(i32(), 16), 0x003071a0, "`qrSaveData::AddLvErosion`'s `erosionTbl`."));
  const Layout item_list = dwarf_row("qrItemList");
  f.push_back(gcmn_at("spc_default_items", rows_by_volume(Layout::array(10, item_list), 18, 21), 0x00647d80,
                 "`spcDefaultItemList` (21 from Gleamrot on)"));
  // Both lists are placed from `spc_default_items` and follow it if it moves. Each takes 96 bytes,
  // 4 for each of 24 rows, so they fill the 192 bytes before it: from 0x00647d80 that gives
  // 0x00647cc0 and 0x00647d20.
  for (auto [name, offset, doc] : {std::tuple{"player_default_items", -192, "`playerDefaultItemList`"},
                                   std::tuple{"player_default_important", -96, "`playerDefaultImportantItemList`"}})
    f.push_back(GroupField{.layout = Layout::rows_fixed(item_list, 24),
                           .module = kGcmn,
                           .name = name,
                           .doc = doc,
                           .anchor = "spc_default_items",
                           .anchor_offset = offset});
  f.push_back(gcmn_at("ai_params", Layout::rows_fixed(dwarf_row("qrAIParam"), 18), 0x00653ca0, "`spcAIParam`"));
  f.push_back(gcmn_at("debuff_priority", Layout::rows_fixed(Layout::array(9, i16()), 3), 0x00653f30, "`spcDebuffPriorityType`"));
  f.push_back(gcmn_at("buff_priority", Layout::rows_fixed(Layout::array(5, i16()), 3), 0x00653f70, "`spcBuffPriorityType`"));
  f.push_back(gcmn_at("debuff_table_index", rows_by_volume(i16(), 18, 21), 0x00653f90, "`debuffTableIndex`"));
  // Eighteen two-byte entries end at 0x00653fe4, just below the next table at 0x00653fe8; 21 would
  // run past it, so these addresses belong to the shorter form.
  f.push_back(gcmn_at("buff_table_index", rows_by_volume(i16(), 18, 21), 0x00653fc0, "`buffTableIndex`"));
  f.push_back(gcmn_at("debuff_skill_ability", Layout::rows_fixed(i16(), 6), 0x00653fe8, "The debuffs' ability skills."));
  f.push_back(gcmn_at("debuff_skill_attribute", Layout::rows_fixed(i16(), 6), 0x00653ff8, "The debuffs' attribute skills."));
  f.push_back(gcmn_at("buff_skill_ability", Layout::rows_fixed(i16(), 6), 0x00654008, "The buffs' ability skills."));
  f.push_back(gcmn_at("buff_skill_attribute", Layout::rows_fixed(i16(), 6), 0x00654018, "The buffs' attribute skills."));
  // No module is named, since the function is in the main executable. The 16 rows are categories 0
  // to 15, the range the equipment and item tables above use.
  f.push_back(GroupField{.layout = form::Custom{read_item_icons(), Layout::rows_fixed(i32(), 16)},
                         .name = "item_icons",
                         .doc = "`qrGetItemIcon(cat, id)` by category: each case of its jump table is `li $v0, icon` "
                                "(or 0)."});
  f.push_back(gcmn_at("item_pages", Layout::rows_fixed(i32(), 5), 0x00651690,
                 "`SetItemList`'s page to category: -1 the usable items, -2 the equipment, else the category."));
  return Group{"battle", "Battle",
               "The battle's and menus' parameters (gcmn): skills, items, equipment, enemies, bosses, the party's AI.",
               std::move(f)};
}

}  // namespace tovel::manifest
