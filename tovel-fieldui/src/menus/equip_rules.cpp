// The wearing rules over the save image. Every slot, skill and parameter word is read and
// written through the save image's checked accessors; the skill list is worked on as a
// copy and written back whole, so a change is never half done.
#include <algorithm>

#include "tovel/battle/chara.h"
#include "tovel/battle/param.h"
#include "tovel/battle/refresh.h"
#include "tovel/battle/tables.h"
#include "tovel/data/battle_tables.h"
#include "tovel/data/fatal.h"
#include "tovel/data/savedata.h"
#include "tovel/desktop/save_context.h"
#include "tovel/fieldui/frame.h"
#include "tovel/fieldui/menus/equip.h"
#include "tovel/fieldui/menus/personal.h"

namespace tovel::fieldui {

namespace equip_words {

constexpr std::uint16_t kEmptySkill = 0xFFFF;
constexpr std::size_t kBlockAt = 200;
constexpr std::size_t kWord210 = 210;
constexpr std::size_t kJobAt = 216;
constexpr std::size_t kSecondBlock = 72, kThirdBlock = 104;
constexpr std::int32_t kLastMember = 17;

bool empty_skill(std::uint16_t word) { return word >= 0x8000; }

EquipPiece piece_of(const battle::EquipRow& r) {
  EquipPiece p;
  p.params = r.bonus.v;
  p.effects = r.guard;
  p.weight = r.level;
  p.skills = r.skill_id;
  return p;
}

EquipPiece piece_of(const EquipBefore& b) {
  const auto& m = b.elm;
  EquipPiece p;
  p.params = {m.e0, m.e1, m.e2, m.e3, m.e4, m.e5, m.e6, m.e7, m.e8, m.e9, m.e10, m.e11, m.e12, m.e13, m.e14, m.e15};
  p.effects = {b.beff.e0, b.beff.e1, b.beff.e2, b.beff.e3, b.beff.e4};
  p.weight = b.level;
  p.skills = b.skill_id;
  return p;
}

// The category a slot of the block is worn in: the weapon's is the job.
std::int32_t slot_category(std::size_t slot, std::uint16_t job) {
  return slot == kWeaponSlot ? std::int32_t(job) : kHeadCategory + std::int32_t(slot);
}

// The block slot a category writes, or none above 9.
std::optional<std::size_t> category_slot(std::int32_t category) {
  if (category >= 0 && category < kHeadCategory) return kWeaponSlot;
  if (category >= kHeadCategory && category < kEquipCategories) return std::size_t(category - kHeadCategory);
  return std::nullopt;
}

std::int16_t clamped_sum(std::int32_t a, std::int32_t b) { return battle::clamp16(a + b, -999, 999); }

bool listed(const SkillList& list, std::uint16_t id) { return std::ranges::find(list, id) != list.end(); }

}  // namespace equip_words

EquipPiece EquipTables::row(std::int32_t category, std::int32_t index) const {
  if (category < 0 || category >= kEquipCategories) return {};
  const auto k = std::size_t(category);
  if (index == -1) return before[k];
  if (index < 0 || std::size_t(index) >= rows[k].size()) return {};
  return rows[k][std::size_t(index)];
}

std::optional<std::int32_t> EquipTables::weight_class(std::int32_t category, std::int32_t index) const {
  if (category < 0 || category >= kEquipCategories) return 0;
  const auto k = std::size_t(category);
  if (index == -1) return before[k].weight;
  if (rows[k].empty() || index < 0) return 0;
  if (std::size_t(index) >= rows[k].size()) return std::nullopt;
  return rows[k][std::size_t(index)].weight;
}

EquipTables EquipTables::from(const battle::Tables& tables, const Battle& group) {
  EquipTables t;
  const std::array<const std::vector<battle::EquipRow>*, kEquipCategories> lists = {
      &tables.weapons[0], &tables.weapons[1], &tables.weapons[2], &tables.weapons[3], &tables.weapons[4],
      &tables.weapons[5], &tables.head,       &tables.body,       &tables.arm,        &tables.leg};
  for (std::size_t k = 0; k < lists.size(); ++k) {
    t.rows[k].reserve(lists[k]->size());
    for (const battle::EquipRow& r : *lists[k]) t.rows[k].push_back(equip_words::piece_of(r));
  }
  t.before = {equip_words::piece_of(group.weapon1_before), equip_words::piece_of(group.weapon2_before), equip_words::piece_of(group.weapon3_before),
              equip_words::piece_of(group.weapon4_before), equip_words::piece_of(group.weapon5_before), equip_words::piece_of(group.weapon6_before),
              equip_words::piece_of(group.head_before),    equip_words::piece_of(group.body_before),    equip_words::piece_of(group.arm_before),
              equip_words::piece_of(group.leg_before)};
  return t;
}

void sort_skills(SkillList& list) {
  SkillList sorted;
  sorted.fill(equip_words::kEmptySkill);
  std::size_t n = 0;
  for (const std::uint16_t id : list)
    if (id < kSkillIdEnd) sorted[n++] = id;
  std::sort(sorted.begin(), sorted.begin() + std::ptrdiff_t(n));
  list = sorted;
}

void add_skill(SkillList& list, std::int32_t id) {
  // The four grades of the first skill share one entry.
  if (id >= 2 && id <= 5) id = 2;
  const auto word = static_cast<std::uint16_t>(id);
  if (equip_words::listed(list, word)) return;
  const auto free = std::ranges::find_if(list, equip_words::empty_skill);
  if (free != list.end()) *free = word;
  sort_skills(list);
}

void remove_skill(SkillList& list, std::int32_t id) {
  const auto word = static_cast<std::uint16_t>(id);
  for (std::uint16_t& w : list)
    if (w == word) w = equip_words::kEmptySkill;
}

std::int32_t count_skill_sources(const EquipTables& tables, const EquipBlock& block, std::int32_t id,
                                 std::uint16_t job) {
  if (id == -1) return 0;
  std::int32_t n = 0;
  const auto count = [&](const EquipPiece& p) {
    for (const std::int16_t s : p.skills) n += s == id ? 1 : 0;
  };
  for (std::size_t slot = 0; slot < kWeaponSlot; ++slot) count(tables.row(equip_words::slot_category(slot, job), block[slot]));
  if (job <= 5) count(tables.row(std::int32_t(job), block[kWeaponSlot]));
  return n;
}

void apply_equip_skills(const EquipTables& tables, EquipBlock& block, SkillList& list, std::int32_t category,
                        std::int16_t index, std::uint16_t job) {
  const std::optional<std::size_t> slot = equip_words::category_slot(category);
  // 1. What the piece taken off taught goes, unless another worn piece teaches it too;
  // its own id is looked for, so a grade stored as 2 stays.
  if (slot) {
    const EquipPiece worn = tables.row(category, block[*slot]);
    for (const std::int16_t s : worn.skills) {
      if (s == -1 || count_skill_sources(tables, block, s, job) >= 2) continue;
      const auto it = std::ranges::find(list, static_cast<std::uint16_t>(s));
      if (it != list.end()) *it = equip_words::kEmptySkill;
    }
    // 2.
    block[*slot] = index;
  }
  // 3.
  for (const std::int16_t s : tables.row(category, index).skills)
    if (s != -1) add_skill(list, s);
  // 4. Four armour pieces of one set.
  const auto all = [&](std::int16_t v) { return std::all_of(block.begin(), block.begin() + 4, [v](auto x) { return x == v; }); };
  if (all(60)) add_skill(list, 291);
  else if (all(61)) add_skill(list, 292);
  else if (all(62)) add_skill(list, 293);
  else if (all(63)) add_skill(list, 294);
  else
    for (std::int32_t s = kFirstSetSkill; s <= kLastSetSkill; ++s) remove_skill(list, s);
  // 5. The outfit with its sword.
  if (block[0] == 68 && block[1] == 67 && block[2] == 66 && block[3] == 67 && block[kWeaponSlot] == 8)
    add_skill(list, kOutfitSkill);
  else
    remove_skill(list, kOutfitSkill);
  // The list the member keeps is always in order, so the pages never show a hole or an
  // id the skill table lacks.
  sort_skills(list);
}

void wear_equipment_skills(const EquipTables& tables, const EquipBlock& block, std::uint16_t job, SkillList& list) {
  EquipBlock worn = block;
  // A job past the weapon tables wears no weapon.
  const std::size_t slots = job <= 5 ? worn.size() : kWeaponSlot;
  for (std::size_t slot = 0; slot < slots; ++slot)
    apply_equip_skills(tables, worn, list, equip_words::slot_category(slot, job), worn[slot], job);
}

std::int32_t clamp_member(std::int32_t member) { return std::clamp(member, 0, equip_words::kLastMember); }

EquipBlock worn_block(const SaveData& save, std::int32_t member) {
  const std::size_t r = battle::Param::save_offset(std::size_t(clamp_member(member)));
  EquipBlock b{};
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = save.i16_at(r + equip_words::kBlockAt + 2 * i);
  return b;
}

SkillList skill_list(const SaveData& save, std::int32_t member) {
  const std::size_t s = skill_slots_offset(clamp_member(member));
  SkillList list{};
  for (std::size_t j = 0; j < list.size(); ++j) list[j] = save.u16_at(s + 2 * j);
  return list;
}

std::uint16_t member_job(const SaveData& save, std::int32_t member) {
  return save.u16_at(battle::Param::save_offset(std::size_t(clamp_member(member))) + equip_words::kJobAt);
}

bool equip_swap(SaveData& save, const EquipTables& tables, std::span<const battle::items::KindOrder> order,
                std::int32_t member, std::int32_t category, std::int16_t old_index, std::int16_t new_index) {
  const std::int32_t m = clamp_member(member);
  const auto k = static_cast<std::int16_t>(category);
  // 1. The bag first: the chosen piece out, the one taken off back in. An empty slot gives
  // nothing back: an entry of id -1 would be a blank row that wears nothing.
  battle::items::remove(save, m, k, new_index, 1);
  if (old_index >= 0 && battle::items::add(save, order, m, k, old_index, 1) == battle::items::Added::list_full) {
    // The menu refuses a swap the bag has no room for; should one come anyway, the chosen
    // piece goes back into the entry it left (it held more than one, or the old piece
    // would have had its entry) and nothing is worn differently.
    if (new_index >= 0) (void)battle::items::add(save, order, m, k, new_index, 1);
    return false;
  }
  // 2. The slots and the skills on copies, then every word back.
  EquipBlock block = worn_block(save, m);
  SkillList list = skill_list(save, m);
  const std::size_t r = battle::Param::save_offset(std::size_t(m));
  const std::uint16_t word210 = save.u16_at(r + equip_words::kWord210);
  apply_equip_skills(tables, block, list, category, new_index, member_job(save, m));
  for (std::size_t i = 0; i < block.size(); ++i) save.set_u16(r + equip_words::kBlockAt + 2 * i, std::uint16_t(block[i]));
  save.set_u16(r + equip_words::kWord210, word210);
  const std::size_t s = skill_slots_offset(m);
  for (std::size_t j = 0; j < list.size(); ++j) save.set_u16(s + 2 * j, list[j]);
  return true;
}

std::optional<RefreshedSlot> refresh_member_params(const battle::Tables& tables, SaveData& save,
                                                   std::int32_t member) {
  if (member < 0 || member > equip_words::kLastMember) return std::nullopt;
  battle::Chara c = battle::Chara::new_member(battle::Param::load(save, std::size_t(member)));
  battle::Notes notes;
  battle::refresh_params(tables, c, 0, true, battle::FrameInfo::defaults(), notes);
  const battle::Param* p = c.member();
  // A record on no side was not refreshed, and the save keeps its own blocks.
  if (!p || (c.flags() & battle::kPartyBits) == 0) return std::nullopt;
  const std::size_t r = battle::Param::save_offset(std::size_t(member));
  for (std::size_t i = 0; i < 16; ++i) {
    save.set_u16(r + equip_words::kSecondBlock + 2 * i, static_cast<std::uint16_t>(p->current.v[i]));
    save.set_u16(r + equip_words::kThirdBlock + 2 * i, static_cast<std::uint16_t>(p->equip.v[i]));
  }
  return RefreshedSlot{c.guard, c.speed};
}

void equip_item(const FieldUiFrame& frame, std::int32_t member, std::int32_t category, std::int16_t old_index,
                std::int16_t new_index) {
  if (!frame.context || !frame.context->save || !frame.personal)
    tovel::fatal("an equipment swap without a save image or tables");
  SaveData& save = *frame.context->save;
  const PersonalMenus& menus = frame.personal->menus;
  if (!equip_swap(save, menus.equipment, menus.category_order, member, category, old_index, new_index)) return;
  // 3. Only a member in the party has a battle record the area shows.
  const std::int32_t m = clamp_member(member);
  for (std::size_t i = 0; i < frame.world.party_rows.size(); ++i) {
    if (frame.world.party_rows[i] != m) continue;
    if (menus.tables) refresh_member_params(*menus.tables, save, m);
    const auto& view = frame.world.party[i];
    const std::int32_t id = view ? view->reference : m;
    frame.push({.kind = event_kind::kMemberRefreshed, .a = id});
    frame.push({.kind = event_kind::kMemberEquipped, .a = id, .b = category, .c = new_index});
    return;
  }
}

EquipPreview equip_preview(const SaveData& save, const EquipTables& tables, std::int32_t member,
                           std::int32_t category, std::int16_t index) {
  const std::int32_t m = clamp_member(member);
  const std::uint16_t job = member_job(save, m);
  EquipBlock block = worn_block(save, m);
  const SkillList old_list = skill_list(save, m);
  SkillList list = old_list;
  // 1. On copies only.
  apply_equip_skills(tables, block, list, category, index, job);
  // 2. What stays, what comes, then what goes.
  EquipPreview p;
  std::size_t n = 0;
  const auto put = [&](std::uint16_t id, std::int16_t mark) {
    if (n < p.skills.size()) p.skills[n++] = {std::int16_t(id), mark};
  };
  // Words past the skill table are not skills, even in a list the save holds.
  const auto real = [](std::uint16_t id) { return id > 0 && id < kSkillIdEnd; };
  for (const std::uint16_t id : list)
    if (real(id)) put(id, equip_words::listed(old_list, id) ? kSkillKept : kSkillGained);
  for (const std::uint16_t id : old_list)
    if (real(id) && !equip_words::listed(list, id)) put(id, kSkillLost);
  // 3. Base, the five pieces, then the modifiers, each sum kept in range.
  const battle::Param record = battle::Param::load(save, std::size_t(m));
  std::array<EquipPiece, 5> worn;
  for (std::size_t slot = 0; slot < kWeaponSlot; ++slot) worn[slot] = tables.row(equip_words::slot_category(slot, job), block[slot]);
  worn[kWeaponSlot] = job <= 5 ? tables.row(std::int32_t(job), block[kWeaponSlot]) : EquipPiece{};
  p.totals = record.base.v;
  for (const EquipPiece& w : worn)
    for (std::size_t i = 0; i < 16; ++i) p.totals[i] = equip_words::clamped_sum(p.totals[i], w.params[i]);
  for (std::size_t i = 0; i < 16; ++i) p.totals[i] = equip_words::clamped_sum(p.totals[i], record.mods.v[i]);
  // 4. The strongest of each effect; the first four never below 0.
  p.effects = {0, 0, 0, 0, worn[0].effects[4]};
  for (const EquipPiece& w : worn) {
    for (std::size_t e = 0; e < 4; ++e) p.effects[e] = std::max(p.effects[e], w.effects[e]);
    p.effects[4] = std::max(p.effects[4], w.effects[4]);
  }
  return p;
}

}  // namespace tovel::fieldui
