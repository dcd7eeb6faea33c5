/*
 * Counts, adds, removes and prices items held in the save image, and restocks party members from
 * their default lists. Character 0's key items are one-byte counters indexed by id, while other
 * holdings are slots in a character's list or in the shared item box; count, add and remove choose
 * between the two. ItemTables supplies the sort order, prices and default items, and must be
 * filled before restock_members runs. Restocking sells surplus kinds first and then buys, using
 * the same gold word for both.
 */
#include "tovel/battle/items.h"

#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "tovel/data/battle_rules.h"

namespace tovel::battle::items {
namespace {

using tovel::items::ItemList;
using tovel::items::Slot;

constexpr std::int16_t kKeyCategory = 15;
constexpr std::size_t kKeyCounters = 3324;
// The last byte a key-item counter may use.
constexpr std::size_t kLastKeyCounter = 34095;
constexpr std::int32_t kKeyCap = 99;
constexpr std::size_t kRestockMaskA = 8736;
constexpr std::size_t kRestockMaskB = 8740;
constexpr std::size_t kGoldInRecord = 20;
constexpr std::uint32_t kGoldCap = 9'999'999;
// Members keep at most this many kinds of item between areas.
constexpr std::int32_t kKeptKinds = 20;
constexpr std::size_t kWantedEntries = 10;
// A slot whose category byte is this or higher is free; such a byte is negative when read as
// signed.
constexpr std::uint8_t kFreeCategory = 128;

// Both conditions matter: category 15 held by another character goes through that character's
// list.
bool is_key(std::int32_t character, std::int16_t category) { return character == 0 && category == kKeyCategory; }

// The counter's offset; none for an id before the counters or past their last byte.
std::optional<std::size_t> key_offset(std::int16_t id) {
  // The negative test must come first, because -1 cast to size_t would wrap the sum round to 3323
  // and pass the upper bound. The highest id with a counter is 34095 - 3324 = 30771.
  if (id < 0 || kKeyCounters + static_cast<std::size_t>(id) > kLastKeyCounter) return std::nullopt;
  return kKeyCounters + static_cast<std::size_t>(id);
}

std::optional<ItemList> list_of(std::int32_t character) {
  if (character < 0 || character > tovel::items::kLastCharacter) return std::nullopt;
  return tovel::items::character_list(character);
}

// Answers with the first matching slot and does not add up later ones; no match gives 0.
std::int32_t first_count(const SaveData& save, const ItemList& list, std::int16_t category, std::int16_t id) {
  for (std::size_t j = 0; j < list.capacity; ++j) {
    const Slot s = tovel::items::read_slot(save, list.offset + tovel::items::kSlotSize * j);
    if (s.holds(category, id)) return s.count;
  }
  return 0;
}

std::int32_t first_free(const SaveData& save, const ItemList& list) {
  for (std::size_t j = 0; j < list.capacity; ++j) {
    const std::size_t at = list.offset + tovel::items::kSlotSize * j;
    // A free slot needs both marks, a negative id and a category byte of 128 or more. used_entries
    // looks at the category byte alone.
    if (static_cast<std::int16_t>(save.u16_at(at)) < 0 && save.u8_at(at + 2) >= kFreeCategory) {
      return static_cast<std::int32_t>(j);
    }
  }
  return -1;
}

// The gold word of the character's battle record; none for a character without a
// record (past the last party character the records would run past the image).
std::optional<std::size_t> gold_offset(std::int32_t character) {
  if (character < 0 || static_cast<std::size_t>(character) > Param::kLastPc) return std::nullopt;
  const auto c = static_cast<std::size_t>(character);
  // The records form two runs split at character 18. The full character number is multiplied in
  // both, so kSecondRun serves as the base for number 0, not for number 18.
  return (character < 18 ? Param::kFirstRun : Param::kSecondRun) + Param::kBytes * c + kGoldInRecord;
}

// Sold first: usable items a member always keeps and its own gift.
bool protected_entry(std::int32_t character, const Slot& s) {
  // True keeps an entry out of the sale in restock_members. For kind 10, ids 6 to 17 fall between
  // the two ranges and may be sold.
  if (s.kind == 10) return (s.id >= 0 && s.id <= 5) || (s.id >= 18 && s.id <= 23);
  if (s.kind == 13) return s.id == 1;
  if (s.kind == 14) return s.id == 10 && character == 1;
  return false;
}

std::int32_t used_entries(const SaveData& save, const ItemList& list) {
  std::int32_t used = 0;
  for (std::size_t j = 0; j < list.capacity; ++j) {
    if (save.u8_at(list.offset + tovel::items::kSlotSize * j + 2) < kFreeCategory) ++used;
  }
  return used;
}

}  // namespace

// Copies as many pairs as both sides have; with too few rows the remaining pairs stay zero. Use
// checked_category_order where a short table must be an error.
CategoryOrder category_order(std::span<const fieldui::CategoryRows> rows) {
  CategoryOrder out{};
  for (std::size_t i = 0; i < out.size() && i < rows.size(); ++i) out[i] = {rows[i][0], rows[i][1]};
  return out;
}

std::expected<CategoryOrder, std::string> checked_category_order(std::span<const fieldui::CategoryRows> rows) {
  // Tested before the loop, which indexes rows up to kOrderPairs without a further check.
  if (rows.size() < kOrderPairs)
    return std::unexpected(
        fmt::format("the field UI table's category order has {} entries, {} wanted", rows.size(), kOrderPairs));
  for (std::size_t i = 0; i < kOrderPairs; ++i) {
    if (rows[i][1] < 1)
      return std::unexpected(fmt::format("the field UI table's category order keeps no id of kind {} (pair {}, limit {})",
                                         rows[i][0], i, rows[i][1]));
  }
  return category_order(rows);
}

// Lays prices out so that item_price can index them by category: 0 to 5 are weapons, 6 to 9 head,
// body, arm and leg, and 10 to 15 the item lists. Rows keep their order, since the position in
// each list is the id.
ItemTables ItemTables::from(const Tables& tables, const FieldUi& fieldui) {
  ItemTables t;
  t.volume = tables.volume;
  t.order = category_order(fieldui.category_order);
  auto equip = [](const std::vector<EquipRow>& rows) {
    std::vector<std::uint32_t> p;
    for (const EquipRow& r : rows) p.push_back(r.price);
    return p;
  };
  for (std::size_t i = 0; i < 6; ++i) t.prices[i] = equip(tables.weapons[i]);
  t.prices[6] = equip(tables.head);
  t.prices[7] = equip(tables.body);
  t.prices[8] = equip(tables.arm);
  t.prices[9] = equip(tables.leg);
  for (std::size_t i = 0; i < 6; ++i) {
    for (const ItemRow& r : tables.items[i]) t.prices[10 + i].push_back(r.price);
  }
  t.gift_wants = fieldui.gift_wants;
  t.f_limit = fieldui.f_limit;
  t.restock = tables.spc_default_items;
  return t;
}

ItemTables ItemTables::load(std::uint8_t volume) {
  return from(Tables::load(volume), store::fieldui(Volume::from_index(volume)));
}

// An id without a counter or a character without a list counts as 0, so callers cannot tell it
// from having none.
std::int32_t count(const SaveData& save, std::int32_t character, std::int16_t category, std::int16_t id) {
  if (is_key(character, category)) {
    const auto at = key_offset(id);
    return at ? save.i8_at(*at) : 0;
  }
  const auto list = list_of(character);
  return list ? first_count(save, *list, category, id) : 0;
}

// The result -1 covers both a full list and a character that has no list.
std::int32_t free_slot(const SaveData& save, std::int32_t character) {
  const auto list = list_of(character);
  return list ? first_free(save, *list) : -1;
}

Added add(SaveData& save, std::span<const KindOrder> order, std::int32_t character, std::int16_t category,
          std::int16_t id, std::int16_t amount) {
  if (is_key(character, category)) {
    const auto at = key_offset(id);
    if (!at) return Added::list_full;
    // The counter stops at 99: 95 plus 10 stores 99 and still answers into_list.
    save.set_u8(*at, static_cast<std::uint8_t>(std::min(save.i8_at(*at) + amount, kKeyCap)));
    return Added::into_list;
  }
  const auto list = list_of(character);
  return list ? tovel::items::insert_sorted(save, *list, order, category, id, amount) : Added::list_full;
}

void remove(SaveData& save, std::int32_t character, std::int16_t category, std::int16_t id, std::int16_t amount) {
  if (is_key(character, category)) {
    if (const auto at = key_offset(id)) {
      // The counter stops at zero, so taking 5 from 3 leaves 0 and does not wrap the byte.
      save.set_u8(*at, static_cast<std::uint8_t>(std::max(save.i8_at(*at) - amount, 0)));
    }
    // Returns without looking at the list, so a category 15 entry in character 0's own slots is
    // not removed by this call. restock_members has to allow for that.
    return;
  }
  if (const auto list = list_of(character)) tovel::items::take(save, *list, category, id, amount);
}

std::int32_t stock_count(const SaveData& save, std::int16_t category, std::int16_t id) {
  return first_count(save, tovel::items::item_box(), category, id);
}

std::int32_t stock_free_slot(const SaveData& save) { return first_free(save, tovel::items::item_box()); }

// The box has no key-item counters, so category 15 is stored in slots here like the other kinds.
Added stock_add(SaveData& save, std::span<const KindOrder> order, std::int16_t category, std::int16_t id,
                std::int16_t amount) {
  return tovel::items::insert_sorted(save, tovel::items::item_box(), order, category, id, amount);
}

void stock_remove(SaveData& save, std::int16_t category, std::int16_t id, std::int16_t amount) {
  tovel::items::take(save, tovel::items::item_box(), category, id, amount);
}

// Splits the word from the low end into a 16-bit id, the category byte and a last byte: 0x030A0012
// writes 18, 10 and 3. Nothing is sorted or checked, so offset must be the start of a slot.
void put_entry(SaveData& save, std::size_t offset, std::uint32_t packed) {
  save.set_u16(offset, static_cast<std::uint16_t>(packed));
  save.set_u8(offset + 2, static_cast<std::uint8_t>(packed >> 16));
  save.set_u8(offset + 3, static_cast<std::uint8_t>(packed >> 24));
}

std::int32_t kind_group(std::uint8_t volume, std::int32_t code) { return battle_rules::trade_list_index(volume, code); }

namespace {
// These codes count as gear from volume 1 on; volume 0 rejects them.
bool later_gear(std::uint8_t volume, std::int32_t code) {
  return volume >= 1 && (code == 120 || code == 121 || (code >= 180 && code <= 183));
}
}  // namespace

bool is_equipment_kind(std::uint8_t volume, std::int32_t code) {
  return (code >= 30 && code <= 65) || later_gear(volume, code);
}

// Wider than is_equipment_kind by codes 66 to 79: code 70 is gear but not equipment.
bool is_gear_kind(std::uint8_t volume, std::int32_t code) {
  return (code >= 30 && code <= 79) || later_gear(volume, code);
}

// A category outside 0 to 15, a negative id or an id past the list gives 0, the same answer as a
// row priced at 0.
std::uint32_t item_price(const ItemTables& tables, std::int32_t category, std::int32_t id) {
  if (category < 0 || category > 15 || id < 0) return 0;
  const std::vector<std::uint32_t>& rows = tables.prices[static_cast<std::size_t>(category)];
  return static_cast<std::size_t>(id) < rows.size() ? rows[static_cast<std::size_t>(id)] : 0;
}

std::int32_t item_grid_match(const ItemTables& tables, std::int32_t character, std::int32_t category,
                             std::int32_t id) {
  if (tables.volume == 0) return character == 1 && category == 14 && id == 10 ? 1 : 0;
  // Character 1 uses row 0, so character 0 and numbers past the table have no wants and score 0.
  if (character < 1 || static_cast<std::size_t>(character - 1) >= tables.gift_wants.size()) return 0;
  for (const ItemEntry& want : tables.gift_wants[static_cast<std::size_t>(character - 1)]) {
    const auto want_category = static_cast<std::int8_t>(want.e1);
    // The wanted category is compared as a signed byte, so 0xFF matches a category of -1. Such a
    // negative match scores -255 where an ordinary one scores 1, and the first match ends the
    // search.
    if (want.e0 == id && want_category == category) return want_category < 0 ? -255 : 1;
  }
  return 0;
}

std::int32_t f_limit_for(const ItemTables& tables, std::int32_t server, std::int32_t category) {
  return battle_rules::equipment_limit(tables.f_limit, server, category);
}

void restock_members(SaveData& save, const ItemTables& tables) {
  // 1. The order and the two masks.
  const std::uint32_t mask = save.u32_at(kRestockMaskA) & save.u32_at(kRestockMaskB);
  for (std::size_t row = 0; row < tables.restock.size(); ++row) {
    // 2. Only characters both masks name, with a list and a record in the image.
    const auto c = static_cast<std::int32_t>(row);
    // The row limit is tested before the shift, since shifting a 32-bit value by 32 or more is
    // undefined.
    if (row >= 32 || (mask & (1u << row)) == 0) continue;
    const auto list = list_of(c);
    const auto gold_at = gold_offset(c);
    if (!list || !gold_at) continue;
    // 3. Sell the cheapest unprotected kinds, one a round, down to 20. An entry that its
    //    removal cannot take (the player's key items live in their counters) is passed
    //    over afterwards, so the rounds end.
    std::vector<bool> passed(list->capacity, false);
    // The count is taken again after each sale, so a list with 22 kinds in use needs two
    // successful rounds to reach 20.
    for (std::int32_t used = used_entries(save, *list); used > kKeptKinds;) {
      std::optional<std::size_t> pick;
      std::uint32_t pick_price = 0;
      for (std::size_t j = 0; j < list->capacity; ++j) {
        const Slot s = tovel::items::read_slot(save, list->offset + tovel::items::kSlotSize * j);
        if (static_cast<std::uint8_t>(s.kind) >= kFreeCategory || passed[j] || protected_entry(c, s)) continue;
        const std::uint32_t price = item_price(tables, s.kind, s.id);
        // The equal sign makes the later slot win when prices tie.
        if (!pick || price <= pick_price) {
          pick = j;
          pick_price = price;
        }
      }
      // When what remains is protected or passed over, the list stays above 20 kinds.
      if (!pick) break;
      const Slot sold = tovel::items::read_slot(save, list->offset + tovel::items::kSlotSize * *pick);
      // A sale pays half, rounded down after multiplying: 3 items at 25 give 75 / 2 = 37. The
      // 64-bit sum cannot wrap before it is clamped to the gold cap.
      const std::int64_t gold = std::int64_t{save.u32_at(*gold_at)} + std::int64_t{pick_price} * sold.count / 2;
      save.set_u32(*gold_at, static_cast<std::uint32_t>(std::clamp<std::int64_t>(gold, 0, kGoldCap)));
      remove(save, c, sold.kind, sold.id, sold.count);
      const std::int32_t now_used = used_entries(save, *list);
      // Without this mark the same slot would be picked again and the loop would not end.
      if (now_used >= used) passed[*pick] = true;
      used = now_used;
    }
    // 4. Buy the default items back up to their wanted counts.
    const std::vector<ItemEntry>& wanted = tables.restock[row];
    for (std::size_t k = 0; k < wanted.size() && k < kWantedEntries; ++k) {
      const ItemEntry& w = wanted[k];
      // A category byte of 128 or more marks an empty wanted entry.
      if (w.e1 >= kFreeCategory) continue;
      const auto category = static_cast<std::int16_t>(w.e1);
      const std::int32_t want = static_cast<std::int8_t>(w.e2);
      // With 10 wanted and 4 held, 6 are bought. A surplus gives a negative number and is left
      // alone, not sold.
      const std::int32_t buy = want - count(save, c, category, w.e0);
      if (buy <= 0) continue;
      // The member pays for what it bought whatever its list took, as the console's did;
      // the sale above leaves room unless the list is full of what it may not sell.
      (void)add(save, tables.order, c, category, w.e0, static_cast<std::int16_t>(buy));
      // Buying costs the full price, twice what the sale pays: 6 items at 50 cost 300.
      const std::int64_t cost = std::int64_t{buy} * item_price(tables, category, w.e0);
      const std::int64_t left = std::int64_t{save.u32_at(*gold_at)} - cost;
      // A member with 200 gold and a cost of 300 ends at 0; without the floor, the cast would turn
      // -100 into a huge amount.
      save.set_u32(*gold_at, static_cast<std::uint32_t>(std::max<std::int64_t>(left, 0)));
    }
  }
}

}  // namespace tovel::battle::items
