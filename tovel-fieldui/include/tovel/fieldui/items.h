#pragma once
// What many menus, the record books and the area host share: numbers and names as texts,
// the members' inventories and skill lists read from the save block, whether a skill can
// be used now, how a menu uses an item, the record of an item gained, and the short lists
// the menus build from runs of save-block entries or from the frame's characters. Only
// `inventory_take` writes the save block; nothing here keeps state.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "tovel/fieldui/frame.h"

namespace tovel {
class SaveData;
namespace battle {
struct SkillRow;
struct Tables;
}  // namespace battle
namespace events {
enum class ItemSource : std::uint8_t;
}
}  // namespace tovel

namespace tovel::fieldui {

struct SprList;

// One inventory record as the save block holds it; the empty record is (-1, 255, 0).
struct InventoryEntry {
  std::int16_t id = -1;
  std::uint8_t kind = 255;
  std::uint8_t count = 0;
  bool operator==(const InventoryEntry&) const = default;
};
inline constexpr std::size_t kInventorySlots = 40;
// The item kind of the key items.
inline constexpr std::int32_t kKeyItemKind = 15;
using InventoryEntries = std::array<InventoryEntry, kInventorySlots>;

// A member's learnt skills: 20 ids, 0xFFFF after the last one listed.
inline constexpr std::size_t kSkillSlots = 20;
using SkillList = std::array<std::uint16_t, kSkillSlots>;

// The save offset of member m's inventory and of its 20 skill words; a member past the
// last character stops the process.
std::size_t inventory_offset(std::int32_t member);
std::size_t skill_slots_offset(std::int32_t member);

// --- Numbers and names -----------------------------------------------------------------

// The last `width` digits of the value, right-aligned. A value that fits shows blanks for
// its leading zeros (the last digit always shows) unless zeros are kept or the width is 1;
// one that does not fit keeps its low digits with their zeros.
Bytes digits_text(std::int32_t width, std::uint64_t value, bool keep_zeros);
// The same digits appended to a buffer, which a draw keeps so its numbers cost no
// allocation of their own.
void append_digits_text(Bytes& out, std::int32_t width, std::uint64_t value, bool keep_zeros);
// The same digits, at most 20 of them, pushed as a text with the list's pen; they are put
// together on the stack, so only the record's own copy takes room.
void push_digits(SprList& list, std::int32_t width, std::uint64_t value, bool keep_zeros);
// A sign column and `columns` digits. A magnitude that fits is blank-padded with the sign
// just before its first digit; one that does not fit shows its low digits with the sign
// in the first column.
Bytes signed_digits_text(std::int32_t columns, std::int64_t value);
// signed_digits_text of at most 126 columns, pushed as a text with the list's pen.
void push_signed_number(SprList& list, std::int32_t columns, std::int64_t value);
// 0 to 9999 without leading zeros.
Bytes number_text(std::int32_t value);
// The width of one line in the frame's font, with the name escapes expanded from the
// frame's save; 0 without a font.
std::uint32_t text_width_with_names(const FieldUiFrame& frame, std::span<const std::uint8_t> text);

// --- Inventory -------------------------------------------------------------------------

// Member m's entries that pass the page's filter, in save order, then empty entries. The
// filter is filters[clamp(page, 0, 4)]: -1 kinds 10 and 13, -2 the equipment kinds 0 to 9,
// any other value that kind read as a signed byte.
InventoryEntries inventory_list(std::span<const std::int32_t, 5> filters, const SaveData& save, std::int32_t member,
                                std::int32_t page);
// The save slot (0 to 39) of member m's entry at `row` of the page's list, or none for a
// row past the entries that pass the filter: a bag with two stacks of one item lists
// both, and a menu that acts on the row acts on that stack.
std::optional<std::size_t> inventory_slot(std::span<const std::int32_t, 5> filters, const SaveData& save,
                                          std::int32_t member, std::int32_t page, std::int32_t row);
// Member m's entry in save slot `slot` (0 to 39; any other stops the process).
InventoryEntry inventory_entry(const SaveData& save, std::int32_t member, std::size_t slot);
// Takes `count` of (kind, id) from member m. The player's key items are counts of their
// own that stop at 0; any other item lowers the first matching entry, which empties when
// the count reaches what it holds. No matching entry changes nothing.
void inventory_take(SaveData& save, std::int32_t member, std::int32_t kind, std::int32_t id, std::int32_t count);

// --- Skills ----------------------------------------------------------------------------

// Member m's skills of one list kind (0 to 4 by their row's flags, 5 the drain skills by
// the drain level); any other kind is empty.
SkillList member_skill_list(std::span<const battle::SkillRow> rows, const SaveData& save, std::int32_t member,
                            std::int32_t kind);
std::int32_t member_skill_count(std::span<const battle::SkillRow> rows, const SaveData& save, std::int32_t member,
                                std::int32_t kind);
// Whether the skill has someone to act on now: a party skill a present member (skill 180
// one in a condition other than fit and 5), any other a fit, shown character in reach.
bool skill_usable(std::span<const battle::SkillRow> rows, const FieldUiFrame& frame, std::int32_t id,
                  bool drain_barred);

// --- Items -----------------------------------------------------------------------------

// 1: the menu asks for a member; 2: the item is used at once; 0: not from a menu.
std::int32_t item_class(std::int32_t kind, std::int32_t id);
// The journal's item-received event, while a journal collects; nothing for a kind of 16
// or more or an id past 16 bits. A count past 16 bits is recorded as 0.
void record_got_item(std::int32_t kind, std::int32_t id, std::int32_t count, events::ItemSource how);

// The distance between the first two components of two positions, in console floats, with
// the volume's square root.
float planar_distance(std::uint8_t volume_index, std::span<const float> a, std::span<const float> b);

// --- Lists built from the save block and the frame ---------------------------------------

using IndexRange = std::pair<std::int32_t, std::int32_t>;  // [first, end)

// The i16 words at base + 2i that are 0 or more.
std::vector<std::int16_t> collect_save_ids(const SaveData& save, std::size_t base, IndexRange range);
// (kind as a signed byte, id) of each record at base + 4i, unfiltered.
std::vector<std::pair<std::int32_t, std::int32_t>> save_item_pairs(const SaveData& save, std::size_t base,
                                                                   IndexRange range);
// The i16 words at 29766 + 2i, unfiltered.
std::vector<std::int16_t> save_word_list(const SaveData& save, IndexRange range);
// (name, met byte) per enemy; an enemy never met shows the fallback text.
std::vector<std::pair<Bytes, std::int32_t>> enemy_entries(const SaveData& save, IndexRange range,
                                                          std::span<const Bytes> names,
                                                          std::span<const std::uint8_t> fallback);
// An item word: id in bits 0-15, kind 16-23, count 24-31.
std::uint32_t packed_item_word(const InventoryEntry& entry);
// Member m's pieces of the wanted kind that a slot may take: not the piece it holds, and
// wearable at the level limit.
std::vector<std::uint32_t> equip_candidates(const SaveData& save, std::int32_t member, IndexRange range,
                                            std::int32_t wanted_kind, std::int32_t excluded_id,
                                            std::int32_t level_limit, const battle::Tables& tables);
// The player's equipment entries (kinds below 10).
std::vector<std::uint32_t> collect_pc_equipment(const SaveData& save, IndexRange range);
// At most `max` fit characters whose kind mask has any of bits 5 to 7.
std::vector<CharaView> collect_target_views(std::span<const CharaView> characters, std::size_t max);
// (slot, view) of each slot in the range with a party row and a present view.
std::vector<std::pair<std::int32_t, CharaView>> collect_party_views(const FieldUiFrame& frame, IndexRange slots);

}  // namespace tovel::fieldui
