#pragma once
// How a party member wears equipment in the save image: the pieces in the five slots, the
// skills those pieces (and the complete armour sets) teach the member's skill list, the
// swap between the bag and a slot, the rebuilt battle record, and the preview of what a
// change would give. The equipment menu is built on these; giving items and the new game
// call them too.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tovel/battle/items.h"
#include "tovel/fieldui/items.h"

namespace tovel {
struct Battle;
class SaveData;
namespace battle {
struct Tables;
}
}  // namespace tovel

namespace tovel::fieldui {

struct FieldUiFrame;
struct FieldUiState;
struct MenuStep;
struct MenuHandlers;

// The numbers of one equipment row: its 16 parameter values, its five added effects, its
// weight class and the three skills it teaches (-1 none).
struct EquipPiece {
  std::array<std::int16_t, 16> params{};
  std::array<std::int16_t, 5> effects{};
  std::int16_t weight = 0;
  std::array<std::int16_t, 3> skills{-1, -1, -1};
  bool operator==(const EquipPiece&) const = default;
};

// Categories 0 to 5 are the weapons of jobs 0 to 5, 6 to 9 head, body, arm and leg.
inline constexpr std::int32_t kEquipCategories = 10;
inline constexpr std::int32_t kHeadCategory = 6;

struct EquipTables {
  std::array<std::vector<EquipPiece>, kEquipCategories> rows;
  // What each category reads for index -1 (nothing worn): the bytes before its table.
  std::array<EquipPiece, kEquipCategories> before{};

  // Index -1 reads the category's before-row; any other index outside the table, or a
  // category outside 0 to 9, a row of zeros that teaches nothing.
  EquipPiece row(std::int32_t category, std::int32_t index) const;
  // A piece's weight class, which decides who may wear it and the rate it trades at: the
  // before-row's for -1; 0 outside categories 0 to 9, for a category without rows or for
  // another negative index; none past the rows.
  std::optional<std::int32_t> weight_class(std::int32_t category, std::int32_t index) const;

