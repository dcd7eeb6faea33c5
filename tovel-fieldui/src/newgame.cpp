// The new game's save block, as the console's title made it: the game's initialisation,
// then the party's skills and starting items. Nothing is written before the volume is
// known, so a disc that fails to identify leaves the block as it was.
#include "tovel/fieldui/newgame.h"

#include <algorithm>

#include <fmt/format.h>

#include "tovel/battle/items.h"
#include "tovel/battle/param.h"
#include "tovel/battle/tables.h"
#include "tovel/data/disc_source.h"
#include "tovel/data/fatal.h"
#include "tovel/data/battle_tables.h"
#include "tovel/data/fieldui.h"
#include "tovel/data/newgame.h"
#include "tovel/data/savedata.h"
#include "tovel/demo/newgame.h"
#include "tovel/desktop/save_context.h"
#include "tovel/fieldui/items.h"
#include "tovel/fieldui/menus/equip.h"

namespace tovel::fieldui {

namespace {

constexpr std::uint32_t kNewGameWord = 0x1810000;
constexpr std::size_t kPlayerWord = 29846;
constexpr std::int16_t kKeyKind = 15;

SaveData& save_of(desktop::SaveContext& context) {
  if (!context.save) tovel::fatal("a new game's context without a save block");
  return *context.save;
}

std::size_t record(std::int32_t member) { return battle::Param::save_offset(std::size_t(member)); }

void add_entries(SaveData& save, std::span<const items::KindOrder> order, std::int32_t member,
                 std::span<const ItemEntry> entries) {
  for (const ItemEntry& e : entries) {
    const auto category = static_cast<std::int8_t>(e.e1);
    if (category < 0) continue;  // an unused entry of the table
    // A fresh list takes every starting item the table gives it.
    (void)battle::items::add(save, order, member, category, e.e0, e.e2);
  }
}

// A fresh save is zero bytes, and a zero entry reads as item 0 of kind 0, not as a free
// one: forty of them would leave the starting items no room. A bag that is all zeros is
// made forty free entries first; one that holds anything is the save's own.
void free_zero_bag(SaveData& save, std::int32_t member) {
  const std::size_t base = inventory_offset(member);
  const auto bag = save.bytes_at(base, 4 * kInventorySlots);
  if (!std::ranges::all_of(bag, [](std::uint8_t b) { return b == 0; })) return;
  for (std::size_t j = 0; j < kInventorySlots; ++j) {
    save.set_u16(base + 4 * j, 0xFFFF);
    save.set_u8(base + 4 * j + 2, 0xFF);
  }
}

}  // namespace

void refresh_member_skills(SaveData& save, std::int32_t member, std::int16_t weapon, EquipSkillsFn apply) {
  const std::size_t r = record(member);
  EquipWords e;
  for (std::size_t i = 0; i < 4; ++i) e.pieces[i] = save.i16_at(r + 200 + 2 * i);
  e.word208 = save.i32_at(r + 208);
  e.word210 = save.i16_at(r + 210);
  const std::size_t s = skill_slots_offset(member);
  std::array<std::uint16_t, 20> skills{};
  for (std::size_t j = 0; j < skills.size(); ++j) skills[j] = save.u16_at(s + 2 * j);
  if (apply) apply(e, weapon, skills);
  // Back in place, the pieces after the wider word so each keeps its own bytes.
  save.set_u32(r + 208, static_cast<std::uint32_t>(e.word208));
  save.set_u16(r + 210, static_cast<std::uint16_t>(e.word210));
  for (std::size_t i = 0; i < 4; ++i) save.set_u16(r + 200 + 2 * i, static_cast<std::uint16_t>(e.pieces[i]));
  for (std::size_t j = 0; j < skills.size(); ++j) save.set_u16(s + 2 * j, skills[j]);
}

void new_game_members(SaveData& save, const battle::Tables& tables, std::span<const items::KindOrder> order,
                      std::int32_t w, EquipSkillsFn apply) {
  // 1.
  const std::uint8_t s = save.u8_at(kNewGameState);
  if (s != 0 && s != 2) return;
  // 2. The members; a carried-over save keeps those it carried.
  const std::uint32_t kept = save.u32_at(kKeptMembers);
  for (std::int32_t m = 1; m <= 17; ++m) {
    if (s == 2 && ((kept >> m) & 1) != 0) continue;
    refresh_member_skills(save, m, save.i16_at(record(m) + 216), apply);
    if (s == 0) free_zero_bag(save, m);
    if (std::size_t(m) < tables.spc_default_items.size())
      add_entries(save, order, m, tables.spc_default_items[std::size_t(m)]);
  }
  // 3.
  if (s == 2) return;
  // 4. The player.
  refresh_member_skills(save, 0, save.i16_at(record(0) + 216), apply);
  free_zero_bag(save, 0);
  add_entries(save, order, 0, tables.player_default_items);
  add_entries(save, order, 0, tables.player_default_important);
  // 5. The strong start.
  if (save.u8_at(kStrongStart) == 0) return;
  save.set_u16(kPlayerWord, static_cast<std::uint16_t>(w == 1 ? 1 : 20 * w - 10));
  battle::Param player = battle::Param::load(save, 0);
  player.set_level(tables, static_cast<std::int16_t>(w == 1 ? 20 : 20 * w + 10));
  player.store(save, 0);
  for (std::int16_t id = 0; id < 12; ++id) (void)battle::items::add(save, order, 0, kKeyKind, id, 50);
}

std::expected<void, DataError> new_game_save(desktop::SaveContext& context, const DiscSource& source,
                                             bool strong_start) {
  // 1.-2.
  const DataResult<Volume> volume = source.volume();
  if (!volume) return std::unexpected(volume.error());
  const NewGame& group = store::newgame(*volume);
  SaveData& save = save_of(context);
  // 3. Prepared first, as the title does, then played.
  demo::new_game(save, true, group, *volume, kNewGameWord);
  if (strong_start) save.set_u8(kStrongStart, 1);
  demo::new_game(save, false, group, *volume, kNewGameWord);
  // 4.
  if (save.character_name().empty())
    save.set_bytes(SaveData::kCharacterName, std::array<std::uint8_t, 6>{'C', 'o', 'r', 'y', 'l', 0});
  return {};
}

std::expected<void, DataError> new_game_party(desktop::SaveContext& context, const DiscSource& source) {
  // 1.
  const DataResult<Volume> volume = source.volume();
  if (!volume) return std::unexpected(volume.error());
  const battle::Tables tables = battle::Tables::load(volume->index());
  // 2. Port data that lacks the fifteen pairs of the category order would leave every
  // starting item without a place in the bag: the new game cannot be set up from it.
  const FieldUi& group = store::fieldui(*volume);
  const auto checked = battle::items::checked_category_order(group.category_order);
  if (!checked) return std::unexpected(DataError::format(checked.error()));
  const battle::items::CategoryOrder& order = *checked;
  SaveData& save = save_of(context);
  // 3.-4.
  // Each member's worn pieces teach their skills, the armour sets theirs.
  const EquipTables equipment = EquipTables::from(tables, store::battle(*volume));
  const auto wear = [&equipment](const EquipWords& e, std::int16_t job, std::array<std::uint16_t, 20>& skills) {
    const EquipBlock block = {e.pieces[0], e.pieces[1], e.pieces[2], e.pieces[3], static_cast<std::int16_t>(e.word208)};
    wear_equipment_skills(equipment, block, static_cast<std::uint16_t>(job), skills);
  };
  new_game_members(save, tables, order, std::int32_t(volume->index()) + 1, wear);
  save.set_u8(kNewGameState, 1);
  // 5. Where each member's line tables are.
  for (std::size_t i = 1; group.spc_msg_tbl.size() > 1 && i < group.spc_msg_tbl.size(); ++i)
    save.set_u32(record(std::int32_t(i)) + 32, group.spc_msg_tbl[i]);
  return {};
}

}  // namespace tovel::fieldui
