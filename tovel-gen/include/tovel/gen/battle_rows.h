#pragma once
// The row layouts the battle group's fields share: the items' DWARF row with its texts,
// the overrides of an enemy's, gimmick's or person's nested `entry`, and the rows the
// manifest declares itself.
#include <vector>

#include "tovel/gen/dtype.h"
#include "tovel/gen/group.h"
#include "tovel/gen/layout.h"

namespace tovel::manifest {

// A skill's, item's or equipment's three texts, one after another at its `str` pointer.
Layout packed_texts_ptr();
// DWARF row `qrItemParam` with `str` = packed_texts_ptr().
Layout item_row();
// The six overrides of a nested `entry`: its function named, three pointers omitted, the
// clip slots and the palette name.
std::vector<dtype::Override> entry_overrides();
// `EquipBefore` (72 bytes): what an equipment row's numbers read as where there is none.
Layout equip_before_row();
// `EnemyListEnd` (8 bytes): a list's address and the words after it.
Layout enemy_list_end_row();
// DWARF row `qrSkillParam`, and `qrEquipmentParam`, with `str` = packed_texts_ptr().
Layout skill_row();
Layout equipment_row();

// The `battle` group's 53 fields.
Group battle_group();

}  // namespace tovel::manifest