  // The battle tables' rows with the battle group's before-rows.
  static EquipTables from(const battle::Tables& tables, const Battle& group);
};

// The five worn slots in the record's order: head, body, arm, leg, then the weapon.
using EquipBlock = std::array<std::int16_t, 5>;
inline constexpr std::size_t kWeaponSlot = 4;

// The heaviest weight class each job 0 to 5 may wear.
inline constexpr std::array<std::int16_t, 6> kJobWeightLimit = {2, 3, 3, 3, 2, 1};

// The set skills of four matching armour pieces, and the one of the 289 outfit.
inline constexpr std::int32_t kFirstSetSkill = 291, kLastSetSkill = 294, kOutfitSkill = 289;
// Skill ids at or above this never stay in a list.
inline constexpr std::uint16_t kSkillIdEnd = 304;

// Adds a skill (2 to 5 all as 2) into the first empty entry unless already listed, then
// sorts the list ascending with the empties last; a full list gains nothing.
void add_skill(SkillList& list, std::int32_t id);
// Empties every entry equal to the id; the order is left as it is.
void remove_skill(SkillList& list, std::int32_t id);
// The ids in 0 to 303 ascending, then empties.
void sort_skills(SkillList& list);
// How many skill fields of the worn rows equal the id: the four armour rows, and the
// weapon row of the job when the job is 0 to 5. 0 for -1.
std::int32_t count_skill_sources(const EquipTables& tables, const EquipBlock& block, std::int32_t id,
                                 std::uint16_t job);
// Puts index n (-1 takes off) into the slot of the category and changes the skill list
// to match: the old piece's skills that nothing else worn carries go, the new piece's
// come, and the set skills follow the armour. A category above 9 writes no slot.
void apply_equip_skills(const EquipTables& tables, EquipBlock& block, SkillList& list, std::int32_t category,
                        std::int16_t index, std::uint16_t job);

// Every worn piece of the block teaches its skills again, as a member set up in new
// clothes learns them: each slot is put on anew with the piece already in it.
void wear_equipment_skills(const EquipTables& tables, const EquipBlock& block, std::uint16_t job, SkillList& list);

// Member m's worn block and skill list as the save image holds them (m clamped to 0-17).
EquipBlock worn_block(const SaveData& save, std::int32_t member);
SkillList skill_list(const SaveData& save, std::int32_t member);
std::uint16_t member_job(const SaveData& save, std::int32_t member);
std::int32_t clamp_member(std::int32_t member);

// The swap in the save image alone: one of the new piece out of the bag, the old one in
// (nothing for an empty slot), the slot and the skill list rewritten. False when the bag
// has no room for the old piece: the chosen one is back in the bag and nothing else moved.
[[nodiscard]] bool equip_swap(SaveData& save, const EquipTables& tables,
                              std::span<const battle::items::KindOrder> order, std::int32_t member,
                              std::int32_t category, std::int16_t old_index, std::int16_t new_index);

// What the rebuilt battle character gives back to its party slot.
struct RefreshedSlot {
  std::array<std::int16_t, 5> effects{};
  std::uint32_t speed = 0;
};
// Rebuilds member m's battle record once through the battle's own refresh and writes its
// second and third parameter blocks back; a member above 17, or one not on the party's
// side, gets nothing.
std::optional<RefreshedSlot> refresh_member_params(const battle::Tables& tables, SaveData& save,
                                                   std::int32_t member);

// The swap as the menus run it: the save image, then, for a member standing in one of
// the frame's party slots, the refreshed record and the events 62 and 63.
void equip_item(const FieldUiFrame& frame, std::int32_t member, std::int32_t category, std::int16_t old_index,
                std::int16_t new_index);

// A skill of the preview and the sprite-colour entry its name is drawn in: 7 kept, 23
// gained, 20 lost.
struct PreviewSkill {
  std::int16_t id = -1;
  std::int16_t mark = 0;
  bool operator==(const PreviewSkill&) const = default;
};
inline constexpr std::int16_t kSkillKept = 7, kSkillGained = 23, kSkillLost = 20;

struct EquipPreview {
  std::array<PreviewSkill, kSkillSlots> skills{};
  std::array<std::int16_t, 16> totals{};
  std::array<std::int16_t, 5> effects{};
  bool operator==(const EquipPreview&) const = default;
};

// What member m would be with index n in the category's slot; nothing is written.
EquipPreview equip_preview(const SaveData& save, const EquipTables& tables, std::int32_t member,
                           std::int32_t category, std::int16_t index);

// Kinds the swap pushes for a party member: its record was rebuilt, and what changed.
namespace event_kind {
inline constexpr std::uint64_t kMemberRefreshed = 62, kMemberEquipped = 63;
}

// --- The equipment menu (id 63) ---------------------------------------------------------

inline constexpr std::int32_t kEquipPages = 5;
// The category a page shows: page 0 the member's weapons (a job past 5 as job 0), 1 to 4
// head, body, arm and leg.
std::int32_t equip_page_category(std::uint16_t job, std::int32_t page);
// The pieces of the page's category in the bag, in bag order, that the member may wear:
// not the one already worn, and no heavier than the job allows. Each is index | category
// << 16 | count << 24.
std::vector<std::int32_t> equip_page_list(const SaveData& save, const EquipTables& tables, std::int32_t member,
                                          std::int32_t page);
// Why a swap is refused (the refusal's text entry), or none when it may go ahead: 1 when
// 99 of the piece taken off are already carried, 0 when it would find no room.
std::optional<std::int16_t> equip_refusal(const SaveData& save, std::int32_t member, std::int32_t category,
                                          std::int16_t old_index, std::int16_t new_index);

std::optional<MenuStep> equip_update(FieldUiState& state, FieldUiFrame& frame);
void equip_draw(FieldUiState& state, FieldUiFrame& frame);
// The status, equipment and party-window menus' slots.
void install_status_menus(MenuHandlers& handlers);

}  // namespace tovel::fieldui
